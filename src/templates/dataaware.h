#pragma once

// The template library's data-aware controls: a line edit and a check box bound to one column of the
// shared dataset.

#include "pagekit/datalink.h"

class QCheckBox;
class QLineEdit;

namespace dv::library {

using DataLink = dv::DataLink;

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
