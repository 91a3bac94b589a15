/*
 * Reads a template's generated functions and Basic modules through a running office, and copies
 * such modules into another document. TemplateTiesReader keeps one answer, for the last template
 * read or remembered, under its absolute path and file stamp; another path or a changed stamp
 * makes read load the file again.
 */
#include "wordhost/templateties.h"

#include "common/error.h"
#include "wordhost/hostfiles.h"
#include "wordhost/macrocalls.h"
#include "wordhost/office/document.h"
#include "wordhost/office/office.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wordhost {

TemplateFunctions templateFunctionsOf(office::Office& office, MacroCalls& calls, office::Document& doc)
{
    const QStringList procedures = calls.ownProcedures(office, doc);
    TemplateFunctions functions;
    functions.bookMarksList = calls.readFunction(office, doc, QStringLiteral("BookMarksList"), &procedures);
    functions.docReadOnly = calls.readFunction(office, doc, QStringLiteral("DocReadOnly"), &procedures);
    try {
        // Filled aside and assigned only when complete, so a failure halfway leaves
        // standardModules unset instead of holding part of the library. The two functions read
        // above are still returned as long as the office runs.
        QMap<QString, QString> modules;
        for (const QString& module : doc.basicModules())
            modules.insert(module, doc.basicModule(module));
        functions.standardModules = modules;
    } catch (const dv::Error& e) {
        if (!office.isRunning())
            throw;
        qCWarning(lcFilling).noquote() << "the template's Basic cannot be read:" << e.message();
    }
    return functions;
}

// Modules that only the document has stay as they are. A failed write leaves the modules written
// before it in place.
void takeTemplateModules(office::Document& doc, const QMap<QString, QString>& modules)
{
    const QStringList own = doc.basicModules();
    for (auto it = modules.cbegin(); it != modules.cend(); ++it) {
        if (!own.contains(it.key()) || doc.basicModule(it.key()) != it.value())
            doc.setBasicModule(it.key(), it.value());
    }
}

bool TemplateTiesReader::knows(const QString& path, const QString& stamp) const
{
    return !stamp.isEmpty() && QFileInfo(path).absoluteFilePath() == m_path && stamp == m_stamp;
}

void TemplateTiesReader::remember(const QString& path, const QString& stamp,
                                  const TemplateFunctions& functions)
{
    // Without a stamp a later change could not be noticed, so the earlier answer is kept instead.
    if (stamp.isEmpty())
        return;
    m_path = QFileInfo(path).absoluteFilePath();
    m_stamp = stamp;
    m_functions = functions;
}

TemplateFunctions TemplateTiesReader::read(office::Office& office, MacroCalls& calls, const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Taken before the file is read: if the file changes in between, the answer is stored under
    // the older stamp and the next call reads again. Taken afterwards, old content could pass for
    // the new version.
    const QString stamp = fileStamp(absolute);
    if (!stamp.isEmpty() && absolute == m_path && stamp == m_stamp)
        return m_functions;
    QFile file(absolute);
    if (!file.open(QIODevice::ReadOnly)) {
        throw dv::Error(QStringLiteral("The template %1 cannot be read: %2")
                            .arg(QDir::toNativeSeparators(absolute), file.errorString()));
    }
    office::LoadOptions options;
    // A template of the library: its functions are the program's own, written when it was saved.
    options.trusted = true;
    const std::unique_ptr<office::Document> doc = office.loadBytes(file.readAll(), options);
    const TemplateFunctions functions = templateFunctionsOf(office, calls, *doc);
    // Stored only after loading and reading have succeeded, so an exception leaves the previous
    // answer whole.
    m_path = absolute;
    m_stamp = stamp;
    m_functions = functions;
    return functions;
}

} // namespace wordhost
