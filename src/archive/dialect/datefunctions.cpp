// The old engine's date functions. Dates come in as day numbers or texts of dates and go out as
// day numbers. A moment keeps its milliseconds through them; its parts and texts show the whole
// seconds, as the data layer shows the time.

#include "archive/datetext.h"
#include "archive/dialect/call.h"

#include <QDateTime>
#include <cmath>

namespace archive::dialect::detail {

int firstDayArgument(const Call& c, int i)
{
    if (i >= c.count() || c.isNull(i))
        return 1;
    qint64 v = c.wholeNumber(i);
    // Qt counts Monday 1 to Sunday 7, so Sunday gives 7 % 7 + 1 = 1 and Monday gives 2.
    if (v == 0)
        return c.locale().firstDayOfWeek() % 7 + 1;
    if (v < 1 || v > 7)
        throw FunctionError(QStringLiteral("Invalid first day of the week: %1.").arg(v));
    return int(v);
}

namespace {

// Missing, Null and 0 all give 1; unlike the first day of the week, 0 does not ask the locale.
int firstWeekArgument(const Call& c, int i)
{
    if (i >= c.count() || c.isNull(i))
        return 1;
    qint64 v = c.wholeNumber(i);
    if (v == 0)
        return 1;
    if (v < 1 || v > 3)
        throw FunctionError(QStringLiteral("Invalid first week of the year: %1.").arg(v));
    return int(v);
}

// What a unit means is up to the function: DateAdd treats DayOfYear, Day and Weekday alike, while
// DateDiff counts sevens of days for Weekday.
enum class Interval
{
    Year,
    Quarter,
    Month,
    DayOfYear,
    Day,
    Weekday,
    Week,
    Hour,
    Minute,
    Second,
};

Interval interval(const Call& c, int i)
{
    // The whole text is compared, so "w" and "ww" stay apart. Minutes are "n", because "m" is the
    // month.
    QString s = c.text(i).trimmed().toLower();
    static const struct
    {
        const char* name;
        Interval interval;
    } names[] = {{"yyyy", Interval::Year},   {"q", Interval::Quarter}, {"m", Interval::Month},
                 {"y", Interval::DayOfYear}, {"d", Interval::Day},     {"w", Interval::Weekday},
                 {"ww", Interval::Week},     {"h", Interval::Hour},    {"n", Interval::Minute},
                 {"s", Interval::Second}};
    for (const auto& n : names) {
        if (s == QLatin1String(n.name))
            return n.interval;
    }
    throw FunctionError(QStringLiteral("Invalid interval \"%1\": use yyyy, q, m, y, d, w, ww, h, n or s.")
                            .arg(c.text(i).left(20)));
}

// A common scale for hours, minutes and seconds across days. Milliseconds are dropped first, so
// differences count the seconds that are shown.
qint64 absoluteSeconds(const Moment& m)
{
    return m.date.toJulianDay() * 86400 + m.seconds();
}

// Rounds down where C++ rounds towards zero: floorDiv(-1, 86400) is -1, not 0. Times before
// midnight thus fall into the previous day.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

Moment now()
{
    // The clock is read once; separate reads of date and time could fall on two sides of midnight.
    QDateTime t = QDateTime::currentDateTime();
    return Moment{t.date(), t.time().msecsSinceStartOfDay() / 1000 * 1000}; // whole seconds
}

void date(Call& c)
{
    c.resultDate(Moment{QDate::currentDate(), 0});
}

void time(Call& c)
{
    // On day 0 the number is the bare fraction of the day, so 06:00 comes out as 0.25.
    c.result(toDayNumber(Moment{dayZero(), now().msecs}));
}

void nowFunction(Call& c)
{
    c.resultDate(now());
}

// Gives the functions for a single part of a date their shared shape: Null in gives Null out, and
// what is no date throws in moment().
template <int (*F)(const Moment&)> void part(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    c.resultInteger(F(c.moment(0)));
}

int yearOf(const Moment& m)
{
    return m.date.year();
}
int monthOf(const Moment& m)
{
    return m.date.month();
}
int dayOf(const Moment& m)
{
    return m.date.day();
}
int hourOf(const Moment& m)
{
    return m.seconds() / 3600;
}
int minuteOf(const Moment& m)
{
    return m.seconds() / 60 % 60;
}
int secondOf(const Moment& m)
{
    return m.seconds() % 60;
}

void weekdayFunction(Call& c)
{
    // Registered for any number of arguments, so the count has to be checked here before an
    // argument is touched.
    if (c.count() < 1 || c.count() > 2)
        throw FunctionError(QStringLiteral("Weekday takes one or two arguments."));
    if (c.isNull(0))
        return c.resultNull();
    c.resultInteger(dates::weekday(c.moment(0).date, firstDayArgument(c, 1)));
}

Moment addMonths(const Moment& m, qint64 months)
{
    // 120000 months are 10000 years, more than the whole range of dates; the limit also keeps the
    // cast to int exact.
    if (std::llabs(months) > 120000)
        throw FunctionError(QStringLiteral("The date is out of range."));
    // QDate moves a day that the target month lacks to its last day: 31 January plus one month is
    // 28 or 29 February.
    return Moment{m.date.addMonths(int(months)), m.msecs};
}

void dateAdd(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    Interval iv = interval(c, 0);
    // Whole intervals only: the fraction of the number is dropped.
    double number = std::trunc(c.number(1));
    // Keeps the cast to qint64 and the products below, such as n * 12, far from overflow.
    if (std::fabs(number) > 1e12)
        throw FunctionError(QStringLiteral("The date is out of range."));
    qint64 n = qint64(number);
    Moment m = c.moment(2);
    switch (iv) {
    case Interval::Year:
        // Years go through months, so 29 February 2024 plus one year is 28 February 2025.
        m = addMonths(m, n * 12);
        break;
    case Interval::Quarter:
        m = addMonths(m, n * 3);
        break;
    case Interval::Month:
        m = addMonths(m, n);
        break;
    // All three add calendar days; Weekday does not skip weekends.
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday:
    case Interval::Week: {
        qint64 days = iv == Interval::Week ? n * 7 : n;
        // The years 100 to 9999 span about 3.6 million days, so a larger step leaves the range
        // from any start.
        if (std::llabs(days) > 4000000)
            throw FunctionError(QStringLiteral("The date is out of range."));
        m.date = m.date.addDays(days);
        break;
    }
    case Interval::Hour:
    case Interval::Minute:
    case Interval::Second: {
        qint64 unit = iv == Interval::Hour ? 3600 : (iv == Interval::Minute ? 60 : 1);
        // The limit is in seconds, divided by the unit so that it can be tested before
        // multiplying: for hours it is 111111111.
        if (std::llabs(n) > 400000000000LL / unit)
            throw FunctionError(QStringLiteral("The date is out of range."));
        qint64 total = m.msecs + n * unit * 1000;
        // The floor keeps the time of day between 0 and 86399999. 01:00 less two hours is -3600000
        // ms, which gives day -1 and 82800000 ms, 23:00 on the day before.
        qint64 days = floorDiv(total, 86400000);
        m.date = m.date.addDays(days);
        m.msecs = int(total - days * 86400000);
        break;
    }
    }
    c.resultDate(m);
}

// The Julian day on which the week of d begins; the weekday is 1 on firstDay itself, so nothing is
// subtracted then.
qint64 weekStart(const QDate& d, int firstDay)
{
    return d.toJulianDay() - (dates::weekday(d, firstDay) - 1);
}

// Counts the boundaries crossed rather than the time elapsed, except for Weekday: 31 December to 1
// January is one year. The result is negative when the second date is the earlier one.
void dateDiff(Call& c)
{
    if (c.count() < 3 || c.count() > 5)
        throw FunctionError(QStringLiteral("DateDiff takes three to five arguments."));
    if (c.isNull(0) || c.isNull(1) || c.isNull(2))
        return c.resultNull();
    Interval iv = interval(c, 0);
    Moment a = c.moment(1), b = c.moment(2);
    int firstDay = firstDayArgument(c, 3);
    // Called for its check alone: no interval here depends on the first week, but a value out of
    // range is still an error.
    firstWeekArgument(c, 4);
    qint64 r = 0;
    switch (iv) {
    case Interval::Year:
        r = b.date.year() - a.date.year();
        break;
    case Interval::Quarter:
        // Quarters are numbered through the years: November 2023 is 8095 and January 2024 is 8096,
        // a difference of 1.
        r = (b.date.year() * 4 + (b.date.month() - 1) / 3) - (a.date.year() * 4 + (a.date.month() - 1) / 3);
        break;
    case Interval::Month:
        r = (b.date.year() * 12 + b.date.month()) - (a.date.year() * 12 + a.date.month());
        break;
    case Interval::DayOfYear:
    case Interval::Day:
        r = b.date.toJulianDay() - a.date.toJulianDay();
        break;
    case Interval::Weekday:
        // Full spans of seven days, rounded towards zero: 13 days give 1 and -13 give -1.
        r = (b.date.toJulianDay() - a.date.toJulianDay()) / 7;
        break;
    case Interval::Week:
        // Both starts fall on the same weekday, so the division is exact. With Sunday as first
        // day, Saturday to the next day gives 1.
        r = (weekStart(b.date, firstDay) - weekStart(a.date, firstDay)) / 7;
        break;
    case Interval::Hour:
        // Each side is cut to its hour before subtracting, so 10:59:59 to 11:00:00 gives 1.
        r = floorDiv(absoluteSeconds(b), 3600) - floorDiv(absoluteSeconds(a), 3600);
        break;
    case Interval::Minute:
        r = floorDiv(absoluteSeconds(b), 60) - floorDiv(absoluteSeconds(a), 60);
        break;
    case Interval::Second:
        r = absoluteSeconds(b) - absoluteSeconds(a);
        break;
    }
    c.resultInteger(r);
}

void datePart(Call& c)
{
    if (c.count() < 2 || c.count() > 4)
        throw FunctionError(QStringLiteral("DatePart takes two to four arguments."));
    if (c.isNull(0) || c.isNull(1))
        return c.resultNull();
    Interval iv = interval(c, 0);
    Moment m = c.moment(1);
    // Both settings are read before the switch, so an invalid one is refused even for intervals
    // that do not use it.
    int firstDay = firstDayArgument(c, 2);
    int firstWeek = firstWeekArgument(c, 3);
    switch (iv) {
    case Interval::Year:
        return c.resultInteger(m.date.year());
    case Interval::Quarter:
        return c.resultInteger((m.date.month() - 1) / 3 + 1);
    case Interval::Month:
        return c.resultInteger(m.date.month());
    case Interval::DayOfYear:
        return c.resultInteger(m.date.dayOfYear());
    case Interval::Day:
        return c.resultInteger(m.date.day());
    case Interval::Weekday:
        return c.resultInteger(dates::weekday(m.date, firstDay));
    case Interval::Week:
        return c.resultInteger(dates::weekOfYear(m.date, firstDay, firstWeek));
    case Interval::Hour:
        return c.resultInteger(hourOf(m));
    case Interval::Minute:
        return c.resultInteger(minuteOf(m));
    case Interval::Second:
        return c.resultInteger(secondOf(m));
    }
}

void dateSerial(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    qint64 y = c.wholeNumber(0), mo = c.wholeNumber(1), d = c.wholeNumber(2);
    // Years 0 to 99 are taken as two digits whatever was typed: 24 gives 2024 and 99 gives 1999.
    if (y >= 0 && y < 100)
        y = datetext::expandYear(int(y), 2);
    // Checked before the casts to int. The date is then built from 1 January, months first and
    // days after, so no month is shortened on the way: 2024, 2, 30 goes to 1 February and 29 days
    // on to 1 March.
    if (y < 100 || y > 9999 || std::llabs(mo) > 120000 || std::llabs(d) > 4000000)
        throw FunctionError(QStringLiteral("DateSerial: the date is out of range."));
    // Months and days beyond their range carry over: DateSerial(2024, 13, 0) is 31 December 2024.
    QDate date = QDate(int(y), 1, 1).addMonths(int(mo - 1)).addDays(d - 1);
    c.resultDate(Moment{date, 0});
}

void timeSerial(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    qint64 h = c.wholeNumber(0), m = c.wholeNumber(1), s = c.wholeNumber(2);
    if (std::llabs(h) > 1000000 || std::llabs(m) > 100000000 || std::llabs(s) > 100000000)
        throw FunctionError(QStringLiteral("TimeSerial: the time is out of range."));
    qint64 total = h * 3600 + m * 60 + s;
    // Whole days move to the date: 0, -15, 0 is -900 seconds, so day -1 and 85500 seconds, 23:45
    // on 29 December 1899.
    qint64 days = floorDiv(total, 86400);
    c.resultDate(Moment{dayZero().addDays(days), int(total - days * 86400) * 1000});
}

void cdate(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    c.resultDate(c.moment(0));
}

void dateValue(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    Moment m = c.moment(0);
    m.msecs = 0;
    c.resultDate(m);
}

void timeValue(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    // The date is replaced by day 0, so the result is at least 0 and below 1, even for a moment
    // before day 0.
    c.result(toDayNumber(Moment{dayZero(), c.moment(0).msecs}));
}

// Dates are stored as numbers, so a number in the date range counts as a date: IsDate of a date
// column must hold.
void isDate(Call& c)
{
    // Null is answered with 0 here, where most functions of this file would pass it on.
    if (c.isNull(0) || c.type(0) == SQLITE_BLOB)
        return c.resultInteger(0);
    auto d = c.tryDayNumber(0);
    // A readable number is not enough: 3000000 lies past the last day, so toMoment() gives nothing
    // and the answer is 0. True is -1, not 1.
    c.resultInteger(d && toMoment(*d) ? -1 : 0);
}

void monthName(Call& c)
{
    if (c.count() < 1 || c.count() > 2)
        throw FunctionError(QStringLiteral("MonthName takes one or two arguments."));
    if (c.isNull(0))
        return c.resultNull();
    qint64 m = c.wholeNumber(0);
    if (m < 1 || m > 12)
        throw FunctionError(QStringLiteral("MonthName: %1 is no month.").arg(m));
    // A missing, Null or zero second argument gives the long name.
    bool abbreviate = c.count() > 1 && !c.isNull(1) && c.number(1) != 0;
    c.result(c.locale().standaloneMonthName(int(m), abbreviate ? QLocale::ShortFormat : QLocale::LongFormat));
}

void weekdayName(Call& c)
{
    if (c.count() < 1 || c.count() > 3)
        throw FunctionError(QStringLiteral("WeekdayName takes one to three arguments."));
    if (c.isNull(0))
        return c.resultNull();
    qint64 n = c.wholeNumber(0);
    if (n < 1 || n > 7)
        throw FunctionError(QStringLiteral("WeekdayName: %1 is no weekday.").arg(n));
    bool abbreviate = c.count() > 1 && !c.isNull(1) && c.number(1) != 0;
    int firstDay = firstDayArgument(c, 2);
    // n counts from firstDay. With Monday first (2), n = 1 gives 2, Monday, and n = 7 wraps round
    // to 1, Sunday.
    int vbDay = int((n - 1 + firstDay - 1) % 7) + 1; // 1 Sunday
    // Back to Qt's numbering, where Monday is 1 and Sunday 7.
    int qtDay = vbDay == 1 ? 7 : vbDay - 1;
    c.result(c.locale().standaloneDayName(qtDay, abbreviate ? QLocale::ShortFormat : QLocale::LongFormat));
}

} // namespace

void dateFunctions(std::vector<FunctionEntry>* out)
{
    // Entries with -1 check their own argument count. The three marked false read the clock, so
    // SQLite must not treat their results as constant.
    std::vector<FunctionEntry> list = {
        {"dv_date", 0, entry<date>, false},
        {"dv_time", 0, entry<time>, false},
        {"dv_now", 0, entry<nowFunction>, false},
        {"dv_year", 1, entry<part<yearOf>>},
        {"dv_month", 1, entry<part<monthOf>>},
        {"dv_day", 1, entry<part<dayOf>>},
        {"dv_hour", 1, entry<part<hourOf>>},
        {"dv_minute", 1, entry<part<minuteOf>>},
        {"dv_second", 1, entry<part<secondOf>>},
        {"dv_weekday", -1, entry<weekdayFunction>},
        {"dv_dateadd", 3, entry<dateAdd>},
        {"dv_datediff", -1, entry<dateDiff>},
        {"dv_datepart", -1, entry<datePart>},
        {"dv_dateserial", 3, entry<dateSerial>},
        {"dv_timeserial", 3, entry<timeSerial>},
        {"dv_cdate", 1, entry<cdate>},
        {"dv_datevalue", 1, entry<dateValue>},
        {"dv_timevalue", 1, entry<timeValue>},
        {"dv_isdate", 1, entry<isDate>},
        {"dv_monthname", -1, entry<monthName>},
        {"dv_weekdayname", -1, entry<weekdayName>},
    };
    out->insert(out->end(), list.begin(), list.end());
}

} // namespace archive::dialect::detail
