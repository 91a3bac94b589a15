#include "common/dateformats.h"

namespace dv::dateformats {
namespace {

struct Patterns
{
    QString dateSeparator;
    QString timeSeparator;
    QString shortDate;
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
    p.dateSeparator = separatorOf(locale.dateFormat(QLocale::ShortFormat), u'/');
    p.timeSeparator = separatorOf(locale.timeFormat(QLocale::ShortFormat), u':');
    const QString& d = p.dateSeparator;
    const QString& t = p.timeSeparator;
    p.shortDate = QStringLiteral("dd") + d + QStringLiteral("MM") + d + QStringLiteral("yyyy");
    p.shortTime = QStringLiteral("hh") + t + QStringLiteral("mm") + t + QStringLiteral("ss");
    return p;
}

Patterns& patterns()
{
    static Patterns p = fromLocale(QLocale::system());
    return p;
}

// Western digits whatever the language: the texts are read back through the masks.
QLocale digits()
{
    return QLocale::c();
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

QString shortTimeFormat()
{
    return patterns().shortTime;
}

QString shortDateText(const QDate& date)
{
    return digits().toString(date, patterns().shortDate);
}

QString shortTimeText(const QTime& time)
{
    return digits().toString(time, patterns().shortTime);
}

QString shortDateTimeText(const QDateTime& moment)
{
    return shortDateText(moment.date()) + u' ' + shortTimeText(moment.time());
}

void resetFromLocale(const QLocale& locale)
{
    patterns() = fromLocale(locale);
}

} // namespace dv::dateformats
