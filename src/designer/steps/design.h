#pragma once

// The archive's design as the DB page shows it: user tables with their fields, the query and link
// trees, and the profiles with their fields in order. Read whole; a design is small.

#include "archive/engine.h"

namespace dv::design {

// The reserved Tables rows under which queries and link lists are registered, and the keys that
// stand for the top of their trees.
inline constexpr qint64 kQueryTable = 1000000;
inline constexpr qint64 kLinksTable = 2000000;
inline constexpr qint64 kQueryRoot = -2;
inline constexpr qint64 kLinksRoot = -3;

enum class FunctionKind
{
    Query,
    Links,
};

struct FieldInfo
{
    qint64 key = 0;
    QString name;
    qint64 table = 0;
    QString tableName;
    bool hasColumn = false; // false when the table lacks the column its Fields row names
    archive::Column column; // as the data layer reports it
    qint64 link = 0;        // ID_FieldLink, 0 for none
};

struct TableInfo
{
    qint64 key = 0;
    QString name;
    QVector<FieldInfo> fields;
};

// A query, a link list or a folder of either.
struct FunctionInfo
{
    qint64 key = 0;
    qint64 parent = 0;
    bool folder = false;
    QString name;
};

struct ProfileEntry
{
    qint64 field = 0;
    qint64 order = 0;
    QString title;
};

struct ProfileInfo
{
    qint64 key = 0;
    QString name;
    QVector<ProfileEntry> entries; // in order
};

struct Design
{
    QVector<TableInfo> tables; // by name
    QVector<FunctionInfo> queries;
    QVector<FunctionInfo> links;
    QVector<ProfileInfo> profiles; // by name

    const QVector<FunctionInfo>& functions(FunctionKind kind) const
    {
        return kind == FunctionKind::Query ? queries : links;
    }
    // nullptr when nothing has the key
    const TableInfo* table(qint64 key) const;
    const FieldInfo* field(qint64 key) const;
    const FunctionInfo* function(FunctionKind kind, qint64 key) const;
    const ProfileInfo* profile(qint64 key) const;
};

Design readDesign(archive::Connection& db);

// What tells one state of the design from another, cheaper to read than the design: the engine's
// schema version and the catalogue rows of tables, fields, queries, link lists and profiles. Two
// stamps differ when anything of the design changed in between, also through another connection.
QByteArray designStamp(archive::Connection& db);

qint64 functionTable(FunctionKind kind);
qint64 functionRoot(FunctionKind kind);

} // namespace dv::design
