// The initial archive: its tables, rules, relations and fixed rows.

#include "archivefixture.h"

#include "archive/dialect/dialect.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

using namespace archive;

// Checks what a newly made archive holds and how opening, creating and changing it behaves, by
// running real SQLite statements and comparing the outcome. Each test function builds its own
// archive or temporary folder, so no rows pass from one test to another. A function ending in
// _data fills a table of cases, and Qt Test then runs its namesake once per row, which therefore
// starts from a new archive or folder each time. The one thing shared across the process is
// SQLite's allocator, which failedOpenLeavesNothingOpen swaps out and puts back before it ends.
class TestSchema : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freshArchiveHasTheFixedTablesAndRows();
    void existingFileIsNeverTouched();
    void notAnArchiveGivesAClearError_data();
    void notAnArchiveGivesAClearError();
    void openingUnknownPathsFails();
    void failedOpenLeavesNothingOpen();
    void archivesAreMadeInWalAndOlderOnesSwitched();
    void firstKeyOfEveryCounterIsOne();
    void rulesOfColumns_data();
    void rulesOfColumns();
    void relationsNeedTheirParent();
    void deletesCascade_data();
    void deletesCascade();
    void userTableGetsAnIdIndexAndNoCustomCollationInSchema();
};

void TestSchema::freshArchiveHasTheFixedTablesAndRows()
{
    FreshArchive a;
    // The names are joined in the order tableColumns reports them, so a column that moved fails
    // the test just like one that is missing or renamed.
    const QMap<QString, QString> columns = {
        {"Clients", "ID,ID_Parent,Name,Client"},
        {"Templates", "ID_Template,ID_Parent,Template_Name,Template_FileName,Template_ReadOnly,Template"},
        {"Documents", "ID_Document,ID,ID_Template,Document_Name,Document_Date,Document_Blob"},
        {"Tables", "ID_Table,Table_Name"},
        {"Fields", "ID_Field,ID_Table,Field_Name,ID_FieldLink"},
        {"Profiles", "ID_Profile,Profile_Name"},
        {"Orders", "ID_Profile,ID_Field,ID_Order,Title"},
        {"Queries", "ID_Field,ID_Parent,Dir"},
        {"Queries_SQL", "ID_Field,Query"},
        {"Links", "ID_Field,ID_Parent,Dir"},
        {"Links_List", "ID_Field,Link"},
        {"Ids", "ID,ID_Field,ID_Link"},
        {"Sequence", "ID,ID_Document,ID_Template,ID_Field,ID_Table,ID_Profile"},
        {"Dummy", "Dummy"},
    };
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        QStringList names;
        for (const Column& c : a.db->tableColumns(it.key()))
            names << c.name;
        QCOMPARE(names.join(','), it.value());
    }
    // Counting the tables catches an extra one that the loop above would not notice. Tables that
    // SQLite adds for itself, such as sqlite_sequence for AUTOINCREMENT, are counted too.
    QCOMPARE(a.scalar("SELECT count(*) FROM sqlite_master WHERE type='table'").toInt(), columns.size());

    // These two rows are the parents of stored queries and links: other tests here put query
    // fields under table 1000000 and link fields under 2000000, and the foreign key on Fields
    // needs both to exist.
    const RowSet tables = a.select("SELECT ID_Table, Table_Name FROM Tables ORDER BY ID_Table");
    QCOMPARE(tables.rowCount(), 2);
    QCOMPARE(tables.at(0, 0).toLongLong(), 1000000);
    QCOMPARE(tables.at(0, 1).toString(), QString("Query"));
    QCOMPARE(tables.at(1, 0).toLongLong(), 2000000);
    QCOMPARE(tables.at(1, 1).toString(), QString("Links"));
    QCOMPARE(a.scalar("SELECT Profile_Name FROM Profiles WHERE ID_Profile=0").toString(), QString("All"));
    QCOMPARE(a.count("Profiles"), 1);
    QCOMPARE(a.count("Sequence"), 1);
    // One sum covers all six counters: a single counter starting at 1 would already make it 1.
    QCOMPARE(a.scalar("SELECT ID+ID_Document+ID_Template+ID_Field+ID_Table+ID_Profile FROM Sequence").toInt(),
             0);
    // Yes is stored as the old engine stored it, so that queries comparing with True find it.
    QCOMPARE(a.scalar("SELECT Dummy FROM Dummy").toInt(), -1);
    for (const char* t : {"Clients", "Templates", "Documents", "Fields", "Orders", "Queries", "Queries_SQL",
                          "Links", "Links_List", "Ids"})
        QCOMPARE(a.count(t), 0);

    // The raw value was checked above. This reads the same column through Query, which must give
    // it a Boolean type, so that -1 comes out as the text True and as true.
    Query q(*a.db);
    q.setSql("SELECT Dummy FROM Dummy");
    q.open();
    QCOMPARE(q.columns()[0].type, FieldType::Boolean);
    QCOMPARE(q.field("Dummy").asString(), QString("True"));
    QVERIFY(q.field(0).asBoolean());
}

