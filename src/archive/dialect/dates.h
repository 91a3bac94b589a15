#pragma once

// Dates as the old engine kept them: a double counting days since 30 December 1899, its fraction
// the time of day. Before that day the fraction still counts forward from midnight, so -1.25 is
// 29 December 1899, 06:00. Valid from the year 100 to 9999.

#include <QDate>
#include <QLocale>
#include <QStringView>
#include <optional>

namespace archive::dialect::dates {

struct Moment
{
    QDate date;
    int seconds = 0; // of the day, 0 to 86399
};

// Rounds to whole seconds; nullopt outside the old engine's range.
std::optional<Moment> toMoment(double dayNumber);
double toDayNumber(const QDate& date, int seconds = 0);
double toDayNumber(const Moment& m);
bool inRange(const QDate& date);

// The inside of a #date# literal: yyyy-mm-dd or m/d/yyyy, either with an optional time
// (hh:nn[:ss] [AM|PM]), or a time alone.
std::optional<double> parseLiteral(QStringView text);

// A text holding a date, as the date functions accept it: ISO order, the locale's short date,
// d.m.yyyy, m/d/yyyy, each with an optional time, or a time alone.
std::optional<double> parseText(QStringView text, const QLocale& locale);

// Weekday 1 to 7 counted from firstDay (1 Sunday ... 7 Saturday).
int weekday(const QDate& date, int firstDay);
// Week of the year. firstWeek: 1 the week of 1 January, 2 the first week with four days,
// 3 the first full week.
int weekOfYear(const QDate& date, int firstDay, int firstWeek);

// Two-digit years as the old engine read them: 0-29 are 2000-2029, 30-99 are 1930-1999.
int expandYear(int year, int digits);

} // namespace archive::dialect::dates
