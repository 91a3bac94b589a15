/*
 * Runs the filling macros of the macro template and the hooks and functions a document carries,
 * and keeps the loaded macro template between calls. callFilling, beginFill and endFill get it
 * from macroTemplate, which loads it again when the file or the office process has changed.
 * m_filling marks the document between beginFill and endFill; meanwhile callFilling leaves the
 * error report to endFill. A macro that fails is logged and the caller goes on, unless throwIfLost
 * finds that the office is gone.
 */
#include "wordhost/macrocalls.h"

#include "common/error.h"
#include "wordhost/hostfiles.h"
#include "wordhost/macrotemplate/macrotemplate.h"
#include "wordhost/office/basicsource.h"
#include "wordhost/office/office.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

Q_LOGGING_CATEGORY(lcFilling, "dorvalis.filling")
Q_LOGGING_CATEGORY(lcFillingTimes, "dorvalis.filling.times", QtInfoMsg)

namespace wordhost {

namespace {

const QString kGuardModule = QStringLiteral("DorvalisHookGuard");

// Basic passes a run-time error up to the caller's trap, so a hook that fails ends here instead
// of in an error box of the office (the office shows one when it has windows).
QString guardSource(const QString& hook)
{
    // RunHook answers with an empty string on success and with the error's number and text on
    // failure, which callHook reads as its failure message. Exit Function keeps a successful run
    // from falling through into the Failed part.
    return QStringLiteral("Public Function RunHook() As String\n"
                          "    On Error GoTo Failed\n"
                          "    RunHook = \"\"\n"
                          "    %1.%2\n"
                          "    Exit Function\n"
                          "Failed:\n"
                          "    RunHook = \"error \" & Err & \": \" & Error$\n"
                          "End Function\n")
        .arg(thisDocumentModule(), hook);
}

QStringList procedureNames(office::Document& doc)
{
    // A document without this module counts as having no procedures, so its hooks are skipped and
    // readFunction turns to the user property.
    if (!doc.basicModules().contains(thisDocumentModule()))
        return {};
    return office::basic::procedureNames(doc.basicModule(thisDocumentModule()));
}

bool hasProcedure(office::Document& doc, const QString& name)
{
    return procedureNames(doc).contains(name, Qt::CaseInsensitive);
}

} // namespace

QString thisDocumentModule()
{
    return QStringLiteral("ThisDocument");
}

// Returns normally while the office is there, so a catch block calls this first and then treats
// the error as an ordinary macro failure. The m_lost callback, when set, decides in place of the
// process check.
void MacroCalls::throwIfLost(office::Office& office, const dv::Error& error) const
{
    if (m_lost ? m_lost() : !office.isRunning())
        throw office::OfficeLost::insteadOf(error);
}

MacroCalls::MacroCalls() = default;
MacroCalls::~MacroCalls() = default;

void MacroCalls::setMacroTemplatePath(const QString& path)
{
    if (path == m_path)
        return;
    // The loaded template belongs to the old path; dropping it makes the next macroTemplate call
    // load from the new one.
    m_path = path;
    m_macros.reset();
}

void MacroCalls::reset()
{
    m_macros.reset();
    m_macrosPid = 0;
}

office::Document& MacroCalls::macroTemplate(office::Office& office)
{
    if (m_path.isEmpty())
        throw dv::Error(QStringLiteral("No macro template is set for filling documents."));
    // A template deleted while the program runs is written again, as at start.
    macrotemplate::writeMacroTemplateIfMissing(m_path);
    // Taken before the file is read: if the file changes in between, the kept stamp is the older
    // one, and the next call sees a difference and loads again.
    const QString stamp = fileStamp(m_path);
    // The process id matters because a document loaded in an earlier office process is of no use
    // in a new one, even when the file is unchanged.
    if (m_macros && !m_macros->isClosed() && m_macrosPid == office.processId() && m_macrosStamp == stamp)
        return *m_macros;
    // Dropped before the new load, so after a failed read or load nothing stale is kept and the
    // next call tries again.
    m_macros.reset();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw dv::Error(QStringLiteral("The macro template %1 cannot be read: %2")
                            .arg(QDir::toNativeSeparators(m_path), file.errorString()));
    }
    office::LoadOptions options;
    options.trusted = true;
    // From its bytes: the file stays free for an administrator to change.
    try {
        m_macros = office.loadBytes(file.readAll(), options);
    } catch (const dv::Error& e) {
        throw dv::Error(QStringLiteral("The macro template %1 cannot be used: %2")
                            .arg(QDir::toNativeSeparators(m_path), e.message()));
    }
    m_macrosPid = office.processId();
    m_macrosStamp = stamp;
    return *m_macros;
}

