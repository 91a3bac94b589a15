/*
 * Builds the texts that create an empty archive: tables with their checks and relations, indexes,
 * and the first rows. The helpers each return one piece of SQL, table() joins the pieces, and
 * initialArchiveStatements() lists the results in the order they have to run. Nothing is run here.
 * Names go into the text as they are, so the helpers take fixed identifiers only.
 */
#include "archive/sqlite/schema.h"

#include <QStringList>

namespace archive::sqlite {

namespace {

// Text(n), required, no empty and Byte as the old engine enforced them.
QString text(const char* col, int n, bool required, bool noEmpty)
{
    QString d = QStringLiteral("%1 VARCHAR(%2)").arg(QLatin1String(col)).arg(n);
    if (required)
        d += QStringLiteral(" NOT NULL");
    // SQLite does not hold a VARCHAR(n) to its length, so the check does. text("Name", 250, true,
    // true) gives: Name VARCHAR(250) NOT NULL CHECK(length(Name)<=250 AND Name<>'').
    d += QStringLiteral(" CHECK(length(%1)<=%2").arg(QLatin1String(col)).arg(n);
    // Without NOT NULL, a NULL still gets in: a check fails only when false, and a comparison with
    // NULL is neither true nor false. Table_Name may therefore be NULL but not empty.
    if (noEmpty)
        d += QStringLiteral(" AND %1<>''").arg(QLatin1String(col));
    return d + QLatin1Char(')');
}

QString byteCol(const char* col, bool required)
{
    // The range needs a check too, as SQLite does not limit a BYTE column. byteCol("Dir", false)
    // gives: Dir BYTE DEFAULT 0 CHECK(Dir BETWEEN 0 AND 255), which lets NULL pass.
    return QStringLiteral("%1 BYTE%2 DEFAULT 0 CHECK(%1 BETWEEN 0 AND 255)")
        .arg(QLatin1String(col), required ? QStringLiteral(" NOT NULL") : QString());
}

// Deleting a parent row deletes what hangs on it, step by step: a Fields row takes its Queries row
// along, and that one its Queries_SQL row. SQLite does this only on a connection with foreign keys
// switched on.
QString relation(const char* name, const char* child, const char* parent, const char* parentCol)
{
    return QStringLiteral(
               "CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3(%4) ON UPDATE CASCADE ON DELETE CASCADE")
        .arg(QLatin1String(name), QLatin1String(child), QLatin1String(parent), QLatin1String(parentCol));
}

// SQLite wants the table constraints after the last column, so relation() parts go at the end of
// the list.
QString table(const char* name, const QStringList& parts)
{
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(name), parts.join(QStringLiteral(", ")));
}

QString index(const char* name, const char* tbl, const char* col)
{
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(QLatin1String(name), QLatin1String(tbl), QLatin1String(col));
}

} // namespace

