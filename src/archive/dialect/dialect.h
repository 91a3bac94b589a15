#pragma once

// The old SQL dialect on SQLite. Every statement the program runs (the fixed statements, the
// designer's table definitions and the users' stored queries) is written in the old dialect;
// parse() reads one, and the engine either runs its rewritten text or, for the table definition
// forms SQLite lacks, carries out the action it describes.

#include "archive/engine.h"

#include <QHash>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace archive::dialect {

struct Statement
{
    enum Kind
    {
        Plain,          // run `sql` as it is (already rewritten for SQLite)
        SelectInto,     // SELECT * INTO target FROM source [WITH OWNERACCESS OPTION]
        AlterColumn,    // ALTER TABLE table ALTER COLUMN column typeText
        AddConstraint,  // ALTER TABLE table ADD CONSTRAINT name FOREIGN KEY(...) REFERENCES ...
        DropConstraint, // ALTER TABLE table DROP CONSTRAINT name
    };
    Kind kind = Plain;
    QString sql;        // Plain: the SQLite text; others: empty
    QString table;      // the table acted on (SelectInto: the target; Plain: for CREATE/DROP/ALTER TABLE)
    QString source;     // SelectInto: the source table
    QString column;     // AlterColumn; also ALTER TABLE ... ADD/DROP COLUMN
    QString typeText;   // AlterColumn: the new type as written (VARCHAR(30), LONG, ...)
    QString constraint; // Add/DropConstraint: its name
    QString definition; // AddConstraint: the constraint clause after its name, rewritten for SQLite
    QString verb; // the first keyword in upper case: SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, ALTER
    // AlterColumn: the column's new definition after its name, as SQLite text, with the constraints
    // the old engine's type implied (VARCHAR(30) CHECK(length(c)<=30), BIT NOT NULL DEFAULT 0)
    QString columnDefinition;
};

// What the rewrite knows of the archive's tables: which columns hold numbers. A comparison or sort
// of a column that holds no text needs no collation, and without one SQLite can use its indexes.
class Schema
{
public:
    void addColumn(const QString& table, const QString& column, bool text);
    bool hasTable(const QString& table) const { return m_tables.contains(table.toLower()); }
    // True when the table is known and has the column, holding no text.
    bool isNumeric(const QString& table, const QString& column) const;
    bool hasColumn(const QString& table, const QString& column) const;
    void clear() { m_tables.clear(); }

private:
    QHash<QString, QHash<QString, bool>> m_tables; // lower-case names; true for a text column
};

// Parses one statement of the old dialect. Throws DbError for text it cannot read, and for a
// second statement after ";" (a statement is never silently cut).
// With a schema, columns are typed by it; without one, names ID and ID_... count as numbers.
Statement parse(const QString& oldSql, const Schema* schema = nullptr);

// Registers the old functions, a Unicode case-insensitive LIKE and the collation the rewritten
// statements name, on one connection. Call once per connection, before the first statement.
void registerFunctions(sqlite3* db);

// The name of the case-insensitive Unicode collation the rewrite adds to text comparisons,
// ORDER BY and GROUP BY.
inline constexpr const char* kCollation = "DVNOCASE";

} // namespace archive::dialect
