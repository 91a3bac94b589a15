/*
 * Translates between the storage formats, the office's filter names and file suffixes, and pairs
 * each document format with its template format. One table serves the lookups in both directions,
 * so a filter name or suffix taken from it leads back to the same format. The family functions
 * work on the enum alone.
 */
#include "wordhost/office/formats.h"

#include <QFileInfo>

namespace office {

namespace {

struct FormatInfo
{
    Format format;
    const char* filter;
    const char* suffix;
};

// One row for each Format value. The first row is also what info() falls back to, so a format
// added to the enum without a row here would be stored as Odt.
constexpr FormatInfo formats[] = {
    {Format::Odt, "writer8", "odt"},
    {Format::Ott, "writer8_template", "ott"},
    {Format::Docx, "MS Word 2007 XML", "docx"},
    {Format::Dotx, "MS Word 2007 XML Template", "dotx"},
    {Format::Doc, "MS Word 97", "doc"},
    {Format::Dot, "MS Word 97 Vorlage", "dot"},
};

const FormatInfo& info(Format format)
{
    for (const FormatInfo& f : formats) {
        if (f.format == format)
            return f;
    }
    return formats[0];
}

} // namespace

QString filterName(Format format)
{
    return QString::fromLatin1(info(format).filter);
}

QString suffix(Format format)
{
    return QString::fromLatin1(info(format).suffix);
}

bool isTemplate(Format format)
{
    return format == Format::Ott || format == Format::Dotx || format == Format::Dot;
}

Format documentFormat(Format format)
{
    switch (format) {
    case Format::Ott:
        return Format::Odt;
    case Format::Dotx:
        return Format::Docx;
    case Format::Dot:
        return Format::Doc;
    default:
        return format;
    }
}

Format templateFormat(Format format)
{
    // Folding the family into its document format first leaves one case each: Docx and Dotx both
    // give Dotx, while Odt and Ott reach the default.
    switch (documentFormat(format)) {
    case Format::Docx:
        return Format::Dotx;
    case Format::Doc:
        return Format::Dot;
    default:
        return Format::Ott;
    }
}

std::optional<Format> formatFromFileName(const QString& fileName)
{
    // Only the part after the last dot counts: "Letter.v2.DOCX" gives "docx". A name without a dot
    // has an empty suffix and matches no row.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    for (const FormatInfo& f : formats) {
        if (ext == QLatin1String(f.suffix))
            return f.format;
    }
    return std::nullopt;
}

std::optional<Format> formatFromFilter(const QString& filterName)
{
    for (const FormatInfo& f : formats) {
        if (filterName == QLatin1String(f.filter))
            return f.format;
    }
    // Import filters that read the same formats under other names.
    if (filterName == QLatin1String("OpenDocument Text Flat XML"))
        return Format::Odt;
    if (filterName == QLatin1String("Office Open XML Text"))
        return Format::Docx;
    if (filterName == QLatin1String("Office Open XML Text Template"))
        return Format::Dotx;
    if (filterName == QLatin1String("MS Word 95"))
        return Format::Doc;
    if (filterName == QLatin1String("MS Word 95 Vorlage"))
        return Format::Dot;
    return std::nullopt;
}

} // namespace office