void TestSchema::existingFileIsNeverTouched()
{
    FreshArchive a;
    a.addClient("Smith");
    // Dropping the connection first means that the name read below comes from the file on disk and
    // not from a connection still open.
    a.db.reset();
    QVERIFY(!createIfMissing(a.path));
    auto db = open(a.path);
    QCOMPARE(db->select("SELECT Name FROM Clients").at(0, 0).toString(), QString("Smith"));

    // Whatever the file holds, it stays as it is.
    const QString other = a.dir.filePath("other.db");
    // This file is not a database at all, so createIfMissing has to decide by the file's presence
    // alone and not by what is in it.
    QFile f(other);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not an archive");
    f.close();
    QVERIFY(!createIfMissing(other));
    QFile g(other);
    QVERIFY(g.open(QIODevice::ReadOnly));
    QCOMPARE(g.readAll(), QByteArray("not an archive"));
}

// A file given as the archive is read, never written, until it is known to be one.
void TestSchema::notAnArchiveGivesAClearError_data()
{
    // The kind selects how the test function builds the file, and the reason is a fragment that
    // the error message must contain.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("junk bytes") << "junk" << "not a database";
    // SQLite takes a zero-length file for a valid empty database, so this case can only be refused
    // for its lack of tables, not for its format.
    QTest::newRow("zero-length file") << "empty" << "holds no tables";
    // The foreign database does have a table named Clients, so finding that one name must not be
    // enough to take the file for an archive.
    QTest::newRow("another program's database") << "foreign" << "has no table";
    QTest::newRow("another program's database in WAL") << "foreign-wal" << "has no table";
}

void TestSchema::notAnArchiveGivesAClearError()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("other.db");
    if (kind == "junk" || kind == "empty") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kind == "junk" ? QByteArray(8192, 'x') : QByteArray());
    } else {
        // The plain SQLite API is used here, so nothing that the archive code does on opening can
        // shape the foreign file.
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
        // WAL mode is recorded in the database file itself. A later ordinary open of such a file
        // would create -wal and -shm files beside it, which is what the foreign-wal case is there
        // to catch.
        const char* mode = kind == "foreign-wal" ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE";
        QCOMPARE(sqlite3_exec(raw, mode, nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_exec(raw, "CREATE TABLE Clients(a); CREATE TABLE Notes(b); INSERT INTO Notes VALUES(1)",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // Closing the last connection moves the WAL content into the main file and removes the
        // side files, so the bytes and the listing taken next describe the complete database.
        sqlite3_close(raw);
    }
    QFile before(path);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    // The listing is needed besides the bytes, because side files can appear while the main file
    // stays the same.
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);

    try {
        open(path);
        QFAIL("opened a file that is no archive");
    } catch (const DbError& e) {
        // Both parts are required: the general statement that the file is no archive, and the
        // particular reason for this kind of file.
        QVERIFY2(e.message().contains("is not a Dorvalis archive") && e.message().contains(reason),
                 qPrintable(e.message()));
    }
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), bytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), filesBefore); // no -wal or -shm left behind
}

void TestSchema::openingUnknownPathsFails()
{
    QTemporaryDir dir;
    try {
        open(dir.filePath("missing.db"));
        QFAIL("opened a missing file");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("does not exist"), qPrintable(e.message()));
    }
    try {
        // Several levels of the path are missing, so the call must report the folder and not
        // create it.
        createIfMissing(dir.filePath("no/such/folder/a.db"));
        QFAIL("wrote into a missing folder");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("folder"), qPrintable(e.message()));
    }
}

