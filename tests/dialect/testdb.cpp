/*
 * Backs the dialect tests with a throwaway SQLite file in a temporary folder. SQL enters by two
 * routes: exec and rows hand SQLite text to the engine as it stands, while run, value, column and
 * queryPlan first pass the old-dialect text through archive::dialect::parse. Results come back
 * through rows, which binds parameters, steps the statement and copies each cell into a QVariant.
 * The constructor opens the connection and registers the dialect functions; createArchiveSchema is
 * a separate call, needed before a test touches the archive tables. Setup problems are reported
 * through QVERIFY2, query problems as archive::DbError.
 */
#include "testdb.h"

#include "archive/engine.h"

#include <QtTest>

TestDb::TestDb(const QString& fileName)
{
    QVERIFY2(m_dir.isValid(), "no temporary folder");
    QString error;
    m_db = archive::sqlite::openDatabase(m_dir.filePath(fileName), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                         &error);
    QVERIFY2(m_db, qPrintable(error));
    // With double-quoted strings switched off for both DML and DDL, a misspelled "name" raises an
    // error. Otherwise SQLite would quietly read it as a string literal and a wrong translation
    // could still pass.
    sqlite3_db_config(handle(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(handle(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    archive::dialect::registerFunctions(handle());
    // SQLite applies this setting per connection, and the ON UPDATE and ON DELETE CASCADE clauses
    // in the schema have no effect without it.
    exec(QStringLiteral("PRAGMA foreign_keys=ON"));
}

TestDb::~TestDb() = default;

void TestDb::exec(const QString& sqliteSql)
{
    char* err = nullptr;
    int rc = sqlite3_exec(handle(), sqliteSql.toUtf8().constData(), nullptr, nullptr, &err);
    // The message is copied before sqlite3_free releases it; err stays null on success, which
    // sqlite3_free accepts.
    QString message = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message + QStringLiteral(" in ") + sqliteSql));
}

// Builds the tables, then the seed rows, in one exec call, which stops at the first failing
// statement. Deletes cascade along the foreign keys: removing a Tables row removes its Fields, and
// through them Orders, Queries, Queries_SQL, Links, Links_List and Ids rows. ID_Parent has no
// foreign key, so deleting a parent client leaves its children in place.
void TestDb::createArchiveSchema()
{
    // SQLite does not enforce the length in VARCHAR(250), so only Clients.Name, with its explicit
    // length check, is limited. A CHECK such as Table_Name<>'' rejects an empty string but lets
    // NULL through, because a NULL result counts as passing.
    exec(QStringLiteral(R"(
CREATE TABLE Clients (ID INTEGER PRIMARY KEY DEFAULT 0, ID_Parent LONG DEFAULT 0,
  Name VARCHAR(250) NOT NULL CHECK(Name<>'') CHECK(length(Name)<=250), Client BYTE DEFAULT 0);
CREATE INDEX ClientsID_Parent ON Clients(ID_Parent);
CREATE TABLE Templates (ID_Template INTEGER PRIMARY KEY DEFAULT 0, ID_Parent LONG NOT NULL DEFAULT 0,
  Template_Name VARCHAR(250) NOT NULL CHECK(Template_Name<>''), Template_FileName VARCHAR(250),
  Template_ReadOnly BYTE DEFAULT 0, Template BYTE NOT NULL DEFAULT 0);
CREATE INDEX TemplatesID_Ordner ON Templates(ID_Parent);
CREATE TABLE Documents (ID_Document INTEGER PRIMARY KEY DEFAULT 0, ID LONG NOT NULL DEFAULT 0,
  ID_Template LONG NOT NULL DEFAULT 0, Document_Name VARCHAR(250) NOT NULL CHECK(Document_Name<>''),
  Document_Date DATETIME, Document_Blob LONGBINARY,
  CONSTRAINT MainDocuments FOREIGN KEY (ID) REFERENCES Clients(ID) ON UPDATE CASCADE ON DELETE CASCADE,
  CONSTRAINT TemplatesDocuments FOREIGN KEY (ID_Template) REFERENCES Templates(ID_Template)
    ON UPDATE CASCADE ON DELETE CASCADE);
CREATE INDEX DocumentsID_Pat ON Documents(ID);
CREATE INDEX DocumentsID_Tmp ON Documents(ID_Template);
CREATE TABLE Tables (ID_Table INTEGER PRIMARY KEY DEFAULT 0, Table_Name VARCHAR(63) CHECK(Table_Name<>''));
CREATE TABLE Fields (ID_Field INTEGER PRIMARY KEY DEFAULT 0, ID_Table LONG NOT NULL DEFAULT 0,
  Field_Name VARCHAR(63) NOT NULL CHECK(Field_Name<>''), ID_FieldLink LONG DEFAULT 0,
  CONSTRAINT TablesFields FOREIGN KEY (ID_Table) REFERENCES Tables(ID_Table) ON UPDATE CASCADE ON DELETE CASCADE);
CREATE INDEX FieldsID_Table ON Fields(ID_Table);
CREATE TABLE Profiles (ID_Profile INTEGER PRIMARY KEY DEFAULT 0, Profile_Name VARCHAR(63) CHECK(Profile_Name<>''));
CREATE TABLE Orders (ID_Profile LONG DEFAULT 0, ID_Field LONG DEFAULT 0, ID_Order LONG NOT NULL DEFAULT 0,
  Title VARCHAR(250) CHECK(Title<>''),
  CONSTRAINT FieldsOrders FOREIGN KEY (ID_Field) REFERENCES Fields(ID_Field) ON UPDATE CASCADE ON DELETE CASCADE,
  CONSTRAINT ProfilesOrders FOREIGN KEY (ID_Profile) REFERENCES Profiles(ID_Profile)
    ON UPDATE CASCADE ON DELETE CASCADE);
CREATE INDEX ProfilesID_Profile ON Orders(ID_Profile);
CREATE INDEX ProfilesID_VisibleFields ON Orders(ID_Field);
CREATE TABLE Queries (ID_Field INTEGER PRIMARY KEY DEFAULT 0, ID_Parent LONG DEFAULT 0, Dir BYTE DEFAULT 0,
  CONSTRAINT FieldsSQLS FOREIGN KEY (ID_Field) REFERENCES Fields(ID_Field) ON UPDATE CASCADE ON DELETE CASCADE);
CREATE TABLE Queries_SQL (ID_Field INTEGER PRIMARY KEY DEFAULT 0, Query LONGCHAR,
  CONSTRAINT QueriesQueries_SQL FOREIGN KEY (ID_Field) REFERENCES Queries(ID_Field)
    ON UPDATE CASCADE ON DELETE CASCADE);
CREATE TABLE Links (ID_Field INTEGER PRIMARY KEY DEFAULT 0, ID_Parent LONG DEFAULT 0, Dir BYTE DEFAULT 0,
  CONSTRAINT FieldsLinks FOREIGN KEY (ID_Field) REFERENCES Fields(ID_Field) ON UPDATE CASCADE ON DELETE CASCADE);
CREATE TABLE Links_List (ID_Field INTEGER PRIMARY KEY DEFAULT 0, Link LONGCHAR,
  CONSTRAINT LinksLinks_List FOREIGN KEY (ID_Field) REFERENCES Links(ID_Field) ON UPDATE CASCADE ON DELETE CASCADE);
CREATE TABLE Ids (ID LONG DEFAULT 0, ID_Field LONG DEFAULT 0, ID_Link LONG DEFAULT 0,
  CONSTRAINT ClientsLinks_Fields FOREIGN KEY (ID) REFERENCES Clients(ID) ON UPDATE CASCADE ON DELETE CASCADE,
  CONSTRAINT FieldsLinks_Fields FOREIGN KEY (ID_Field) REFERENCES Fields(ID_Field)
    ON UPDATE CASCADE ON DELETE CASCADE);
CREATE INDEX Links_FieldsID ON Ids(ID);
CREATE INDEX Links_FieldsID_Field ON Ids(ID_Field);
CREATE TABLE Sequence (ID LONG DEFAULT 0, ID_Document LONG DEFAULT 0, ID_Template LONG DEFAULT 0,
  ID_Field LONG DEFAULT 0, ID_Table LONG DEFAULT 0, ID_Profile LONG DEFAULT 0);
CREATE TABLE Dummy (Dummy BIT NOT NULL DEFAULT 0);
INSERT INTO Tables VALUES (1000000, 'Query'), (2000000, 'Links');
INSERT INTO Profiles VALUES (0, 'All');
INSERT INTO Sequence VALUES (0, 0, 0, 0, 0, 0);
INSERT INTO Dummy VALUES (-1);
)"));
}

namespace {

// Converts one cell by its stored type, not the declared column type. Text and blobs are copied,
// so the result stays valid after the next step; SQL NULL becomes an invalid QVariant.
QVariant columnValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB:
        return QVariant(
            QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default:
        return QVariant();
    }
}

// Fills every parameter slot from the map, ignoring case in names. A parameter without an entry,
// or with a value type not listed in the switch, is bound as NULL rather than reported.
void bind(sqlite3_stmt* st, const QVariantMap& params)
{
    int n = sqlite3_bind_parameter_count(st);
    // SQLite numbers parameters from 1, and a name used twice in the SQL shares one slot.
    for (int i = 1; i <= n; ++i) {
        // SQLite returns the name with its prefix, so ":id" becomes "id" and matches a map key
        // "ID".
        QString name = QString::fromUtf8(sqlite3_bind_parameter_name(st, i)).mid(1);
        QVariant v;
        for (auto it = params.begin(); it != params.end(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                v = it.value();
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            sqlite3_bind_int64(st, i, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(st, i, v.toDouble());
            break;
        case QMetaType::QString: {
            QByteArray u = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, since u is destroyed at the end of
            // this case, before the statement runs.
            sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            sqlite3_bind_null(st, i);
        }
    }
}

} // namespace

// Runs a single statement and collects all its rows in memory. A statement that yields no rows,
// such as an INSERT, still executes and gives an empty result.
QVector<QVector<QVariant>> TestDb::rows(const QString& sqliteSql, const QVariantMap& params)
{
    sqlite3_stmt* raw = nullptr;
    QByteArray utf8 = sqliteSql.toUtf8();
    const int prepared = sqlite3_prepare_v2(handle(), utf8.constData(), int(utf8.size()), &raw, nullptr);
    const archive::sqlite::StatementHandle owner(raw);
    if (prepared != SQLITE_OK)
        throw archive::DbError(QString::fromUtf8(sqlite3_errmsg(handle())) + QStringLiteral(" in: ") +
                               sqliteSql);
    sqlite3_stmt* st = owner.get();
    bind(st, params);
    QVector<QVector<QVariant>> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVector<QVariant> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            row << columnValue(st, i);
        out << row;
    }
    // The loop also ends on an error, for example a constraint violation; rows gathered so far are
    // then dropped in favour of the exception.
    if (rc != SQLITE_DONE)
        throw archive::DbError(QString::fromUtf8(sqlite3_errmsg(handle())));
    return out;
}

// Translates first and throws for any kind other than Plain, so nothing reaches the database in
// that case.
QVector<QVector<QVariant>> TestDb::run(const QString& oldSql, const QVariantMap& params)
{
    archive::dialect::Statement s = archive::dialect::parse(oldSql);
    if (s.kind != archive::dialect::Statement::Plain)
        throw archive::DbError(QStringLiteral("not a plain statement: ") + oldSql);
    return rows(s.sql, params);
}

// Returns the first cell of the first row. No rows and a NULL cell both give an invalid QVariant,
// so callers cannot tell them apart.
QVariant TestDb::value(const QString& oldSql, const QVariantMap& params)
{
    auto r = run(oldSql, params);
    return r.isEmpty() || r[0].isEmpty() ? QVariant() : r[0][0];
}

// Keeps the first cell of each row as text, in result order; NULL becomes an empty string.
QStringList TestDb::column(const QString& oldSql, const QVariantMap& params)
{
    QStringList out;
    for (const auto& row : run(oldSql, params))
        out << row.value(0).toString();
    return out;
}

// Returns the plan as one line per step, letting a test look for an index name. The statement is
// only planned, not executed, and its parameters are bound as NULL.
QString TestDb::queryPlan(const QString& oldSql)
{
    QString plan;
    for (const auto& row : rows(QStringLiteral("EXPLAIN QUERY PLAN ") + archive::dialect::parse(oldSql).sql))
        plan += row.value(3).toString() + u'\n';
    return plan;
}
