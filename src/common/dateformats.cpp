#include "common/dateformats.h"

namespace dv::dateformats {
namespace {

struct Patterns
{
    QLocale locale;
    QString dateSeparator;
    QString timeSeparator;
    QString shortDate;
    QString longDate;
    QString shortTime;
};

// The first mark between the fields of a format; formats that spell the month as a word have
// none, and then the fallback stands in.
QString separatorOf(const QString& format, QChar fallback)
{
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter() && !c.isSpace())
            return QString(c);
    }
    return QString(fallback);
}

Patterns fromLocale(const QLocale& locale)
{
    Patterns p;
    p.locale = locale;
    p.shortDate = locale.dateFormat(QLocale::ShortFormat);
    p.longDate = locale.dateFormat(QLocale::LongFormat);
    p.shortTime = locale.timeFormat(QLocale::ShortFormat);
    p.dateSeparator = separatorOf(p.shortDate, u'/');
    p.timeSeparator = separatorOf(p.shortTime, u':');
    return p;
}

Patterns& patterns()
{
    static Patterns p = fromLocale(QLocale::system());
    return p;
}

} // namespace

QString dateSeparator()
{
    return patterns().dateSeparator;
}

QString timeSeparator()
{
    return patterns().timeSeparator;
}

QString shortDateFormat()
{
    return patterns().shortDate;
}

QString longDateFormat()
{
    return patterns().longDate;
}

QString shortTimeFormat()
{
    return patterns().shortTime;
}

void setShortDateFormat(const QString& pattern)
{
    patterns().shortDate = pattern;
}

void setLongDateFormat(const QString& pattern)
{
    patterns().longDate = pattern;
}

void setShortTimeFormat(const QString& pattern)
{
    patterns().shortTime = pattern;
}

QString shortDateText(const QDate& date)
{
    return patterns().locale.toString(date, patterns().shortDate);
}

void resetFromLocale(const QLocale& locale)
{
    patterns() = fromLocale(locale);
}

} // namespace dv::dateformats