namespace {

// SQLite's allocator, made to fail one chosen allocation; counts what is still allocated.
struct FailingAllocations
{
    // SQLite takes plain C function pointers, and only lambdas without captures convert to those.
    // The state they work on therefore has to be static.
    static inline sqlite3_mem_methods real{};
    // With 0 the next allocation fails, and with 2 two succeed and the third fails. A negative
    // value switches failing off.
    static inline int countdown = -1; // allocations until the one that fails
    static inline bool failed = false;
    // Counts blocks, not bytes, so a block that only changes its size leaves it unchanged.
    static inline qint64 live = 0;

    FailingAllocations()
    {
        // SQLite accepts a new allocator only while it is shut down, and shutting down requires
        // that no connection is open. The test therefore resets the fixture's connection before it
        // creates this object.
        sqlite3_shutdown();
        sqlite3_config(SQLITE_CONFIG_GETMALLOC, &real);
        sqlite3_mem_methods m = real;
        m.xMalloc = [](int n) -> void* { return fails() ? nullptr : counted(real.xMalloc(n)); };
        // Growing an existing block swaps one block for another, so it isn't counted. When it is
        // made to fail, the old block stays valid and still belongs to the caller, so live remains
        // right in that case too.
        m.xRealloc = [](void* p, int n) -> void* {
            if (!p)
                return fails() ? nullptr : counted(real.xRealloc(p, n));
            return fails() ? nullptr : real.xRealloc(p, n);
        };
        // Freeing null is allowed and must not lower the count.
        m.xFree = [](void* p) {
            if (p)
                --live;
            real.xFree(p);
        };
        sqlite3_config(SQLITE_CONFIG_MALLOC, &m);
        sqlite3_initialize();
    }
    ~FailingAllocations()
    {
        // The real allocator goes back in only after shutdown, when SQLite has released what it
        // obtained through the replaced one. Connections must be gone by then as well.
        sqlite3_shutdown();
        sqlite3_config(SQLITE_CONFIG_MALLOC, &real);
        sqlite3_initialize();
    }
    static bool fails()
    {
        // Starting from 1, the first call sees 1 and passes, leaving 0. The second sees 0, leaves
        // -1 and fails. From then on the negative value lets everything pass, so exactly one
        // allocation fails for each time the countdown is set.
        if (countdown < 0 || countdown-- > 0)
            return false;
        failed = true;
        return true;
    }
    static void* counted(void* p)
    {
        if (p)
            ++live;
        return p;
    }
};

} // namespace

// Whichever allocation fails while an archive is opened, the open ends with an error or a working
// connection, and nothing of it stays behind once that is gone.
void TestSchema::failedOpenLeavesNothingOpen()
{
    FreshArchive a;
    a.db.reset();
    FailingAllocations allocations;
    open(a.path); // SQLite's lasting state of the process is made before counting
    const qint64 before = FailingAllocations::live;
    int failures = 0;
    // Each round opens the archive anew and fails a later allocation, beginning with the very
    // first. The loop has no upper limit of its own and ends once a round finishes before reaching
    // its allocation.
    for (int n = 0;; ++n) {
        FailingAllocations::failed = false;
        FailingAllocations::countdown = n;
        try {
            // The connection lives only inside the try block, so it is destroyed before the blocks
            // are counted, whether the select succeeds or throws. The select brings the
            // allocations of a first read into the range tried.
            auto c = open(a.path);
            c->select("SELECT Count(0) FROM Clients");
        } catch (const DbError&) {
        }
        // A round that needed fewer than n allocations leaves the countdown running, so it is
        // switched off before anything else uses SQLite.
        FailingAllocations::countdown = -1;
        QVERIFY2(FailingAllocations::live == before,
                 qPrintable(QStringLiteral("allocation %1 failed: %2 left").arg(n).arg(FailingAllocations::live - before)));
        // No failure this time means that the round made at most n allocations, so the earlier
        // rounds have covered them all.
        if (!FailingAllocations::failed)
            break;
        ++failures;
    }
    // Shows that the failures were really injected: if the replaced allocator were not in use, the
    // loop would end in its first round with 0 failures and the checks inside would prove nothing.
    QVERIFY(failures > 50);
}

