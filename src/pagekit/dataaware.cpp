#include "pagekit/dataaware.h"

#include <QCheckBox>
#include <QLineEdit>

namespace dv {

namespace {
constexpr int kUnlimited = 32767; // QLineEdit's own default
}

DataEdit::DataEdit(QLineEdit* edit, const QString& field) : DataLink(edit, field), m_edit(edit)
{
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_dataset && !m_edit->isReadOnly())
            write(text);
    });
}

void DataEdit::refresh()
{
    // Unbound, any length goes; without a row, the limit of the last row shown stays.
    if (!m_dataset) {
        m_edit->setMaxLength(kUnlimited);
    } else if (m_dataset->isOpen() && !m_dataset->eof() && m_dataset->fieldIndex(m_field) >= 0) {
        const int size = columnSize();
        m_edit->setMaxLength(size > 0 ? size : kUnlimited);
    }
    const QString text = currentText();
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

} // namespace dv
