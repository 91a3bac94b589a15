#pragma once

// The pages' data-aware controls share this: a control that shows one column of the shared
// dataset's current row and writes what the user changes into it, which puts the dataset into edit
// state. Programmatic refreshes never write.

#include "archive/dataset.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace dv {

class DataLink : public QObject
{
    Q_OBJECT
public:
    void bind(archive::SharedDataset* dataset);
    // The control then shows nothing and writes nowhere.
    void unbind();
    bool isBound() const { return m_dataset != nullptr; }
    // Shows the column of the current row (nothing without one).
    virtual void refresh() = 0;

protected:
    DataLink(QObject* control, const QString& field);
    // The column's value in the current row; null without a row or column.
    QVariant current() const;
    // The same as the data layer writes it ("" for NULL).
    QString currentText() const;
    // The column's size as the data layer reports it; 0 when unknown.
    int columnSize() const;
    // Writes a value typed or clicked by the user; a refused write shows the row again.
    void write(const QVariant& value);

    QString m_field;
    QPointer<archive::SharedDataset> m_dataset;

private:
    QMetaObject::Connection m_watch;
};

} // namespace dv
