#pragma once

#include <QByteArray>
#include <QString>

// The macro template: an ODF Writer template whose Standard Basic library holds the filling
// macros. The program carries it as a resource and writes it where the host expects it when no
// file is there; an administrator may change the macros in the file, so an existing file is never
// replaced. The file names its version in a user-defined document property.
namespace macrotemplate {

// The file name the program uses for the macro template.
QString macroTemplateFileName();
// The Basic module of the Standard library that holds the macros.
QString macroTemplateModule();
// "Module.Name", as the office's script URLs want a macro of the template.
QString macroName(const QString& name);
// The user-defined document property that carries the version.
QString versionPropertyName();

// The template as the program carries it.
QByteArray macroTemplateBytes();
// The version of the carried template (dotted numbers, "1", "2.1").
QString macroTemplateVersion();

// Writes the carried template at path (making its folder) unless something is there already.
// True when it wrote the file, false when one existed. Throws dv::Error when writing fails.
bool writeMacroTemplateIfMissing(const QString& path);

// The version a template file names, read from its meta.xml without an office; empty when the
// file is missing, is no ODF package or names no version.
QString macroTemplateFileVersion(const QString& path);

// Whether a file exists at path and is older than the carried template. A file that names no
// version predates versioned templates and counts as older.
bool isOlderThanOurs(const QString& path);

// Compares dotted version numbers part by part (a missing part is 0): negative, 0 or positive.
int compareVersions(const QString& a, const QString& b);

} // namespace macrotemplate
