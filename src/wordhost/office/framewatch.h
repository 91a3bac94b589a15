#pragma once

// Private: the office's calls into a frame of ours (dispatch interception, keys, close and terminate
// notices). They arrive on the bridge's threads, or on ours while we are inside an office call; they
// record, post to the frame object's thread and answer at once. They never wait for that thread:
// it may itself be waiting inside an office call.

#include "wordhost/office/frame.h"
#include "wordhost/office/unoutil.h"
#include "wordhost/office/x11display.h"

#include <QKeyCombination>
#include <QList>
#include <QStringList>
#include <com/sun/star/awt/XKeyHandler.hpp>
#include <com/sun/star/awt/XMouseClickHandler.hpp>
#include <com/sun/star/frame/XDispatchProviderInterceptor.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFramesSupplier.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XTerminateListener.hpp>
#include <com/sun/star/util/XCloseListener.hpp>

#include <atomic>
#include <memory>
#include <mutex>

namespace office::detail {

struct Notice
{
    enum Kind
    {
        Save,
        Close,
        Shortcut,
        Lost,
    };
    Kind kind = Save;
    ViewLoss loss = ViewLoss::DocumentClosed;
    QKeyCombination key;
};

struct FrameLink
{
    // Set before the office can call back, only read afterwards.
    std::shared_ptr<Session> session;
    css::uno::Reference<css::frame::XFrame> frame;
    css::uno::Reference<css::frame::XFramesSupplier> desktop;

    // Our own X connection and the office's window in ours, for taking the keyboard on a click.
    std::shared_ptr<X11Connection> x11;
    std::atomic<quint32> officeWindow{0};

    // We are closing the frame or the document ourselves: the office's notices are about that.
    std::atomic<bool> closing{false};
    // The office has closed the frame (with the document in it), or the document.
    std::atomic<bool> frameClosed{false};
    std::atomic<bool> modelClosed{false};

    // Takes the frame out of the Desktop's frames (and clears the Desktop's active frame when it is
    // ours). Must come before the document is closed: a closed model in a frame the Desktop still
    // lists makes every later load of the office return nothing. Once; never throws.
    void detachFromDesktop() noexcept;

    // Delivers the notice on the frame object's thread, if the frame object still exists.
    void post(const Notice& notice);

    std::mutex mutex;
    EmbeddedFrame* target = nullptr;               // guarded by mutex
    QList<QKeyCombination> keys;                   // guarded by mutex
    css::uno::Reference<css::frame::XModel> model; // guarded by mutex
    QString filter;                                // guarded by mutex; the shown document's store filter
    QByteArray rescued;                            // guarded by mutex

private:
    std::atomic<bool> m_detached{false};
};

enum class Route
{
    Pass,
    HostSave,
    HostClose,
    Refuse,
    SaveCopy,
};

// What becomes of an office command or URL dispatched in our frame.
Route routeOf(const QString& url);
// The URL patterns the office asks the interceptor about (every URL routeOf does not pass).
QStringList interceptedPatterns();

// The Qt key of an office key event (Qt::Key_unknown for keys we never hand on).
QKeyCombination qtKeyOf(sal_Int16 keyCode, sal_Int16 modifiers);

css::uno::Reference<css::frame::XDispatchProviderInterceptor>
makeInterceptor(std::shared_ptr<FrameLink> link);
css::uno::Reference<css::awt::XKeyHandler> makeKeyHandler(std::shared_ptr<FrameLink> link);
// A click into the document gives it the keyboard.
css::uno::Reference<css::awt::XMouseClickHandler> makeClickHandler(std::shared_ptr<FrameLink> link);
// Listens to the document's closing; keeps its bytes when the office closes it on its own.
css::uno::Reference<css::util::XCloseListener> makeModelWatcher(std::shared_ptr<FrameLink> link);
// Also an XFrameActionListener.
css::uno::Reference<css::util::XCloseListener> makeFrameWatcher(std::shared_ptr<FrameLink> link);
css::uno::Reference<css::frame::XTerminateListener> makeTerminateWatcher(std::shared_ptr<FrameLink> link);

} // namespace office::detail
