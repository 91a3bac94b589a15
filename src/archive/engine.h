#pragma once

// The engine interface of the archive. Everything above it speaks the old SQL dialect and sees
// rows as QVariants; only the engine implementation (sqlite/) knows which engine runs them.

#include "common/error.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

namespace archive {

// A failing statement or a refused operation; the message carries the engine's text.
class DbError : public dv::Error
{
public:
    using dv::Error::Error;
};

// A statement that waited for another connection's lock longer than the archive waits: another
// program holds the archive. Nothing of the statement was done.
class ArchiveBusy : public DbError
{
public:
    using DbError::DbError;
};

// The column kinds the data layer reports, from a column's declared type.
enum class FieldType
{
    Unknown,
    WideString, // VARCHAR(n)
    Integer,    // LONG, INTEGER, BYTE
    Boolean,    // BIT
    Float,      // DOUBLE
    DateTime,   // DATETIME
    Memo,       // LONGCHAR
    Binary,     // LONGBINARY
};

struct Column
{
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;     // characters of a VARCHAR(n), else 0
    QString declared; // the declared type as written in the table definition
    QString table;    // the table the column comes from, when the engine knows it
};

// Named parameters of a statement, written :Name in its text and matched without regard to case.
// Values: qint64/int (keys, flags), QString (texts), QDate/QDateTime (dates), bool (yes/no),
// double, QByteArray (long binary), a null QVariant for NULL.
class ParamList
{
public:
    void set(const QString& name, const QVariant& value);
    bool contains(const QString& name) const;
    QVariant value(const QString& name) const; // invalid QVariant when missing
    void clear() { m_items.clear(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<QPair<QString, QVariant>>& items() const { return m_items; }

private:
    QList<QPair<QString, QVariant>> m_items;
};

// The rows of a statement, read whole. Cells are null, qint64, double, QString or QByteArray,
// exactly as stored (dates as the old engine's day number, yes/no as -1/0).
struct RowSet
{
    QVector<Column> columns;
    QVector<QVariant> cells; // row by row; one allocation for the whole result

    int rowCount() const { return columns.isEmpty() ? 0 : int(cells.size() / columns.size()); }
    const QVariant& at(int row, int column) const { return cells[qsizetype(row) * columns.size() + column]; }
    QVariant& at(int row, int column) { return cells[qsizetype(row) * columns.size() + column]; }
    QVector<QVariant> row(int r) const { return cells.mid(qsizetype(r) * columns.size(), columns.size()); }
    int columnIndex(const QString& name) const; // -1 when missing; case-insensitive
};

class Connection
{
public:
    virtual ~Connection() = default;

    // Runs one statement in the old dialect and returns its rows (none for statements without result).
    virtual RowSet select(const QString& sql, const ParamList& params = {}) = 0;
    // Runs one statement in the old dialect without result; returns the number of rows changed.
    virtual qint64 execute(const QString& sql, const ParamList& params = {}) = 0;

    // The key columns of a table, for posting edited rows back; empty when it has none.
    virtual QStringList primaryKey(const QString& table) = 0;
    // The columns of a table as the data layer reports them.
    virtual QVector<Column> tableColumns(const QString& table) = 0;
    virtual bool tableExists(const QString& table) = 0;

    virtual QString path() const = 0;

    // Runs a text in the engine's own language, without the old-dialect rewrite: for the few
    // connection settings the dialect has no words for (foreign keys off around a table rebuild,
    // which the engine only takes outside a transaction, and the check of the relations after it).
    virtual RowSet query(const QString& engineSql, const ParamList& params = {}) = 0;

    // Transactions nest: the outermost takes the write lock at once, inner ones are savepoints.
    // Use archive::Transaction rather than these.
    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;
    virtual void rollbackTransaction() = 0;

    // While set, select() and execute() refuse a statement that would change the archive, before it
    // runs. Use archive::ReadOnly rather than this.
    virtual void setReadOnly(bool readOnly) = 0;
    virtual bool isReadOnly() const = 0;
};

// One unit of work: rolled back unless commit() was called, also when an exception leaves the scope.
class Transaction
{
public:
    explicit Transaction(Connection& db) : m_db(db) { m_db.beginTransaction(); }
    ~Transaction()
    {
        if (m_open) {
            try {
                m_db.rollbackTransaction();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_db.commitTransaction();
        m_open = false;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& m_db;
    bool m_open = true;
};

// Statements that would write are refused while it lives: for running a text typed by the user
// that is meant only to read.
class ReadOnly
{
public:
    explicit ReadOnly(Connection& db) : m_db(db), m_was(db.isReadOnly()) { m_db.setReadOnly(true); }
    ~ReadOnly() { m_db.setReadOnly(m_was); }
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

private:
    Connection& m_db;
    bool m_was;
};

} // namespace archive
