#pragma once

// The calls the host makes into Basic: the filling macros of the macro template (called on the
// template's own document with the target as first argument), the After… hooks of a document's
// own template, and the generated functions BookMarksList and DocReadOnly.

#include "common/error.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcFilling)
// How long each filling macro took ("<macro> <ms> ms"), at debug level.
Q_DECLARE_LOGGING_CATEGORY(lcFillingTimes)

namespace office {
class Document;
class Office;
} // namespace office

namespace wordhost {

class MacroCalls
{
public:
    MacroCalls();
    ~MacroCalls();
    MacroCalls(const MacroCalls&) = delete;
    MacroCalls& operator=(const MacroCalls&) = delete;

    // The macro template's file. It is (re)loaded on the next call after the path, the file or
    // the office changed.
    void setMacroTemplatePath(const QString& path);
    QString macroTemplatePath() const { return m_path; }

    // Calls a filling macro of the macro template on target. A failing call is logged and gives
    // nothing; so does a macro that reports errors of its own. Throws dv::Error when the macro
    // template cannot be loaded, and when the office has ended (that is never ignored).
    std::optional<QVariant> callFilling(office::Office& office, office::Document& target,
                                        const QString& macro, const QVariantList& args = {});

    // The host fills one document from beginFill to endFill: meanwhile the filling macros may keep
    // what they found in it (its form fields) from one call to the next, and they report their
    // errors at endFill. A change made by anything else (a hook) needs beginFill again. Failures
    // are logged (a macro template changed by hand may lack these); they throw only when the
    // office has ended.
    void beginFill(office::Office& office, office::Document& target);
    void endFill(office::Office& office, office::Document& target);
    bool isFilling(const office::Document& target) const;

    // The procedures of the document's module ThisDocument (its template's functions and hooks).
    // Throws only when the office has ended.
    QStringList ownProcedures(office::Office& office, office::Document& doc);

    // Runs a hook of the document's own template (Public Sub in module ThisDocument of its Standard
    // library) when it has one (procedures: ownProcedures of the document). The hook runs under an
    // error trap of ours, so that a run-time error in it can never raise an error box; its failure
    // is logged and ignored. Throws only when the office has ended.
    void callHook(office::Office& office, office::Document& doc, const QString& hook,
                  const QStringList& procedures);

    // A generated function of a document: the function in ThisDocument when there is one, else the
    // user-defined document property of that name (Word formats keep no macros). Nothing when
    // neither answers. Throws only when the office has ended.
    // procedures: the document's ownProcedures when known.
    std::optional<QString> readFunction(office::Office& office, office::Document& doc, const QString& name,
                                        const QStringList* procedures = nullptr);

    // Drops the loaded macro template (the office is being shut down).
    void reset();

    // Tells whether the office that holds the documents worked on has ended: an error then is
    // never ignored. By default, whether the office no longer runs; the host also counts an office
    // started anew meanwhile, which does not hold its document.
    void setLostCheck(std::function<bool()> lost) { m_lost = std::move(lost); }

private:
    office::Document& macroTemplate(office::Office& office);
    // Raises OfficeLost when the office has ended.
    void throwIfLost(office::Office& office, const dv::Error& error) const;

    QString m_path;
    std::unique_ptr<office::Document> m_macros;
    // The document being filled; null when none is (or it was destroyed).
    QPointer<office::Document> m_filling;
    qint64 m_macrosPid = 0;
    QString m_macrosStamp;
    std::function<bool()> m_lost;
};

// The module of a document's Standard library that holds its template's functions and hooks.
QString thisDocumentModule();

} // namespace wordhost
