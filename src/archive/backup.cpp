/*
 * Copies an archive in use to another file with SQLite's online backup, and empties the
 * write-ahead log for a connection about to close. backup() rules out unusable targets, copies
 * into a temporary file beside the target, checks and closes that copy, and only then renames it
 * over the target. Errors are sorted by cause: BackupTargetError for the place written to, DbError
 * for the archive or a copy that fails its check.
 */
#include "archive/backup.h"

#include "archive/sqlite/sqliteconnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

namespace archive {
namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Where a path leads, its folder's links followed: for files that need not exist.
QString place(const QString& path)
{
    const QFileInfo info(path);
    // canonicalPath() is empty for a missing folder, and the absolute path stands in then. Only
    // the folder is resolved: if /l links to /data, "/l/a.db" becomes "/data/a.db" whether or not
    // a.db exists.
    const QString folder = info.absoluteDir().canonicalPath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

// The same file, also by another spelling, a link or a hard link.
bool sameFile(const QString& a, const QString& b)
{
    // Compared by name first, since stat() fails for a file that does not exist yet, such as an
    // absent -wal.
    if (place(a) == place(b))
        return true;
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void refuseArchiveFiles(const QString& archivePath, const QString& target)
{
    // The empty suffix is the archive itself, the others are SQLite's side files. Replacing a live
    // log or journal would damage the archive as well.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (sameFile(archivePath + QLatin1String(suffix), target))
            throw BackupTargetError(
                QStringLiteral("The backup cannot be written to %1: that is the archive itself.")
                    .arg(shown(target)));
    }
}

// Closes its connections however the copy ends.
struct Handles
{
    sqlite3* source = nullptr;
    sqlite3* copy = nullptr;
    ~Handles()
    {
        // Closing a null handle does nothing, so this holds at whatever point backup() stops.
        sqlite3_close_v2(copy);
        sqlite3_close_v2(source);
    }
};

QString message(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// Errors of the file being written: the place is at fault, not the archive.
bool writingFailed(int rc)
{
    // The low byte of an extended code is the primary one: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff is 10, SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

QStringList integrityProblems(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK)
        return {message(db)};
    QStringList lines;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    // A check that broke off counts as a problem too, so it cannot pass for a good result.
    if (rc != SQLITE_DONE)
        lines << message(db);
    sqlite3_finalize(stmt);
    // SQLite reports a sound database as the single row "ok".
    if (lines == QStringList{QStringLiteral("ok")})
        return {};
    return lines;
}

} // namespace

void backup(const QString& archivePath, const QString& target)
{
    const QFileInfo to(target);
    if (!QFileInfo(archivePath).isFile())
        throw DbError(QStringLiteral("The archive %1 does not exist.").arg(shown(archivePath)));
    refuseArchiveFiles(archivePath, target);
    if (to.isDir())
        throw BackupTargetError(
            QStringLiteral("The backup cannot be written to %1: it is a folder.").arg(shown(target)));
    if (!to.absoluteDir().exists())
        throw BackupTargetError(
            QStringLiteral("The backup cannot be written to %1: its folder does not exist.")
                .arg(shown(target)));

    // Written beside the target and moved into place whole, so that a failed copy leaves what stood
    // there before.
    const QString temp =
        to.absoluteFilePath() + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    Handles h;
    auto failTarget = [&](const QString& why) {
        // Closed before its file is removed, and cleared so that the destructor of h does not
        // close it again.
        sqlite3_close_v2(h.copy);
        h.copy = nullptr;
        QFile::remove(temp);
        throw BackupTargetError(
            QStringLiteral("The backup cannot be written to %1: %2").arg(shown(target), why));
    };
    auto failArchive = [&](const QString& why) {
        sqlite3_close_v2(h.copy);
        h.copy = nullptr;
        QFile::remove(temp);
        throw DbError(QStringLiteral("The archive %1 cannot be backed up: %2").arg(shown(archivePath), why));
    };

    if (sqlite3_open_v2(QFile::encodeName(archivePath).constData(), &h.source, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK)
        failArchive(message(h.source));
    sqlite3_busy_timeout(h.source, 5000);
    // Opening does not read the file yet. This query does, so an unreadable archive is found
    // before any temporary file is made.
    if (sqlite3_exec(h.source, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        failArchive(message(h.source));
    if (sqlite3_open_v2(QFile::encodeName(temp).constData(), &h.copy,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        failTarget(message(h.copy));

    // One step: the copy is read in one read transaction, so it is the state of one moment; the
    // program's writers are not held up by it in WAL mode.
    sqlite3_backup* copying = sqlite3_backup_init(h.copy, "main", h.source, "main");
    // A failed init leaves its error on the destination connection, hence h.copy.
    if (!copying)
        failTarget(message(h.copy));
    int rc;
    // -1 asks for all remaining pages. Busy or locked is tried again after 100 ms: with tries from
    // 0 to 50 that is at most 51 steps and 50 pauses, 5 seconds of sleep in all.
    for (int tries = 0; (rc = sqlite3_backup_step(copying, -1)) != SQLITE_DONE; ++tries) {
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || tries >= 50)
            break;
        sqlite3_sleep(100);
    }
    // Needed after a failed step as well: an unfinished backup would keep the copy from closing.
    sqlite3_backup_finish(copying);
    if (rc != SQLITE_DONE) {
        // The error left on the copy's connection decides the blame: a full disk, for one, becomes
        // a BackupTargetError.
        const int copyError = sqlite3_extended_errcode(h.copy);
        if (writingFailed(copyError))
            failTarget(message(h.copy));
        failArchive(QString::fromUtf8(sqlite3_errstr(rc)));
    }
    // Pages are copied as they are, so damage in the archive shows here, while the old target
    // still stands. The message carries at most five problems.
    if (const QStringList problems = integrityProblems(h.copy); !problems.isEmpty())
        failArchive(QStringLiteral("the copy fails the integrity check: ") + problems.mid(0, 5).join(u"; "));
    // Plain close, not close_v2: it reports a connection still in use where close_v2 would put the
    // closing off, so only a closed file is moved.
    if (sqlite3_close(h.copy) != SQLITE_OK)
        failTarget(message(h.copy));
    h.copy = nullptr;
    // On POSIX this replaces an existing target in one step, which QFile::rename would refuse to
    // do.
    if (std::rename(QFile::encodeName(temp).constData(),
                    QFile::encodeName(to.absoluteFilePath()).constData()) != 0) {
        // Read before the removal, which may change errno.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temp);
        throw BackupTargetError(
            QStringLiteral("The backup cannot be written to %1: %2").arg(shown(target), why));
    }
}

bool checkpoint(Connection& connection)
{
    // Another kind of connection, or one without a handle, has no log to empty here.
    auto* sqlite = dynamic_cast<sqlite::SqliteConnection*>(&connection);
    if (!sqlite || !sqlite->handle())
        return false;
    // Waits a little for readers of other connections, not as long as a statement would.
    sqlite3_busy_timeout(sqlite->handle(), 1000);
    return sqlite3_wal_checkpoint_v2(sqlite->handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                     nullptr) == SQLITE_OK;
}

} // namespace archive
