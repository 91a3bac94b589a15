#pragma once

// Texts of dates as the old engine read them, and its calendar rules. The day numbers themselves
// are converted by archive/daynumber.h.

#include "archive/daynumber.h"

#include <QLocale>
#include <QStringView>

namespace archive::dialect::dates {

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

} // namespace archive::dialect::dates
