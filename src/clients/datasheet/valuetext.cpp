/*
 * Turns the text typed into date and number rows into values, and builds the masks and patterns
 * those rows use. On the date side, the same separators shape the mask and guide the parser, which
 * turns unfilled places into blanks and then scans a date, a time or both. On the number side, one
 * classifier sorts a text into refused, partial, out of range or accepted; the settling function
 * and the validator both rest on it, so typing and leaving the field follow the same rules. Whole
 * numbers are read in plain C notation, floats in the system's.
 */
#include "clients/datasheet/valuetext.h"

#include "archive/datetext.h"
#include "archive/values.h"
#include "common/dateformats.h"
#include "common/error.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace dv::datasheet {
namespace {

// A separator inside an input mask: mask letters and marks stand for themselves only escaped.
QString maskLiteral(const QString& separator)
{
    static const QString meta = QStringLiteral("AaNnXx90Dd#HhBb<>!{}[]\\;|");
    QString out;
    for (const QChar c : separator) {
        if (meta.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

[[noreturn]] void invalidDateTime(const QString& text)
{
    throw Error(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

using archive::datetext::Scanner;

// A number after blanks, of at most maxDigits digits.
std::optional<int> numberAfterBlanks(Scanner& s, int maxDigits, int* digits = nullptr)
{
    // An unfilled mask place arrives here as a blank, so "_5" for a day has to be read as 5.
    s.skipBlanks();
    return s.number(maxDigits, digits);
}

// Day, month and year, in the order of the program's short date.
std::optional<QDate> scanDate(Scanner& s)
{
    const QString sep = dateformats::dateSeparator();
    // Both arrays run day, month, year. The digit counts go along because the value alone cannot
    // tell a year typed as "24" from one typed as "0024".
    int values[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    const auto first = numberAfterBlanks(s, 4, &digits[0]);
    if (!first)
        return std::nullopt;
    values[0] = *first;
    int count = 1;
    // With "." as separator, "5.3" and "5.3." both end with count 2 and take the current year; "5"
    // alone stays at 1 and is no date.
    while (count < 3 && s.take(sep)) {
        // A separator with nothing after it ends the date: the year was left out.
        const auto n = numberAfterBlanks(s, 4, &digits[count]);
        if (!n)
            break;
        values[count++] = *n;
    }
    if (count < 2)
        return std::nullopt;
    // Without a year, this one.
    const int year = count == 3 ? values[2] : QDate::currentDate().year();
    // The current year counts as four digits, so that it is not taken for a shortened one.
    const int yearDigits = count == 3 ? digits[2] : 4;
    return archive::datetext::makeDate(year, yearDigits, values[1], values[0]);
}

// Hours and minutes are required and seconds may be left out: with ":" as separator, "8:30" and
// "8:30:" both give 08:30:00, while "8" alone is no time.
std::optional<QTime> scanTime(Scanner& s)
{
    const QString sep = dateformats::timeSeparator();
    const auto h = numberAfterBlanks(s, 2);
    if (!h || !s.take(sep))
        return std::nullopt;
    const auto m = numberAfterBlanks(s, 2);
    if (!m)
        return std::nullopt;
    int sec = 0;
    if (s.take(sep) && !s.atEnd()) {
        const auto v = numberAfterBlanks(s, 2);
        if (!v)
            return std::nullopt;
        sec = *v;
    }
    // Checked here so that the caller gets no value, rather than an invalid QTime, for a text such
    // as "24:00".
    if (*h > 23 || *m > 59 || sec > 59)
        return std::nullopt;
    return QTime(*h, *m, sec);
}

QLocale numberLocale()
{
    QLocale loc = QLocale::system();
    // Group separators are refused in reading: where the comma groups digits, "1,234" fails
    // instead of passing as 1234.
    loc.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return loc;
}

} // namespace

QString dateTimeMask(int parts)
{
    const QString d = maskLiteral(dateformats::dateSeparator());
    const QString t = maskLiteral(dateformats::timeSeparator());
    // The order matches the one scanDate reads. With "." and ":" as separators, both parts
    // together give "00.00.0000 00:00:00;_".
    const QString date = QStringLiteral("00") + d + QStringLiteral("00") + d + QStringLiteral("0000");
    const QString time = QStringLiteral("00") + t + QStringLiteral("00") + t + QStringLiteral("00");
    switch (parts) {
    case DateAndTime:
        return date + u' ' + time + QStringLiteral(";_");
    case DatePart:
        return date + QStringLiteral(";_");
    case TimePart:
        return time + QStringLiteral(";_");
    default:
        return QString();
    }
}

QString dateTimePattern(int parts)
{
    switch (parts) {
    case DateAndTime:
        return dateformats::shortDateFormat() + u' ' + dateformats::shortTimeFormat();
    case DatePart:
        return dateformats::shortDateFormat();
    case TimePart:
        return dateformats::shortTimeFormat();
    default:
        return QString();
    }
}

int partsOfDayNumber(double dayNumber)
{
    // Truncation goes toward zero, so a time before day 0 does not turn into a date: -0.25 has
    // whole part 0 and yields TimePart only. 2.5 yields both parts, 2.0 only the date, and 0
    // yields NoParts.
    const double whole = std::trunc(dayNumber);
    int parts = NoParts;
    if (whole != 0)
        parts |= DatePart;
    if (dayNumber - whole != 0)
        parts |= TimePart;
    return parts;
}

QString dayNumberText(double dayNumber, int parts)
{
    if (parts == NoParts)
        return QString();
    // The C locale keeps digits and names the same on every system; only the pattern carries the
    // program's format.
    return QLocale::c().toString(archive::fromDayNumber(dayNumber), dateTimePattern(parts));
}

bool isBlankDateTimeText(const QString& text)
{
    const QString d = dateformats::dateSeparator();
    const QString t = dateformats::timeSeparator();
    // An empty text never enters the loop and counts as blank; a single digit, even 0, makes the
    // text not blank.
    for (const QChar c : text) {
        if (c == u'_' || c.isSpace() || d.contains(c) || t.contains(c))
            continue;
        return false;
    }
    return true;
}

QDateTime parseDateTimeText(const QString& text, int parts)
{
    // Works on a copy, so that the error message still quotes the text as it was typed.
    QString s = text;
    s.replace(u'_', u' ');
    Scanner scan{QStringView(s)};
    // Day 0 of OLE date numbers, given to a time without a date; partsOfDayNumber takes a whole
    // part of 0 as no date.
    const QDate noDay(1899, 12, 30);

    if (parts == TimePart) {
        const auto time = scanTime(scan);
        if (!time || !scan.atEnd())
            invalidDateTime(text);
        return QDateTime(noDay, *time);
    }
    const auto date = scanDate(scan);
    if (date) {
        if (scan.atEnd())
            return QDateTime(*date, QTime(0, 0));
        const auto time = scanTime(scan);
        if (time && scan.atEnd())
            return QDateTime(*date, *time);
        // Once a date has been read, whatever follows must be a complete time; the text is not
        // tried again as a time alone.
        invalidDateTime(text);
    }
    if (parts == NoParts) {
        // scanDate has already moved the scanner. With "." and ":" as separators, "8:30" loses its
        // 8 to the day before the date fails, so the time has to start again from the beginning.
        scan.setPos(0);
        const auto time = scanTime(scan);
        if (time && scan.atEnd())
            return QDateTime(noDay, *time);
    }
    invalidDateTime(text);
}

namespace {

std::optional<double> numberOf(const QString& t, NumberKind kind)
{
    bool ok = false;
    if (kind == NumberKind::Integer) {
        const int v = t.toInt(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    const double v = numberLocale().toDouble(t, &ok);
    // The finite check turns away texts such as "inf" and "nan", which Qt reads as numbers.
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Written as a number, but beyond what the field holds: a whole number outside 32 bits, a float
// that overflows to infinity, or one whose exponent is too large either way.
bool isOutOfRange(const QString& t, NumberKind kind)
{
    if (kind == NumberKind::Integer) {
        // Called only after numberOf has failed, so a text of nothing but digits and a sign can
        // only be too large, as "2147483648" is.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        return digits.match(t).hasMatch();
    }
    bool ok = false;
    const double v = numberLocale().toDouble(t, &ok);
    if (!ok && std::isinf(v))
        return true;
    static const QRegularExpression exponent(QStringLiteral("[eE][+-]?[0-9]+$"));
    const QRegularExpressionMatch m = exponent.match(t);
    if (!m.hasMatch())
        return false;
    // Tells a bad exponent from a bad text by putting a harmless one in its place: "1e-999"
    // becomes "1e0", which reads, so only the exponent was at fault; "xe5" becomes "xe0", which
    // still fails.
    QString small = t;
    small.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("e0"));
    return bool(numberOf(small, kind));
}

} // namespace

NumberText acceptedNumberText(const QString& text, NumberKind kind, ZeroRule rule)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {NumberText::Accepted, rule == ZeroRule::BlankIsZero ? QStringLiteral("0") : QString()};
    if (const auto v = numberOf(t, kind)) {
        // Zero stays partial because it may be the start of "0.5"; if nothing follows,
        // settledNumberText empties it.
        if (*v == 0 && rule == ZeroRule::ZeroEmpties)
            return {NumberText::Partial, t};
        return {NumberText::Accepted, t};
    }
    if (isOutOfRange(t, kind))
        return {NumberText::OutOfRange, t};
    // A sign, a decimal separator or an exponent mark on its own way to a number.
    if (numberOf(t + u'1', kind))
        return {NumberText::Partial, t};
    // The default state is Refused. For an integer, "-" is partial because "-1" reads, but "12a"
    // ends here because "12a1" does not.
    return {};
}

QString settledNumberText(const QString& text, NumberKind kind, ZeroRule rule)
{
    const NumberText n = acceptedNumberText(text, kind, rule);
    if (n.state == NumberText::Accepted || n.state == NumberText::OutOfRange)
        return n.text;
    // Partial and refused texts are dropped: "-" settles to "0" under BlankIsZero and to an empty
    // text under ZeroEmpties.
    return rule == ZeroRule::BlankIsZero ? QStringLiteral("0") : QString();
}

QString decimalSeparator()
{
    return numberLocale().decimalPoint();
}

qint64 integerOf(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

double floatOf(const QString& text)
{
    bool ok = false;
    const double v = numberLocale().toDouble(text.trimmed(), &ok);
    // A blank text throws as well, unlike in integerOf, where it gives 0.
    if (!ok || !std::isfinite(v))
        throw Error(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

NumberValidator::NumberValidator(NumberKind kind, ZeroRule rule, QObject* parent)
    : QValidator(parent), m_kind(kind), m_rule(rule)
{
}

QValidator::State NumberValidator::validate(QString& input, int& pos) const
{
    const NumberText n = acceptedNumberText(input, m_kind, m_rule);
    if (n.state == NumberText::Refused)
        return Invalid;
    if (n.text != input) {
        // The trim cuts at the ends: the cursor keeps its place relative to the end.
        const int fromEnd = int(input.size()) - pos;
        input = n.text;
        // The text can also grow: under BlankIsZero an empty input becomes "0" and the cursor
        // moves from 0 to 1. The bounds matter when blanks after the cursor are cut: " 5 " with
        // the cursor at 0 would otherwise give -2.
        pos = qBound(0, int(input.size()) - fromEnd, int(input.size()));
    }
    // Out of range counts as intermediate like a partial text, so the keystroke stays in the
    // editor.
    return n.state == NumberText::Accepted ? Acceptable : Intermediate;
}

void NumberValidator::fixup(QString& input) const
{
    input = settledNumberText(input, m_kind, m_rule);
}

} // namespace dv::datasheet
