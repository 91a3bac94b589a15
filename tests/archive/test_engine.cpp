// The engine adapter: query sets, parameters, types, the shared dataset, and shared use of one file.

#include "archivefixture.h"

#include "archive/dataset.h"
#include "archive/values.h"
#include "common/dateformats.h"

#include <QLocale>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <cmath>

using namespace archive;

// The tests run the archive layer against real SQLite files, with a new FreshArchive for each test
// or data row. Statements in the old dialect go in through Connection, Query or SharedDataset, and
// the results are compared with what a separate read of the tables gives. Sharing is tested with a
// second connection, two drawkeys processes and a LockHolder thread that keeps the write lock for
// a set time. Keys come from counters that start at 1 in a new archive, so many tests name rows by
// the keys 1, 2 and 3. The busy limit and its observer apply outside a single connection, and the
// tests that set them put them back.
class TestEngine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cursorMovesAndLocates();
    void parametersBindByNameWithoutCase();
    void secondStatementIsRefused();
    void typesComeFromTheDeclarationAlsoWithoutRows();
    void datesAndBinaryRoundTrip();
    void storedDatesReadTheSameEverywhere_data();
    void storedDatesReadTheSameEverywhere();
    void datesOutsideTheRangeAreNoDates_data();
    void datesOutsideTheRangeAreNoDates();
    void writeIsSeenAtOnceByASecondConnection();
    void twoProcessesNeverDrawTheSameKey();
    void writeWaitsOutALockHeldBriefly();
    void lockHeldLongGivesAClearMessage();
    void transactionsNestAndRollBack();
    void sharedDatasetEditPostCancel();
    void sharedDatasetPostsToATableWithoutKey();
    void failedPostKeepsTheEdit();
    void textComparisonsFollowTheColumnsType();
    void manyStatementsRunOnceAmongRepeatedOnes();
};

void TestEngine::cursorMovesAndLocates()
{
    FreshArchive a;
    // The names are deliberately not in alphabetical order, so that sorting by name instead of by
    // ID would show.
    for (const char* n : {"Baker", "Adams", "Clark"})
        a.addClient(n);
    Query q(*a.db);
    q.setSql(SqlSelectClients);
    q.open();
    QCOMPARE(q.recordCount(), 3);
    QStringList names;
    // The column is called Name; reading it as "name" shows that columns too are found without
    // regard to case.
    for (q.first(); !q.eof(); q.next())
        names << q.field("name").asString();
    QCOMPARE(names, QStringList({"Baker", "Adams", "Clark"})); // ordered by ID
    QVERIFY(q.eof());
    // After the loop the cursor stands behind the last row, where reading a field throws instead
    // of returning an empty value.
    QVERIFY_THROWS_EXCEPTION(DbError, q.field(0));
    // locate searches the whole set, not just onward from the cursor, which is at the end here. It
    // also ignores case: "adams" finds Adams, the second client added.
    QVERIFY(q.locate("Name", "adams"));
    QCOMPARE(q.field("ID").asInteger(), 2);
    QVERIFY(!q.locate("Name", "Nobody"));
    QCOMPARE(q.field("ID").asInteger(), 2); // the cursor stays
    QVERIFY(q.locate("ID", 3));
    // Field positions count from 0, so 2 is the third column.
    QCOMPARE(q.field(2).asString(), QString("Clark"));
    try {
        q.field("Missing");
        QFAIL("an unknown column was read");
    } catch (const DbError& e) {
        QVERIFY(e.message().contains("Missing"));
    }
    // The same Query is given new text and opened again. With no rows the cursor is at both ends
    // at once, so a loop on eof runs zero times.
    q.setSql("SELECT Name FROM Clients WHERE ID=99");
    q.open();
    QVERIFY(q.eof() && q.bof());
    QCOMPARE(q.recordCount(), 0);
}

