/*
 * Recognises Word template names by suffix, and probes the disk for an unused .ott name in a
 * file's own folder.
 */
#include "templates/wordmacros.h"

#include <QDir>
#include <QFileInfo>

namespace dv::library {

bool isWordTemplateName(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("dot") || suffix == QLatin1String("dotx");
}

QString odfTemplateBeside(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QDir folder = info.absoluteDir();
    // Drops the last suffix only, so "a.b.dotx" leads to "a.b.ott".
    const QString base = info.completeBaseName();
    QString candidate = folder.filePath(base + QStringLiteral(".ott"));
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = folder.filePath(QStringLiteral("%1 (%2).ott").arg(base).arg(n));
    return candidate;
}

} // namespace dv::library
