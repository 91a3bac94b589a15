// The engine adapter: query sets, parameters, types, the shared dataset, and shared use of one file.

#include "archivefixture.h"

#include "archive/dataset.h"
#include "archive/values.h"

#include <QLocale>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>

using namespace archive;

class TestEngine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cursorMovesAndLocates();
    void parametersBindByNameWithoutCase();
    void secondStatementIsRefused();
    void typesComeFromTheDeclarationAlsoWithoutRows();
    void datesAndBinaryRoundTrip();
    void writeIsSeenAtOnceByASecondConnection();
    void twoProcessesNeverDrawTheSameKey();
    void writeWaitsOutALockHeldBriefly();
    void lockHeldLongGivesAClearMessage();
    void transactionsNestAndRollBack();
    void sharedDatasetEditPostCancel();
    void sharedDatasetPostsToATableWithoutKey();
    void failedPostKeepsTheEdit();
    void textComparisonsFollowTheColumnsType();
};

void TestEngine::cursorMovesAndLocates()
{
    FreshArchive a;
    for (const char* n : {"Baker", "Adams", "Clark"})
        a.addClient(n);
    Query q(*a.db);
    q.setSql(SqlSelectClients);
    q.open();
    QCOMPARE(q.recordCount(), 3);
    QStringList names;
    for (q.first(); !q.eof(); q.next())
        names << q.field("name").asString();
    QCOMPARE(names, QStringList({"Baker", "Adams", "Clark"})); // ordered by ID
    QVERIFY(q.eof());
    QVERIFY_THROWS_EXCEPTION(DbError, q.field(0));
    QVERIFY(q.locate("Name", "adams"));
    QCOMPARE(q.field("ID").asInteger(), 2);
    QVERIFY(!q.locate("Name", "Nobody"));
    QCOMPARE(q.field("ID").asInteger(), 2); // the cursor stays
    QVERIFY(q.locate("ID", 3));
    QCOMPARE(q.field(2).asString(), QString("Clark"));
    try {
        q.field("Missing");
        QFAIL("an unknown column was read");
    } catch (const DbError& e) {
        QVERIFY(e.message().contains("Missing"));
    }
    q.setSql("SELECT Name FROM Clients WHERE ID=99");
    q.open();
    QVERIFY(q.eof() && q.bof());
    QCOMPARE(q.recordCount(), 0);
}

void TestEngine::parametersBindByNameWithoutCase()
{
    FreshArchive a;
    a.db->execute(SqlInsertClient,
                  FreshArchive::list({{"id", 5}, {"ID_PARENT", 0}, {"nAmE", "Smith"}, {"Client", 1}}));
    QCOMPARE(a.scalar("SELECT Name FROM Clients WHERE ID=5").toString(), QString("Smith"));
    try {
        a.exec(SqlInsertClient, {{"ID", 6}, {"Name", "x"}, {"Client", 1}});
        QFAIL("ran with a parameter missing");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("ID_Parent"), qPrintable(e.message()));
    }
    QCOMPARE(a.count("Clients"), 1);
}

void TestEngine::secondStatementIsRefused()
{
    FreshArchive a;
    a.addClient("Smith");
    for (const char* sql : {"DELETE FROM Clients; DELETE FROM Templates", "SELECT 1; DROP TABLE Clients"}) {
        try {
            a.db->execute(sql);
            QFAIL("two statements ran as one");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(";"), qPrintable(e.message()));
        }
    }
    QCOMPARE(a.count("Clients"), 1);
    a.db->execute("DELETE FROM Templates;  "); // a trailing semicolon is no second statement
}

