#include "archive/sqlite/sqliteconnection.h"

#include "archive/sqlite/tabledef.h"
#include "archive/values.h"

#include <QFileInfo>
#include <QThread>
#include <sqlite3.h>

namespace archive::sqlite {

namespace {

// Statements of user queries carry their macro values in the text, so the cache would grow
// with every client; past this size it starts afresh.
constexpr int kCacheLimit = 400;

struct ResetGuard
{
    sqlite3_stmt* stmt;
    ~ResetGuard()
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, index, v.toBool() ? -1 : 0);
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
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    case QMetaType::QDate:
        sqlite3_bind_double(stmt, index, toDayNumber(v.toDate()));
        break;
    case QMetaType::QDateTime:
        sqlite3_bind_double(stmt, index, toDayNumber(v.toDateTime()));
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text64(stmt, index, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
        break;
    }
    }
}

QVariant cellValue(sqlite3_stmt* stmt, int c)
{
    sqlite3_value* v = sqlite3_column_value(stmt, c);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QVariant(QString::fromUtf8(text, sqlite3_value_bytes(v)));
    }
    case SQLITE_BLOB: {
        const void* p = sqlite3_value_blob(v);
        return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_value_bytes(v)));
    }
    default:
        return QVariant();
    }
}

// A column without a declared type (an expression) takes the kind of the values it holds.
FieldType inferredType(const RowSet& rows, int c)
{
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QVariant& v = rows.at(r, c);
        if (v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::LongLong:
            return FieldType::Integer;
        case QMetaType::Double:
            return FieldType::Float;
        case QMetaType::QByteArray:
            return FieldType::Binary;
        default:
            return FieldType::WideString;
        }
    }
    return FieldType::Unknown;
}

} // namespace

SqliteConnection::SqliteConnection(const QString& path) : m_path(path)
{
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("The archive %1 does not exist.").arg(path));
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DbError(QStringLiteral("The archive %1 cannot be opened: %2").arg(path, msg));
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    // Texts in double quotes are constants of the old dialect, never identifiers to fall back on.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    try {
        exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        // Shared use by a second program instance and by the resolver's own connection;
        // nothing is lost once a statement returned.
        query(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // A file that is no archive fails here rather than at the first page.
        query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const DbError& e) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DbError(QStringLiteral("The archive %1 cannot be opened: %2").arg(path, e.message()));
    }
    dialect::registerFunctions(m_db);
    m_schemaVersion = prepare(QStringLiteral("PRAGMA schema_version"));
}

SqliteConnection::~SqliteConnection()
{
    clearCache();
    sqlite3_finalize(m_schemaVersion);
    if (m_db)
        sqlite3_close_v2(m_db);
}

void SqliteConnection::clearCache()
{
    for (auto& c : m_cache)
        sqlite3_finalize(c.stmt);
    m_cache.clear();
}

void SqliteConnection::fail(const QString& context)
{
    QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (!context.isEmpty())
        msg = context + QStringLiteral(": ") + msg;
    throw DbError(msg);
}

sqlite3_stmt* SqliteConnection::prepare(const QString& sqliteSql)
{
    const QByteArray text = sqliteSql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK)
        fail(QString());
    if (!stmt)
        throw DbError(QStringLiteral("The statement is empty."));
    if (tail && *tail) {
        const QString rest = QString::fromUtf8(tail).trimmed();
        if (!rest.isEmpty() && rest != QLatin1String(";")) {
            sqlite3_finalize(stmt);
            throw DbError(QStringLiteral("Only one statement can be run at a time; found more after \";\"."));
        }
    }
    return stmt;
}

void SqliteConnection::refreshSchema()
{
    qint64 version = -1;
    if (sqlite3_step(m_schemaVersion) == SQLITE_ROW)
        version = sqlite3_column_int64(m_schemaVersion, 0);
    sqlite3_reset(m_schemaVersion);
    if (version == m_knownSchemaVersion)
        return;
    // Statements rewritten for the old definitions may sort or compare a column the wrong way now.
    clearCache();
    m_schema.clear();
    const RowSet cols = query(QStringLiteral("SELECT m.name, p.name, p.type FROM sqlite_master AS m, "
                                             "pragma_table_info(m.name) AS p WHERE m.type='table'"));
    for (int r = 0; r < cols.rowCount(); ++r) {
        const FieldType t = fieldTypeFromDeclared(cols.at(r, 2).toString());
        const bool text = t == FieldType::WideString || t == FieldType::Memo || t == FieldType::Unknown;
        m_schema.addColumn(cols.at(r, 0).toString(), cols.at(r, 1).toString(), text);
    }
    m_knownSchemaVersion = version;
}

SqliteConnection::Cached& SqliteConnection::prepared(const QString& sql)
{
    refreshSchema();
    auto it = m_cache.find(sql);
    if (it != m_cache.end())
        return *it;
    if (m_cache.size() >= kCacheLimit)
        clearCache();
    Cached c;
    c.statement = dialect::parse(sql, &m_schema);
    if (c.statement.kind == dialect::Statement::Plain)
        c.stmt = prepare(c.statement.sql);
    return *m_cache.insert(sql, c);
}