void TestSchema::archivesAreMadeInWalAndOlderOnesSwitched()
{
    FreshArchive a;
    a.db.reset();
    // Reads the file header directly, because asking through a connection could itself change the
    // mode. Byte 18 is the write version in SQLite's file format, and the read needs a file of at
    // least 19 bytes.
    const auto journalMode = [&] {
        QFile f(a.path);
        return f.open(QIODevice::ReadOnly) ? int(f.read(20).at(18)) : -1; // 1 rollback journal, 2 WAL
    };
    QCOMPARE(journalMode(), 2); // written so when the archive was made

    sqlite3* raw = nullptr;
    QCOMPARE(sqlite3_open(a.path.toUtf8().constData(), &raw), SQLITE_OK);
    // Makes the file look like an archive from before WAL was used. SQLite can leave WAL mode only
    // when no other connection has the file open, hence the reset at the top.
    QCOMPARE(sqlite3_exec(raw, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    QCOMPARE(journalMode(), 1);
    // The returned connection is dropped at once, so the header is read after it has closed. The
    // switch must have lasted beyond the connection that made it.
    open(a.path);
    QCOMPARE(journalMode(), 2);
}

void TestSchema::firstKeyOfEveryCounterIsOne()
{
    FreshArchive a;
    // Id_Template differs in case from the column ID_Template and must still be taken as that
    // counter, as SQLite compares column names without regard to case.
    for (const char* c : {"ID", "ID_Document", "Id_Template", "ID_Field", "ID_Table", "ID_Profile"})
        QCOMPARE(NextKey(*a.db, c), 1);
    // A deleted row's key is not given again; counters never go back.
    const qint64 first = a.addClient("A");
    a.exec(SqlDeleteClient, {{"ID", first}});
    QCOMPARE(a.addClient("B"), first + 1);
    QCOMPARE(NextOrder(*a.db, 0), 1); // an empty profile
    QList<qint64> f;
    a.addUserTable("T", {{"F1", "LONG"}, {"F2", "LONG"}}, &f); // orders 1 and 2 in profile All
    // Moves the second field from order 2 to 7, leaving orders 1 and 7. Counting the rows would
    // give 3 as the next order, while the largest plus one gives 8.
    a.exec(SqlUpdateOrder, {{"ID_Order", 7}, {"ID_Profile", 0}, {"ID_Field", f[1]}});
    QCOMPARE(NextOrder(*a.db, 0), 8); // the largest plus one, gaps below it notwithstanding
    try {
        // Name is a column of Clients but not of Sequence, so the call must refuse it with its own
        // message.
        NextKey(*a.db, "Name");
        QFAIL("drew from a column that is no counter");
    } catch (const DbError& e) {
        QVERIFY(e.message().contains("not a key counter"));
    }
}

void TestSchema::rulesOfColumns_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("accepted");
    // Each statement runs on an archive holding client 1, template 1, document 1, field 1 in table 3.
    QTest::newRow("client name empty") << "INSERT INTO Clients (ID,Name) VALUES (9,'')" << false;
    QTest::newRow("client name missing") << "INSERT INTO Clients (ID) VALUES (9)" << false;
    // The limit is tested from both sides: 250 characters are accepted and 251 refused.
    QTest::newRow("client name 250")
        << QString("INSERT INTO Clients (ID,Name) VALUES (9,'%1')").arg(QString(250, 'x')) << true;
    QTest::newRow("client name 251")
        << QString("INSERT INTO Clients (ID,Name) VALUES (9,'%1')").arg(QString(251, 'x')) << false;
    QTest::newRow("client name emptied") << "UPDATE Clients SET Name='' WHERE ID=1" << false;
    QTest::newRow("client byte 256") << "UPDATE Clients SET Client=256 WHERE ID=1" << false;
    QTest::newRow("client byte 255") << "UPDATE Clients SET Client=255 WHERE ID=1" << true;
    // ID_Parent and Client are left out, so the insert succeeds only if the schema can do without
    // a given value for them.
    QTest::newRow("client defaults") << "INSERT INTO Clients (ID,Name) VALUES (9,'x')" << true;
    QTest::newRow("template name empty")
        << "UPDATE Templates SET Template_Name='' WHERE ID_Template=1" << false;
    // Unlike the template's name, its file name may be empty.
    QTest::newRow("template file empty")
        << "UPDATE Templates SET Template_FileName='' WHERE ID_Template=1" << true;
    QTest::newRow("template flag null") << "UPDATE Templates SET Template=NULL WHERE ID_Template=1" << false;
    QTest::newRow("template parent null")
        << "UPDATE Templates SET ID_Parent=NULL WHERE ID_Template=1" << false;
    QTest::newRow("document name empty")
        << "UPDATE Documents SET Document_Name='' WHERE ID_Document=1" << false;
    QTest::newRow("document client null") << "UPDATE Documents SET ID=NULL WHERE ID_Document=1" << false;
    QTest::newRow("field name empty") << "UPDATE Fields SET Field_Name='' WHERE ID_Field=1" << false;
    QTest::newRow("field name 64")
        << QString("UPDATE Fields SET Field_Name='%1' WHERE ID_Field=1").arg(QString(64, 'f')) << false;
    QTest::newRow("table name empty") << "UPDATE Tables SET Table_Name='' WHERE ID_Table=1000000" << false;
    QTest::newRow("profile name empty") << "UPDATE Profiles SET Profile_Name='' WHERE ID_Profile=0" << false;
    QTest::newRow("order title empty") << "UPDATE Orders SET Title='' WHERE ID_Field=1" << false;
    QTest::newRow("order number null") << "UPDATE Orders SET ID_Order=NULL WHERE ID_Field=1" << false;
    // An UPDATE that matches no row succeeds in SQL, so the accepted cases mean something only
    // while their keys belong to rows that rulesOfColumns creates: field 2 for the query and field
    // 3 for the link.
    QTest::newRow("query text empty") << "UPDATE Queries_SQL SET Query='' WHERE ID_Field=2" << true;
    QTest::newRow("link text empty") << "UPDATE Links_List SET Link='' WHERE ID_Field=3" << true;
    QTest::newRow("duplicate client key") << "INSERT INTO Clients (ID,Name) VALUES (1,'again')" << false;
}

void TestSchema::rulesOfColumns()
{
    QFETCH(QString, sql);
    QFETCH(bool, accepted);
    FreshArchive a;
    // Parents are stored before the rows that refer to them, since the foreign keys are enforced
    // on each insert. Fields 2 and 3 get fixed keys because the cases name them, and field 1 is
    // the Surname column of the user table.
    const qint64 c = a.addClient("Smith");
    const qint64 t = a.addTemplate("Letter");
    a.addDocument(c, t, "Letter - 1");
    a.addUserTable("Persons", {{"Surname", "VARCHAR(30)"}});
    a.exec(SqlInsertField, {{"ID_Field", 2}, {"ID_Table", 1000000}, {"Field_Name", "Q"}});
    a.exec(SqlInsertQueryPlace, {{"ID_Field", 2}, {"ID_Parent", 0}, {"Dir", 0}});
    a.exec(SqlInsertQueryText, {{"ID_Field", 2}, {"Query", "SELECT 1"}});
    a.exec(SqlInsertField, {{"ID_Field", 3}, {"ID_Table", 2000000}, {"Field_Name", "L"}});
    a.exec(SqlInsertLinkPlace, {{"ID_Field", 3}, {"ID_Parent", 0}, {"Dir", 0}});
    a.exec(SqlInsertLinkText, {{"ID_Field", 3}, {"Link", "a.odt"}});
    bool ok = true;
    QString message;
    try {
        a.db->execute(sql);
    } catch (const DbError& e) {
        ok = false;
        // The message is kept so that a statement refused against expectation shows its reason in
        // the test output.
        message = e.message();
    }
    QVERIFY2(ok == accepted, qPrintable(message));
    // Being refused isn't enough: a misspelled statement would also throw, but without a
    // constraint message.
    if (!ok)
        QVERIFY2(message.contains("constraint failed"), qPrintable(message)); // the engine's own words
}

void TestSchema::relationsNeedTheirParent()
{
    FreshArchive a;
    const qint64 c = a.addClient("Smith");
    const qint64 t = a.addTemplate("Letter");
    // Each pair breaks just one relation, first the client and then the template, so neither
    // foreign key can hide the absence of the other.
    for (const auto& [client, tmpl] : {std::pair<qint64, qint64>{c + 5, t}, {c, t + 5}}) {
        try {
            a.addDocument(client, tmpl, "Doc");
            QFAIL("a document without its client or template was stored");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains("FOREIGN KEY"), qPrintable(e.message()));
        }
    }
    // Neither field 77 nor table 5 below exists, so the place of a query needs its field, and a
    // field needs its table.
    QVERIFY_THROWS_EXCEPTION(DbError,
                             a.exec(SqlInsertQueryPlace, {{"ID_Field", 77}, {"ID_Parent", 0}, {"Dir", 0}}));
    QVERIFY_THROWS_EXCEPTION(DbError,
                             a.exec(SqlInsertField, {{"ID_Field", 1}, {"ID_Table", 5}, {"Field_Name", "x"}}));
    // A client row in a user table needs the client.
    a.addUserTable("Persons", {{"Surname", "VARCHAR(30)"}});
    QVERIFY_THROWS_EXCEPTION(DbError, a.db->execute("INSERT INTO Persons (ID,Surname) VALUES (99,'x')"));
}

