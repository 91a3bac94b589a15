#include "templates/dataaware.h"

#include <QCheckBox>
#include <QLineEdit>

namespace dv::library {

DataEdit::DataEdit(QLineEdit* edit, const QString& field) : DataLink(edit, field), m_edit(edit)
{
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_dataset && !m_edit->isReadOnly())
            write(text);
    });
}

void DataEdit::refresh()
{
    const QString text = currentText();
    // As a data-aware edit does: no more characters than the column holds.
    const int size = columnSize();
    m_edit->setMaxLength(size > 0 ? size : 32767);
    if (m_edit->text() != text)
        m_edit->setText(text);
}

DataCheck::DataCheck(QCheckBox* box, const QString& field) : DataLink(box, field), m_box(box)
{
    // clicked comes from the mouse and from the Space key, never from setChecked.
    connect(box, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_dataset)
            write(checked ? 1 : 0);
    });
}

void DataCheck::refresh()
{
    const QVariant v = current();
    bool ok = false;
    const bool checked = !v.isNull() && v.toLongLong(&ok) == 1 && ok;
    if (m_box->isChecked() != checked)
        m_box->setChecked(checked);
}

} // namespace dv::library
