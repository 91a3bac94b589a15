#pragma once

// What the data sheet's editors accept and how their texts become values: numbers in the system's
// notation, and dates and times in the masks the Date and Time options choose.

#include <QDateTime>
#include <QString>
#include <QValidator>
#include <optional>

namespace dv::datasheet {

// The Date and Time options of a date row.
enum DateParts
{
    NoParts = 0,
    DatePart = 1,
    TimePart = 2,
    DateAndTime = DatePart | TimePart,
};

// Qt's input mask for the options ("0" an optional digit, "_" an unfilled place); empty for none.
QString dateTimeMask(int parts);
// The pattern a value is shown in: the program's short date and time formats, or one of them.
QString dateTimePattern(int parts);
// A stored day number as the options show it; empty for no options.
QString dayNumberText(double dayNumber, int parts);
// The parts a stored value holds: the date when its whole-day part is not 0, the time when its
// fraction is not 0.
int partsOfDayNumber(double dayNumber);

// True when the text holds nothing but separators, unfilled places and blanks.
bool isBlankDateTimeText(const QString& text);
// Reads a date row's text: day, month, year as the program's short date writes them, then a time,
// or without options also a time alone.
// A missing year is this year; a two-digit year is read as the old engine did. Throws dv::Error
// "'<text>' is not a valid date and time" for anything else.
QDateTime parseDateTimeText(const QString& text, int parts);

enum class NumberKind
{
    Integer,
    Float,
};

// What a number row makes of a typed text. A number is accepted as its trimmed text; a text that
// is zero, or only the start of a number ("-", ","), is kept while the user types and settled when
// the editing ends; a number the field cannot hold (beyond a 32-bit integer, or a float that
// overflows) is kept as typed, for Save to refuse; anything else is refused, so the last accepted
// text stays.
// The value editor settles zero and blank to an empty text; the drop-down shows a blank as "0".
enum class ZeroRule
{
    ZeroEmpties,
    BlankIsZero,
};
struct NumberText
{
    enum State
    {
        Refused,
        Partial,
        OutOfRange,
        Accepted,
    };
    State state = Refused;
    QString text; // the accepted text
};
NumberText acceptedNumberText(const QString& text, NumberKind kind, ZeroRule rule);
// The text a number row settles on when the editing ends.
QString settledNumberText(const QString& text, NumberKind kind, ZeroRule rule);

// The system's decimal separator, as number rows read it.
QString decimalSeparator();

// The text as a 32-bit integer, 0 when it is not one.
qint64 integerOf(const QString& text);
// The text as a number in the system's notation; throws dv::Error
// "'<text>' is not a valid floating point value" when it is not one.
double floatOf(const QString& text);

// Refuses what acceptedNumberText refuses, so that a refused keystroke leaves the last accepted
// text standing, and settles the text when the editing ends.
class NumberValidator : public QValidator
{
public:
    NumberValidator(NumberKind kind, ZeroRule rule, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    NumberKind m_kind;
    ZeroRule m_rule;
};

} // namespace dv::datasheet
