// The archive's backup, by the library and by dorvalis-cli, while other connections write to it: the
// copy holds what was committed and nothing else and passes SQLite's integrity check; targets that
// would harm the archive or cannot be written are refused with a clear message.

#include "../common/clientrows.h"
#include "../common/withoutoverride.h"
#include "archive/archive.h"
#include "archive/backup.h"
#include "archive/sqlite/sqliteconnection.h"
#include "clirun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs dorvalis-cli with the arguments as they stand and gives back its exit code and output. A
// start that fails ends the whole test program through qFatal, not just the current test.
Run runCli(const QStringList& args)
{
    QProcess p;
    if (!withoutoverride::start(p, QStringLiteral(DORVALIS_CLI), args))
        qFatal("setpriv is missing");
    // Closes the program's standard input, so a read from it meets the end at once instead of
    // waiting.
    p.closeWriteChannel();
    return finishedRun(p);
}

} // namespace

// Each test works in a temporary folder of its own, which Qt removes with the QTemporaryDir at the
// end of the function.
class TestBackup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The same scene runs twice, with the backup made in this process and by a separate one.
    void copyWhileInUse_data()
    {
        QTest::addColumn<bool>("byCli");
        QTest::newRow("library") << false;
        QTest::newRow("dorvalis-cli") << true;
    }

    // One connection has committed rows that are only in the log yet, another holds rows it has not
    // committed: the copy has the first and not the second.
    void copyWhileInUse()
    {
        QFETCH(bool, byCli);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dorvalis.db"));
        archive::createIfMissing(path);
        // Stays open to the end of the test. SQLite moves the log into the file when the last
        // connection closes, and the plain copy below would then hold the commit after all.
        const std::unique_ptr<archive::Connection> writer = archive::open(path);
        addClient(*writer, 41, QStringLiteral("Committed"));
        archive::sqlite::SqliteConnection pending(path);
        // Takes the write lock at once. SQLite allows one writer at a time, so client 41 has to be
        // committed before this, and the backup has to manage while the lock is held.
        pending.exec(QStringLiteral("BEGIN IMMEDIATE"));
        addClient(pending, 42, QStringLiteral("Pending"));
        // A copy of the file alone misses the commit.
        const QString plain = dir.filePath(QStringLiteral("plain.db"));
        QVERIFY(QFile::copy(path, plain));
        // The copy opens as an archive but lists no client, which proves that the commit is still
        // in the log alone.
        QCOMPARE(clientNames(*archive::open(plain)), QStringList());

        const QString target = dir.filePath(QStringLiteral("backup.db"));
        if (byCli) {
            const Run r = runCli({"--archive", path, "backup", target});
            // Compared before the exit code, so a failed run shows its message in the test's
            // output.
            QCOMPARE(r.err, QString());
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(r.out, target + u'\n');
        } else {
            archive::backup(path, target);
        }
        // Comes after the backup, so the pending row was uncommitted for the whole time the copy
        // was made.
        pending.exec(QStringLiteral("COMMIT"));

        archive::sqlite::SqliteConnection copy(target);
        // SQLite answers with the single row "ok" when it finds nothing wrong, and with
        // descriptions of the problems otherwise.
        const archive::RowSet check = copy.query(QStringLiteral("PRAGMA integrity_check"));
        QCOMPARE(check.rowCount(), 1);
        QCOMPARE(check.at(0, 0).toString(), QStringLiteral("ok"));
        QCOMPARE(clientNames(copy), QStringList{QStringLiteral("Committed")});
        // The source has both rows, so the backup neither lost the commit nor kept the second
        // writer from finishing.
        QCOMPARE(clientNames(*writer), (QStringList{QStringLiteral("Committed"), QStringLiteral("Pending")}));
    }

    // A backup replaces an older one whole.
    void replacesOlderBackup()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dorvalis.db"));
        archive::createIfMissing(path);
        const QString target = dir.filePath(QStringLiteral("backup.db"));
        // This first backup holds no client. The second must show "Later", which it could not if
        // the older file were left in place.
        archive::backup(path, target);
        addClient(*archive::open(path), 41, QStringLiteral("Later"));
        archive::backup(path, target);
        QCOMPARE(clientNames(*archive::open(target)), QStringList{QStringLiteral("Later")});
        // No file named backup.db.new-* may remain beside the finished backup.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("backup.db.new-*")}), QStringList());
    }

    void refused_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // The temporary folder is not known yet when the rows are made, so "{dir}" stands for it
        // until refused() fills it in.
        const QString a = QStringLiteral("{dir}/dorvalis.db");
        QTest::newRow("the archive itself") << a << QStringList{a} << 2 << "that is the archive itself";
        // This row and the next reach the archive by a detour through sub and by a symbolic link,
        // so comparing the paths as text would not notice them.
        QTest::newRow("the archive by another name")
            << a << QStringList{"{dir}/sub/../dorvalis.db"} << 2 << "that is the archive itself";
        QTest::newRow("the archive by a link")
            << a << QStringList{"{dir}/link.db"} << 2 << "that is the archive itself";
        // SQLite keeps committed rows in this file, so overwriting it would harm the archive as
        // much as overwriting the database.
        QTest::newRow("the archive's log")
            << a << QStringList{a + "-wal"} << 2 << "that is the archive itself";
        // Here the link is in the folder part and the name is the journal's, so the folder has to
        // be resolved before the name is compared.
        QTest::newRow("the archive's journal through a linked folder")
            << a << QStringList{"{dir}/linked/dorvalis.db-journal"} << 2 << "that is the archive itself";
        QTest::newRow("a folder") << a << QStringList{"{dir}/sub"} << 2 << "it is a folder";
        QTest::newRow("a missing folder")
            << a << QStringList{"{dir}/nowhere/b.db"} << 2 << "its folder does not exist";
        // The expected text ends after the colon, because the reason that follows comes from the
        // system and may differ.
        QTest::newRow("a read-only folder") << a << QStringList{"{dir}/locked/b.db"} << 2
                                            << "The backup cannot be written to {dir}/locked/b.db: ";
        QTest::newRow("no archive") << "{dir}/none.db" << QStringList{"{dir}/b.db"} << 2
                                    << "The archive {dir}/none.db does not exist.";
        // The file exists and the arguments are in order, but its content is no database. This is
        // the one row with exit code 1 instead of 2.
        QTest::newRow("not an archive") << "{dir}/text.db" << QStringList{"{dir}/b.db"} << 1
                                        << "The archive {dir}/text.db cannot be backed up: ";
        QTest::newRow("no file named") << a << QStringList{} << 2 << "backup needs one argument";
        QTest::newRow("two files") << a << QStringList{"{dir}/b.db", "{dir}/c.db"} << 2
                                   << "backup needs one argument";
    }

    // Refused targets and archives: the exit code, the reason, and everything left as it was.
    void refused()
    {
        QFETCH(QString, archive);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("dorvalis.db"));
        archive::createIfMissing(a);
        // Held open during the run, so the log stays beside the archive and can be compared byte
        // by byte.
        const std::unique_ptr<archive::Connection> open = archive::open(a);
        addClient(*open, 41, QStringLiteral("Kept"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
        // Without the write right the folder can be entered and listed, but no file can be created
        // in it.
        QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(QFile::link(a, dir.filePath(QStringLiteral("link.db"))));
        QVERIFY(QFile::link(dir.path(), dir.filePath(QStringLiteral("linked"))));
        QFile text(dir.filePath(QStringLiteral("text.db")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // 4096 times the letter x, which does not begin with the header of an SQLite database.
        text.write(QByteArray(4096, 'x'));
        text.close();
        const auto fill = [&](QString s) { return s.replace(QStringLiteral("{dir}"), dir.path()); };
        // Taken once the folders, links and text.db are in place, so a difference afterwards comes
        // from the run.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QByteArray bytes = fileBytes(a);
        const QByteArray log = fileBytes(a + QStringLiteral("-wal"));

        QStringList cli = {QStringLiteral("--archive"), fill(archive), QStringLiteral("backup")};
        for (const QString& arg : args)
            cli << fill(arg);
        const Run r = runCli(cli);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, QString());
        // The message is filled like the arguments, since some of the expected texts name a path
        // under the temporary folder.
        QVERIFY2(r.err.startsWith(QStringLiteral("dorvalis-cli: ")) && r.err.contains(fill(message)),
                 qPrintable(r.err));
        // Neither a backup nor a half-written file may be left in the folder after a refusal.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(fileBytes(a), bytes);
        QCOMPARE(fileBytes(a + QStringLiteral("-wal")), log);
        QCOMPARE(clientNames(*open), QStringList{QStringLiteral("Kept")});
        // Gives the owner the write right back before the temporary folder is removed.
        QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
