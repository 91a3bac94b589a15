#pragma once

// A fresh archive in a temporary folder for each test.

#include "archive/archive.h"
#include "archive/busywait.h"
#include "archive/catalogue.h"
#include "archive/dialect/dialect.h"
#include "archive/keys.h"
#include "archive/query.h"
#include "archive/sqlite/sqliteconnection.h"

#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

struct FreshArchive
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<archive::Connection> db;

    FreshArchive()
    {
        path = dir.filePath(QStringLiteral("Dorvalis.db"));
        archive::createIfMissing(path);
        db = archive::open(path);
    }

    qint64 exec(const char* sql, std::initializer_list<std::pair<const char*, QVariant>> params = {})
    {
        return db->execute(QString::fromLatin1(sql), list(params));
    }
    archive::RowSet select(const QString& sql,
                           std::initializer_list<std::pair<const char*, QVariant>> params = {})
    {
        return db->select(sql, list(params));
    }
    QVariant scalar(const QString& sql)
    {
        const auto r = db->select(sql);
        return r.rowCount() == 0 ? QVariant() : r.at(0, 0);
    }
    static archive::ParamList list(std::initializer_list<std::pair<const char*, QVariant>> params)
    {
        archive::ParamList p;
        for (const auto& [k, v] : params)
            p.set(QString::fromLatin1(k), v);
        return p;
    }

    qint64 addClient(const QString& name, qint64 parent = 0, int client = 1)
    {
        const qint64 id = archive::NextKey(*db, QStringLiteral("ID"));
        exec(archive::SqlInsertClient,
             {{"ID", id}, {"ID_Parent", parent}, {"Name", name}, {"Client", client}});
        return id;
    }
    qint64 addTemplate(const QString& name, qint64 parent = 0)
    {
        const qint64 id = archive::NextKey(*db, QStringLiteral("ID_Template"));
        exec(archive::SqlInsertTemplate, {{"ID_Template", id},
                                          {"ID_Parent", parent},
                                          {"Template_Name", name},
                                          {"Template_FileName", QString()},
                                          {"Template_ReadOnly", 0},
                                          {"Template", 1}});
        return id;
    }
    qint64 addDocument(qint64 client, qint64 tmpl, const QString& name)
    {
        const qint64 id = archive::NextKey(*db, QStringLiteral("ID_Document"));
        exec(archive::SqlInsertDocument, {{"ID_Document", id},
                                          {"ID", client},
                                          {"ID_Template", tmpl},
                                          {"Document_Name", name},
                                          {"Document_Date", QDate(2026, 12, 19)}});
        return id;
    }
    // A user table as the designer makes it, with one column per (name, type) pair and their Fields rows
    // appended to profile All. Returns the table key; field keys go to fieldKeys.
    qint64 addUserTable(const QString& name, const QList<QPair<QString, QString>>& columns,
                        QList<qint64>* fieldKeys = nullptr)
    {
        const qint64 t = archive::NextKey(*db, QStringLiteral("ID_Table"));
        db->execute(archive::fillStatement(archive::SqlCreateTable, {name, QString::number(t)}));
        exec(archive::SqlInsertTable, {{"ID_Table", t}, {"Table_Name", name}});
        for (const auto& [col, type] : columns) {
            db->execute(archive::fillStatement(archive::SqlAddColumn, {name, col, type}));
            const qint64 f = archive::NextKey(*db, QStringLiteral("ID_Field"));
            exec(archive::SqlInsertField, {{"ID_Field", f}, {"ID_Table", t}, {"Field_Name", col}});
            exec(archive::SqlInsertOrder, {{"ID_Profile", 0},
                                           {"ID_Field", f},
                                           {"ID_Order", archive::NextOrder(*db, 0)},
                                           {"Title", col}});
            if (fieldKeys)
                fieldKeys->append(f);
        }
        return t;
    }
    // A statement in SQLite's own language, past the old dialect (triggers that make writes fail).
    void execRaw(const QString& sqliteSql)
    {
        static_cast<archive::sqlite::SqliteConnection&>(*db).exec(sqliteSql);
    }
    // Makes the engine refuse a write with the message: when is a trigger's event and condition,
    // "BEFORE UPDATE OF ID_Parent ON Clients".
    void refuseWrites(const QString& when, const QString& message)
    {
        execRaw(QStringLiteral("CREATE TRIGGER Refused%1 %2 BEGIN SELECT RAISE(ABORT, '%3'); END")
                    .arg(++refusals)
                    .arg(when, message));
    }
    int refusals = 0;
    // The engine's plan for a statement of the old dialect, as it will run.
    QString plan(const QString& sql)
    {
        auto& raw = static_cast<archive::sqlite::SqliteConnection&>(*db);
        const auto r = raw.query(QStringLiteral("EXPLAIN QUERY PLAN ") + raw.sqliteText(sql));
        QStringList steps;
        for (int i = 0; i < r.rowCount(); ++i)
            steps << r.at(i, 3).toString();
        return steps.join(QLatin1Char('\n'));
    }
    qint64 count(const QString& table, const QString& where = QString())
    {
        return scalar(QStringLiteral("SELECT Count(0) FROM ") + table +
                      (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .toLongLong();
    }
};

// Another connection that takes the archive's write lock and holds it for holdMs.
class LockHolder
{
public:
    LockHolder(const QString& path, int holdMs)
    {
        m_thread = std::thread([this, p = path.toUtf8(), holdMs] {
            sqlite3* raw = nullptr;
            sqlite3_open(p.constData(), &raw);
            const bool ok = sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
            m_held = ok ? 1 : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(raw);
        });
        while (m_held == 0)
            std::this_thread::yield();
    }
    ~LockHolder() { m_thread.join(); }
    bool held() const { return m_held == 1; }

private:
    std::atomic<int> m_held{0};
    std::thread m_thread;
};

// A shorter wait for another program's lock, for the length of a test.
struct BusyLimit
{
    int old = archive::busyWaitLimit();
    explicit BusyLimit(int ms) { archive::setBusyWaitLimit(ms); }
    ~BusyLimit() { archive::setBusyWaitLimit(old); }
};