RowSet SqliteConnection::run(sqlite3_stmt* stmt, const ParamList& params, qint64* changes)
{
    ResetGuard guard{stmt};
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        if (!raw)
            throw DbError(QStringLiteral("The statement has a parameter without a name."));
        const QString name = QString::fromUtf8(raw + 1);
        if (!params.contains(name))
            throw DbError(QStringLiteral("No value given for the parameter %1.").arg(name));
        bindValue(stmt, i, params.value(name));
    }

    RowSet rows;
    const int cols = sqlite3_column_count(stmt);
    rows.columns.resize(cols);
    for (int c = 0; c < cols; ++c) {
        Column& col = rows.columns[c];
        col.name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        col.declared = QString::fromUtf8(sqlite3_column_decltype(stmt, c));
        col.type = fieldTypeFromDeclared(col.declared, &col.size);
        if (const char* t = sqlite3_column_table_name(stmt, c))
            col.table = QString::fromUtf8(t);
    }
    int snapshotRetries = 0;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            if (rows.cells.size() == rows.cells.capacity())
                rows.cells.reserve(qMax<qsizetype>(64, rows.cells.size() * 2));
            for (int c = 0; c < cols; ++c)
                rows.cells.append(cellValue(stmt, c));
        } else if (rc == SQLITE_DONE) {
            break;
        } else if (rc == SQLITE_BUSY_SNAPSHOT && rows.cells.isEmpty() && sqlite3_get_autocommit(m_db) &&
                   ++snapshotRetries < 100) {
            // Another connection wrote after this statement began to read; SQLite does not wait for
            // that case. The statement changed nothing yet, so it is run again on the new snapshot.
            sqlite3_reset(stmt);
            QThread::usleep(200);
        } else {
            fail(QString());
        }
    }
    for (int c = 0; c < cols; ++c)
        if (rows.columns[c].declared.isEmpty())
            rows.columns[c].type = inferredType(rows, c);
    if (changes)
        *changes = sqlite3_changes64(m_db);
    return rows;
}

RowSet SqliteConnection::select(const QString& sql, const ParamList& params)
{
    Cached& c = prepared(sql);
    if (c.statement.kind != dialect::Statement::Plain) {
        execute(sql, params);
        return {};
    }
    const dialect::Statement st = c.statement;
    RowSet rows = run(c.stmt, params, nullptr);
    afterDefinitionChange(st);
    return rows;
}

qint64 SqliteConnection::execute(const QString& sql, const ParamList& params)
{
    Cached& c = prepared(sql);
    const dialect::Statement st = c.statement;
    switch (st.kind) {
    case dialect::Statement::Plain: {
        qint64 changes = 0;
        run(c.stmt, params, &changes);
        afterDefinitionChange(st);
        return changes;
    }
    case dialect::Statement::SelectInto:
        return copyTable(*this, st.source, st.table);
    case dialect::Statement::AlterColumn:
        alterColumn(*this, st.table, st.column, st.typeText);
        return 0;
    case dialect::Statement::AddConstraint:
        addConstraint(*this, st.table, st.constraint, st.definition);
        return 0;
    case dialect::Statement::DropConstraint:
        dropConstraint(*this, st.table, st.constraint);
        return 0;
    }
    return 0;
}

void SqliteConnection::afterDefinitionChange(const dialect::Statement& st)
{
    // Every user table gets an index on its client key; without one each data sheet load
    // scans the whole table.
    if (st.verb == QLatin1String("CREATE") && !st.table.isEmpty())
        ensureIdIndex(*this, st.table);
}

void SqliteConnection::exec(const QString& sqliteSql)
{
    sqlite3_stmt* stmt = prepare(sqliteSql);
    try {
        run(stmt, {}, nullptr);
    } catch (...) {
        sqlite3_finalize(stmt);
        throw;
    }
    sqlite3_finalize(stmt);
}

RowSet SqliteConnection::query(const QString& sqliteSql, const ParamList& params)
{
    sqlite3_stmt* stmt = prepare(sqliteSql);
    RowSet rows;
    try {
        rows = run(stmt, params, nullptr);
    } catch (...) {
        sqlite3_finalize(stmt);
        throw;
    }
    sqlite3_finalize(stmt);
    return rows;
}

QStringList SqliteConnection::primaryKey(const QString& table)
{
    QStringList key;
    const RowSet info =
        query(QStringLiteral("SELECT name, pk FROM pragma_table_info(:t) WHERE pk>0 ORDER BY pk"), [&] {
            ParamList p;
            p.set(QStringLiteral("t"), table);
            return p;
        }());
    for (int r = 0; r < info.rowCount(); ++r)
        key << info.at(r, 0).toString();
    return key;
}

QVector<Column> SqliteConnection::tableColumns(const QString& table)
{
    ParamList p;
    p.set(QStringLiteral("t"), table);
    const RowSet info = query(QStringLiteral("SELECT name, type FROM pragma_table_info(:t) ORDER BY cid"), p);
    QVector<Column> cols;
    for (int r = 0; r < info.rowCount(); ++r) {
        Column c;
        c.name = info.at(r, 0).toString();
        c.declared = info.at(r, 1).toString();
        c.type = fieldTypeFromDeclared(c.declared, &c.size);
        c.table = table;
        cols.append(c);
    }
    return cols;
}

bool SqliteConnection::tableExists(const QString& table)
{
    ParamList p;
    p.set(QStringLiteral("t"), table);
    const RowSet r =
        query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=:t COLLATE NOCASE"), p);
    return r.rowCount() > 0;
}

} // namespace archive::sqlite
