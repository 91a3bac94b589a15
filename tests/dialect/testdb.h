#pragma once

// A real SQLite file in a temporary folder, set up as the engine sets up its connections: the old
// functions registered and SQLite's double-quoted text fallback off.

#include "archive/dialect/dialect.h"
#include "archive/sqlite/handles.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>
#include <sqlite3.h>

class TestDb
{
public:
    explicit TestDb(const QString& fileName = QStringLiteral("test.db"));
    ~TestDb();
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    sqlite3* handle() const { return m_db.get(); }

    // Runs SQLite text as it is (schema, fixtures); fails the test on error.
    void exec(const QString& sqliteSql);
    // The archive's tables, as the engine creates them.
    void createArchiveSchema();

    // Parses a statement of the old dialect and runs its SQLite text. Throws archive::DbError.
    QVector<QVector<QVariant>> run(const QString& oldSql, const QVariantMap& params = {});
    QVariant value(const QString& oldSql, const QVariantMap& params = {});
    QStringList column(const QString& oldSql, const QVariantMap& params = {});
    // Runs SQLite text and returns its rows.
    QVector<QVector<QVariant>> rows(const QString& sqliteSql, const QVariantMap& params = {});
    QString queryPlan(const QString& oldSql);

private:
    QTemporaryDir m_dir;
    archive::sqlite::DatabaseHandle m_db;
};
