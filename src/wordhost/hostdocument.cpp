// What the pages ask of the running document, so that they never reach the office themselves.

#include "wordhost/office/basicsource.h"
#include "wordhost/office/document.h"
#include "wordhost/office/office.h"
#include "wordhost/pdfpool.h"
#include "wordhost/wordhost.h"

namespace wordhost {

namespace {

// The office reads Word macros in as commented-out Basic, each module headed by its VBA attribute;
// storing in a Word format writes the original Word macros back.
bool isWordMacroModule(const QString& source)
{
    return source.trimmed().startsWith(QLatin1String("Rem Attribute VBA_ModuleType"), Qt::CaseInsensitive);
}

bool onlyGeneratedFunctions(const QString& source)
{
    for (const QString& name : office::basic::procedureNames(source)) {
        if (name.compare(QLatin1String("BookMarksList"), Qt::CaseInsensitive) != 0 &&
            name.compare(QLatin1String("DocReadOnly"), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

} // namespace

QByteArray WordHost::ExportPdf()
{
    if (!holdsDocument())
        throw dv::Error(QStringLiteral("There is no document to export as PDF."));
    QByteArray pdf;
    if (m_doc) {
        watchingOffice([&] { pdf = m_doc->exportPdf(); });
        return pdf;
    }
    return pdfOfDocument(officeForUse(), SaveToBytes(), QStringLiteral("The document"));
}

QStringList WordHost::Bookmarks() const
{
    return m_doc ? m_doc->bookmarks() : QStringList();
}

void WordHost::MarkUnsaved()
{
    if (m_doc)
        m_doc->setModified(true);
}

QStringList WordHost::MacrosDroppedByWordFormat() const
{
    QStringList dropped;
    if (!m_doc)
        return dropped;
    for (const QString& library : m_doc->basicLibraries()) {
        for (const QString& module : m_doc->basicModules(library)) {
            const QString source = m_doc->basicModule(module, library);
            if (isWordMacroModule(source) || onlyGeneratedFunctions(source))
                continue;
            dropped << library + u'.' + module;
        }
    }
    return dropped;
}

} // namespace wordhost
