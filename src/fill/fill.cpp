#include "fill/fill.h"

#include "fill/families.h"
#include "fill/package.h"

#include <QFileInfo>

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

std::shared_ptr<const Template> Template::load(QByteArray bytes, const QString& fileName)
{
    std::shared_ptr<const Package> package;
    try {
        package = std::make_shared<const Package>(std::move(bytes), fileName);
    } catch (const PackageError& e) {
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
