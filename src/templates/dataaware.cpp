#include "templates/dataaware.h"

#include "app/application.h"
#include "archive/dataset.h"

#include <QCheckBox>
#include <QLineEdit>

namespace dv::library {

DataLink::DataLink(QObject* control, const QString& field) : QObject(control), m_field(field) {}

void DataLink::bind(archive::SharedDataset* dataset)
{
    unbind();
    m_dataset = dataset;
    m_watch = connect(dataset, &archive::SharedDataset::dataChanged, this, &DataLink::refresh);
    refresh();
}

void DataLink::unbind()
{
    disconnect(m_watch);
    m_dataset = nullptr;
    refresh();
}

QVariant DataLink::current() const
{
    if (!m_dataset || !m_dataset->isOpen() || m_dataset->eof())
        return {};
    const int c = m_dataset->fieldIndex(m_field);
    return c < 0 ? QVariant() : m_dataset->field(c).value();
}

QString DataLink::currentText() const
{
    if (!m_dataset || !m_dataset->isOpen() || m_dataset->eof())
        return {};
    const int c = m_dataset->fieldIndex(m_field);
    return c < 0 ? QString() : m_dataset->field(c).asString();
}

int DataLink::columnSize() const
{
    if (!m_dataset || !m_dataset->isOpen())
        return 0;
    const int c = m_dataset->fieldIndex(m_field);
    return c < 0 ? 0 : m_dataset->columns().at(c).size;
}

void DataLink::write(const QVariant& value)
{
    if (!m_dataset)
        return;
    if (!runGuarded([&] { m_dataset->setFieldValue(m_field, value); }))
        refresh();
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
