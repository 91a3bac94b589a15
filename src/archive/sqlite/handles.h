#pragma once

// SQLite's handles with their owners: a connection is closed and a statement finalized when its
// owner goes, also when an exception passes.

#include <QString>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace archive::sqlite {

struct CloseDatabase
{
    void operator()(sqlite3* db) const;
};
struct FinalizeStatement
{
    void operator()(sqlite3_stmt* stmt) const;
};

using DatabaseHandle = std::unique_ptr<sqlite3, CloseDatabase>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Opens the file with SQLite's open flags; on failure gives no handle and says why in *error.
DatabaseHandle openDatabase(const QString& path, int flags, QString* error);

} // namespace archive::sqlite