void TestEngine::parametersBindByNameWithoutCase()
{
    FreshArchive a;
    // The statement's own spelling is ID, ID_Parent and Name; each parameter here differs from it
    // in case.
    a.db->execute(SqlInsertClient,
                  FreshArchive::list({{"id", 5}, {"ID_PARENT", 0}, {"nAmE", "Smith"}, {"Client", 1}}));
    QCOMPARE(a.scalar("SELECT Name FROM Clients WHERE ID=5").toString(), QString("Smith"));
    try {
        // ID_Parent is left out on purpose. It must not be taken as null: the statement is
        // refused, the message names the parameter, and the count afterwards shows that no row was
        // written.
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
    // In the first text the leading statement would empty Clients. The count of 1 after the loop
    // therefore shows that the whole text is refused before its first part runs.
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
    // No row matches, so the types cannot be guessed from values and have to come from the
    // declared columns.
    q.setSql("SELECT ID,Surname,Age,Member,Height,Born,Notes From Persons Where ID=1");
    q.open();
    QCOMPARE(q.recordCount(), 0);
    // In the order of the SELECT list, beginning with the ID that every user table has. VARCHAR
    // and LONGCHAR are both text but must stay apart, as WideString and Memo.
    const QVector<FieldType> expected = {FieldType::Integer, FieldType::WideString, FieldType::Integer,
                                         FieldType::Boolean, FieldType::Float,      FieldType::DateTime,
                                         FieldType::Memo};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(q.columns()[i].type, expected[i]);
    // The length is taken from the declaration VARCHAR(30).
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
    // 70000 bytes is more than a 16-bit length can hold. Since 7 is odd, i * 7 runs through all
    // 256 byte values, and the first byte is already zero, so code that treats the data as text or
    // stops at a zero would be caught.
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
    // A date at midnight is shown as the date alone; the moment with a time, further down, only
    // has to begin with the date.
    QCOMPARE(q.field("Document_Date").asString(), dv::dateformats::shortDateText(QDate(2026, 12, 19)));

    const QDateTime withTime(QDate(1999, 3, 4), QTime(13, 45, 30));
    a.exec("UPDATE Documents SET Document_Date=:T", {{"T", withTime}});
    // Opening again runs the same statement with the parameter still set and fetches the changed
    // row.
    q.open();
    QCOMPARE(q.field("Document_Date").asDateTime(), withTime);
    QVERIFY(q.field("Document_Date").asString().startsWith(dv::dateformats::shortDateText(withTime.date())));
    // Before the epoch the time of day counts away from zero: 29 December 1899 is day -1 and 6:00
    // is a quarter, so the number is -1.25 and not -0.75.
    QCOMPARE(fromDayNumber(toDayNumber(QDateTime(QDate(1899, 12, 29), QTime(6, 0)))),
             QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
}

namespace {

// A DATETIME cell holding a stored number, read by the data layer.
struct StoredMoment
{
    // Must be declared before read, which is built on its connection. Members are destroyed in
    // reverse order, so the query goes before the archive.
    FreshArchive archive;
    Query read{*archive.db};

    // The number is bound as a plain double, past any conversion from a date, so values that no
    // date would produce can be stored too.
    explicit StoredMoment(double stored)
    {
        archive.exec("CREATE TABLE Moments (D DATETIME)");
        archive.exec("INSERT INTO Moments (D) VALUES (:D)", {{"D", stored}});
        read.setSql("SELECT D FROM Moments");
        read.open();
    }
};

} // namespace

// A stored day number is one moment, whether the data layer reads it or a query's date functions do.
void TestEngine::storedDatesReadTheSameEverywhere_data()
{
    // Reading stored must give moment, and writing moment must give written. The two numbers
    // differ where several numbers stand for one moment or where the stored one is rounded to a
    // millisecond.
    QTest::addColumn<double>("stored");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<double>("written"); // the moment written back

    const auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
    };
    const double dayMs = 86400000.0;
    // 43200600 ms is 12 hours (43200000 ms) and 600 ms, as a fraction of a day.
    const double noonAndMs = 45356 + 43200600 / dayMs;
    // Day -1 with the same time of day. The minus sign covers the fraction as well, because the
    // time is added to the size of the number.
    const double beforeEpochNoonAndMs = -(1 + 43200600 / dayMs);
    const double lastSecond = 2958465 + 86399 / 86400.0;
    QTest::newRow("the epoch") << 0.0 << at(1899, 12, 30) << 0.0;
    QTest::newRow("noon") << 45356.5 << at(2024, 3, 5, 12) << 45356.5;
    QTest::newRow("milliseconds") << noonAndMs << at(2024, 3, 5, 12, 0, 0, 600) << noonAndMs;
    // 0.00000001 of a day is 0.864 ms, so the number lies 86399999.136 ms into the day. It rounds
    // to 86399999, which is 23:59:59.999, and stays on 5 March.
    QTest::newRow("a millisecond before midnight")
        << 45356.99999999 << at(2024, 3, 5, 23, 59, 59, 999) << 45356 + 86399999 / dayMs;
    // Here only about 0.009 ms are missing. Rounding gives a full day of 86400000 ms, which has to
    // carry into the date and not end as hour 24 of 5 March.
    QTest::newRow("rounds up to the next day") << 45356.9999999999 << at(2024, 3, 6) << 45357.0;
    QTest::newRow("before the epoch") << -1.25 << at(1899, 12, 29, 6) << -1.25;
    QTest::newRow("before the epoch, milliseconds")
        << beforeEpochNoonAndMs << at(1899, 12, 29, 12, 0, 0, 600) << beforeEpochNoonAndMs;
    // Day -2 is 28 December and .99999999 its time, again 0.864 ms short of midnight.
    QTest::newRow("before the epoch, a millisecond before midnight")
        << -2.99999999 << at(1899, 12, 28, 23, 59, 59, 999) << -(2 + 86399999 / dayMs);
    // The carry goes forward in time before the epoch too: day -1 with its time rounded up to a
    // full day becomes day 0, not day -2.
    QTest::newRow("before the epoch, rounds up to the next day") << -1.9999999999 << at(1899, 12, 30) << 0.0;
    // Day zero has no sign, so -0.5 and 0.5 are both noon on 30 December 1899. Written back, the
    // moment takes the positive form.
    QTest::newRow("negative day zero") << -0.5 << at(1899, 12, 30, 12) << 0.5;
    QTest::newRow("first day of the range") << -657434.0 << at(100, 1, 1) << -657434.0;
    // A smaller number than the row above but a later moment, so a plain comparison with -657434
    // as the lower limit would wrongly refuse it.
    QTest::newRow("first day of the range, noon") << -657434.5 << at(100, 1, 1, 12) << -657434.5;
    QTest::newRow("last second of the range") << lastSecond << at(9999, 12, 31, 23, 59, 59) << lastSecond;
}

void TestEngine::storedDatesReadTheSameEverywhere()
{
    QFETCH(double, stored);
    QFETCH(QDateTime, moment);
    QFETCH(double, written);
    StoredMoment cell(stored);
    FreshArchive& a = cell.archive;
    const Field d = cell.read.field("D");
    QCOMPARE(d.asDateTime(), moment);

    // The query's date functions do their own conversion of the number, apart from the one behind
    // asDateTime. Each part is compared with the same moment, so the two cannot drift apart.
    const RowSet r = a.select("SELECT Year(D), Month(D), Day(D), Hour(D), Minute(D), Second(D), "
                              "Format(D, \"yyyy-mm-dd hh:nn:ss\"), CDate(D) FROM Moments");
    const QDate day = moment.date();
    const QTime t = moment.time();
    QCOMPARE(r.at(0, 0).toInt(), day.year());
    QCOMPARE(r.at(0, 1).toInt(), day.month());
    QCOMPARE(r.at(0, 2).toInt(), day.day());
    QCOMPARE(r.at(0, 3).toInt(), t.hour());
    QCOMPARE(r.at(0, 4).toInt(), t.minute());
    QCOMPARE(r.at(0, 5).toInt(), t.second());
    // The year is put in as a plain number because Qt's yyyy pads to four digits: for the year 100
    // the expected text begins with 100-01-01, not 0100-01-01.
    QCOMPARE(r.at(0, 6).toString(), QString::number(day.year()) + moment.toString("-MM-dd HH:mm:ss"));

    // Written back, by the data layer and by the query, to the same number.
    QVERIFY2(toDayNumber(moment) == written, qPrintable(QString::number(toDayNumber(moment), 'g', 17)));
    // Compared with == because QCOMPARE allows doubles a relative difference of about 1e-12. At
    // day 45356 that is some 4 ms, which would hide an error of one millisecond. Seventeen digits
    // in the message are enough to tell any two doubles apart.
    QVERIFY2(r.at(0, 7).toDouble() == written, qPrintable(QString::number(r.at(0, 7).toDouble(), 'g', 17)));
}

void TestEngine::datesOutsideTheRangeAreNoDates_data()
{
    QTest::addColumn<double>("stored");
    QTest::newRow("the day before the year 100") << -657435.0;
    QTest::newRow("the year 10000") << 2958466.0;
    // The largest double below 2958466. It is still under the limit as a number, but rounding to
    // milliseconds carries it to midnight of the first day outside, so the range has to be checked
    // after rounding.
    QTest::newRow("rounds up into the year 10000") << std::nextafter(2958466.0, 0.0);
    QTest::newRow("far away") << 1e300;
}

void TestEngine::datesOutsideTheRangeAreNoDates()
{
    QFETCH(double, stored);
    StoredMoment cell(stored);
    FreshArchive& a = cell.archive;
    const Field d = cell.read.field("D");
    QVERIFY(!d.asDateTime().isValid());
    // The expected text uses the system's number format, without group separators and with 15
    // digits.
    QLocale number = QLocale::system();
    number.setNumberOptions(QLocale::OmitGroupSeparator);
    QCOMPARE(d.asString(), number.toString(stored, 'g', 15)); // the number, not lost

    // IsDate answers no for such a number, while a function that needs a date, like Year below,
    // fails with an error instead of returning a made-up year.
    QCOMPARE(a.scalar("SELECT IsDate(D) FROM Moments").toInt(), 0);
    try {
        a.select("SELECT Year(D) FROM Moments");
        QFAIL("a year of a number outside the range");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("out of range"), qPrintable(e.message()));
    }
}

