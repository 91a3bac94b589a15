#include "archive/sqlite/sqliteconnection.h"

#include "archive/sqlite/tabledef.h"
#include "archive/values.h"

#include "archive/busywait.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <sqlite3.h>

namespace archive::sqlite {

namespace {

// Statements of user queries carry their macro values in the text, so the cache would grow
// with every client; past this size the statements run only once go.
constexpr std::size_t kCacheLimit = 400;

struct ResetGuard
{
    sqlite3_stmt* stmt;
    ~ResetGuard()
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

QVariant cellValue(sqlite3_stmt* stmt, int c)
{
    return valueOf(sqlite3_column_value(stmt, c));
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
    QString why;
    m_db = openDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, &why);
    if (!m_db)
        throw DbError(QStringLiteral("The archive %1 cannot be opened: %2").arg(path, why));
    sqlite3* db = m_db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, &SqliteConnection::onBusy, this);
    // Texts in double quotes are constants of the old dialect, never identifiers to fall back on.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    try {
        exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        // Nothing is written before the file is known as an archive: an empty file or another
        // program's database must stay as it was.
        recognise();
        // Shared use by a second program instance and by the resolver's own connection. Archives
        // are made in WAL; only an older one is switched, once.
        if (query(QStringLiteral("PRAGMA journal_mode"))
                .at(0, 0)
                .toString()
                .compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            query(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        dialect::registerFunctions(db);
        registerConversion(db);
        m_schemaVersion = prepare(QStringLiteral("PRAGMA schema_version"));
    } catch (const DbError& e) {
        if (m_notAnArchive)
            throw;
        throw DbError(QStringLiteral("The archive %1 cannot be opened: %2").arg(path, e.message()));
    }
}

void SqliteConnection::recognise()
{
    // The tables every archive has had from the first version on.
    static const QStringList required = {QStringLiteral("Clients"),   QStringLiteral("Sequence"),
                                         QStringLiteral("Templates"), QStringLiteral("Documents"),
                                         QStringLiteral("Tables"),    QStringLiteral("Fields")};
    QString reason;
    try {
        const RowSet names = query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
        QStringList found;
        for (int r = 0; r < names.rowCount(); ++r)
            found << names.at(r, 0).toString();
        for (const QString& t : required)
            if (!found.contains(t, Qt::CaseInsensitive)) {
                reason = names.rowCount() == 0 ? QStringLiteral("it holds no tables")
                                               : QStringLiteral("it has no table %1").arg(t);
                break;
            }
    } catch (const DbError& e) {
        if (!isNotADatabase())
            throw;
        reason = e.message();
    }
    if (reason.isEmpty())
        return;
    m_notAnArchive = true;
    throw DbError(QStringLiteral("%1 is not a Dorvalis archive (%2).").arg(m_path, reason));
}

bool SqliteConnection::isNotADatabase() const
{
    const int code = sqlite3_extended_errcode(m_db.get()) & 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

int SqliteConnection::onBusy(void* self, int count)
{
    // SQLite's own timeout sleeps up to 100 ms between tries, so a waiting writer keeps losing to one
    // that takes the lock again at once. Polling every few milliseconds, with jitter so that two
    // waiters do not stay in step, gets the lock as soon as it is free.
    auto* c = static_cast<SqliteConnection*>(self);
    if (count == 0)
        c->m_busySince.start();
    const qint64 waited = c->m_busySince.elapsed();
    if (waited >= busyWaitLimit())
        return 0;
    if (waited >= 150 && !c->m_inBusyWait) {
        c->m_inBusyWait = true;
        c->m_busyObserved = true;
        notifyBusyWait(true);
        c->m_inBusyWait = false;
    }
    QThread::usleep(1000 + QRandomGenerator::global()->bounded(3000));
    return 1;
}

void SqliteConnection::endBusyWait()
{
    if (!m_busyObserved)
        return;
    m_busyObserved = false;
    notifyBusyWait(false);
}

SqliteConnection::~SqliteConnection() = default;

void SqliteConnection::clearCache()
{
    m_cache.clear();
}

void SqliteConnection::makeRoomInCache()
{
    // A batch runs the same statements for every client, among others made for one client only:
    // those go, the ones that came back stay (and must come back again to stay next time).
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it->second.reused) {
            it->second.reused = false;
            ++it;
        } else {
            it = m_cache.erase(it);
        }
    }
    if (m_cache.size() >= kCacheLimit * 3 / 4)
        clearCache();
}

void SqliteConnection::fail(const QString& context)
{
    if ((sqlite3_extended_errcode(m_db.get()) & 0xff) == SQLITE_BUSY)
        throw ArchiveBusy(QStringLiteral("The archive is in use by another program."));
    QString msg = QString::fromUtf8(sqlite3_errmsg(m_db.get()));
    if (!context.isEmpty())
        msg = context + QStringLiteral(": ") + msg;
    throw DbError(msg);
}

void SqliteConnection::refuseWhileWaiting() const
{
    // The window keeps painting while a statement waits; nothing it runs then may use this
    // connection, which is inside that statement.
    if (m_inBusyWait)
        throw ArchiveBusy(QStringLiteral("The archive is in use by another program."));
}

StatementHandle SqliteConnection::prepare(const QString& sqliteSql)
{
    refuseWhileWaiting();
    const QByteArray text = sqliteSql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db.get(), text.constData(), int(text.size()), &raw, &tail);
    StatementHandle stmt(raw);
    if (rc != SQLITE_OK)
        fail(QString());
    if (!stmt)
        throw DbError(QStringLiteral("The statement is empty."));
    if (tail && *tail) {
        const QString rest = QString::fromUtf8(tail).trimmed();
        if (!rest.isEmpty() && rest != QLatin1String(";"))
            throw DbError(QStringLiteral("Only one statement can be run at a time; found more after \";\"."));
    }
    return stmt;
}

