#pragma once

// Telling, without the office, whether a file can be a template of the library: the template formats
// the office host handles are ODF text templates (.ott) and Word templates (.dot, .dotx).

#include <QString>

namespace dv::library {

// The filter of the file dialogs that pick a template file.
QString templateFileFilter();

// True when the name ends in .ott, .dot or .dotx (upper and lower case alike).
bool hasTemplateSuffix(const QString& fileName);

// Throws dv::Error, with a message for the user, when the file is not a template the office can
// open: a name without a template suffix, a file that cannot be read, or content that is not of the
// kind its suffix names (an ODF text package for .ott, an Office Open XML package for .dotx, a Word
// 97 compound file for .dot). A missing file is only checked by its name.
void checkTemplateFile(const QString& fileName);

} // namespace dv::library
