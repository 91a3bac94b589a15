#pragma once

// The program's one short date and time format, in which every date and time text it writes
// appears (the data sheet, the resolver's answers and its DATE, document names): day, month and
// four-digit year in digits, hours, minutes and seconds, each with the system's separator. They
// fit the data sheet's masked edits in every locale, also where the locale's own short format
// puts the month first or spells it as a word. Set at start-up; patterns use Qt's format letters.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

namespace dv::dateformats {

// The system's separators, as its short date and time formats write them.
QString dateSeparator();
QString timeSeparator();

// "dd.MM.yyyy", "hh:mm:ss" with those separators.
QString shortDateFormat();
QString shortTimeFormat();

QString shortDateText(const QDate& date);
QString shortTimeText(const QTime& time);
// The date, a blank and the time.
QString shortDateTimeText(const QDateTime& moment);

// The formats of the given locale (the system's, at start-up).
void resetFromLocale(const QLocale& locale = QLocale::system());

} // namespace dv::dateformats
