#pragma once

// The template library's data-aware controls: a line edit and a check box that show one column of the
// shared dataset's current row and write what the user changes into it, which puts the dataset into
// edit state. Programmatic refreshes never write.

#include "archive/dataset.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QCheckBox;
class QLineEdit;

namespace dv::library {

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

// DBEditName, DBEditFileName.
class DataEdit : public DataLink
{
    Q_OBJECT
public:
    DataEdit(QLineEdit* edit, const QString& field);
    void refresh() override;

private:
    QLineEdit* m_edit;
};

// DBReadOnly: checked for the value 1, unchecked for anything else; writes 1 or 0.
class DataCheck : public DataLink
{
    Q_OBJECT
public:
    DataCheck(QCheckBox* box, const QString& field);
    void refresh() override;

private:
    QCheckBox* m_box;
};

} // namespace dv::library
