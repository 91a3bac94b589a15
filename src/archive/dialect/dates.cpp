/*
 * Turns texts of dates and times into day numbers and works out weekdays and weeks of the year.
 * parseLiteral and parseText both go through parseWith, which scans the text once as a date and,
 * failing that, as a time alone; they differ in the function that picks the order of the numbers.
 * Text that cannot be read gives nullopt. weekOfYear rests on firstWeekStart, which rests on
 * weekday, so all three count from the same firstDay.
 */
#include "archive/dialect/dates.h"

#include "archive/datetext.h"

namespace archive::dialect::dates {

namespace {

using datetext::expandYear;
using datetext::Scanner;

enum class Order
{
    DMY,
    MDY,
    YMD
};

// Reads h[:nn[:ss]] [AM|PM]; nullopt when what follows is no time.
std::optional<int> scanTime(Scanner& sc)
{
    sc.skipBlanks();
    int start = sc.pos();
    auto h = sc.number(6);
    if (!h)
        return std::nullopt;
    int m = 0, s = 0;
    bool hasMinutes = false;
    if (sc.accept(u':')) {
        auto mm = sc.number(6);
        if (!mm)
            return std::nullopt;
        m = *mm;
        hasMinutes = true;
        if (sc.accept(u':')) {
            auto ss = sc.number(6);
            if (!ss)
                return std::nullopt;
            s = *ss;
        }
    }
    int hour = *h;
    // The 12-hour clock begins at 12: 12:30 AM is 1800 seconds, and 12 PM stays 12. The hour must
    // be 1 to 12 here, so 13:00 PM is no time.
    if (sc.acceptWord(u"AM") || sc.acceptWord(u"A")) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        if (hour == 12)
            hour = 0;
    } else if (sc.acceptWord(u"PM") || sc.acceptWord(u"P")) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        if (hour != 12)
            hour += 12;
    } else if (!hasMinutes) {
        // A bare number is no time: "7" fails, while "7 PM" and "7:00" pass. The other failures
        // leave the scanner where it stopped.
        sc.setPos(start);
        return std::nullopt;
    }
    if (hour > 23 || m > 59 || s > 59)
        return std::nullopt;
    return hour * 3600 + m * 60 + s;
}

// Reads three numbers with one kind of separator; `sep` receives it.
bool scanDateNumbers(Scanner& sc, int n[3], int digits[3], QChar* sep)
{
    sc.skipBlanks();
    auto a = sc.number(6, &digits[0]);
    if (!a)
        return false;
    QChar c = sc.peek();
    if (c != u'-' && c != u'/' && c != u'.')
        return false;
    sc.accept(c);
    auto b = sc.number(6, &digits[1]);
    if (!b || !sc.accept(c))
        return false;
    auto y = sc.number(6, &digits[2]);
    if (!y)
        return false;
    if (c == u'.')
        sc.accept(u'.'); // "5.3.2024." is still a date
    n[0] = *a;
    n[1] = *b;
    n[2] = *y;
    *sep = c;
    return true;
}

std::optional<QDate> dateInOrder(const int n[3], const int digits[3], Order order)
{
    switch (order) {
    case Order::YMD:
        // Only a locale whose order puts the year first can fail here: 24-03-05 is refused, and
        // parseText goes on to the locale's own formats.
        if (digits[0] != 4)
            return std::nullopt;
        return datetext::makeDate(n[0], digits[0], n[1], n[2]);
    case Order::MDY:
        return datetext::makeDate(n[2], digits[2], n[0], n[1]);
    case Order::DMY:
        return datetext::makeDate(n[2], digits[2], n[1], n[0]);
    }
    return std::nullopt;
}

// A date with an optional time, or a time alone. `orderFor` chooses the order of a date's numbers
// by its separator; the date part must come first.
template <typename OrderFor> std::optional<double> parseWith(QStringView text, OrderFor orderFor)
{
    Scanner sc(text);
    int n[3], digits[3];
    QChar sep;
    if (scanDateNumbers(sc, n, digits, &sep)) {
        // Four digits in front mean a year whatever the separator, so 2024/3/5 is 5 March without
        // asking orderFor.
        std::optional<Order> order = digits[0] == 4 ? Order::YMD : orderFor(sep);
        if (!order)
            return std::nullopt;
        auto date = dateInOrder(n, digits, *order);
        if (!date)
            return std::nullopt;
        int seconds = 0;
        if (!sc.atEnd()) {
            sc.accept(u'T');
            auto t = scanTime(sc);
            if (!t || !sc.atEnd())
                return std::nullopt;
            seconds = *t;
        }
        return toDayNumber(Moment{*date, seconds * 1000});
    }
    // The failed date scan may have used up the "10" of "10:30", so the time scan has to start
    // over.
    sc.setPos(0);
    auto t = scanTime(sc);
    if (t && sc.atEnd())
        return toDayNumber(Moment{dayZero(), *t * 1000});
    return std::nullopt;
}

