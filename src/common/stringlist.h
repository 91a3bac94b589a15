#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace dv {

// A list of text lines, each with an integer object slot, read as name=value pairs where a line
// has an "=". Names are matched without regard to case unless told otherwise, as the old
// program's string lists did. The resolver's requests and answers, the parameter lists and the
// bookmark ties are such lists.
class StringList
{
public:
    explicit StringList(Qt::CaseSensitivity names = Qt::CaseInsensitive) : m_cs(names) {}
    StringList(std::initializer_list<QString> lines, Qt::CaseSensitivity names = Qt::CaseInsensitive);

    Qt::CaseSensitivity caseSensitivity() const { return m_cs; }
    void setCaseSensitivity(Qt::CaseSensitivity cs) { m_cs = cs; }

    int count() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    const QString& at(int i) const { return m_lines.at(i).text; }
    void set(int i, const QString& line) { m_lines[i].text = line; } // keeps the object
    qintptr object(int i) const { return m_lines.at(i).object; }
    void setObject(int i, qintptr object) { m_lines[i].object = object; }

    int append(const QString& line, qintptr object = 0);
    void insert(int i, const QString& line, qintptr object = 0);
    void removeAt(int i) { m_lines.removeAt(i); }
    void clear() { m_lines.clear(); }

    // Copies the lines and their objects; the case rule of this list stays.
    void assign(const StringList& other) { m_lines = other.m_lines; }

    // The text before the first "=" of a line; empty when the line has none.
    QString name(int i) const;
    // The text after the first "=" of a line; empty when the line has none.
    QString valueFromIndex(int i) const;
    // The first line whose name matches; -1 when none.
    int indexOfName(const QString& name) const;
    // The value of the first line with that name; empty when none.
    QString value(const QString& name) const;
    // Replaces the first line with that name, keeping its object, or appends one; an empty value
    // removes the line instead.
    void setValue(const QString& name, const QString& value);
    // Removes the first line with that name, if any.
    void removeName(const QString& name);

    QStringList lines() const;
    // The lines, each ended by CR LF.
    QString text() const;
    // Replaces the lines by those of text, cut at CR LF, CR or LF; a final line break adds no line.
    void setText(const QString& text);

    bool operator==(const StringList& other) const { return m_lines == other.m_lines; }

private:
    struct Line
    {
        QString text;
        qintptr object = 0;
        bool operator==(const Line&) const = default;
    };
    QVector<Line> m_lines;
    Qt::CaseSensitivity m_cs;
};

} // namespace dv
