#pragma once

// Private: what a Document holds.

#include "wordhost/office/document.h"
#include "wordhost/office/interaction.h"
#include "wordhost/office/unoutil.h"

#include <com/sun/star/document/XDocumentEventListener.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/script/provider/XScript.hpp>

#include <QHash>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace office::detail {

// Kept by the listener on the bridge's threads, read by the document's thread.
struct ModifyState
{
    std::atomic<bool> modified{false};
    std::atomic<bool> recheckPosted{false};
    std::mutex mutex;
    Document* target = nullptr; // guarded by mutex; null once the document is gone
};

css::uno::Reference<css::document::XDocumentEventListener>
makeModifyListener(std::shared_ptr<ModifyState> state);

} // namespace office::detail

namespace office {

struct Document::Private
{
    std::shared_ptr<detail::Session> session;
    std::shared_ptr<detail::InteractionLog> log;
    css::uno::Reference<css::frame::XModel> model;
    QString filter;
    Format format = Format::Odt;
    int type = 0;
    bool trusted = false;
    bool closed = false;
    // A hidden document's macros, found once: finding one costs two more round trips than running
    // it. Emptied whenever we change the document's Basic; nobody else can, as nobody sees it.
    bool keepsScripts = false;
    QHash<QString, css::uno::Reference<css::script::provider::XScript>> scripts;
    std::shared_ptr<detail::ModifyState> modifyState = std::make_shared<detail::ModifyState>();
    css::uno::Reference<css::document::XDocumentEventListener> modifyListener;
    bool lastReportedModified = false;
    // Runs once before the model is closed: a document shown in a frame of ours takes that frame out
    // of the Desktop first. Must not throw.
    std::function<void()> beforeClose;

    // Runs an office call on this document; see detail::guarded.
    template <class F> auto call(const QString& doing, F&& f) -> decltype(f())
    {
        if (closed)
            throw dv::Error(QStringLiteral("The document is closed (%1).").arg(doing));
        if (session->lost && !session->shutDown) {
            throw dv::Error(QStringLiteral("The office that held this document has ended; the document is no "
                                           "longer open (%1).")
                                .arg(doing));
        }
        return detail::guarded(*session, doing, std::forward<F>(f));
    }
};

} // namespace office