std::optional<QVariant> MacroCalls::callFilling(office::Office& office, office::Document& target,
                                                const QString& macro, const QVariantList& args)
{
    // Stands outside the try, so a macro template that cannot be loaded raises to the caller,
    // while a macro that fails is logged and gives nullopt.
    office::Document& macros = macroTemplate(office);
    std::optional<QVariant> result;
    QElapsedTimer timer;
    timer.start();
    try {
        result = macros.callMacroFor(target, macrotemplate::macroName(macro), args);
    } catch (const dv::Error& e) {
        throwIfLost(office, e);
        qCWarning(lcFilling).noquote() << macro << "failed:" << e.message();
        return std::nullopt;
    }
    qCDebug(lcFillingTimes, "%s %.1f ms", qPrintable(macro), double(timer.nsecsElapsed()) / 1e6);
    // Within a fill the errors are told at its end.
    if (lcFilling().isWarningEnabled() && !isFilling(target)) {
        // This extra macro call serves only the log, so it is made only when warnings are enabled.
        // If it fails while the office is still there, the result obtained above is returned all
        // the same.
        try {
            timer.start();
            const QString errors =
                macros.callMacro(macrotemplate::macroName(QStringLiteral("MacroErrors"))).toString();
            qCDebug(lcFillingTimes, "MacroErrors %.1f ms", double(timer.nsecsElapsed()) / 1e6);
            if (!errors.isEmpty())
                qCWarning(lcFilling).noquote() << macro << "reported:" << errors.trimmed();
        } catch (const dv::Error& e) {
            // A macro template changed by hand may lack the report.
            throwIfLost(office, e);
            qCDebug(lcFilling).noquote() << "no error report of the macro template:" << e.message();
        }
    }
    return result;
}

void MacroCalls::beginFill(office::Office& office, office::Document& target)
{
    // Cleared first, so that a failing BeginFill leaves no fill open: callFilling then asks for
    // errors after each call, and endFill returns at once.
    m_filling.clear();
    QElapsedTimer timer;
    timer.start();
    try {
        // A macro template that cannot be loaded is reported by the filling calls themselves.
        const QString before =
            macroTemplate(office)
                .callMacroFor(target, macrotemplate::macroName(QStringLiteral("BeginFill")))
                .toString();
        qCDebug(lcFillingTimes, "BeginFill %.1f ms", double(timer.nsecsElapsed()) / 1e6);
        // Set only after BeginFill has answered, since isFilling relies on it to hold back the
        // error reports until EndFill.
        m_filling = &target;
        if (!before.isEmpty())
            qCWarning(lcFilling).noquote() << "the macro template reported:" << before.trimmed();
    } catch (const dv::Error& e) {
        throwIfLost(office, e);
        qCDebug(lcFilling).noquote() << "the macro template fills call by call:" << e.message();
    }
}

void MacroCalls::endFill(office::Office& office, office::Document& target)
{
    if (!isFilling(target))
        return;
    // Cleared before the call, so the fill counts as ended even when EndFill fails.
    m_filling.clear();
    QElapsedTimer timer;
    timer.start();
    try {
        const QString errors = macroTemplate(office)
                                   .callMacroFor(target, macrotemplate::macroName(QStringLiteral("EndFill")))
                                   .toString();
        qCDebug(lcFillingTimes, "EndFill %.1f ms", double(timer.nsecsElapsed()) / 1e6);
        if (!errors.isEmpty())
            qCWarning(lcFilling).noquote() << "the macro template reported:" << errors.trimmed();
    } catch (const dv::Error& e) {
        throwIfLost(office, e);
        qCWarning(lcFilling).noquote() << "EndFill failed:" << e.message();
    }
}

