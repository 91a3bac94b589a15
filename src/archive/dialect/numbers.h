#pragma once

// Numbers as the old engine wrote and rounded them.

#include <QLocale>
#include <QString>
#include <optional>

namespace archive::dialect::numbers {

enum class Rounding
{
    HalfEven,         // Round, CInt, CLng: 2.5 gives 2, 3.5 gives 4
    HalfAwayFromZero, // Format: 2.5 gives 3
};

// |value| in decimal, rounded to `decimals` places. Works on the value's 15 significant digits, as
// the old engine did, so 2.675 rounds like the number the user wrote.
struct Decimal
{
    QString integerDigits;  // no leading zeros; "0" for a value below 1
    QString fractionDigits; // exactly `decimals` digits
};
Decimal toDecimal(double value, int decimals, Rounding rounding);

double round(double value, int decimals, Rounding rounding);

// A number as CStr writes it: up to 15 significant digits, the locale's decimal separator, no
// grouping, scientific notation as 1E+20.
QString toText(double value, QChar decimalPoint);
QString toText(qint64 value);

// A text as a number: the locale's form first, then the C form; nullopt when it is none.
std::optional<double> parse(const QString& text, const QLocale& locale);

// Val: the number at the start of a text, blanks ignored, 0 when there is none.
double val(const QString& text);

} // namespace archive::dialect::numbers
