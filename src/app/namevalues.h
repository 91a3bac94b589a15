#pragma once

#include <QString>
#include <QStringList>

namespace dv {

// A list of name=value lines whose names are matched without regard to case, as the main window's
// ParamsBefore and ParamsAfter: the answers to the value resolver's parameter questions.
class NameValueList
{
public:
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    // "" when the name is missing.
    QString value(const QString& name) const;
    // Setting an empty value removes the name, as a name without a value has no line.
    void setValue(const QString& name, const QString& value);
    void remove(const QString& name);
    void clear() { m_lines.clear(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // The lines in the order the names were first set.
    const QStringList& lines() const { return m_lines; }

    // The answer to a parameter question: the value, or the name in percent signs when it has none,
    // so that a macro without a value stays in the text as written.
    QString answer(const QString& name) const;

private:
    int indexOf(const QString& name) const;
    QStringList m_lines;
};

} // namespace dv
