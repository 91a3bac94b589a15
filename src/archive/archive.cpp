/*
 * Creates new archive files, opens archives through the SQLite connection class, and converts
 * between paths and connection strings. A new archive is built under a temporary name in the
 * target's folder and renamed once complete. A path survives the trip through connectionStringFor
 * and back if it has no semicolon and no outer spaces.
 */
#include "archive/archive.h"

#include "archive/sqlite/handles.h"
#include "archive/sqlite/schema.h"
#include "archive/sqlite/sqliteconnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <sqlite3.h>

namespace archive {

bool createIfMissing(const QString& path)
{
    if (QFileInfo::exists(path))
        return false;
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw DbError(QStringLiteral("The folder of the archive %1 does not exist.").arg(path));

    // Built beside the target and moved into place whole, so that no half-written archive is ever
    // found there, and a file that appeared meanwhile is left alone.
    const QString temp = path + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QString openError;
    sqlite::DatabaseHandle db =
        sqlite::openDatabase(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &openError);
    auto fail = [&](const QString& why) {
        db.reset(); // closed before its file is removed
        QFile::remove(temp);
        throw DbError(QStringLiteral("The archive %1 cannot be written: %2").arg(path, why));
    };
    if (!db)
        fail(openError);
    QStringList statements = sqlite::initialArchiveStatements();
    statements.prepend(QStringLiteral("BEGIN"));
    // Made in WAL, so that opening it later never has to write it first.
    statements.prepend(QStringLiteral("PRAGMA journal_mode=WAL"));
    statements.append(QStringLiteral("COMMIT"));
    for (const QString& s : statements) {
        char* err = nullptr;
        if (sqlite3_exec(db.get(), s.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            // Copied before err is freed, because fail() throws and does not come back.
            const QString msg = QString::fromUtf8(err ? err : "unknown error");
            sqlite3_free(err);
            fail(msg);
        }
    }
    // Closing the last connection folds the log into the file, so temp alone is complete when it
    // is moved.
    db.reset();
    if (QFileInfo::exists(path)) {
        QFile::remove(temp);
        return false;
    }
    // QFile::rename does not overwrite, so a file that appears after the check above causes an
    // error and is not replaced.
    if (!QFile::rename(temp, path))
        fail(QStringLiteral("the file cannot be moved into place"));
    return true;
}

std::unique_ptr<Connection> open(const QString& path)
{
    return std::make_unique<sqlite::SqliteConnection>(path);
}

QString pathFromConnectionString(const QString& connectionString)
{
    const QStringList parts = connectionString.split(QLatin1Char(';'));
    for (const QString& part : parts) {
        const int eq = part.indexOf(QLatin1Char('='));
        // Key case and outer spaces do not count: "Mode=x; data source = /a/b.db" gives "/a/b.db".
        // Only the first "=" splits, so later ones stay in the path.
        if (eq > 0 && part.left(eq).trimmed().compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1).trimmed();
    }
    return connectionString.contains(QLatin1Char('=')) ? QString() : connectionString.trimmed();
}

QString connectionStringFor(const QString& path)
{
    return QStringLiteral("Data Source=") + path + QStringLiteral(";Mode=ReadWrite|Share Deny None");
}

} // namespace archive