void TestEngine::writeIsSeenAtOnceByASecondConnection()
{
    FreshArchive a;
    auto second = open(a.path);
    Query held(*a.db); // a query set left open must not hold the write back
    held.setSql(SqlSelectClients);
    held.open();
    const qint64 id = a.addClient("Smith");
    // addClient ran outside any Transaction, so its row is committed when the call returns and the
    // other connection finds it straight away.
    QCOMPARE(second->select("SELECT Name FROM Clients WHERE ID=" + QString::number(id)).rowCount(), 1);
    // The other direction: the first connection's next read must not answer from an older state,
    // even with its query set still open.
    second->execute("UPDATE Clients SET Name='Jones'");
    QCOMPARE(a.scalar("SELECT Name FROM Clients").toString(), QString("Jones"));
}

void TestEngine::twoProcessesNeverDrawTheSameKey()
{
    FreshArchive a;
    QProcess p1, p2;
    // Both processes are started before either is waited for, so that their draws overlap.
    for (QProcess* p : {&p1, &p2})
        p->start(DV_DRAWKEYS, {a.path, "1000"});
    QSet<qint64> keys;
    for (QProcess* p : {&p1, &p2}) {
        QVERIFY(p->waitForFinished(120000));
        // drawkeys ends with 1 and a message when the archive throws, for instance when a wait for
        // the lock runs out. Checked first, this gives the cause and not merely a wrong number of
        // keys.
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                 qPrintable(QStringLiteral("dv_drawkeys ended with %1: %2")
                                .arg(p->exitCode())
                                .arg(QString::fromLocal8Bit(p->readAllStandardError()))));
        const QList<QByteArray> lines = p->readAllStandardOutput().split('\n');
        for (const QByteArray& l : lines)
            if (!l.isEmpty())
                keys.insert(l.toLongLong());
    }
    // A set drops duplicates, so one key drawn by both processes would leave fewer than 2000.
    QCOMPARE(keys.size(), 2000);
    // The next key being 2001 shows that the 2000 draws also left no gaps.
    QCOMPARE(NextKey(*a.db, "ID"), 2001);
}

