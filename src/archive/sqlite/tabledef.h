#pragma once

// Table definition changes that SQLite has no statement for, carried out by rebuilding the table
// inside a savepoint: the new definition is created under a temporary name, the rows are copied
// (converted where a type changes, inside SQLite), the old table is dropped and the new one renamed;
// indexes are made again and the relations checked, where the change could break one, before
// anything is committed.

#include <QString>

struct sqlite3;

namespace archive::sqlite {

class SqliteConnection;

// The SQL function a type change converts the stored values with, once for each connection.
void registerConversion(sqlite3* db);

// The SQLite column definition for a column of the old dialect's type: VARCHAR(n) gets its length
// check, BIT is never NULL and reads No when left out, other types are declared as written.
QString columnDefinition(const QString& column, const QString& typeText);

// A new table target with source's columns, types, relations and rows. Returns the rows copied.
qint64 copyTable(SqliteConnection& db, const QString& source, const QString& target);
// Every stored value converted to the new type, or the change fails and the table stays as it was.
void alterColumn(SqliteConnection& db, const QString& table, const QString& column, const QString& typeText);
void addConstraint(SqliteConnection& db, const QString& table, const QString& name,
                   const QString& definition);
void dropConstraint(SqliteConnection& db, const QString& table, const QString& name);
// An index on the ID column of a table that has one and no such index yet.
void ensureIdIndex(SqliteConnection& db, const QString& table);

} // namespace archive::sqlite
