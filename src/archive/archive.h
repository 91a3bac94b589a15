#pragma once

#include "archive/engine.h"

namespace archive {

// Writes the initial archive (schema and fixed rows) at path when no file is there.
// An existing file is never touched. Returns true when it wrote one.
bool createIfMissing(const QString& path);

// Opens the archive at path for shared use. Throws DbError when it cannot.
std::unique_ptr<Connection> open(const QString& path);

// A connection string names the archive file: "Data Source=<path>;..." as the old program wrote it,
// or a plain path. Returns the path.
QString pathFromConnectionString(const QString& connectionString);
QString connectionStringFor(const QString& path);

} // namespace archive