void TestEngine::writeWaitsOutALockHeldBriefly()
{
    FreshArchive a;
    // Far above the 400 ms for which the lock is held, so the write must succeed by waiting.
    BusyLimit limit(5000);
    QList<bool> told;
    // Only changes are noted, because the observer may be called many times during one wait.
    setBusyWaitObserver([&](bool waiting) {
        if (told.isEmpty() || told.last() != waiting)
            told << waiting;
    });
    QElapsedTimer t;
    t.start();
    {
        // The constructor returns once the other connection has tried to take the lock, and held()
        // tells whether it got it, so the draw below really meets a locked archive.
        LockHolder other(a.path, 400);
        QVERIFY(other.held());
        QCOMPARE(NextKey(*a.db, "ID"), 1);
    }
    // The observer refers to local variables of this test, hence its removal once the wait is
    // over.
    setBusyWaitObserver({});
    QVERIFY2(t.elapsed() >= 350, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(told, QList<bool>({true, false})); // the window was told the wait began and ended
}

void TestEngine::lockHeldLongGivesAClearMessage()
{
    FreshArchive a;
    a.addClient("Smith");
    // Two tries of 300 ms take about 600 ms, well within the 1500 ms of the lock, so it is still
    // held for the second statement and for the read at the end.
    BusyLimit limit(300);
    LockHolder other(a.path, 1500);
    QVERIFY(other.held());
    // The second text writes and returns a row, so a write that also gives a result must end in
    // the same error as a plain one.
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
            // Leaving the block without commit undoes only the work of the inner transaction;
            // Kept, written by the outer one, stays pending.
            Transaction inner(*a.db);
            a.addClient("Dropped");
        } // rolled back: no commit
        {
            Transaction inner(*a.db);
            a.addClient("AlsoKept");
            // An inner commit is final only together with the outer one.
            inner.commit();
        }
        outer.commit();
    }
    {
        Transaction failed(*a.db);
        a.addClient("Lost");
        try {
            // Key 1 already belongs to Kept, so this insert fails. The error is caught inside the
            // block, and Lost disappears because failed is never committed.
            a.exec("INSERT INTO Clients (ID, ID_Parent, Name, Client) VALUES (1, 0, 'Twice', 1)");
            QFAIL("a second row with key 1 was written");
        } catch (const DbError&) {
        }
    }
    // The cells form one flat list, and with a single column that is one name for each row.
    // Dropped and Lost must both be missing.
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
    // All six signals write their names into one list, so the comparison below checks their order
    // across an edit, a post, a second edit and a cancel, not just that each one came.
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
    // Setting a value while browsing starts the edit by itself; there is no separate call for it.
    ds.setFieldValue("Name", "Jonas");
    QCOMPARE(ds.state(), SharedDataset::Edit);
    QVERIFY(ds.modified());
    ds.post();
    QCOMPARE(ds.state(), SharedDataset::Browse);
    QCOMPARE(a.scalar("SELECT Name FROM Clients WHERE ID=2").toString(), QString("Jonas"));
    // The row beside it keeps its name, so the update was limited to the row under the cursor.
    QCOMPARE(a.scalar("SELECT Name FROM Clients WHERE ID=1").toString(), QString("Smith"));

    ds.setFieldValue("Name", "Typo");
    ds.cancel();
    // cancel brings back the value last posted, Jonas, and not the one first loaded.
    QCOMPARE(ds.field("Name").asString(), QString("Jonas"));
    QCOMPARE(a.scalar("SELECT Name FROM Clients WHERE ID=2").toString(), QString("Jonas"));
    QCOMPARE(events, QStringList({"beforeEdit", "afterEdit", "beforePost", "afterPost", "beforeEdit",
                                  "afterEdit", "beforeCancel", "afterCancel"}));
    QCOMPARE(states.size(), 5); // Browse, Edit, Browse, Edit, Browse

    // Moving with a pending edit posts it first.
    ds.setFieldValue("Name", "Jones");
    // The value must go to the row being left, Jones with ID 2, and not to row 0, where the cursor
    // arrives.
    ds.moveToRow(0);
    QCOMPARE(a.scalar("SELECT Name FROM Clients WHERE ID=2").toString(), QString("Jones"));
}

