#pragma once

// Whether something that looks at the archive's folder (a file dialog, a file browser) leaves the
// archive shared with other processes. Opening and closing any file of the archive drops this
// process's locks on it; another process closing the archive then takes it for unused, removes its
// log, and this process's later writes are lost to every other process.

#include "archive/archive.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <functional>

namespace archivesharing {

// What another process reads from the archive with SQLite's shell; "" when it failed.
inline QString readOutside(const QString& archivePath, const QString& sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {archivePath, sql});
    if (!shell.waitForFinished(30000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        return QString();
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

// Runs look with the archive open in this process and written to, has another process open and
// close it, and checks that the archive's log files still stand and that this process's next write
// is seen by another process.
inline void checkStaysShared(const QString& archivePath, const std::function<void()>& look)
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty(),
             "SQLite's shell sqlite3 is missing (Debian sqlite3)");
    const std::unique_ptr<archive::Connection> connection = archive::open(archivePath);
    connection->execute(QStringLiteral("CREATE TABLE SharingProbe (N INTEGER)"));
    connection->execute(QStringLiteral("INSERT INTO SharingProbe (N) VALUES (1)"));
    for (const char* suffix : {"-wal", "-shm"})
        QVERIFY(QFileInfo::exists(archivePath + QLatin1String(suffix)));

    look();
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(readOutside(archivePath, QStringLiteral("SELECT count(*) FROM SharingProbe")),
             QStringLiteral("1"));
    for (const char* suffix : {"-wal", "-shm"})
        QVERIFY2(
            QFileInfo::exists(archivePath + QLatin1String(suffix)),
            qPrintable(QStringLiteral("the archive's %1 file was removed by another process").arg(suffix)));
    connection->execute(QStringLiteral("INSERT INTO SharingProbe (N) VALUES (2)"));
    QCOMPARE(readOutside(archivePath, QStringLiteral("SELECT count(*) FROM SharingProbe")),
             QStringLiteral("2"));
}

} // namespace archivesharing