void TestEngine::typesComeFromTheDeclarationAlsoWithoutRows()
{
    FreshArchive a;
    a.addUserTable("Persons", {{"Surname", "VARCHAR(30)"},
                               {"Age", "LONG"},
                               {"Member", "BIT"},
                               {"Height", "DOUBLE"},
                               {"Born", "DATETIME"},
                               {"Notes", "LONGCHAR"}});
    Query q(*a.db);
    q.setSql("SELECT ID,Surname,Age,Member,Height,Born,Notes From Persons Where ID=1");
    q.open();
    QCOMPARE(q.recordCount(), 0);
    const QVector<FieldType> expected = {FieldType::Integer, FieldType::WideString, FieldType::Integer,
                                         FieldType::Boolean, FieldType::Float,      FieldType::DateTime,
                                         FieldType::Memo};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(q.columns()[i].type, expected[i]);
    QCOMPARE(q.columns()[1].size, 30);
    q.setSql(SqlSelectClientDocuments);
    q.setParam("ID", 1);
    q.open();
    QCOMPARE(q.columns()[q.fieldIndex("Document_Date")].type, FieldType::DateTime);
    QCOMPARE(q.columns()[q.fieldIndex("Document_Blob")].type, FieldType::Binary);
}

void TestEngine::datesAndBinaryRoundTrip()
{
    FreshArchive a;
    const qint64 c = a.addClient("Smith");
    const qint64 t = a.addTemplate("Letter");
    const qint64 d = a.addDocument(c, t, "Letter 1");
    // Stored as the old engine's day number: 19 December 2026 is day 46375.
    QCOMPARE(a.scalar("SELECT Document_Date FROM Documents").toDouble(), 46375.0);
    QByteArray bytes(70000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    a.exec("UPDATE Documents SET Document_Blob=:B WHERE ID_Document=:D", {{"B", bytes}, {"D", d}});
    Query q(*a.db);
    q.setSql(SqlSelectClientDocuments);
    q.setParam("ID", c);
    q.open();
    QCOMPARE(q.field("Document_Blob").asBytes(), bytes);
    QCOMPARE(q.field("Document_Date").asDateTime(), QDateTime(QDate(2026, 12, 19), QTime(0, 0)));
    QCOMPARE(q.field("Document_Date").asString(),
             QLocale::system().toString(QDate(2026, 12, 19), QLocale::ShortFormat));

    const QDateTime withTime(QDate(1999, 3, 4), QTime(13, 45, 30));
    a.exec("UPDATE Documents SET Document_Date=:T", {{"T", withTime}});
    q.open();
    QCOMPARE(q.field("Document_Date").asDateTime(), withTime);
    QVERIFY(q.field("Document_Date")
                .asString()
                .startsWith(QLocale::system().toString(withTime.date(), QLocale::ShortFormat)));
    QCOMPARE(fromDayNumber(toDayNumber(QDateTime(QDate(1899, 12, 29), QTime(6, 0)))),
             QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
}

void TestEngine::writeIsSeenAtOnceByASecondConnection()
{
    FreshArchive a;
    auto second = open(a.path);
    Query held(*a.db); // a query set left open must not hold the write back
    held.setSql(SqlSelectClients);
    held.open();
    const qint64 id = a.addClient("Smith");
    QCOMPARE(second->select("SELECT Name FROM Clients WHERE ID=" + QString::number(id)).rowCount(), 1);
    second->execute("UPDATE Clients SET Name='Jones'");
    QCOMPARE(a.scalar("SELECT Name FROM Clients").toString(), QString("Jones"));
}

void TestEngine::twoProcessesNeverDrawTheSameKey()
{
    FreshArchive a;
    QProcess p1, p2;
    for (QProcess* p : {&p1, &p2})
        p->start(DV_DRAWKEYS, {a.path, "1000"});
    QSet<qint64> keys;
    for (QProcess* p : {&p1, &p2}) {
        QVERIFY(p->waitForFinished(120000));
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                 qPrintable(QStringLiteral("dv_drawkeys ended with %1: %2")
                                .arg(p->exitCode())
                                .arg(QString::fromLocal8Bit(p->readAllStandardError()))));
        const QList<QByteArray> lines = p->readAllStandardOutput().split('\n');
        for (const QByteArray& l : lines)
            if (!l.isEmpty())
                keys.insert(l.toLongLong());
    }
    QCOMPARE(keys.size(), 2000);
    QCOMPARE(NextKey(*a.db, "ID"), 2001);
}

void TestEngine::writeWaitsOutALockHeldBriefly()
{
    FreshArchive a;
    BusyLimit limit(5000);
    QList<bool> told;
    setBusyWaitObserver([&](bool waiting) {
        if (told.isEmpty() || told.last() != waiting)
            told << waiting;
    });
    QElapsedTimer t;
    t.start();
    {
        LockHolder other(a.path, 400);
        QVERIFY(other.held());
        QCOMPARE(NextKey(*a.db, "ID"), 1);
    }
    setBusyWaitObserver({});
    QVERIFY2(t.elapsed() >= 350, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(told, QList<bool>({true, false})); // the window was told the wait began and ended
}

void TestEngine::lockHeldLongGivesAClearMessage()
{
    FreshArchive a;
    a.addClient("Smith");
    BusyLimit limit(300);
    LockHolder other(a.path, 1500);
    QVERIFY(other.held());
    for (const char* sql : {"UPDATE Clients SET Name='Jones'", "UPDATE Sequence SET ID=ID+1 RETURNING ID"}) {
        try {
            a.db->select(sql);
            QFAIL("ran while another program held the archive");
        } catch (const ArchiveBusy& e) {
            QCOMPARE(e.message(), QString("The archive is in use by another program."));
        }
    }
    // Readers are not held up by a writer.
    QCOMPARE(a.scalar("SELECT Name FROM Clients").toString(), QString("Smith"));
}

void TestEngine::transactionsNestAndRollBack()
{
    FreshArchive a;
    {
        Transaction outer(*a.db);
        a.addClient("Kept");
        {
            Transaction inner(*a.db);
            a.addClient("Dropped");
        } // rolled back: no commit
        {
            Transaction inner(*a.db);
            a.addClient("AlsoKept");
            inner.commit();
        }
        outer.commit();
    }
    {
        Transaction failed(*a.db);
        a.addClient("Lost");
        try {
            a.exec("INSERT INTO Clients (ID, ID_Parent, Name, Client) VALUES (1, 0, 'Twice', 1)");
            QFAIL("a second row with key 1 was written");
        } catch (const DbError&) {
        }
    }
    QCOMPARE(a.select("SELECT Name FROM Clients ORDER BY ID").cells,
             QVector<QVariant>({QString("Kept"), QString("AlsoKept")}));
}

void TestEngine::sharedDatasetEditPostCancel()
{
    FreshArchive a;
    a.addClient("Smith");
    a.addClient("Jones");
    SharedDataset ds(*a.db);
    QSignalSpy states(&ds, &SharedDataset::stateChanged);
    QStringList events;
    for (auto [sig, name] : {std::pair{&SharedDataset::beforeEdit, "beforeEdit"},
                             {&SharedDataset::afterEdit, "afterEdit"},
                             {&SharedDataset::beforePost, "beforePost"},
                             {&SharedDataset::afterPost, "afterPost"},
                             {&SharedDataset::beforeCancel, "beforeCancel"},
                             {&SharedDataset::afterCancel, "afterCancel"}})
        connect(&ds, sig, this, [&events, name] { events << name; });
    ds.setSql(SqlSelectClients);
    ds.open();
    QCOMPARE(ds.state(), SharedDataset::Browse);
    QVERIFY(ds.locate("Name", "Jones"));
    ds.setFieldValue("Name", "Jonas");
    QCOMPARE(ds.state(), SharedDataset::Edit);
    QVERIFY(ds.modified());
    ds.post();
    QCOMPARE(ds.state(), SharedDataset::Browse);
    QCOMPARE(a.scalar("SELECT Name FROM Clients WHERE ID=2").toString(), QString("Jonas"));
    QCOMPARE(a.scalar("SELECT Name FROM Clients WHERE ID=1").toString(), QString("Smith"));

    ds.setFieldValue("Name", "Typo");
    ds.cancel();
    QCOMPARE(ds.field("Name").asString(), QString("Jonas"));
    QCOMPARE(a.scalar("SELECT Name FROM Clients WHERE ID=2").toString(), QString("Jonas"));
    QCOMPARE(events, QStringList({"beforeEdit", "afterEdit", "beforePost", "afterPost", "beforeEdit",
                                  "afterEdit", "beforeCancel", "afterCancel"}));
    QCOMPARE(states.size(), 5); // Browse, Edit, Browse, Edit, Browse

    // Moving with a pending edit posts it first.
    ds.setFieldValue("Name", "Jones");
    ds.moveToRow(0);
    QCOMPARE(a.scalar("SELECT Name FROM Clients WHERE ID=2").toString(), QString("Jones"));
}

void TestEngine::sharedDatasetPostsToATableWithoutKey()
{
    FreshArchive a;
    a.addUserTable("Persons", {{"Surname", "VARCHAR(30)"}, {"Age", "LONG"}});
    a.exec(SqlInsertProfile, {{"ID_Profile", 1}, {"Profile_Name", "Short"}});
    a.exec(SqlInsertOrder, {{"ID_Profile", 1}, {"ID_Field", 1}, {"ID_Order", 1}, {"Title", "Name"}});
    SharedDataset ds(*a.db);
    ds.setSql(SqlSelectProfileOrders);
    ds.setParam("ID_Profile", 1);
    ds.open();
    ds.setFieldValue("Title", "Surname");
    ds.post();
    // Only the one row matching all original values changed.
    QCOMPARE(a.scalar("SELECT Title FROM Orders WHERE ID_Profile=1").toString(), QString("Surname"));
    QCOMPARE(a.scalar("SELECT Title FROM Orders WHERE ID_Profile=0 AND ID_Field=1").toString(),
             QString("Surname"));
    QCOMPARE(a.count("Orders", "Title='Surname'"), 2);
    QCOMPARE(a.count("Orders", "Title='Age'"), 1);
}

void TestEngine::failedPostKeepsTheEdit()
{
    FreshArchive a;
    a.addClient("Smith");
    SharedDataset ds(*a.db);
    ds.setSql(SqlSelectClients);
    ds.open();
    ds.setFieldValue("Name", "");
    try {
        ds.post();
        QFAIL("an empty name was posted");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("CHECK constraint failed"), qPrintable(e.message()));
    }
    // The pending state survives, so that Save can be repeated or Cancel pressed.
    QCOMPARE(ds.state(), SharedDataset::Edit);
    ds.setFieldValue("Name", "Smyth");
    ds.post();
    QCOMPARE(a.scalar("SELECT Name FROM Clients").toString(), QString("Smyth"));
}

void TestEngine::textComparisonsFollowTheColumnsType()
{
    FreshArchive a;
    a.addClient("Smith");
    // A text column whose name looks like a key still compares without regard to case.
    a.addUserTable("Codes", {{"ID_Code", "VARCHAR(10)"}, {"Val", "LONG"}});
    a.db->execute("INSERT INTO Codes (ID, ID_Code) VALUES (1, 'abc')");
    QCOMPARE(a.count("Codes", "ID_Code='ABC'"), 1);
    const QString sql = "SELECT Count(0) FROM Codes WHERE Val='ABC'";
    QCOMPARE(a.scalar(sql).toInt(), 0);
    // Another connection turns the number column into text: the statement read before follows.
    auto other = open(a.path);
    other->execute(fillStatement(SqlAlterColumn, {"Codes", "Val", "VARCHAR(10)"}));
    other->execute("UPDATE Codes SET Val='abc'");
    QCOMPARE(a.scalar(sql).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestEngine)
#include "test_engine.moc"