void SqliteConnection::refreshSchema()
{
    qint64 version = -1;
    if (sqlite3_step(m_schemaVersion.get()) == SQLITE_ROW)
        version = sqlite3_column_int64(m_schemaVersion.get(), 0);
    sqlite3_reset(m_schemaVersion.get());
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
    refuseWhileWaiting();
    refreshSchema();
    auto it = m_cache.find(sql);
    if (it != m_cache.end()) {
        it->second.reused = true;
        return it->second;
    }
    if (m_cache.size() >= kCacheLimit)
        makeRoomInCache();
    Cached c;
    c.statement = dialect::parse(sql, &m_schema);
    if (c.statement.kind == dialect::Statement::Plain)
        c.stmt = prepare(c.statement.sql);
    return m_cache.emplace(sql, std::move(c)).first->second;
}

void SqliteConnection::refuseWrite(const Cached& c) const
{
    if (!m_readOnly)
        return;
    // The rewrite's own forms (SELECT INTO, constraints, column changes) all write.
    if (c.statement.kind == dialect::Statement::Plain && sqlite3_stmt_readonly(c.stmt.get()))
        return;
    throw DbError(
        QStringLiteral("The statement %1 would change the archive and was not run: here the archive "
                       "is only read. Nothing was changed.")
            .arg(c.statement.verb));
}

RowSet SqliteConnection::run(sqlite3_stmt* stmt, const ParamList& params, qint64* changes)
{
    ResetGuard guard{stmt};
    struct WaitEnd
    {
        SqliteConnection* c;
        ~WaitEnd() { c->endBusyWait(); }
    } waitEnd{this};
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
        } else if (rc == SQLITE_BUSY_SNAPSHOT && rows.cells.isEmpty() && sqlite3_get_autocommit(m_db.get()) &&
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
        *changes = sqlite3_changes64(m_db.get());
    return rows;
}

RowSet SqliteConnection::select(const QString& sql, const ParamList& params)
{
    Cached& c = prepared(sql);
    refuseWrite(c);
    if (c.statement.kind != dialect::Statement::Plain) {
        execute(sql, params);
        return {};
    }
    const dialect::Statement st = c.statement;
    RowSet rows = run(c.stmt.get(), params, nullptr);
    afterDefinitionChange(st);
    return rows;
}

qint64 SqliteConnection::execute(const QString& sql, const ParamList& params)
{
    Cached& c = prepared(sql);
    refuseWrite(c);
    const dialect::Statement st = c.statement;
    switch (st.kind) {
    case dialect::Statement::Plain: {
        qint64 changes = 0;
        run(c.stmt.get(), params, &changes);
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
    query(sqliteSql);
}

RowSet SqliteConnection::query(const QString& sqliteSql, const ParamList& params)
{
    const StatementHandle stmt = prepare(sqliteSql);
    return run(stmt.get(), params, nullptr);
}

void SqliteConnection::beginTransaction()
{
    // The write lock is taken up front: a transaction that first reads and then writes could not
    // wait for another writer, SQLite would refuse it at once.
    const bool outermost = sqlite3_get_autocommit(m_db.get()) != 0;
    exec(outermost ? QStringLiteral("BEGIN IMMEDIATE")
                   : QStringLiteral("SAVEPOINT dv_tx%1").arg(m_transactions.size()));
    m_transactions.append(outermost);
}

void SqliteConnection::commitTransaction()
{
    if (m_transactions.isEmpty())
        throw DbError(QStringLiteral("No transaction is open."));
    const bool outermost = m_transactions.last();
    exec(outermost ? QStringLiteral("COMMIT")
                   : QStringLiteral("RELEASE dv_tx%1").arg(m_transactions.size() - 1));
    m_transactions.removeLast();
}

void SqliteConnection::rollbackTransaction()
{
    if (m_transactions.isEmpty())
        throw DbError(QStringLiteral("No transaction is open."));
    const bool outermost = m_transactions.takeLast();
    if (outermost) {
        // A failed statement may have ended the transaction already.
        if (!sqlite3_get_autocommit(m_db.get()))
            exec(QStringLiteral("ROLLBACK"));
        return;
    }
    const QString name = QStringLiteral("dv_tx%1").arg(m_transactions.size());
    exec(QStringLiteral("ROLLBACK TO ") + name);
    exec(QStringLiteral("RELEASE ") + name);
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
