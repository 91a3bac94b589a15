#pragma once

// Data-aware edits: a line edit that shows one field of the shared dataset's current row and, unless
// it is read-only, writes what the user types into that field, which puts the dataset into edit state.

#include "archive/dataset.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;

namespace dv {

class DBEditLink : public QObject
{
    Q_OBJECT
public:
    DBEditLink(QLineEdit* edit, const QString& field);

    void bind(archive::SharedDataset* dataset);
    // The edit then shows nothing and typing into it writes nowhere.
    void unbind();
    bool isBound() const { return m_dataset != nullptr; }

    // Shows the field of the current row ("" without one). Programmatic: the edit's textChanged
    // fires, its textEdited does not.
    void refresh();

private:
    void write(const QString& text);

    QLineEdit* m_edit;
    QString m_field;
    QPointer<archive::SharedDataset> m_dataset;
    QMetaObject::Connection m_watch;
};

} // namespace dv