// Compares where d, M and y first stand in the short pattern: dd.MM.yyyy has them at 0, 3 and 6,
// which gives DMY with a dot.
Order localeOrder(const QLocale& locale, QChar* separator)
{
    QString f = locale.dateFormat(QLocale::ShortFormat);
    int d = f.indexOf(u'd'), m = f.indexOf(u'M'), y = f.indexOf(u'y');
    *separator = QChar();
    for (QChar c : f) {
        if (!c.isLetter() && !c.isSpace()) {
            *separator = c;
            break;
        }
    }
    if (y >= 0 && y < m && y < d)
        return Order::YMD;
    if (m >= 0 && m < d)
        return Order::MDY;
    return Order::DMY;
}

} // namespace

std::optional<double> parseLiteral(QStringView text)
{
    return parseWith(text, [](QChar sep) -> std::optional<Order> {
        if (sep == u'/' || sep == u'-')
            return Order::MDY;
        return std::nullopt;
    });
}

std::optional<double> parseText(QStringView text, const QLocale& locale)
{
    QChar localeSep;
    Order order = localeOrder(locale, &localeSep);
    // The locale's own separator is tested first: 3/4/2024 is 3 April under dd/MM/yyyy but 4 March
    // under dd.MM.yyyy.
    auto v = parseWith(text, [&](QChar sep) -> std::optional<Order> {
        if (sep == localeSep)
            return order;
        if (sep == u'.')
            return Order::DMY;
        if (sep == u'/')
            return Order::MDY;
        return std::nullopt;
    });
    if (v)
        return v;
    // Month names as the locale writes them ("5. März 2024").
    QString s = text.trimmed().toString();
    for (auto f : {QLocale::LongFormat, QLocale::ShortFormat}) {
        QDate d = locale.toDate(s, f);
        if (inDateRange(d))
            return toDayNumber(d);
    }
    return std::nullopt;
}

int weekday(const QDate& date, int firstDay)
{
    // A Wednesday is 4 in this count; with firstDay 2 it becomes (4 - 2 + 7) % 7 + 1 = 3. The
    // added 7 keeps the remainder from going negative.
    int vbDay = date.dayOfWeek() % 7 + 1; // Qt: Monday 1 ... Sunday 7
    return (vbDay - firstDay + 7) % 7 + 1;
}

namespace {

QDate firstWeekStart(int year, int firstDay, int firstWeek)
{
    QDate jan1(year, 1, 1);
    int offset = weekday(jan1, firstDay) - 1; // days since the week began
    switch (firstWeek) {
    // At most three days of week 1 may lie in December. With Monday first, 2020 (1 January a
    // Wednesday) starts on 30 December 2019, and 2021 (a Friday) on 4 January.
    case 2:
        return offset <= 3 ? jan1.addDays(-offset) : jan1.addDays(7 - offset);
    case 3:
        return offset == 0 ? jan1 : jan1.addDays(7 - offset);
    default:
        return jan1.addDays(-offset);
    }
}

} // namespace

int weekOfYear(const QDate& date, int firstDay, int firstWeek)
{
    int year = date.year();
    QDate start = firstWeekStart(year, firstDay, firstWeek);
    // Days before week 1 count on from the previous year: with Monday first and rule 2, 1 January
    // 2021 lies 368 days after 30 December 2019, so in week 53. Late December can fall in the next
    // year's week 1, except under rule 1, where it keeps its high number.
    if (date < start)
        start = firstWeekStart(year - 1, firstDay, firstWeek);
    else if (firstWeek != 1 && date >= firstWeekStart(year + 1, firstDay, firstWeek))
        return 1;
    return int(start.daysTo(date) / 7) + 1;
}

} // namespace archive::dialect::dates
