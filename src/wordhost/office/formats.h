#pragma once

#include <QString>
#include <optional>

namespace office {

// The file formats documents and templates are stored in.
enum class Format
{
    Odt,
    Ott,
    Docx,
    Dotx,
    Doc,
    Dot,
};

// The office's export filter of a format ("writer8", "MS Word 97", ...).
QString filterName(Format format);
// "odt", "ott", ...
QString suffix(Format format);
bool isTemplate(Format format);
// The format a document made from a template of this format is stored in (Ott gives Odt);
// a document format gives itself.
Format documentFormat(Format format);
// The template format of the format's family (Odt gives Ott).
Format templateFormat(Format format);
// The format a file name stands for, by its suffix (case-insensitive).
std::optional<Format> formatFromFileName(const QString& fileName);
// The format the office's import filter reads; nothing for filters this library does not handle.
// A flat ODF file is stored as Odt.
std::optional<Format> formatFromFilter(const QString& filterName);

} // namespace office