bool MacroCalls::isFilling(const office::Document& target) const
{
    // Compares addresses: another Document object is not being filled, even if it holds the same
    // content.
    return m_filling == &target;
}

QStringList MacroCalls::ownProcedures(office::Office& office, office::Document& doc)
{
    try {
        return procedureNames(doc);
    } catch (const dv::Error& e) {
        throwIfLost(office, e);
        qCWarning(lcFilling).noquote() << "the document's Basic cannot be read:" << e.message();
        // With an empty list callHook finds no hook to run, so unreadable Basic does not stop the
        // filling.
        return {};
    }
}

void MacroCalls::callHook(office::Office& office, office::Document& doc, const QString& hook,
                          const QStringList& procedures)
{
    try {
        // Basic names ignore case, so "afterTables" in the module matches the hook AfterTables. A
        // missing hook is normal and logged only for debugging.
        if (!procedures.contains(hook, Qt::CaseInsensitive)) {
            qCDebug(lcFilling).noquote() << "the document's template has no" << hook;
            return;
        }
        // When the guard module cannot be written, the hook is still run, but called directly; its
        // error then arrives as an exception instead of as RunHook's text.
        bool guarded = true;
        try {
            doc.setBasicModule(kGuardModule, guardSource(hook));
        } catch (const dv::Error& e) {
            throwIfLost(office, e);
            qCWarning(lcFilling).noquote() << hook << "runs without its error trap:" << e.message();
            guarded = false;
        }
        // Gathers both ways of failing, the text returned by RunHook and the message of a thrown
        // error, so that one warning below covers them.
        QString failure;
        try {
            if (guarded)
                failure = doc.callMacro(kGuardModule + QStringLiteral(".RunHook")).toString();
            else
                doc.callMacro(thisDocumentModule() + QLatin1Char('.') + hook);
        } catch (const dv::Error& e) {
            throwIfLost(office, e);
            failure = e.message();
        }
        // Reached after a failed hook too, because the inner catch has already taken the error, so
        // the guard does not stay behind in the document.
        if (guarded)
            doc.removeBasicModule(kGuardModule);
        if (!failure.isEmpty())
            qCWarning(lcFilling).noquote() << hook << "failed:" << failure;
        // What the hook changed is not known to the filling macros.
        if (isFilling(doc))
            beginFill(office, doc);
    } catch (const dv::Error& e) {
        throwIfLost(office, e);
        qCWarning(lcFilling).noquote() << hook << "failed:" << e.message();
    }
}

std::optional<QString> MacroCalls::readFunction(office::Office& office, office::Document& doc,
                                                const QString& name, const QStringList* procedures)
{
    try {
        // Callers that already hold the procedure list pass it to save reading the module again;
        // with a null pointer it is read here.
        if (procedures ? procedures->contains(name, Qt::CaseInsensitive) : hasProcedure(doc, name)) {
            const QVariant answer = doc.callMacro(thisDocumentModule() + QLatin1Char('.') + name);
            if (answer.isValid())
                return answer.toString();
            qCWarning(lcFilling).noquote() << "the function" << name << "gave no answer";
        }
    } catch (const dv::Error& e) {
        throwIfLost(office, e);
        qCWarning(lcFilling).noquote() << "the function" << name << "failed:" << e.message();
    }
    // Reached when the function is absent, fails or gives no answer.
    // WordHost::WriteDocumentFunction stores the same value as a user property, so the document
    // can still answer without running Basic. If that gives nothing either, the result is nullopt,
    // which differs from an empty string.
    try {
        const QVariant property = doc.userProperty(name);
        if (property.isValid())
            return property.toString();
    } catch (const dv::Error& e) {
        throwIfLost(office, e);
        qCWarning(lcFilling).noquote() << "the property" << name << "cannot be read:" << e.message();
    }
    return std::nullopt;
}

} // namespace wordhost