// Meant for an empty file: CREATE without IF NOT EXISTS fails on a table that is there. NextKey()
// needs the Sequence row, which it only updates; from its zeros the first key drawn is 1, clear of
// the profile 0 inserted here. The ID_Parent columns carry no relation, so deleting a parent there
// leaves its children.
QStringList initialArchiveStatements()
{
    // In SQLite the exact words INTEGER PRIMARY KEY make the column the rowid itself; LONG in
    // their place would make an ordinary column with an index of its own.
    const QString key = QStringLiteral("%1 INTEGER PRIMARY KEY DEFAULT 0");
    const auto pk = [&](const char* c) { return key.arg(QLatin1String(c)); };
    const auto lng = [](const char* c, bool required = false) {
        // The default 0 meets a relation only if the parent table has a row with key 0; otherwise
        // an insert into Documents has to name both ID and ID_Template.
        return QStringLiteral("%1 LONG%2 DEFAULT 0")
            .arg(QLatin1String(c), required ? QStringLiteral(" NOT NULL") : QString());
    };
    // Parents before children, so that every relation names an existing table.
    return {
        table("Clients",
              {pk("ID"), lng("ID_Parent"), text("Name", 250, true, true), byteCol("Client", false)}),
        // The client tree is read in this order whole at every entry of the page; without the index
        // that read sorts every client.
        index("ClientsOrder", "Clients", "ID_Parent, Client, ID, Name"),
        table("Templates", {pk("ID_Template"), lng("ID_Parent", true), text("Template_Name", 250, true, true),
                            text("Template_FileName", 250, false, false), byteCol("Template_ReadOnly", false),
                            byteCol("Template", true)}),
        index("TemplatesID_Ordner", "Templates", "ID_Parent"),
        table("Documents",
              {pk("ID_Document"), lng("ID", true), lng("ID_Template", true),
               text("Document_Name", 250, true, true), QStringLiteral("Document_Date DATETIME"),
               QStringLiteral("Document_Blob LONGBINARY"), relation("MainDocuments", "ID", "Clients", "ID"),
               relation("TemplatesDocuments", "ID_Template", "Templates", "ID_Template")}),
        index("DocumentsID_Pat", "Documents", "ID"),
        index("DocumentsID_Tmp", "Documents", "ID_Template"),
        table("Tables", {pk("ID_Table"), text("Table_Name", 63, false, true)}),
        table("Fields", {pk("ID_Field"), lng("ID_Table", true), text("Field_Name", 63, true, true),
                         lng("ID_FieldLink"), relation("TablesFields", "ID_Table", "Tables", "ID_Table")}),
        index("FieldsID_Table", "Fields", "ID_Table"),
        index("ID_FieldLink", "Fields", "ID_FieldLink"),
        index("VisibleFieldsID_VisibleFields", "Fields", "ID_Field"),
        table("Profiles", {pk("ID_Profile"), text("Profile_Name", 63, false, true)}),
        table("Orders",
              {lng("ID_Profile"), lng("ID_Field"), lng("ID_Order", true), text("Title", 250, false, true),
               relation("FieldsOrders", "ID_Field", "Fields", "ID_Field"),
               relation("ProfilesOrders", "ID_Profile", "Profiles", "ID_Profile")}),
        index("ProfilesID_Profile", "Orders", "ID_Profile"),
        index("ProfilesID_VisibleFields", "Orders", "ID_Field"),
        table("Queries", {pk("ID_Field"), lng("ID_Parent"), byteCol("Dir", false),
                          relation("FieldsSQLS", "ID_Field", "Fields", "ID_Field")}),
        index("ID_Parent", "Queries", "ID_Parent"),
        table("Queries_SQL", {pk("ID_Field"), QStringLiteral("Query LONGCHAR"),
                              relation("QueriesQueries_SQL", "ID_Field", "Queries", "ID_Field")}),
        table("Links", {pk("ID_Field"), lng("ID_Parent"), byteCol("Dir", false),
                        relation("FieldsLinks", "ID_Field", "Fields", "ID_Field")}),
        // Index names are database-wide here: the second ID_Parent index needs its own name.
        index("LinksID_Parent", "Links", "ID_Parent"),
        table("Links_List", {pk("ID_Field"), QStringLiteral("Link LONGCHAR"),
                             relation("LinksLinks_List", "ID_Field", "Links", "ID_Field")}),
        table("Ids", {lng("ID"), lng("ID_Field"), lng("ID_Link"),
                      relation("ClientsLinks_Fields", "ID", "Clients", "ID"),
                      relation("FieldsLinks_Fields", "ID_Field", "Fields", "ID_Field")}),
        index("Links_FieldsID", "Ids", "ID"),
        index("Links_FieldsID_Field", "Ids", "ID_Field"),
        table("Sequence", {lng("ID"), lng("ID_Document"), lng("ID_Template"), lng("ID_Field"),
                           lng("ID_Table"), lng("ID_Profile")}),
        table("Dummy", {QStringLiteral("Dummy BIT NOT NULL DEFAULT 0")}),
        QStringLiteral("INSERT INTO Tables (ID_Table, Table_Name) VALUES (1000000, 'Query')"),
        QStringLiteral("INSERT INTO Tables (ID_Table, Table_Name) VALUES (2000000, 'Links')"),
        QStringLiteral("INSERT INTO Profiles (ID_Profile, Profile_Name) VALUES (0, 'All')"),
        QStringLiteral("INSERT INTO Sequence (ID, ID_Document, ID_Template, ID_Field, ID_Table, ID_Profile) "
                       "VALUES (0, 0, 0, 0, 0, 0)"),
        QStringLiteral("INSERT INTO Dummy (Dummy) VALUES (-1)"),
    };
}

} // namespace archive::sqlite
