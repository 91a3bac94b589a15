/*
 * Keeps a cursor over rows that open() has read whole, and converts the cell under it to the type
 * asked for. The position runs from 0 to the row count, where the latter means past the end; m_bof
 * is kept apart because position 0 alone cannot tell "on the first row" from "tried to go before
 * it". field() hands out a Field that points into m_rows: it keeps showing its own row after the
 * cursor moves, and must not be used once the query is closed, reopened or destroyed.
 */
#include "archive/query.h"

#include "archive/values.h"

#include <cmath>

namespace archive {

bool Field::isNull() const
{
    return m_value->isNull();
}

QString Field::asString() const
{
    return displayText(*m_value, m_column->type);
}

qint64 Field::asInteger() const
{
    if (m_value->isNull())
        return 0;
    bool ok = false;
    // Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3. Text with a fraction is rounded
    // the same way further down: "12.6" gives 13.
    if (m_value->typeId() == QMetaType::Double)
        return qint64(std::llround(m_value->toDouble()));
    const qint64 v = m_value->toLongLong(&ok);
    if (ok)
        return v;
    const double d = m_value->toString().trimmed().toDouble(&ok);
    return ok ? qint64(std::llround(d)) : 0;
}

double Field::asFloat() const
{
    return m_value->isNull() ? 0.0 : m_value->toDouble();
}

bool Field::asBoolean() const
{
    if (m_value->isNull())
        return false;
    if (m_value->typeId() == QMetaType::QString) {
        const QString s = m_value->toString().trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
            s.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0)
            return true;
        // Text that is no number converts to 0 and so counts as No; "-1" counts as Yes.
        return s.toDouble() != 0;
    }
    return m_value->toDouble() != 0;
}

QDateTime Field::asDateTime() const
{
    if (m_value->isNull())
        return {};
    bool ok = false;
    const double v = m_value->toDouble(&ok);
    return ok ? fromDayNumber(v) : QDateTime();
}

QByteArray Field::asBytes() const
{
    if (m_value->typeId() == QMetaType::QString)
        return m_value->toString().toUtf8();
    return m_value->toByteArray();
}

void Query::setSql(const QString& sql)
{
    if (m_open)
        close();
    m_sql = sql;
}

void Query::open()
{
    // Read into a local first: when select() throws, the former rows and position stay as they
    // were.
    RowSet rows = m_db->select(m_sql, m_params);
    m_rows = std::move(rows);
    m_open = true;
    m_pos = 0;
    m_bof = true;
}

void Query::close()
{
    m_rows = RowSet();
    m_open = false;
    m_pos = 0;
    m_bof = true;
}

qint64 Query::execSql()
{
    if (m_open)
        close();
    return m_db->execute(m_sql, m_params);
}

void Query::first()
{
    m_pos = 0;
    m_bof = true;
}

void Query::next()
{
    if (m_pos < m_rows.rowCount())
        ++m_pos;
    m_bof = false;
}

void Query::prior()
{
    // Stepping from row 1 to row 0 leaves bof() false; only the next call sets it, so a backward
    // loop until bof() still visits row 0.
    if (m_pos > 0) {
        --m_pos;
        m_bof = false;
    } else {
        m_bof = true;
    }
}

void Query::last()
{
    m_pos = (m_rows.rowCount() == 0) ? 0 : m_rows.rowCount() - 1;
    m_bof = (m_rows.rowCount() == 0);
}

bool Query::eof() const
{
    return m_pos >= m_rows.rowCount();
}

bool Query::bof() const
{
    return m_bof || (m_rows.rowCount() == 0);
}

void Query::moveTo(int row)
{
    // With 3 rows, 9 becomes 3 (past the end) and -1 becomes 0.
    m_pos = qBound(0, row, int(m_rows.rowCount()));
    m_bof = m_pos == 0;
}

static bool cellEquals(const QVariant& cell, const QVariant& wanted)
{
    if (cell.isNull() || wanted.isNull())
        return cell.isNull() && wanted.isNull();
    const bool cellText = cell.typeId() == QMetaType::QString;
    const bool wantedText = wanted.typeId() == QMetaType::QString;
    if (cellText && wantedText)
        return cell.toString().compare(wanted.toString(), Qt::CaseInsensitive) == 0;
    bool ok1 = false, ok2 = false;
    // Number and text meet as numbers when both convert: the text "10.0" equals 10, though the two
    // texts "10.0" and "10" differ.
    const double a = cell.toDouble(&ok1), b = wanted.toDouble(&ok2);
    if (ok1 && ok2)
        return a == b;
    return cell.toString().compare(wanted.toString(), Qt::CaseInsensitive) == 0;
}

bool Query::locate(const QString& column, const QVariant& value)
{
    const int c = m_rows.columnIndex(column);
    if (c < 0)
        throw DbError(QStringLiteral("Column %1 not found.").arg(column));
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        if (cellEquals(m_rows.at(r, c), value)) {
            moveTo(r);
            return true;
        }
    }
    return false;
}

void Query::requireRow() const
{
    if (!m_open)
        throw DbError(QStringLiteral("The query is not open."));
    if (eof())
        throw DbError(QStringLiteral("There is no current row (end of the rows)."));
}

Field Query::field(const QString& name) const
{
    const int c = m_rows.columnIndex(name);
    if (c < 0)
        throw DbError(QStringLiteral("Column %1 not found.").arg(name));
    return field(c);
}

Field Query::field(int index) const
{
    requireRow();
    if (index < 0 || index >= m_rows.columns.size())
        throw DbError(QStringLiteral("Column index %1 out of range.").arg(index));
    return Field(&m_rows.columns[index], &m_rows.at(m_pos, index));
}

} // namespace archive
