/*
 * Stores each line as plain text and looks for its first "=" at every call, so no separate name or
 * value has to be kept in step. value, setValue and removeName all go through indexOfName, which
 * stops at the first match; later lines of the same name stay hidden and unchanged.
 */
#include "common/stringlist.h"

namespace dv {

StringList::StringList(std::initializer_list<QString> lines, Qt::CaseSensitivity names) : m_cs(names)
{
    for (const QString& line : lines)
        append(line);
}

int StringList::append(const QString& line, qintptr object)
{
    m_lines.append({line, object});
    return m_lines.size() - 1;
}

void StringList::insert(int i, const QString& line, qintptr object)
{
    m_lines.insert(i, {line, object});
}

QString StringList::name(int i) const
{
    const QString& t = m_lines.at(i).text;
    const int eq = t.indexOf(u'=');
    return eq < 0 ? QString() : t.left(eq);
}

QString StringList::valueFromIndex(int i) const
{
    const QString& t = m_lines.at(i).text;
    // Only the first "=" divides: "A=B=C" has the name "A" and the value "B=C".
    const int eq = t.indexOf(u'=');
    return eq < 0 ? QString() : t.mid(eq + 1);
}

int StringList::indexOfName(const QString& name) const
{
    // A line's name ends at its first "=", so a name with "=" in it matches no line.
    if (name.contains(u'='))
        return -1;
    const qsizetype n = name.size();
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString& t = m_lines.at(i).text;
        // The size test guards at(n), and the "=" test makes the match a whole name: "ID" does not
        // match "ID_Table=5", whose character at 2 is "_". An empty name matches a line that
        // starts with "=".
        if (t.size() > n && t.at(n) == u'=' && QStringView(t).left(n).compare(name, m_cs) == 0)
            return i;
    }
    return -1;
}

QString StringList::value(const QString& name) const
{
    const int i = indexOfName(name);
    return i < 0 ? QString() : valueFromIndex(i);
}

void StringList::setValue(const QString& name, const QString& value)
{
    const int i = indexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            m_lines.removeAt(i);
        return;
    }
    const QString line = name + u'=' + value;
    if (i >= 0)
        m_lines[i].text = line;
    else
        m_lines.append({line, 0});
}

void StringList::removeName(const QString& name)
{
    const int i = indexOfName(name);
    if (i >= 0)
        m_lines.removeAt(i);
}

QStringList StringList::lines() const
{
    QStringList out;
    out.reserve(m_lines.size());
    for (const Line& l : m_lines)
        out.append(l.text);
    return out;
}

QString StringList::text() const
{
    QString out;
    for (const Line& l : m_lines)
        out += l.text + QLatin1String("\r\n");
    return out;
}

void StringList::setText(const QString& text)
{
    m_lines.clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        m_lines.append({text.mid(start, i - start), 0});
        // CR LF counts as one break: in "a", CR, LF, "b" the index moves from 1 to 2 and start
        // becomes 3. Without the skip, the LF would add an empty line.
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        m_lines.append({text.mid(start), 0});
}

} // namespace dv
