#pragma once

// Template file names: Word formats, and a free ODF name beside a file.

#include <QString>
#include <QStringList>

namespace dv::library {

// True for the Word template formats (.dot, .dotx), by the name's suffix.
bool isWordTemplateName(const QString& fileName);

// A file name beside fileName with its base name and the suffix .ott that names no file yet:
// "Letter.ott", else "Letter (2).ott", "Letter (3).ott", ...
QString odfTemplateBeside(const QString& fileName);

} // namespace dv::library
