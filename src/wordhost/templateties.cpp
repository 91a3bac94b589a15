#include "wordhost/templateties.h"

#include "common/error.h"
#include "wordhost/hostfiles.h"
#include "wordhost/macrocalls.h"
#include "wordhost/office/office.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wordhost {

bool TemplateTiesReader::knows(const QString& path, const QString& stamp) const
{
    return !stamp.isEmpty() && QFileInfo(path).absoluteFilePath() == m_path && stamp == m_stamp;
}

void TemplateTiesReader::remember(const QString& path, const QString& stamp,
                                  const TemplateFunctions& functions)
{
    if (stamp.isEmpty())
        return;
    m_path = QFileInfo(path).absoluteFilePath();
    m_stamp = stamp;
    m_functions = functions;
}

TemplateFunctions TemplateTiesReader::read(office::Office& office, MacroCalls& calls, const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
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
    TemplateFunctions functions;
    functions.bookMarksList = calls.readFunction(office, *doc, QStringLiteral("BookMarksList"));
    functions.docReadOnly = calls.readFunction(office, *doc, QStringLiteral("DocReadOnly"));
    m_path = absolute;
    m_stamp = stamp;
    m_functions = functions;
    return functions;
}

} // namespace wordhost