void TestSchema::deletesCascade_data()
{
    QTest::addColumn<QString>("deletion");
    // Each entry is a table name, optionally followed by WHERE and a condition. The test function
    // splits it on spaces, so it must keep that shape.
    QTest::addColumn<QStringList>("gone");  // counts that drop to zero
    QTest::addColumn<QStringList>("stays"); // counts that stay above zero
    // The second client has the same kinds of rows as the first, which shows that the delete takes
    // the rows of one client and not the whole table.
    QTest::newRow("client") << "Delete From Clients Where ID=1"
                            << QStringList{"Documents WHERE ID=1", "Ids WHERE ID=1", "Persons WHERE ID=1"}
                            << QStringList{"Documents WHERE ID=2", "Persons WHERE ID=2", "Ids WHERE ID=2"};
    QTest::newRow("template") << "Delete From Templates Where ID_Template=1" << QStringList{"Documents"}
                              << QStringList{"Clients"};
    // Orders and Ids have no ID_Table column, so their rows can only go through the deleted
    // fields. This case checks a cascade over two levels.
    QTest::newRow("table") << "Delete From Tables Where ID_Table=1"
                           << QStringList{"Fields WHERE ID_Table=1", "Orders WHERE ID_Field=1",
                                          "Ids WHERE ID_Field=1"}
                           << QStringList{"Fields WHERE ID_Table=1000000"};
    // Field 3 is the stored query and field 4 the stored link. Deleting one must clear its place
    // and its text while the other keeps both.
    QTest::newRow("field") << "Delete From Fields Where ID_Field=3"
                           << QStringList{"Orders WHERE ID_Field=3", "Queries", "Queries_SQL"}
                           << QStringList{"Links", "Links_List", "Orders WHERE ID_Field=1"};
    QTest::newRow("link list") << "Delete From Fields Where ID_Field=4" << QStringList{"Links", "Links_List"}
                               << QStringList{"Queries", "Queries_SQL"};
    QTest::newRow("profile") << "Delete From Profiles Where ID_Profile=1"
                             << QStringList{"Orders WHERE ID_Profile=1"}
                             << QStringList{"Orders WHERE ID_Profile=0"};
}

