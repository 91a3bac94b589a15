#pragma once

// The pages' data-aware controls: a line edit and a check box bound to one column of the shared
// dataset's current row. What the user changes is written into the column, which puts the dataset
// into edit state; programmatic refreshes never write.

#include "pagekit/datalink.h"

class QCheckBox;
class QLineEdit;

namespace dv {

// DBName, DBID, DBEditName, DBEditFileName. Unless read-only, the typed text is written; no more
// characters than the column holds can be typed.
class DataEdit : public DataLink
{
    Q_OBJECT
public:
    DataEdit(QLineEdit* edit, const QString& field);
    // Shows the field of the current row ("" without one). Programmatic: the edit's textChanged
    // fires, its textEdited does not.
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

} // namespace dv
