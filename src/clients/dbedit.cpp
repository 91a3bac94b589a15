#include "clients/dbedit.h"

#include "app/application.h"
#include "archive/dataset.h"

#include <QLineEdit>

namespace dv {

DBEditLink::DBEditLink(QLineEdit* edit, const QString& field) : QObject(edit), m_edit(edit), m_field(field)
{
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_dataset || m_edit->isReadOnly())
            return;
        // A write the dataset refuses shows the row again, so the edit never claims what is not there.
        if (!runGuarded([&] { write(text); }))
            refresh();
    });
}

void DBEditLink::bind(archive::SharedDataset* dataset)
{
    unbind();
    m_dataset = dataset;
    m_watch = connect(dataset, &archive::SharedDataset::dataChanged, this, &DBEditLink::refresh);
    refresh();
}

void DBEditLink::unbind()
{
    disconnect(m_watch);
    m_dataset = nullptr;
    m_edit->setMaxLength(32767);
    refresh();
}

void DBEditLink::refresh()
{
    QString text;
    if (m_dataset && m_dataset->isOpen() && !m_dataset->eof()) {
        const int c = m_dataset->fieldIndex(m_field);
        if (c >= 0) {
            text = m_dataset->field(c).asString();
            // As a data-aware edit does: no more characters than the column holds.
            const int size = m_dataset->columns().at(c).size;
            m_edit->setMaxLength(size > 0 ? size : 32767);
        }
    }
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void DBEditLink::write(const QString& text)
{
    m_dataset->setFieldValue(m_field, text);
}

} // namespace dv
