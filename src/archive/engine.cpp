/*
 * Finds parameters and result columns by name with a linear scan that ignores case, the first
 * match winning. As set() replaces a value in place, a parameter list never holds two names that
 * differ only in case.
 */
#include "archive/engine.h"

namespace archive {

void ParamList::set(const QString& name, const QVariant& value)
{
    for (auto& item : m_items) {
        if (item.first.compare(name, Qt::CaseInsensitive) == 0) {
            // The entry keeps its place and the spelling it was first set with.
            item.second = value;
            return;
        }
    }
    m_items.append({name, value});
}

bool ParamList::contains(const QString& name) const
{
    for (const auto& item : m_items)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVariant ParamList::value(const QString& name) const
{
    for (const auto& item : m_items)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return item.second;
    return {};
}

int RowSet::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace archive
