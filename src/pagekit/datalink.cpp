/*
 * Ties a control to one field of the shared dataset. Binding subscribes to dataChanged and
 * refreshes at once, unbinding ends the subscription, and the read helpers look the field up by
 * name on each call.
 */
#include "pagekit/datalink.h"

#include "pagekit/application.h"

namespace dv {

DataLink::DataLink(QObject* control, const QString& field) : QObject(control), m_field(field) {}

void DataLink::bind(archive::SharedDataset* dataset)
{
    // Ends the old subscription first, or the previous dataset would keep refreshing this control.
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
    // No eof() test, unlike the value getters: the size belongs to the column and needs no current
    // row.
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

} // namespace dv
