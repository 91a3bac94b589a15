#pragma once

// Dates as the old engine stored them: a double counting days since 30 December 1899, its fraction
// the time of day. Before that day the fraction still counts forward from midnight and takes the
// sign of the day, so -1.25 is 29 December 1899, 06:00. Valid from the year 100 to 9999. This is
// the one conversion of that number; the data layer and the old dialect's functions both use it.

#include <QDateTime>
#include <optional>

namespace archive {

// A stored date and time as it stands on the calendar and the clock; no time zone is kept.
struct Moment
{
    QDate date;
    int msecs = 0; // since midnight, 0 to 86399999

    int seconds() const { return msecs / 1000; } // whole seconds: a begun one does not count yet
    QTime time() const { return QTime::fromMSecsSinceStartOfDay(msecs); }
};

// Day 0, 30 December 1899: the date of a time of day alone.
QDate dayZero();
bool inDateRange(const QDate& date);

// Rounded to milliseconds; nullopt for no finite number or a date outside the range.
std::optional<Moment> toMoment(double dayNumber);
double toDayNumber(const Moment& m);
double toDayNumber(const QDate& date);
// The local wall-clock time, as the old engine stored it.
double toDayNumber(const QDateTime& dt);
// An invalid QDateTime where toMoment gives none.
QDateTime fromDayNumber(double dayNumber);

} // namespace archive