void TestSchema::deletesCascade()
{
    QFETCH(QString, deletion);
    QFETCH(QStringList, gone);
    QFETCH(QStringList, stays);
    FreshArchive a;
    const qint64 c1 = a.addClient("Smith"), c2 = a.addClient("Jones");
    const qint64 t = a.addTemplate("Letter");
    a.addDocument(c1, t, "A");
    a.addDocument(c2, t, "B"); // a client that is not on the screen loses its document with the template
    QList<qint64> fields;
    a.addUserTable("Persons", {{"Surname", "VARCHAR(30)"}, {"Age", "LONG"}}, &fields); // table 1, fields 1, 2
    // Both clients get a row in the user table and a choice for its first field, so every count in
    // the client case has a counterpart that must survive.
    for (qint64 c : {c1, c2}) {
        a.db->execute(QString("INSERT INTO Persons (ID,Surname) VALUES (%1,'x')").arg(c));
        a.exec(SqlInsertChoice, {{"ID", c}, {"ID_Field", fields[0]}, {"ID_Link", 5}});
    }
    a.exec(SqlInsertField, {{"ID_Field", 3}, {"ID_Table", 1000000}, {"Field_Name", "Q"}});
    a.exec(SqlInsertQueryPlace, {{"ID_Field", 3}, {"ID_Parent", 0}, {"Dir", 0}});
    a.exec(SqlInsertQueryText, {{"ID_Field", 3}, {"Query", "SELECT 1"}});
    // Gives the query field an order of its own in profile 0, so the field case has an order to
    // lose while that of field 1 stays.
    a.exec(SqlInsertOrder, {{"ID_Profile", 0}, {"ID_Field", 3}, {"ID_Order", 9}, {"Title", "Q"}});
    a.exec(SqlInsertField, {{"ID_Field", 4}, {"ID_Table", 2000000}, {"Field_Name", "L"}});
    a.exec(SqlInsertLinkPlace, {{"ID_Field", 4}, {"ID_Parent", 0}, {"Dir", 0}});
    a.exec(SqlInsertLinkText, {{"ID_Field", 4}, {"Link", "a.odt"}});
    a.exec(SqlInsertProfile, {{"ID_Profile", 1}, {"Profile_Name", "Short"}});
    // Field 1 is now listed in two profiles, so deleting profile 1 must remove this order and keep
    // the one in profile 0.
    a.exec(SqlInsertOrder, {{"ID_Profile", 1}, {"ID_Field", 1}, {"ID_Order", 1}, {"Title", "Name"}});

    // For "Documents WHERE ID=1", section 0 is the table and everything from section 2 on is the
    // condition ID=1, which skips the WHERE. An entry like "Queries" gives an empty condition.
    // Checking for rows before the delete keeps a count that was zero all along from passing as a
    // cascade.
    for (const QString& s : gone + stays)
        QVERIFY2(a.count(s.section(' ', 0, 0), s.section(' ', 2)) > 0, qPrintable("before: " + s));
    a.db->execute(deletion);
    for (const QString& s : gone)
        QVERIFY2(a.count(s.section(' ', 0, 0), s.section(' ', 2)) == 0, qPrintable("still there: " + s));
    for (const QString& s : stays)
        QVERIFY2(a.count(s.section(' ', 0, 0), s.section(' ', 2)) > 0, qPrintable("gone too: " + s));
}

