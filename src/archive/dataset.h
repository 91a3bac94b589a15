#pragma once

#include "archive/query.h"

#include <QObject>

namespace archive {

// The shared dataset: a query set whose current row can be edited and posted back to the one table
// the statement reads (by that table's key, or by the row's original values when it has none).
// Data-aware editors bind to it through its signals.
class SharedDataset : public QObject, public Query
{
    Q_OBJECT
public:
    enum State
    {
        Inactive,
        Browse,
        Edit,
    };
    Q_ENUM(State)

    explicit SharedDataset(Connection& db, QObject* parent = nullptr);

    State state() const { return m_state; }
    void open() override;
    void close() override;

    // The table that Post writes to; by default the first table after FROM.
    void setUpdateTable(const QString& table) { m_updateTable = table; }
    QString updateTable() const;

    void edit();
    void setFieldValue(const QString& column, const QVariant& value); // puts the set into Edit
    void post();
    void cancel();
    bool modified() const { return m_state == Edit && m_edited != m_original; }

    // Moves the cursor; a pending edit is posted first, as a data-aware cursor does.
    void moveToRow(int row);

Q_SIGNALS:
    void stateChanged(archive::SharedDataset::State state);
    void beforeEdit();
    void afterEdit();
    void beforePost();
    void afterPost();
    void beforeCancel();
    void afterCancel();
    // The current row or its values changed (open, move, post, cancel, a field write).
    void dataChanged();

private:
    void setState(State s);
    State m_state = Inactive;
    QString m_updateTable;
    QVector<QVariant> m_original;
    QVector<QVariant> m_edited;
};

} // namespace archive
