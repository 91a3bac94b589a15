/*
 * Carries the macro template in the program, puts it on disk where no file is, and tells how old a
 * file there is. Bytes come from a Qt resource, the carried version from a build-time define, and
 * a file's version from the meta.xml inside its zip. isOlderThanOurs joins the two: it reads the
 * file's version and hands both to compareVersions, where an unreadable or unversioned file counts
 * as older. Nothing is kept between calls, so each one looks at the disk anew.
 */
#include "wordhost/macrotemplate/macrotemplate.h"

#include "common/error.h"
#include "wordhost/zipreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QXmlStreamReader>

// The resource lives in a static library: its initialiser must be referenced to be linked.
static void initResource()
{
    // The macro declares a symbol of the resource file, which works only from the global
    // namespace; that is why this function stands above the namespace.
    Q_INIT_RESOURCE(macrotemplate);
}

namespace macrotemplate {

namespace {

const char* const metaNamespace = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";
// A meta.xml beyond this size is no meta.xml of a template.
constexpr qint64 maxMetaSize = 4 << 20;

// Matches by namespace URI, so the prefix used in the file does not matter. Malformed XML sets the
// reader's error, which makes atEnd() true and ends in an empty version.
QString versionFromMeta(const QByteArray& metaXml)
{
    QXmlStreamReader xml(metaXml);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("user-defined") &&
            xml.namespaceUri() == QLatin1String(metaNamespace) &&
            xml.attributes().value(QLatin1String(metaNamespace), QLatin1String("name")) ==
                versionPropertyName())
            return xml.readElementText().trimmed();
    }
    return {};
}

} // namespace

QString macroTemplateFileName()
{
    return QStringLiteral("Folvane.ott");
}

QString macroTemplateModule()
{
    return QStringLiteral(DORVALIS_MACRO_TEMPLATE_MODULE);
}

QString macroName(const QString& name)
{
    return macroTemplateModule() + QLatin1Char('.') + name;
}

// mkmacrotemplate writes this same name into meta.xml from its own constant; changing one without
// the other makes new templates look unversioned.
QString versionPropertyName()
{
    return QStringLiteral("DorvalisMacroVersion");
}

QByteArray macroTemplateBytes()
{
    initResource();
    QFile file(QStringLiteral(":/macrotemplate/") + macroTemplateFileName());
    if (!file.open(QIODevice::ReadOnly))
        throw dv::Error(QStringLiteral("The program carries no macro template (resource missing)."));
    return file.readAll();
}

QString macroTemplateVersion()
{
    return QStringLiteral(DORVALIS_MACRO_TEMPLATE_VERSION);
}

bool writeMacroTemplateIfMissing(const QString& path)
{
    const QFileInfo info(path);
    // A dangling link counts as a file: writing would replace the link.
    if (info.exists() || info.isSymLink())
        return false;
    // Fetched before the folder is made, so that a missing resource leaves nothing behind on disk.
    const QByteArray bytes = macroTemplateBytes();
    if (!QDir().mkpath(info.absolutePath()))
        throw dv::Error(
            QStringLiteral("Cannot make the folder %1 for the macro template.").arg(info.absolutePath()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw dv::Error(QStringLiteral("Cannot write the macro template %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    return true;
}

QString macroTemplateFileVersion(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // readAll takes the whole package into memory; the limit of 4 << 20 (4 MiB) concerns the
    // meta.xml entry.
    const std::optional<QByteArray> metaXml =
        wordhost::zip::readEntry(file.readAll(), QStringLiteral("meta.xml"), maxMetaSize);
    if (!metaXml)
        return {};
    return versionFromMeta(*metaXml);
}

bool isOlderThanOurs(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    const QString version = macroTemplateFileVersion(path);
    return version.isEmpty() || compareVersions(version, macroTemplateVersion()) < 0;
}

// Numbers are compared, not text: "1.9" comes before "1.10" because 9 < 10, and "2" equals "2.0".
// A part that is no number reads as 0.
int compareVersions(const QString& a, const QString& b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        const qlonglong x = i < pa.size() ? pa[i].trimmed().toLongLong() : 0;
        const qlonglong y = i < pb.size() ? pb[i].trimmed().toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace macrotemplate
