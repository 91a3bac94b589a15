/*
 * Lets the current row of an opened result be changed in memory and written back with one UPDATE.
 * edit() takes two copies of the row; setFieldValue() changes one of them together with the
 * visible row; post() compares the two to build the statement, and cancel() puts the untouched one
 * back. The state gates these steps: edit() needs Browse, while post() and cancel() do nothing
 * outside Edit. moveToRow() posts a pending edit before it moves, and close() cancels one before
 * it closes.
 */
#include "archive/dataset.h"

namespace archive {

SharedDataset::SharedDataset(Connection& db, QObject* parent) : QObject(parent), Query(db) {}

// Listeners run after m_state is set, so state() read from a slot gives the new value. Setting the
// same state again is silent.
void SharedDataset::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    Q_EMIT stateChanged(s);
}

void SharedDataset::open()
{
    Query::open();
    setState(Browse);
    Q_EMIT dataChanged();
}

void SharedDataset::close()
{
    // cancel() writes into m_rows at m_pos, so it has to run while the rows are still there.
    if (m_state == Edit)
        cancel();
    Query::close();
    setState(Inactive);
    Q_EMIT dataChanged();
}

QString SharedDataset::updateTable() const
{
    if (!m_updateTable.isEmpty())
        return m_updateTable;
    for (const Column& c : m_rows.columns)
        if (!c.table.isEmpty())
            return c.table;
    return QString();
}

void SharedDataset::edit()
{
    // A repeated call keeps the first snapshot, so several setFieldValue() calls add up to one
    // edit that cancel() undoes as a whole.
    if (m_state == Edit)
        return;
    if (m_state != Browse)
        throw DbError(QStringLiteral("The dataset is not open."));
    requireRow();
    Q_EMIT beforeEdit();
    m_original = m_rows.row(m_pos);
    m_edited = m_original;
    setState(Edit);
    Q_EMIT afterEdit();
}

void SharedDataset::setFieldValue(const QString& column, const QVariant& value)
{
    const int c = m_rows.columnIndex(column);
    if (c < 0)
        throw DbError(QStringLiteral("Column %1 not found.").arg(column));
    // The column was looked up first, so an unknown name throws without putting the set into Edit.
    edit();
    m_edited[c] = value;
    m_rows.at(m_pos, c) = value;
    Q_EMIT dataChanged();
}

void SharedDataset::post()
{
    if (m_state != Edit)
        return;
    Q_EMIT beforePost();
    const QString table = updateTable();
    if (table.isEmpty())
        throw DbError(QStringLiteral("The rows cannot be updated: no table to write to."));

    // Only the columns of the update table that changed are written.
    QStringList sets;
    ParamList params;
    for (int c = 0; c < m_rows.columns.size(); ++c) {
        const Column& col = m_rows.columns[c];
        if (!col.table.isEmpty() && col.table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        // A null text and an empty text can compare equal as QVariants; without the isNull test a
        // change from Null to "" would not be written.
        if (m_edited[c] == m_original[c] && m_edited[c].isNull() == m_original[c].isNull())
            continue;
        // Parameters are named by column index, v for new values and k for old ones, so column 2
        // can appear as both v2 and k2 in one statement.
        const QString p = QStringLiteral("v%1").arg(c);
        sets << col.name + QStringLiteral("=:") + p;
        params.set(p, m_edited[c]);
    }
    if (!sets.isEmpty()) {
        // The row is found by the table's key, or, for a table without one, by all its original values.
        QStringList where;
        const QStringList key = m_db->primaryKey(table);
        bool haveKey = !key.isEmpty();
        // Part of a key could match several rows, so one key column absent from the result drops
        // the key altogether.
        for (const QString& k : key)
            if (m_rows.columnIndex(k) < 0)
                haveKey = false;
        for (int c = 0; c < m_rows.columns.size(); ++c) {
            const Column& col = m_rows.columns[c];
            if (!col.table.isEmpty() && col.table.compare(table, Qt::CaseInsensitive) != 0)
                continue;
            if (haveKey && !key.contains(col.name, Qt::CaseInsensitive))
                continue;
            if (col.type == FieldType::Binary || col.type == FieldType::Memo)
                continue;
            const QString p = QStringLiteral("k%1").arg(c);
            // In SQL a comparison with Null by = is never true, so such a row would not be found.
            if (m_original[c].isNull()) {
                where << col.name + QStringLiteral(" Is Null");
            } else {
                where << col.name + QStringLiteral("=:") + p;
                params.set(p, m_original[c]);
            }
        }
        if (where.isEmpty())
            throw DbError(QStringLiteral("The row cannot be updated: it has no key."));
        const QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                            sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") +
                            where.join(QStringLiteral(" AND "));
        const qint64 changed = m_db->execute(sql, params);
        // Throwing here leaves the state at Edit and both copies in place, so the caller can still
        // cancel().
        if (changed == 0)
            throw DbError(QStringLiteral("The row to update was not found; it may have been changed or "
                                         "deleted by another user."));
    }
    m_original.clear();
    m_edited.clear();
    setState(Browse);
    Q_EMIT afterPost();
    Q_EMIT dataChanged();
}

void SharedDataset::cancel()
{
    if (m_state != Edit)
        return;
    Q_EMIT beforeCancel();
    for (int c = 0; c < m_original.size(); ++c)
        m_rows.at(m_pos, c) = m_original[c];
    m_original.clear();
    m_edited.clear();
    setState(Browse);
    Q_EMIT afterCancel();
    Q_EMIT dataChanged();
}

void SharedDataset::moveToRow(int row)
{
    if (m_state == Edit)
        post();
    moveTo(row);
    Q_EMIT dataChanged();
}

} // namespace archive