void TestSchema::userTableGetsAnIdIndexAndNoCustomCollationInSchema()
{
    FreshArchive a;
    a.addUserTable("Persons", {{"Surname", "VARCHAR(30)"}});
    // The plan is SQLite's own description of how it will run the statement, and it names an index
    // when one is used.
    const QString plan = a.plan("SELECT ID,Surname From Persons Where ID=1");
    QVERIFY2(plan.contains("INDEX"), qPrintable(plan));
    // The client tree's read needs no sort.
    const QString clients = a.plan(SqlSelectClients);
    // SQLite reports a separate sorting step as a temporary B-tree, so its absence means that the
    // rows already come in the wanted order.
    QVERIFY2(!clients.contains("TEMP B-TREE"), qPrintable(clients));
    // Other tools must read the archive: its definitions name nothing of ours.
    const RowSet defs = a.select("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL");
    // A collation or function registered by this program is unknown to other SQLite tools, and a
    // definition that names one would make them fail on the table or index concerned.
    for (int i = 0; i < defs.rowCount(); ++i)
        QVERIFY2(
            !defs.at(i, 0).toString().contains(QLatin1String(dialect::kCollation), Qt::CaseInsensitive) &&
                !defs.at(i, 0).toString().contains("dv_", Qt::CaseInsensitive),
            qPrintable(defs.at(i, 0).toString()));
}

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
