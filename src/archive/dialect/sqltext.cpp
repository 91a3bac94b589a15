#include "archive/dialect/sqltext.h"

#include <QSet>
#include <sqlite3.h>

namespace archive::dialect {

namespace {

QSet<QString> makeKeywords()
{
    QSet<QString> set;
    int n = sqlite3_keyword_count();
    for (int i = 0; i < n; ++i) {
        const char* name = nullptr;
        int len = 0;
        if (sqlite3_keyword_name(i, &name, &len) == SQLITE_OK)
            set.insert(QString::fromLatin1(name, len).toUpper());
    }
    return set;
}

bool isPlainWord(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        char16_t c = name[i].unicode();
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        if (!(letter || (digit && i > 0)))
            return false;
    }
    return true;
}

} // namespace

bool isSqliteKeyword(const QString& upperName)
{
    static const QSet<QString> keywords = makeKeywords();
    return keywords.contains(upperName);
}

QString sqlName(const QString& name)
{
    if (isPlainWord(name) && !isSqliteKeyword(name.toUpper()))
        return name;
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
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
    int e = s.indexOf(u'e', 0, Qt::CaseInsensitive);
    int mantissaEnd = e < 0 ? int(s.size()) : e;
    if (mantissaEnd > 0 && s[mantissaEnd - 1] == u'.')
        s.insert(mantissaEnd, u'0');
    return s;
}

QString sqlNumber(double value)
{
    QString s = QString::number(value, 'g', 17);
    if (!s.contains(u'.') && !s.contains(u'e'))
        s += QStringLiteral(".0");
    return s;
}

} // namespace archive::dialect
