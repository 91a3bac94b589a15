#pragma once

// What the office commands of dorvalis-cli share: the office of their own, without windows, and the
// checks of the files they write.

#include "cli/cli.h"

#include <QString>
#include <memory>

namespace office {
class Office;
}

namespace cli {

// Developers' notes of the office and the host stay out of the output unless asked for.
void quietOfficeLog();
// An office without windows on the user's data folder, running; InputError when it cannot start.
std::unique_ptr<office::Office> startOffice();
// The absolute path of a file to write; InputError when it names a folder or its folder is missing.
QString outputFile(const QString& path, const QString& what);
// The absolute path of an existing folder; InputError otherwise.
QString existingFolder(const QString& path, const QString& what);
void printNote(const Context& ctx, const QString& text);

} // namespace cli
