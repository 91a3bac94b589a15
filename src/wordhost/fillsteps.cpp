// The filling steps of the host: reading the template's ties, asking the owner for values, and
// writing them through the macro template, each kind followed by the template's own hook.

#include "common/error.h"
#include "wordhost/office/basicsource.h"
#include "wordhost/office/office.h"
#include "wordhost/wordhost.h"

namespace wordhost {

namespace {

const QString kBookMarksList = QStringLiteral("BookMarksList");
const QString kDocReadOnly = QStringLiteral("DocReadOnly");

} // namespace

// A document finds its functions in its template's file when that file is there; a template, or
// a document whose template is gone, answers for itself.
std::optional<QString> WordHost::readTemplateFunction(const QString& name)
{
    office::Office& office = officeForUse();
    if (m_doc->type() == 0 && templateFileExists()) {
        const TemplateFunctions functions = m_ties.read(office, m_calls, m_templatePath);
        return name == kBookMarksList ? functions.bookMarksList : functions.docReadOnly;
    }
    return m_calls.readFunction(office, *m_doc, name, &ownProcedures());
}

// Read once per activation: the hooks never add hooks.
const QStringList& WordHost::ownProcedures()
{
    if (!m_ownProcedures)
        m_ownProcedures = m_calls.ownProcedures(officeForUse(), *m_doc);
    return *m_ownProcedures;
}

// A hook acts on the document it runs in, so the template's current Basic is copied into the
// document before the first hook of an activation; a document whose template file is gone, or
// cannot be read, runs the copy it carries.
const QStringList& WordHost::hookProcedures()
{
    if (!m_ownProcedures && m_doc->type() == 0 && templateFileExists()) {
        office::Office& office = officeForUse();
        try {
            const TemplateFunctions current = m_ties.read(office, m_calls, m_templatePath);
            if (current.standardModules)
                takeTemplateModules(*m_doc, *current.standardModules);
        } catch (const dv::Error& e) {
            throwIfOfficeLost(e);
            qCWarning(lcFilling).noquote() << "the document runs its own copy of the hooks:" << e.message();
        }
    }
    return ownProcedures();
}

void WordHost::ReadBookMarksList()
{
    if (!m_doc)
        return;
    watchingOffice([&] {
        std::optional<QString> answer;
        try {
            answer = readTemplateFunction(kBookMarksList);
        } catch (const dv::Error& e) {
            throwIfOfficeLost(e);
            qCWarning(lcFilling).noquote() << "reading the ties:" << e.message();
        }
        if (!answer)
            return;
        m_bookMarksList.setText(filling::tiesText(*answer));
        markBookMarksListChanged();
    });
}

bool WordHost::ReadDocReadOnly()
{
    if (!m_doc)
        return m_docReadOnly;
    watchingOffice([&] {
        std::optional<QString> answer;
        try {
            answer = readTemplateFunction(kDocReadOnly);
        } catch (const dv::Error& e) {
            throwIfOfficeLost(e);
            qCWarning(lcFilling).noquote() << "reading the protection wish:" << e.message();
        }
        m_docReadOnly = answer && filling::answerAsBoolean(*answer);
    });
    return m_docReadOnly;
}

// The Set calls each on their own (a failure is logged and the next call made), then the hook.
// Only a macro template that cannot be loaded, or an office that has ended, raises.
void WordHost::runMacroProtocol(const QList<std::pair<QString, QVariantList>>& calls, const QString& hook)
{
    watchingOffice([&] {
        office::Office& office = officeForUse();
        for (const auto& [macro, args] : calls)
            m_calls.callFilling(office, *m_doc, macro, args);
        if (!hook.isEmpty())
            m_calls.callHook(office, *m_doc, hook, hookProcedures());
    });
}

void WordHost::FillBookMarks()
{
    if (!m_doc)
        return;
    {
        dv::StringList dest;
        if (m_onGetBookMarks)
            m_onGetBookMarks(this, m_bookMarksList, dest);
        filling::distribute(dest, m_values);
    }
    watchingOffice([&] { m_calls.beginFill(officeForUse(), *m_doc); });
    if (!m_values.BookMarkValues.isEmpty()) {
        const QVariantList array = filling::bookmarkArray(m_values.BookMarkValues);
        runMacroProtocol({{QStringLiteral("SetBookMarks"), {QVariant(array)}}},
                         QStringLiteral("AfterBookMarks"));
    }
    FillTables();
    FillLinks();
}

void WordHost::FillTables()
{
    if (!m_doc || m_values.TableValues.isEmpty())
        return;
    const QVariantList array = filling::tableArray(m_values.TableValues);
    runMacroProtocol({{QStringLiteral("SetTables"), {QVariant(array)}}}, QStringLiteral("AfterTables"));
}

void WordHost::FillLinks()
{
    if (!m_doc || m_values.LinkValues.isEmpty())
        return;
    const QVariantList array = filling::linkArray(m_values.LinkValues);
    runMacroProtocol({{QStringLiteral("SetLinks"), {QVariant(array)}}}, QStringLiteral("AfterLinks"));
}

void WordHost::ReadFormFields()
{
    if (!m_doc)
        return;
    watchingOffice([&] {
        office::Office& office = officeForUse();
        // An activation without filling begins here.
        if (!m_calls.isFilling(*m_doc))
            m_calls.beginFill(office, *m_doc);
        const std::optional<QVariant> answer =
            m_calls.callFilling(office, *m_doc, QStringLiteral("GetFormFields"));
        try {
            m_reportedFormFields =
                filling::mergeFormFields(answer.value_or(QVariant()), m_values.FormFieldValues);
        } catch (const dv::Error&) {
            // The activation stops here.
            m_calls.endFill(office, *m_doc);
            throw;
        }
    });
}

void WordHost::FillFormFields()
{
    if (!m_doc)
        return;
    if (!m_values.FormFieldValues.isEmpty()) {
        const QVariantList array = filling::formFieldArray(m_values.FormFieldValues);
        // A document that just reported no form fields has none for these two to find; its hook
        // runs all the same.
        if (m_reportedFormFields == 0) {
            runMacroProtocol({}, QStringLiteral("AfterFormFields"));
        } else {
            runMacroProtocol({{QStringLiteral("CheckFormFields"), {}},
                              {QStringLiteral("SetFormFields"), {QVariant(array)}}},
                             QStringLiteral("AfterFormFields"));
        }
    }
    // The last step of an activation's fill.
    watchingOffice([&] { m_calls.endFill(officeForUse(), *m_doc); });
}

void WordHost::StoreTemplateFunctions()
{
    if (!m_doc)
        return;
    watchingOffice([&] {
        if (m_doc->protectForm()) {
            try {
                m_doc->setProtectForm(false);
            } catch (const dv::Error& e) {
                throwIfOfficeLost(e);
                qCWarning(lcFilling).noquote() << e.message();
            }
            WriteDocumentFunction(kDocReadOnly, QStringLiteral("1"));
        } else {
            WriteDocumentFunction(kDocReadOnly, QStringLiteral("0"));
        }
        if (m_bookMarksListChanged) {
            try {
                WriteDocumentFunction(kBookMarksList, filling::joinedTies(m_bookMarksList));
            } catch (const dv::Error& e) {
                throwIfOfficeLost(e);
                qCWarning(lcFilling).noquote() << "writing the ties:" << e.message();
            }
        }
        m_bookMarksListChanged = false;
    });
}

void WordHost::WriteDocumentFunction(const QString& Name, const QString& Value)
{
    if (!m_doc || m_doc->type() != 1)
        return;
    watchingOffice([&] {
        const QString module = thisDocumentModule();
        QString source = m_doc->basicModules().contains(module) ? m_doc->basicModule(module) : QString();
        if (source.contains(Name, Qt::CaseInsensitive)) {
            if (!office::basic::findProcedure(source, Name)) {
                throw dv::Error(
                    QStringLiteral("The module %1 of the template holds \"%2\" outside a procedure "
                                   "of that name, so the function %2 cannot be written. Rename or "
                                   "remove that text in the module.")
                        .arg(module, Name));
            }
            source = office::basic::removeProcedure(source, Name);
        }
        m_doc->setBasicModule(
            module, office::basic::addProcedure(source, filling::documentFunctionCode(Name, Value)));
        m_doc->setUserProperty(Name, Value);
        m_ownProcedures.reset();
    });
}

} // namespace wordhost
