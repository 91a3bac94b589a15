/*
 * Keeps name=value lines in a string list; reading, setting and removing all rest on one linear
 * search that ignores the case of names.
 */
#include "app/namevalues.h"

namespace dv {

int NameValueList::indexOf(const QString& name) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines[i];
        const int eq = line.indexOf(u'=');
        // The first '=' must stand exactly at the name's length, which rules out longer names: for
        // "Doc", the line "DocNo=5" has it at 5, not 3.
        if (eq == name.size() && line.startsWith(name, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

QString NameValueList::value(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? QString() : m_lines[i].mid(name.size() + 1);
}

void NameValueList::setValue(const QString& name, const QString& value)
{
    const int i = indexOf(name);
    if (value.isEmpty()) {
        if (i >= 0)
            m_lines.removeAt(i);
        return;
    }
    // A replaced line keeps its place but takes the new spelling of the name.
    const QString line = name + u'=' + value;
    if (i >= 0)
        m_lines[i] = line;
    else
        m_lines << line;
}

void NameValueList::remove(const QString& name)
{
    const int i = indexOf(name);
    if (i >= 0)
        m_lines.removeAt(i);
}

QString NameValueList::answer(const QString& name) const
{
    const QString v = value(name);
    return v.isEmpty() ? u'%' + name + u'%' : v;
}

} // namespace dv
