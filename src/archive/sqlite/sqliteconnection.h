#pragma once

#include "archive/dialect/dialect.h"
#include "archive/engine.h"
#include "archive/sqlite/handles.h"

#include <QElapsedTimer>
#include <unordered_map>

namespace archive::sqlite {

// The archive on SQLite: one file, shared use (WAL, waiting out another connection's lock), durable
// commits, foreign keys on.
class SqliteConnection final : public Connection
{
public:
    explicit SqliteConnection(const QString& path);
    ~SqliteConnection() override;

    RowSet select(const QString& sql, const ParamList& params = {}) override;
    qint64 execute(const QString& sql, const ParamList& params = {}) override;
    QStringList primaryKey(const QString& table) override;
    QVector<Column> tableColumns(const QString& table) override;
    bool tableExists(const QString& table) override;
    QString path() const override { return m_path; }
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    void setReadOnly(bool readOnly) override { m_readOnly = readOnly; }
    bool isReadOnly() const override { return m_readOnly; }

    // Runs SQLite's own text (no old-dialect rewrite); for the engine's internal work.
    void exec(const QString& sqliteSql);
    RowSet query(const QString& sqliteSql, const ParamList& params = {}) override;
    sqlite3* handle() const { return m_db.get(); }
    // The SQLite text a statement of the old dialect runs as (empty for the rebuild forms).
    QString sqliteText(const QString& sql) { return prepared(sql).statement.sql; }

private:
    struct Cached
    {
        dialect::Statement statement;
        StatementHandle stmt;
        // Asked for again after it was made.
        bool reused = false;
    };
    Cached& prepared(const QString& sql);
    void refuseWrite(const Cached& c) const;
    StatementHandle prepare(const QString& sqliteSql);
    RowSet run(sqlite3_stmt* stmt, const ParamList& params, qint64* changes);
    void afterDefinitionChange(const dialect::Statement& st);
    void clearCache();
    void makeRoomInCache();
    // The rewrite types columns by the tables as they are; another connection may change them.
    void refreshSchema();
    [[noreturn]] void fail(const QString& context);
    void recognise();
    bool isNotADatabase() const;
    static int onBusy(void* self, int count);
    void endBusyWait();
    void refuseWhileWaiting() const;

    QString m_path;
    // Before every statement of it: members go in reverse order, so its statements are finalized
    // before it is closed, also when the constructor fails.
    DatabaseHandle m_db;
    std::unordered_map<QString, Cached> m_cache;
    dialect::Schema m_schema;
    StatementHandle m_schemaVersion;
    qint64 m_knownSchemaVersion = -1;
    bool m_notAnArchive = false;
    bool m_readOnly = false;
    QElapsedTimer m_busySince;
    bool m_inBusyWait = false;
    bool m_busyObserved = false;
    QVector<bool> m_transactions; // one level each: true for BEGIN, false for a savepoint
};

} // namespace archive::sqlite
