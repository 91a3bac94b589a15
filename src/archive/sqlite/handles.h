#pragma once

// SQLite's handles with their owners: a connection is closed and a statement finalized when its
// owner goes, also when an exception passes.

#include <QString>

class QVariant;
#include <memory>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;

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

// Binds a value as the archive stores it: null, yes/no as -1/0, integers, doubles, dates as day
// numbers, bytes as blobs, anything else as text.
void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value);
// The same for the result of a registered function.
void resultValue(sqlite3_context* ctx, const QVariant& value);
// A stored value as the archive reads it: null, integer, double, text or bytes.
QVariant valueOf(sqlite3_value* value);

} // namespace archive::sqlite