void TestEngine::sharedDatasetPostsToATableWithoutKey()
{
    FreshArchive a;
    // This also writes one Orders row for each column under profile 0: field 1 titled Surname and
    // field 2 titled Age.
    a.addUserTable("Persons", {{"Surname", "VARCHAR(30)"}, {"Age", "LONG"}});
    a.exec(SqlInsertProfile, {{"ID_Profile", 1}, {"Profile_Name", "Short"}});
    // Shares its field with a row of profile 0, so an update that looked only at ID_Field would
    // change both.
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
    // Two rows: the one of profile 0, which had this title from the start, and the one just
    // posted.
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
    // The dataset accepts the empty name; it is the table's CHECK constraint that refuses it when
    // it is posted.
    ds.setFieldValue("Name", "");
    try {
        ds.post();
        QFAIL("an empty name was posted");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("CHECK constraint failed"), qPrintable(e.message()));
    }
    // The pending state survives, so that Save can be repeated or Cancel pressed.
    QCOMPARE(ds.state(), SharedDataset::Edit);
    // The edit goes on from where it failed, and the second post writes the corrected name.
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
    // Stored as abc and asked for as ABC: the declared type decides how the values compare, not
    // the key-like name.
    QCOMPARE(a.count("Codes", "ID_Code='ABC'"), 1);
    const QString sql = "SELECT Count(0) FROM Codes WHERE Val='ABC'";
    // Val is still a number column, so comparing it with text finds nothing but is no error. This
    // first run also lets the connection remember the statement before the column changes.
    QCOMPARE(a.scalar(sql).toInt(), 0);
    // Another connection turns the number column into text: the statement read before follows.
    auto other = open(a.path);
    other->execute(fillStatement(SqlAlterColumn, {"Codes", "Val", "VARCHAR(10)"}));
    other->execute("UPDATE Codes SET Val='abc'");
    // Exactly the same text as before must now find abc for ABC. An answer of 0 would mean that
    // the comparison chosen for the old column type was still in use.
    QCOMPARE(a.scalar(sql).toInt(), 1);
}

