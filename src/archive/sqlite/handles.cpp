#include "archive/sqlite/handles.h"

#include <sqlite3.h>

namespace archive::sqlite {

void CloseDatabase::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

void FinalizeStatement::operator()(sqlite3_stmt* stmt) const
{
    sqlite3_finalize(stmt);
}

DatabaseHandle openDatabase(const QString& path, int flags, QString* error)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    DatabaseHandle db(raw); // SQLite gives a handle also when the open fails, to be closed
    if (rc == SQLITE_OK)
        return db;
    *error = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory");
    return nullptr;
}

} // namespace archive::sqlite
