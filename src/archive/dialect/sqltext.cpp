/*
 * Turns names, text constants and numbers into SQLite text that reads back as the same thing.
 * sqlName leaves a name bare only when isPlainWord accepts it and isSqliteKeyword does not;
 * otherwise it doubles the inner quotes and wraps the name. The functions keep no state and leave
 * their arguments unchanged.
 */
#include "archive/dialect/sqltext.h"

#include <sqlite3.h>

namespace archive::dialect {

namespace {

bool isPlainWord(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        char16_t c = name[i].unicode();
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        // A digit may not come first: a1 is plain, 1a is not.
        if (!(letter || (digit && i > 0)))
            return false;
    }
    return true;
}

} // namespace

bool isSqliteKeyword(const QString& name)
{
    char buf[32];
    if (name.size() >= qsizetype(sizeof buf))
        return false; // SQLite's longest keyword has 17 letters
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t c = name[i].unicode();
        if (c >= 128)
            return false;
        buf[i] = char(c);
    }
    // The length is passed along, so buf needs no closing zero.
    return sqlite3_keyword_check(buf, int(name.size())) != 0;
}

QString sqlName(const QString& name)
{
    if (isPlainWord(name) && !isSqliteKeyword(name))
        return name;
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString upperCase(const QString& s)
{
    bool lower = false;
    for (QChar c : s) {
        if (c.unicode() >= 128)
            return s.toUpper();
        lower = lower || (c.unicode() >= 'a' && c.unicode() <= 'z');
    }
    if (!lower)
        return s; // shares the text, no copy
    QString out(s.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < s.size(); ++i) {
        char16_t c = s[i].unicode();
        d[i] = QChar(c >= 'a' && c <= 'z' ? char16_t(c - 32) : c);
    }
    return out;
}

QString sqlText(const QString& value)
{
    QString quoted = value;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

QString sqlNumber(const QString& written)
{
    QString s = written;
    if (s.startsWith(u'.'))
        s.prepend(u'0');
    // In 1.E5 the E is at 2, so the zero goes in there and gives 1.0E5; 5. becomes 5.0.
    int e = s.indexOf(u'e', 0, Qt::CaseInsensitive);
    int mantissaEnd = e < 0 ? int(s.size()) : e;
    if (mantissaEnd > 0 && s[mantissaEnd - 1] == u'.')
        s.insert(mantissaEnd, u'0');
    return s;
}

QString sqlNumber(double value)
{
    // 17 significant digits bring a double back exactly. 3 prints as 3 and gets .0, or SQLite
    // would take it for an integer and divide it as one.
    QString s = QString::number(value, 'g', 17);
    if (!s.contains(u'.') && !s.contains(u'e'))
        s += QStringLiteral(".0");
    return s;
}

} // namespace archive::dialect