// The prepared statements kept per connection: past their limit the ones run once go, and every
// statement, kept or made again, still gives its own answer.
void TestEngine::manyStatementsRunOnceAmongRepeatedOnes()
{
    FreshArchive a;
    const qint64 smith = a.addClient("Smith");
    // Every round adds a statement whose text is new, because the number is part of it, and
    // repeats one whose text stays the same and only its parameters change.
    for (int i = 0; i < 1500; ++i) {
        Query once(*a.db);
        once.setSql(QStringLiteral("SELECT %1 AS N FROM Clients WHERE ID=%2").arg(i).arg(smith));
        once.open();
        // The number selected is the round itself, so an answer from another kept statement would
        // show at once.
        QCOMPARE(once.field("N").asInteger(), i);
        Query repeated(*a.db);
        repeated.setSql(QStringLiteral("SELECT Name, :N AS N FROM Clients WHERE ID=:ID"));
        // ID is set before N although N comes first in the text, so the values must be matched by
        // name and not by position.
        repeated.setParam(QStringLiteral("ID"), smith);
        repeated.setParam(QStringLiteral("N"), i);
        repeated.open();
        QCOMPARE(repeated.field("Name").asString(), QStringLiteral("Smith"));
        // A kept statement that was not given its new parameters would return the N of an earlier
        // round.
        QCOMPARE(repeated.field("N").asInteger(), i);
    }
}

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestEngine)
#include "test_engine.moc"
