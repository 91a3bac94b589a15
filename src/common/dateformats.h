#pragma once

// The program's date and time patterns. They start as the system's and are changed for the whole
// process by the data sheet's date rows: once a date row has been shown, every later short date
// text of the program is written day, month, four-digit year. Patterns use Qt's format letters.

#include <QDate>
#include <QLocale>
#include <QString>

namespace dv::dateformats {

// The system's separators, as its short date and time formats write them.
QString dateSeparator();
QString timeSeparator();

QString shortDateFormat();
QString longDateFormat();
QString shortTimeFormat();
void setShortDateFormat(const QString& pattern);
void setLongDateFormat(const QString& pattern);
void setShortTimeFormat(const QString& pattern);

// A date in the program's short date format, in the system's language.
QString shortDateText(const QDate& date);

// Back to the patterns and separators of the given locale (the system's at start).
void resetFromLocale(const QLocale& locale = QLocale::system());

} // namespace dv::dateformats
