#include "templates/wordmacros.h"

#include "wordhost/office/basicsource.h"
#include "wordhost/office/document.h"

#include <QDir>
#include <QFileInfo>

namespace dv::library {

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

bool isWordTemplateName(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("dot") || suffix == QLatin1String("dotx");
}

QStringList macrosDroppedByWordFormat(const office::Document& doc)
{
    QStringList dropped;
    for (const QString& library : doc.basicLibraries()) {
        for (const QString& module : doc.basicModules(library)) {
            const QString source = doc.basicModule(module, library);
            if (isWordMacroModule(source) || onlyGeneratedFunctions(source))
                continue;
            dropped << library + u'.' + module;
        }
    }
    return dropped;
}

QString odfTemplateBeside(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QDir folder = info.absoluteDir();
    const QString base = info.completeBaseName();
    QString candidate = folder.filePath(base + QStringLiteral(".ott"));
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = folder.filePath(QStringLiteral("%1 (%2).ott").arg(base).arg(n));
    return candidate;
}

} // namespace dv::library
