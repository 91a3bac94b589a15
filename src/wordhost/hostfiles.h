#pragma once

// Files of the host outside the office: where the macro template lives, and telling whether a
// file changed since it was last read.

#include <QString>

namespace wordhost {

// What identifies one version of a file: device, inode, size and modification time to the
// nanosecond (a file replaced whole gets a new inode). Empty when the file does not exist.
QString fileStamp(const QString& path);

// Where the program keeps a workspace file of that name: next to the program when one is there
// or the program's folder can be written, else in the data folder.
QString workspaceFilePath(const QString& programDir, const QString& dataDir, const QString& fileName);

} // namespace wordhost
