/*
 * Sorts files into the two families and reads linked ones. A template is loaded by the parts found
 * in its package, and the family's own loader then takes the package over. Linked files and
 * familyOf go by the file extension instead, in any case of letters. Problems with a template are
 * thrown as Unsupported, while a linked file that gives no bytes comes back as nullopt.
 */
#include "fill/fill.h"

#include "fill/families.h"
#include "fill/package.h"

#include <QFile>
#include <QFileInfo>

Q_LOGGING_CATEGORY(lcLinkedFiles, "dorvalis.fill.links")

namespace fill {

Template::~Template() = default;

std::optional<Family> familyOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("ott") || suffix == QLatin1String("odt"))
        return Family::Odf;
    if (suffix == QLatin1String("dotx") || suffix == QLatin1String("docx"))
        return Family::Ooxml;
    return std::nullopt;
}

std::optional<QByteArray> linkedFileBytes(const QString& path, Family into, const Options& options)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    // For Ooxml the macro variants docm and dotm count as own files too, though familyOf gives
    // nullopt for them.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QStringList own = into == Family::Odf
                                ? QStringList{QStringLiteral("odt"), QStringLiteral("ott")}
                                : QStringList{QStringLiteral("docx"), QStringLiteral("dotx"), QStringLiteral("docm"),
                                              QStringLiteral("dotm")};
    // The converter is optional; without one a foreign file gives nothing. An own file never
    // reaches it.
    if (!own.contains(suffix))
        return options.convert ? options.convert(path, into) : std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcLinkedFiles).noquote() << "The linked file" << path << "cannot be read:" << file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

std::shared_ptr<const Template> Template::load(QByteArray bytes, const QString& fileName)
{
    std::shared_ptr<const Package> package;
    try {
        package = std::make_shared<const Package>(std::move(bytes), fileName);
    } catch (const PackageError& e) {
        // Callers catch one type only, so a package that cannot be opened looks like any other
        // refusal.
        throw Unsupported(e.message());
    }
    // The package says what it is; the file name only breaks a tie.
    if (package->contains(QStringLiteral("mimetype")) && package->contains(QStringLiteral("content.xml")))
        return loadOdf(std::move(package));
    if (package->contains(QStringLiteral("[Content_Types].xml")))
        return loadOoxml(std::move(package));
    throw Unsupported(QStringLiteral("%1 is no text document the engine knows.").arg(fileName));
}

} // namespace fill
