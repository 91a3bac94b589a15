#pragma once

// Data-aware edits: a line edit that shows one field of the shared dataset's current row and, unless
// it is read-only, writes what the user types into that field, which puts the dataset into edit state.

#include "pagekit/datalink.h"

class QLineEdit;

namespace dv {

class DBEditLink : public DataLink
{
    Q_OBJECT
public:
    DBEditLink(QLineEdit* edit, const QString& field);

    // Shows the field of the current row ("" without one). Programmatic: the edit's textChanged
    // fires, its textEdited does not.
    void refresh() override;

private:
    QLineEdit* m_edit;
};

} // namespace dv
