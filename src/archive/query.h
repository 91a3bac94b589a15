#pragma once

#include "archive/engine.h"

#include <QDateTime>

namespace archive {

// One field of the current row of a query set.
class Field
{
public:
    Field(const Column* column, const QVariant* value) : m_column(column), m_value(value) {}

    const Column& column() const { return *m_column; }
    bool isNull() const;
    // Text as the data layer gives it: "" for NULL; dates and times in the system's short format;
    // yes/no as "True"/"False"; numbers without trailing zeros.
    QString asString() const;
    qint64 asInteger() const; // 0 for NULL or text that is no number
    double asFloat() const;
    bool asBoolean() const; // any non-zero value is Yes
    QDateTime asDateTime() const;
    QByteArray asBytes() const;
    const QVariant& value() const { return *m_value; }

private:
    const Column* m_column;
    const QVariant* m_value;
};

// A query set: statement text with :Name parameters, opened into a static cursor over rows read whole.
// No statement stays running after open(): every write of the connection commits at once.
class Query
{
public:
    explicit Query(Connection& db) : m_db(&db) {}
    virtual ~Query() = default;

    Connection& connection() const { return *m_db; }
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    ParamList& params() { return m_params; }
    void setParam(const QString& name, const QVariant& value) { m_params.set(name, value); }

    virtual void open();
    virtual void close();
    bool isOpen() const { return m_open; }
    // Runs the statement without a result (a command through a query set).
    qint64 execSql();

    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    int recordCount() const { return m_rows.rowCount(); }
    int recNo() const { return m_pos; } // 0-based; recordCount() past the end
    void moveTo(int row);
    // Moves to the first row whose column equals value (texts without regard to case); false leaves the
    // cursor.
    bool locate(const QString& column, const QVariant& value);

    int fieldCount() const { return m_rows.columns.size(); }
    const QVector<Column>& columns() const { return m_rows.columns; }
    Field field(const QString& name) const; // throws DbError for an unknown column
    Field field(int index) const;
    int fieldIndex(const QString& name) const { return m_rows.columnIndex(name); }

protected:
    void requireRow() const;
    Connection* m_db;
    QString m_sql;
    ParamList m_params;
    RowSet m_rows;
    int m_pos = 0;
    bool m_open = false;
    bool m_bof = true;
};

// A statement without result.
class Command
{
public:
    explicit Command(Connection& db) : m_db(&db) {}
    void setSql(const QString& sql) { m_sql = sql; }
    const QString& sql() const { return m_sql; }
    ParamList& params() { return m_params; }
    void setParam(const QString& name, const QVariant& value) { m_params.set(name, value); }
    qint64 execute() { return m_db->execute(m_sql, m_params); }

private:
    Connection* m_db;
    QString m_sql;
    ParamList m_params;
};

} // namespace archive
