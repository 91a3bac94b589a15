/*
 * Loads the archive's design into plain structures, computes a fingerprint of it and finds single
 * items in it by key. readDesign goes through the tables with their fields, then the two trees,
 * then the profiles, and returns a value that keeps no tie to the connection. The lookups search
 * its vectors and return pointers into them, which hold while that Design exists and is not
 * modified. designStamp reads the catalogue with statements of its own, so a caller can compare
 * two stamps without building a Design.
 */
#include "designer/steps/design.h"

#include "archive/catalogue.h"

#include <QCryptographicHash>

namespace dv::design {

namespace {

// Both tree statements must deliver key, parent, folder mark and name in this order. A mark other
// than 0 makes the row a folder.
QVector<FunctionInfo> readTree(archive::Connection& db, const char* statement)
{
    const archive::RowSet rows = db.select(QString::fromLatin1(statement));
    QVector<FunctionInfo> out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out.append({rows.at(r, 0).toLongLong(), rows.at(r, 1).toLongLong(), rows.at(r, 2).toLongLong() != 0,
                    rows.at(r, 3).toString()});
    return out;
}

// A linear search that returns the first match. The pointer refers to an element of the vector
// passed in, so a temporary vector must not be searched this way.
template <class T> const T* withKey(const QVector<T>& items, qint64 key)
{
    for (const T& item : items)
        if (item.key == key)
            return &item;
    return nullptr;
}

archive::ParamList param(const char* name, const QVariant& value)
{
    archive::ParamList p;
    p.set(QString::fromLatin1(name), value);
    return p;
}

} // namespace

qint64 functionTable(FunctionKind kind)
{
    return kind == FunctionKind::Query ? kQueryTable : kLinksTable;
}

qint64 functionRoot(FunctionKind kind)
{
    return kind == FunctionKind::Query ? kQueryRoot : kLinksRoot;
}

Design readDesign(archive::Connection& db)
{
    Design d;
    const archive::RowSet tables = db.select(QString::fromLatin1(archive::SqlSelectUserTables));
    for (int t = 0; t < tables.rowCount(); ++t) {
        TableInfo table{tables.at(t, 0).toLongLong(), tables.at(t, 1).toString(), {}};
        // Read once for each table and then matched to its Fields rows in the inner loop.
        const QVector<archive::Column> columns = db.tableColumns(table.name);
        const archive::RowSet fields =
            db.select(QString::fromLatin1(archive::SqlSelectTableFields), param("ID_Table", table.key));
        for (int f = 0; f < fields.rowCount(); ++f) {
            FieldInfo field;
            field.key = fields.at(f, 0).toLongLong();
            field.name = fields.at(f, 1).toString();
            field.table = table.key;
            field.tableName = table.name;
            for (const archive::Column& c : columns) {
                // Names are compared without case, so a row "Title" finds a column "TITLE". With
                // no match hasColumn stays false and column keeps its default.
                if (c.name.compare(field.name, Qt::CaseInsensitive) == 0) {
                    field.column = c;
                    field.hasColumn = true;
                }
            }
            const archive::RowSet link =
                db.select(archive::fillStatement(archive::SqlSelectFieldLink, {QString::number(field.key)}));
            // No row and a NULL link both end as 0, which stands for no link.
            field.link = link.rowCount() > 0 ? link.at(0, 0).toLongLong() : 0;
            table.fields.append(field);
        }
        d.tables.append(table);
    }
    d.queries = readTree(db, archive::SqlSelectQueryTree);
    d.links = readTree(db, archive::SqlSelectLinkTree);
    const archive::RowSet profiles = db.select(QString::fromLatin1(archive::SqlSelectProfiles));
    for (int p = 0; p < profiles.rowCount(); ++p) {
        ProfileInfo profile{profiles.at(p, 0).toLongLong(), profiles.at(p, 1).toString(), {}};
        const archive::RowSet orders =
            db.select(QString::fromLatin1(archive::SqlSelectProfileOrders), param("ID_Profile", profile.key));
        // The statement delivers order, field, title, while ProfileEntry begins with the field;
        // hence index 1 before index 0.
        for (int o = 0; o < orders.rowCount(); ++o)
            profile.entries.append(
                {orders.at(o, 1).toLongLong(), orders.at(o, 0).toLongLong(), orders.at(o, 2).toString()});
        d.profiles.append(profile);
    }
    return d;
}

// Hashes the cells of several row sets one after another. Each statement sorts by key, so
// unchanged rows give the same stamp whatever order they are stored in.
QByteArray designStamp(archive::Connection& db)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const auto add = [&](const archive::RowSet& rows) {
        for (const QVariant& cell : rows.cells) {
            hash.addData(cell.toString().toUtf8());
            // The separator keeps cell borders in the hash: without it "ab", "c" and "a", "bc"
            // would give the same bytes. The other mark below does this for the end of a row set.
            hash.addData(QByteArrayView("\x1f", 1));
        }
        hash.addData(QByteArrayView("\x1e", 1));
    };
    // SQLite changes this number whenever the schema changes, which covers columns altered without
    // a change in the catalogue rows.
    add(db.query(QStringLiteral("PRAGMA schema_version")));
    for (const char* sql :
         {"SELECT ID_Table,Table_Name FROM Tables ORDER BY ID_Table",
          "SELECT ID_Field,ID_Table,Field_Name,ID_FieldLink FROM Fields ORDER BY ID_Field",
          "SELECT ID_Field,ID_Parent,Dir FROM Queries ORDER BY ID_Field",
          "SELECT ID_Field,ID_Parent,Dir FROM Links ORDER BY ID_Field",
          "SELECT ID_Profile,Profile_Name FROM Profiles ORDER BY ID_Profile",
          "SELECT ID_Profile,ID_Field,ID_Order,Title FROM Orders ORDER BY ID_Profile,ID_Field"})
        add(db.select(QString::fromLatin1(sql)));
    return hash.result();
}

const TableInfo* Design::table(qint64 key) const
{
    return withKey(tables, key);
}

// Fields are stored under their tables, so the tables are searched in turn until one has the key.
const FieldInfo* Design::field(qint64 key) const
{
    for (const TableInfo& t : tables)
        if (const FieldInfo* f = withKey(t.fields, key))
            return f;
    return nullptr;
}

const FunctionInfo* Design::function(FunctionKind kind, qint64 key) const
{
    return withKey(functions(kind), key);
}

const ProfileInfo* Design::profile(qint64 key) const
{
    return withKey(profiles, key);
}

} // namespace dv::design
