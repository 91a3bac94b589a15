/*
 * Opens and closes SQLite's handles and carries values between QVariant and SQLite. storeValue()
 * alone decides how a type is stored and writes through a small adapter, BindTo for a statement's
 * parameter or ResultTo for a function's result, so both store alike. valueOf() reads back only
 * SQLite's own types: a true stored as -1 returns as an integer and a date as a double, and the
 * caller has to know what the column means.
 */
#include "archive/sqlite/handles.h"

#include "archive/values.h"

#include <QVariant>
#include <mutex>
#include <sqlite3.h>

namespace archive::sqlite {

void CloseDatabase::operator()(sqlite3* db) const
{
    // With statements still open, this form of close puts off the real closing until the last is
    // finalized, so the owners may go in either order.
    sqlite3_close_v2(db);
}

void FinalizeStatement::operator()(sqlite3_stmt* stmt) const
{
    sqlite3_finalize(stmt);
}

DatabaseHandle openDatabase(const QString& path, int flags, QString* error)
{
    // SQLite's memory statistics take one lock of the whole process for every allocation, which
    // the connections of threads filling documents at once queue for; nothing here reads them.
    // Only possible before SQLite is first used; later it is refused, and nothing changes.
    static std::once_flag statisticsOff;
    // sqlite3_config() must not run beside other SQLite calls; call_once makes other threads wait
    // here until it is done.
    std::call_once(statisticsOff, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    DatabaseHandle db(raw); // SQLite gives a handle also when the open fails, to be closed
    if (rc == SQLITE_OK)
        return db;
    *error = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory");
    // The message was copied above, as its text belongs to the handle that db closes on return.
    return nullptr;
}

namespace {

// A value as the archive stores it, handed to a statement's parameter or a function's result.
template <class Out> void storeValue(const QVariant& v, Out&& out)
{
    if (!v.isValid() || v.isNull()) {
        out.null();
        return;
    }
    switch (v.typeId()) {
    // Handled apart from the integers, since toLongLong() would turn true into 1, not -1.
    case QMetaType::Bool:
        out.integer(v.toBool() ? -1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        out.integer(v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        out.real(v.toDouble());
        break;
    case QMetaType::QDate:
        out.real(toDayNumber(v.toDate()));
        break;
    case QMetaType::QDateTime:
        out.real(toDayNumber(v.toDateTime()));
        break;
    case QMetaType::QByteArray:
        out.blob(v.toByteArray());
        break;
    default:
        out.text(v.toString().toUtf8());
        break;
    }
}

// The index counts from 1, as SQLite numbers parameters.
struct BindTo
{
    sqlite3_stmt* stmt;
    int index;
    void null() { sqlite3_bind_null(stmt, index); }
    void integer(qint64 i) { sqlite3_bind_int64(stmt, index, i); }
    void real(double d) { sqlite3_bind_double(stmt, index, d); }
    void blob(const QByteArray& b)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the array is a temporary of
        // storeValue() and gone before the statement runs.
        sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    void text(const QByteArray& t)
    {
        sqlite3_bind_text64(stmt, index, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
    }
};

struct ResultTo
{
    sqlite3_context* ctx;
    void null() { sqlite3_result_null(ctx); }
    void integer(qint64 i) { sqlite3_result_int64(ctx, i); }
    void real(double d) { sqlite3_result_double(ctx, d); }
    void blob(const QByteArray& b)
    {
        sqlite3_result_blob64(ctx, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    void text(const QByteArray& t)
    {
        sqlite3_result_text64(ctx, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
};

} // namespace

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    storeValue(v, BindTo{stmt, index});
}

void resultValue(sqlite3_context* ctx, const QVariant& v)
{
    storeValue(v, ResultTo{ctx});
}

QVariant valueOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        // The text is fetched before its length: the call may convert the value to UTF-8, and
        // sqlite3_value_bytes() then counts the converted bytes.
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QVariant(QString::fromUtf8(text, sqlite3_value_bytes(v)));
    }
    case SQLITE_BLOB: {
        // Null for an empty blob; with length 0 that makes an empty array.
        const void* p = sqlite3_value_blob(v);
        return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_value_bytes(v)));
    }
    default:
        return QVariant();
    }
}

} // namespace archive::sqlite
