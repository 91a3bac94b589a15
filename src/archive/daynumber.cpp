/*
 * Converts between day numbers and calendar moments, with toMoment() and toDayNumber(const
 * Moment&) doing the work for the other overloads. Both treat the fraction as a distance from
 * midnight without a sign, which keeps them inverse to each other before day 0.
 */
#include "archive/daynumber.h"

#include <cmath>

namespace archive {

namespace {
constexpr qint64 kMsPerDay = 86400000;
// The first and the last day of the years 100 to 9999.
constexpr double kFirstDay = -657434.0;
constexpr double kLastDay = 2958465.0;
} // namespace

QDate dayZero()
{
    return QDate(1899, 12, 30);
}

bool inDateRange(const QDate& date)
{
    return date.isValid() && date.year() >= 100 && date.year() <= 9999;
}

std::optional<Moment> toMoment(double dayNumber)
{
    if (!std::isfinite(dayNumber))
        return std::nullopt;
    const double whole = std::trunc(dayNumber);
    if (whole < kFirstDay || whole > kLastDay)
        return std::nullopt;
    qint64 ms = std::llround(std::fabs(dayNumber - whole) * double(kMsPerDay));
    qint64 day = qint64(whole);
    // For example -1.9999999999 splits into day -1 and 86400000 ms, which becomes day 0 at 00:00.
    if (ms >= kMsPerDay) { // rounding reached the next midnight, on the calendar also before day 0
        ms -= kMsPerDay;
        day += 1;
    }
    // The carry can step past the last day, 31 December 9999, so the range is tested again.
    const QDate date = dayZero().addDays(day);
    if (!inDateRange(date))
        return std::nullopt;
    return Moment{date, int(ms)};
}

double toDayNumber(const Moment& m)
{
    const double days = double(dayZero().daysTo(m.date));
    const double frac = double(m.msecs) / double(kMsPerDay);
    return days < 0 ? days - frac : days + frac;
}

double toDayNumber(const QDate& date)
{
    return toDayNumber(Moment{date, 0});
}

double toDayNumber(const QDateTime& dt)
{
    return toDayNumber(Moment{dt.date(), dt.time().msecsSinceStartOfDay()});
}

QDateTime fromDayNumber(double dayNumber)
{
    const auto m = toMoment(dayNumber);
    if (!m)
        return QDateTime();
    return QDateTime(m->date, m->time());
}

} // namespace archive
