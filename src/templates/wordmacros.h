#pragma once

// What the office keeps of a template's macros when it stores the template in a Word format: the
// Word macros the template came with (kept as they were read), never the office's own Basic.

#include <QString>
#include <QStringList>

namespace office {
class Document;
}

namespace dv::library {

// True for the Word template formats (.dot, .dotx), by the name's suffix.
bool isWordTemplateName(const QString& fileName);

// The Basic modules of the document ("Library.Module") that storing it in a Word format would
// drop: all but the Word macros it was read with and the generated BookMarksList and DocReadOnly.
QStringList macrosDroppedByWordFormat(const office::Document& doc);

// A file name beside fileName with its base name and the suffix .ott that names no file yet:
// "Letter.ott", else "Letter (2).ott", "Letter (3).ott", ...
QString odfTemplateBeside(const QString& fileName);

} // namespace dv::library
