/*
 * Holds the archive's SQL as compile-time constants. Most values travel as named parameters, while
 * table names, column names, column types and some keys are holes in the text. The statements
 * serve two kinds of table: fixed ones such as Clients, Fields and Orders, and those made at run
 * time with SqlCreateTable, whose rows belong to a client by ID. Where a text has both holes and
 * parameters, the holes are filled first and the parameters bound afterwards.
 */
#pragma once

// The fixed statements of the program, each under its name and exactly as written. ":Name" marks a
// named parameter; "%s" and "%d" are filled with fillStatement() before the statement runs.

#include <QString>
#include <QStringList>

namespace archive {

// Siblings come together, but a parent need not come before its children: client 5 under 9 sorts
// ahead of client 9 under 10.
inline constexpr const char SqlSelectClients[] =
    "SELECT ID,ID_Parent,Name,Client FROM Clients order by ID_Parent,Client,ID,Name";
inline constexpr const char SqlSelectTemplates[] =
    "SELECT ID_Template,ID_Parent,Template_Name,Template_FileName,Template_ReadOnly,Template from Templates";
// An inner join: a document whose template row is gone is not returned.
inline constexpr const char SqlSelectClientDocuments[] =
    "SELECT ID_Document,ID,Documents.ID_Template,Document_Name,Document_Date, "
    "Document_Blob,Template_FileName From Documents,Templates Where ID=:ID and "
    "Documents.ID_Template=Templates.ID_Template";
inline constexpr const char SqlCountTemplates[] = "SELECT Count(0) FROM Templates where Template=1";
inline constexpr const char SqlSelectProfiles[] =
    "SELECT ID_Profile,Profile_Name FROM Profiles order by Profile_Name";
inline constexpr const char SqlSelectFieldProfiles[] =
    "SELECT ID_Profile FROM Orders WHERE ID_Field=:ID_Field";
// Leaves out two tables by key; 1000000 is the one whose fields SqlSelectFilterQueries reads.
inline constexpr const char SqlSelectUserTables[] =
    "SELECT ID_Table,Table_Name FROM Tables Where ID_Table not IN(1000000,2000000) order by Table_Name";
inline constexpr const char SqlSelectTableFields[] =
    "SELECT ID_Field,Field_Name FROM Fields Where ID_Table=:ID_Table";
inline constexpr const char SqlSelectFieldName[] = "SELECT Field_Name FROM Fields WHERE ID_Field=:ID_Field";
inline constexpr const char SqlSelectFieldTableName[] =
    "SELECT Tables.Table_Name FROM Tables,Fields Where Tables.ID_Table=Fields.ID_Table and "
    "Fields.ID_Field=:ID_Field";
// Ascending, while SqlSelectProfileFields lists the same profile descending, so rows of the two do
// not match by position.
inline constexpr const char SqlSelectProfileOrders[] =
    "SELECT ID_Order,ID_Field,Title FROM Orders WHERE ID_Profile=:ID_Profile Order BY ID_Order";
// Goes from Orders through Fields to Tables; an entry whose field or table row is missing drops
// out.
inline constexpr const char SqlSelectProfileFields[] =
    "SELECT Tables.Table_Name, "
    "Fields.Field_Name,Fields.ID_Field,Fields.ID_FieldLink,Orders.Title,Orders.ID_Order FROM Tables "
    ",Fields,Orders Where Fields.ID_Field = Orders.ID_Field and Tables.ID_Table = Fields.ID_Table and "
    "Orders.ID_Profile=:ID_Profile Order by Orders.ID_Order Desc";
// Grouping by all four selected columns only removes duplicate rows. It promises no order, and a
// query without a Fields row does not appear.
inline constexpr const char SqlSelectQueryTree[] =
    "SELECT Queries.ID_Field,Queries.ID_Parent,Queries.Dir,Fields.Field_Name From Queries,Fields where "
    "Queries.ID_Field=Fields.ID_Field  group by "
    "Queries.ID_Parent,Queries.Dir,Fields.Field_Name,Queries.ID_Field";
inline constexpr const char SqlSelectLinkTree[] =
    "SELECT Links.ID_Field,Links.ID_Parent,Links.Dir,Fields.Field_Name From Links,Fields where "
    "Links.ID_Field=Fields.ID_Field group by Links.ID_Parent,Links.Dir,Fields.Field_Name,Links.ID_Field";
// Picks names that begin with "$". The "%" is the LIKE wildcard and no hole for fillStatement.
inline constexpr const char SqlSelectFilterQueries[] =
    "SELECT Field_Name,ID_Field FROM FIELDS WHERE ID_Table=1000000 and Field_Name like '$%'";
inline constexpr const char SqlSelectQueryText[] = "SELECT Query From Queries_SQL WHERE ID_Field=:ID_Field";
inline constexpr const char SqlSelectLinkText[] = "SELECT Link From Links_List WHERE ID_Field=:ID_Field";
inline constexpr const char SqlInsertClient[] =
    "INSERT INTO Clients (ID,ID_Parent,Name,Client) Values (:ID,:ID_Parent,:Name,:Client)";
inline constexpr const char SqlInsertTemplate[] =
    "INSERT INTO Templates (ID_Template, ID_Parent, Template_Name, Template_FileName, Template_ReadOnly, "
    "Template) "
    "Values(:ID_Template,:ID_Parent,:Template_Name,:Template_FileName,:Template_ReadOnly,:Template)";
// Document_Blob is not among the columns, so a new row starts with that column's default.
inline constexpr const char SqlInsertDocument[] =
    "INSERT INTO Documents (ID_Document,ID, ID_Template, Document_Name, Document_Date) values "
    "(:ID_Document,:ID, :ID_Template, :Document_Name,:Document_Date)";
// Only registers the name; the table itself comes from SqlCreateTable.
inline constexpr const char SqlInsertTable[] =
    "INSERT INTO Tables (ID_Table,Table_Name ) Values (:ID_Table,:Table_Name)";
// ID_FieldLink is left at its default until SqlSetFieldLink sets it.
inline constexpr const char SqlInsertField[] =
    "INSERT INTO Fields (ID_Field,ID_Table,Field_Name ) Values (:ID_Field,:ID_Table,:Field_Name)";
inline constexpr const char SqlInsertProfile[] =
    "INSERT INTO Profiles (ID_Profile,Profile_Name) Values (:ID_Profile,:Profile_Name)";
inline constexpr const char SqlInsertOrder[] =
    "INSERT INTO Orders (ID_Profile,ID_Field,ID_Order,Title) Values (:ID_Profile,:ID_Field,:ID_Order,:Title)";
// Holds the place in the tree only. The text goes into Queries_SQL under the same ID_Field, as a
// link's text goes into Links_List.
inline constexpr const char SqlInsertQueryPlace[] =
    "INSERT INTO Queries (ID_Field,ID_Parent,Dir) Values (:ID_Field,:ID_Parent,:Dir)";
inline constexpr const char SqlInsertLinkPlace[] =
    "INSERT INTO Links (ID_Field,ID_Parent,Dir) Values (:ID_Field,:ID_Parent,:Dir)";
inline constexpr const char SqlInsertQueryText[] =
    "INSERT INTO Queries_SQL (ID_Field,Query) Values (:ID_Field,:Query)";
inline constexpr const char SqlInsertLinkText[] =
    "INSERT INTO Links_List(ID_Field,Link) Values (:ID_Field,:Link)";
// Holes: target table, select list, source table, client key. "T", "5,A", "T", "3" copies client
// 3's row to client 5. With no column list, the select list must match the target's columns in
// number and order.
inline constexpr const char SqlCopyClientRow[] = "INSERT INTO %s SELECT %s From %s WHERE ID=%d";
// Where foreign keys are enforced, the client's rows in tables made by SqlCreateTable go too,
// through their cascade.
inline constexpr const char SqlDeleteClient[] = "Delete From Clients Where ID=:ID";
inline constexpr const char SqlDeleteTemplate[] = "Delete From Templates Where ID_Template=:ID_Template";
inline constexpr const char SqlDeleteDocument[] = "Delete From Documents Where ID_Document=:ID_Document";
// Removes the entry only; SqlDropTable removes the table.
inline constexpr const char SqlDeleteTable[] = "Delete From Tables Where ID_Table=:ID_Table";
inline constexpr const char SqlDeleteField[] = "Delete From Fields Where ID_Field=:ID_Field";
inline constexpr const char SqlDeleteProfile[] = "Delete From Profiles Where ID_Profile=:ID_Profile";
inline constexpr const char SqlDeleteOrder[] =
    "Delete From Orders Where ID_Profile=:ID_Profile and ID_Field=:ID_Field";
inline constexpr const char SqlRenameTable[] =
    "UPDATE TABLES SET Table_Name = :Table_Name Where ID_Table=:ID_Table";
inline constexpr const char SqlRenameField[] =
    "UPDATE FIELDS SET Field_Name = :Field_Name Where ID_Field=:ID_Field";
// :Field_Name is the old name, so only titles still equal to it change. Renaming City to Town
// turns the title "City" into "Town" and leaves "Home city" alone.
inline constexpr const char SqlRenameTitles[] =
    "UPDATE ORDERS SET Title = :Title Where ID_Field=:ID_Field and Title=:Field_Name";
inline constexpr const char SqlSetFieldLink[] =
    "UPDATE FIELDS SET ID_FieldLink = :ID_FieldLink Where ID_Field=:ID_Field";
inline constexpr const char SqlRenameProfile[] =
    "UPDATE Profiles SET Profile_Name = :Profile_Name Where ID_Profile=:ID_Profile";
inline constexpr const char SqlUpdateQueryText[] =
    "UPDATE Queries_SQL SET Query = :Query Where ID_Field=:ID_Field";
inline constexpr const char SqlUpdateLinkText[] =
    "UPDATE Links_List SET Link = :Link Where ID_Field=:ID_Field";
// The four move statements take the same :ID_PARENT and :ID, whatever the key column is called.
// SQLite matches parameter names by case, so :ID_Parent from the inserts does not fit here. Any
// parent is accepted; keeping the tree free of loops is up to the caller.
inline constexpr const char SqlMoveClient[] = "UPDATE CLIENTS SET ID_PARENT=:ID_PARENT where ID=:ID";
inline constexpr const char SqlMoveTemplate[] =
    "UPDATE Templates SET ID_PARENT=:ID_PARENT where ID_Template=:ID";
inline constexpr const char SqlMoveQuery[] = "UPDATE Queries SET ID_PARENT=:ID_PARENT where ID_Field=:ID";
inline constexpr const char SqlMoveLink[] = "UPDATE Links SET ID_PARENT=:ID_PARENT where ID_Field=:ID";
// The number in C_%d names the constraint, and SqlDropConstraint needs the same number to find it.
// ID is not declared unique, so the table itself accepts a second row for a client.
inline constexpr const char SqlCreateTable[] = "CREATE TABLE %s (ID integer,CONSTRAINT C_%d FOREIGN KEY (ID) "
                                               "REFERENCES CLIENTS(ID) ON UPDATE CASCADE ON DELETE CASCADE)";
inline constexpr const char SqlAddConstraint[] = "ALTER TABLE %s ADD CONSTRAINT C_%d FOREIGN KEY(ID) "
                                                 "REFERENCES CLIENTS(ID) ON UPDATE CASCADE ON DELETE CASCADE";
inline constexpr const char SqlDropConstraint[] = "ALTER TABLE %s DROP CONSTRAINT C_%d";
inline constexpr const char SqlAddColumn[] = "ALTER TABLE %s ADD %s %s";
inline constexpr const char SqlAlterColumn[] = "ALTER TABLE %s ALTER COLUMN %s %s";
inline constexpr const char SqlDropColumn[] = "ALTER TABLE %s DROP  COLUMN %s";
// Has no WHERE and so covers every row: "T", "B", "A" sets B from A. Run after SqlAddColumn and
// before SqlDropColumn, it carries values over to a new column.
inline constexpr const char SqlCopyColumn[] = "UPDATE %s SET %s = %s";
// SELECT INTO brings columns and rows but no constraints; the new table is tied to Clients only
// after SqlAddConstraint.
inline constexpr const char SqlCopyTable[] = "SELECT * INTO %s FROM %s WITH OWNERACCESS OPTION";
inline constexpr const char SqlDropOldTable[] = "DROP TABLE %s";
inline constexpr const char SqlDropTable[] = "Drop Table %s";
// The key is a hole as well: "Price", "Goods", "17" gives "SELECT ID,Price From Goods Where
// ID=17".
inline constexpr const char SqlSelectValue[] = "SELECT ID,%s From %s Where ID=%s";
inline constexpr const char SqlInsertValue[] = "INSERT INTO %s (ID,%s) VALUES(:ID,:FieldValue)";
// Changes nothing when the client has no row in the table yet; SqlInsertValue makes that row.
inline constexpr const char SqlUpdateValue[] = "UPDATE %s SET %s=:FieldValue WHERE ID=:ID";
inline constexpr const char SqlUpdateTitle[] =
    "Update Orders Set Title=:Title Where ID_Profile=:ID_Profile and ID_Field=:ID_Field";
inline constexpr const char SqlSelectOrder[] =
    "Select ID_Order From Orders Where ID_Profile=:ID_Profile and ID_Field=:ID_Field";
inline constexpr const char SqlUpdateOrder[] =
    "Update Orders Set ID_Order=:ID_Order Where ID_Profile=:ID_Profile and ID_Field=:ID_Field";
// The first row is the nearest entry below the given order: with 1, 4 and 7, starting from 7 gives
// 4. The strict comparison leaves out the entry itself, and the lowest one gets no rows.
inline constexpr const char SqlSelectOrderBefore[] =
    "Select ID_Field,ID_Order From Orders Where ID_Order<:ID_Order and ID_Profile=:ID_Profile Order by "
    "ID_Order Desc";
// The mirror image: starting from 4 gives 7 first.
inline constexpr const char SqlSelectOrderAfter[] =
    "Select ID_Field,ID_Order From Orders Where ID_Order>:ID_Order and ID_Profile=:ID_Profile Order by "
    "ID_Order";
inline constexpr const char SqlSelectLinkRows[] = "SELECT ID,%s From %s";
// Same lookup as SqlSelectQueryText under another name; a change to one belongs in the other.
inline constexpr const char SqlSelectQueryForChoices[] =
    "SELECT Query From Queries_SQL Where ID_Field=:ID_Field";
inline constexpr const char SqlSelectLinkForChoices[] =
    "SELECT Link From Links_List Where ID_Field=:ID_Field";
inline constexpr const char SqlSelectChoice[] = "SELECT ID_Link From Ids Where ID=:ID and ID_Field=:ID_Field";
inline constexpr const char SqlInsertChoice[] =
    "INSERT INTO Ids (ID,ID_Field,ID_Link) VALUES(:ID,:ID_Field,:ID_Link)";
// Touches no row until SqlInsertChoice has made one for this client and field.
inline constexpr const char SqlUpdateChoice[] =
    "UPDATE Ids SET ID_Link=:ID_Link WHERE ID=:ID and ID_Field=:ID_Field";
// The key is a hole here, not a parameter, so the text needs fillStatement and has nothing to
// bind.
inline constexpr const char SqlSelectFieldLink[] = "Select ID_FieldLink From Fields Where ID_Field=%d";

// Fills the "%s" and "%d" holes of a statement text in order with the given texts (names, select
// lists, keys written in decimal). Throws when the number of values does not match the holes.
QString fillStatement(const char* statement, const QStringList& values);

// Every statement above with its name, for checks over the whole catalogue.
struct CatalogueEntry
{
    const char* name;
    const char* text;
};
// Has no end marker; loops must stop at kCatalogueSize.
extern const CatalogueEntry kCatalogue[];
extern const int kCatalogueSize;

} // namespace archive
