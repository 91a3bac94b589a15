#include "clients/dbedit.h"

#include <QLineEdit>

namespace dv {

DBEditLink::DBEditLink(QLineEdit* edit, const QString& field) : DataLink(edit, field), m_edit(edit)
{
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_dataset && !m_edit->isReadOnly())
            write(text);
    });
}

void DBEditLink::refresh()
{
    // As a data-aware edit does: no more characters than the column holds. Unbound, any length goes;
    // without a row, the limit of the last row shown stays.
    if (!m_dataset) {
        m_edit->setMaxLength(32767);
    } else if (m_dataset->isOpen() && !m_dataset->eof() && m_dataset->fieldIndex(m_field) >= 0) {
        const int size = columnSize();
        m_edit->setMaxLength(size > 0 ? size : 32767);
    }
    const QString text = currentText();
    if (m_edit->text() != text)
        m_edit->setText(text);
}

} // namespace dv
