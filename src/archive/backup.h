#pragma once

#include "archive/engine.h"

namespace archive {

// A place a backup cannot go to: the archive itself or one of its files, a folder, a folder that does
// not exist, or one that cannot be written.
class BackupTargetError : public DbError
{
public:
    using DbError::DbError;
};

// Writes a copy of the archive at archivePath to target while this program and others go on using
// it: the state of the last commit before the copy began, checked with SQLite's integrity check
// before it replaces whatever target was. Throws BackupTargetError for a target it refuses or cannot
// write, DbError when the archive cannot be read or the copy fails its check.
void backup(const QString& archivePath, const QString& target);

// Moves what the write-ahead log holds into the archive file and empties the log, so that the file
// alone is the whole archive once the program has ended. For a connection about to close: it waits
// for other connections' readers only briefly from then on. False when such a reader kept it from
// finishing; nothing is lost then either.
bool checkpoint(Connection& connection);

} // namespace archive
