// The old engine's operators and text and number functions, registered as dv_ functions.

#include "archive/dialect/call.h"
#include "archive/dialect/dialect.h"
#include "archive/dialect/format.h"
#include "archive/dialect/numbers.h"

#include <cmath>
#include <limits>

namespace archive::dialect::detail {

// ---------------------------------------------------------------------------------------------
// Call

Call::Call(sqlite3_context* ctx, int argc, sqlite3_value** argv)
    : m_ctx(ctx), m_argc(argc), m_argv(argv),
      m_context(static_cast<ConnectionContext*>(sqlite3_user_data(ctx)))
{
}

// An index past the arguments given counts as not null, so a missing optional argument has to be
// told apart by the argument count.
bool Call::isNull(int i) const
{
    return i < m_argc && sqlite3_value_type(m_argv[i]) == SQLITE_NULL;
}

// Looks at the arguments actually passed, so an omitted optional argument does not make a result
// null.
bool Call::anyNull() const
{
    for (int i = 0; i < m_argc; ++i) {
        if (isNull(i))
            return true;
    }
    return false;
}

QString Call::text(int i) const
{
    sqlite3_value* v = m_argv[i];
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return numbers::toText(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return numbers::toText(sqlite3_value_double(v), locale().decimalPoint().at(0));
    case SQLITE_NULL:
        return {};
    default: {
        // The text call must come before the byte count: it brings the value into UTF-8, and the
        // count then belongs to that form.
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QString::fromUtf8(p, sqlite3_value_bytes(v));
    }
    }
}

// Nullopt covers null, blobs and texts that do not parse. Integers beyond 2^53 can lose their last
// digits here, which is why several functions handle integers before calling this.
std::optional<double> Call::tryNumber(int i) const
{
    sqlite3_value* v = m_argv[i];
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return double(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_TEXT:
        return numbers::parse(text(i), locale());
    default:
        return std::nullopt;
    }
}

// Null throws here as well, so callers answer null arguments first. The offending text is cut to
// 60 characters for the message.
double Call::number(int i) const
{
    auto v = tryNumber(i);
    if (!v)
        throw FunctionError(QStringLiteral("Type mismatch: \"%1\" is not a number.").arg(text(i).left(60)));
    return *v;
}

// Integers are returned untouched and keep all 64 bits. Everything else is rounded half to even,
// so 2.5 gives 2 and 3.5 gives 4.
qint64 Call::wholeNumber(int i) const
{
    if (type(i) == SQLITE_INTEGER)
        return sqlite3_value_int64(m_argv[i]);
    double v = numbers::round(number(i), 0, numbers::Rounding::HalfEven);
    // Written as a negated "less than" so that NaN fails too. The bound lies just under 2^63,
    // which keeps the cast below defined.
    if (!(std::fabs(v) < 9.2e18))
        throw FunctionError(QStringLiteral("Overflow: %1 is too large.").arg(v));
    return qint64(v);
}

// A number is taken as a day number as it stands; only text goes through date parsing.
std::optional<double> Call::tryDayNumber(int i) const
{
    switch (type(i)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_value_double(m_argv[i]);
    case SQLITE_TEXT:
        return dates::parseText(text(i), locale());
    default:
        return std::nullopt;
    }
}

// Fails in two separate ways: the argument is no date at all, or it is a day number that has no
// Moment.
Moment Call::moment(int i) const
{
    auto d = tryDayNumber(i);
    if (!d)
        throw FunctionError(QStringLiteral("Type mismatch: \"%1\" is not a date.").arg(text(i).left(60)));
    auto m = toMoment(*d);
    if (!m)
        throw FunctionError(QStringLiteral("The date %1 is out of range.").arg(*d));
    return *m;
}

// Passing -1 reads the connection's length limit without changing it. Functions that build long
// texts call this beforehand, so an oversized result is refused before its memory is allocated.
void Call::checkLength(qint64 chars) const
{
    if (chars > sqlite3_limit(sqlite3_context_db_handle(m_ctx), SQLITE_LIMIT_LENGTH, -1))
        throw std::length_error("too big");
}

void Call::result(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    checkLength(utf8.size());
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because utf8 is destroyed
    // on return.
    sqlite3_result_text(m_ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Infinity and NaN stop here for every function that returns a double, so the arithmetic functions
// need no overflow test of their own. SQLite would otherwise store NaN as NULL.
void Call::result(double v)
{
    if (!std::isfinite(v))
        throw FunctionError(QStringLiteral("Overflow: the result is no finite number."));
    sqlite3_result_double(m_ctx, v);
}

void Call::resultInteger(qint64 v)
{
    sqlite3_result_int64(m_ctx, v);
}

void Call::resultNull()
{
    sqlite3_result_null(m_ctx);
}

// The range is tested on the date before it is turned into a day number, so an out-of-range date
// raises an error instead of being stored.
void Call::resultDate(const Moment& m)
{
    if (!inDateRange(m.date))
        throw FunctionError(QStringLiteral("The date is out of range."));
    sqlite3_result_double(m_ctx, toDayNumber(m));
}

void typeMismatch(const char* function, const QString& value)
{
    throw FunctionError(
        QStringLiteral("Type mismatch in %1: \"%2\".").arg(QLatin1String(function), value.left(60)));
}

namespace {

[[noreturn]] void invalidArgument(const char* function)
{
    throw FunctionError(QStringLiteral("Invalid argument in %1.").arg(QLatin1String(function)));
}

// Windows-1252 characters 128-159, which the old engine's Chr and Asc used.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Codes 128 to 159 go through the table, so 128 gives U+20AC and 153 gives U+2122. Other codes up
// to 0xFFFF are used directly as one UTF-16 unit.
QChar charFromCode(qint64 code, const char* function)
{
    if (code < 0 || code > 0xFFFF)
        invalidArgument(function);
    if (code >= 128 && code < 160)
        return QChar(kCp1252High[code - 128]);
    return QChar(char16_t(code));
}

bool isNumericType(int t)
{
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// ---------------------------------------------------------------------------------------------
// Operators

void add(Call& c)
{
    // A null on either side makes the sum null, unlike & in concat, where one null counts as empty
    // text.
    if (c.anyNull()) {
        c.resultNull();
        return;
    }
    // The types decide between joining and adding: "1" + "2" gives "12", but "1" + 2 gives 3.
    int ta = c.type(0), tb = c.type(1);
    if (ta == SQLITE_TEXT && tb == SQLITE_TEXT) {
        c.checkLength(qint64(sqlite3_value_bytes(c.value(0))) + sqlite3_value_bytes(c.value(1)));
        c.result(c.text(0) + c.text(1));
        return;
    }
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
        qint64 r;
        // Two integers are added exactly. If the sum does not fit 64 bits, control falls through
        // to the addition in double below.
        if (!__builtin_add_overflow(sqlite3_value_int64(c.value(0)), sqlite3_value_int64(c.value(1)), &r)) {
            c.resultInteger(r);
            return;
        }
    }
    // Blobs are turned away before the conversions, so their raw bytes do not end up in the
    // message text.
    if (ta == SQLITE_BLOB || tb == SQLITE_BLOB)
        typeMismatch("+", QStringLiteral("binary data"));
    auto a = c.tryNumber(0);
    auto b = c.tryNumber(1);
    if (!a)
        typeMismatch("+", c.text(0));
    if (!b)
        typeMismatch("+", c.text(1));
    c.result(*a + *b);
}

// Null only when both sides are null. With a single null the other side is returned as text,
// because text() gives an empty string for null.
void concat(Call& c)
{
    if (c.isNull(0) && c.isNull(1)) {
        c.resultNull();
        return;
    }
    c.checkLength(qint64(sqlite3_value_bytes(c.value(0))) + sqlite3_value_bytes(c.value(1)));
    c.result(c.text(0) + c.text(1));
}

// Works in double even for two integers, so 7 / 2 gives 3.5. A zero divisor is caught before
// dividing, which covers 0 / 0 as well.
void divide(Call& c)
{
    if (c.anyNull()) {
        c.resultNull();
        return;
    }
    double a = c.number(0), b = c.number(1);
    if (b == 0)
        throw FunctionError(QStringLiteral("Division by zero."));
    c.result(a / b);
}

// The whole-number operands of \ and Mod; false when either is null (the result is then null).
bool wholeOperands(Call& c, qint64& a, qint64& b)
{
    // The null result is already set here, so a caller that gets false must return without setting
    // another.
    if (c.anyNull()) {
        c.resultNull();
        return false;
    }
    a = c.wholeNumber(0);
    b = c.wholeNumber(1);
    if (b == 0)
        throw FunctionError(QStringLiteral("Division by zero."));
    return true;
}

void integerDivide(Call& c)
{
    qint64 a = 0, b = 0;
    if (!wholeOperands(c, a, b))
        return;
    // The lowest 64-bit integer divided by -1 does not fit qint64 and would be undefined
    // behaviour, so this one case is answered as a double.
    if (b == -1 && a == std::numeric_limits<qint64>::min()) {
        c.result(-double(a));
        return;
    }
    c.resultInteger(a / b);
}

void modulo(Call& c)
{
    qint64 a = 0, b = 0;
    if (!wholeOperands(c, a, b))
        return;
    // A remainder by -1 is 0 for any number; computing it for the lowest integer would be
    // undefined. Otherwise the sign follows the left operand, so -7 Mod 3 gives -1.
    c.resultInteger(b == -1 ? 0 : a % b);
}

void power(Call& c)
{
    if (c.anyNull()) {
        c.resultNull();
        return;
    }
    double r = std::pow(c.number(0), c.number(1));
    // pow gives NaN for a negative base with a fractional exponent, such as (-8) ^ 0.5. Infinite
    // results, such as 10 ^ 400, are left to result(), which reports an overflow.
    if (std::isnan(r))
        invalidArgument("^");
    c.result(r);
}

// Works bit by bit on the rounded operands. It serves yes/no values too, as these are -1 and 0: -1
// with 0 gives -1, -1 with -1 gives 0.
void exclusiveOr(Call& c)
{
    if (c.anyNull()) {
        c.resultNull();
        return;
    }
    c.resultInteger(c.wholeNumber(0) ^ c.wholeNumber(1));
}

// ---------------------------------------------------------------------------------------------
// Texts

qint64 nonNegative(Call& c, int i, const char* function)
{
    // The sign is tested after rounding, so -0.4 becomes 0 and is accepted.
    qint64 n = c.wholeNumber(i);
    if (n < 0)
        invalidArgument(function);
    return n;
}

void left(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    qint64 n = nonNegative(c, 1, "Left");
    QString s = c.text(0);
    // Capping the count at the text's length comes before the cast, as a count beyond the int
    // range would be changed by it.
    c.result(s.left(int(std::min<qint64>(n, s.size()))));
}

void right(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    qint64 n = nonNegative(c, 1, "Right");
    QString s = c.text(0);
    c.result(s.right(int(std::min<qint64>(n, s.size()))));
}

void mid(Call& c)
{
    // Registered for any number of arguments, so the count has to be checked before an argument is
    // read.
    if (c.count() < 2 || c.count() > 3)
        invalidArgument("Mid");
    if (c.anyNull())
        return c.resultNull();
    qint64 start = c.wholeNumber(1);
    if (start < 1)
        invalidArgument("Mid");
    // Without a length the rest of the text is taken. Mid("abcd", 2, 2) gives "bc", Mid("abcd", 2)
    // gives "bcd".
    qint64 length = c.count() == 3 ? nonNegative(c, 2, "Mid") : std::numeric_limits<int>::max();
    QString s = c.text(0);
    // A start beyond the end gives empty text, not null and not an error.
    if (start > s.size())
        return c.result(QString());
    c.result(s.mid(int(start - 1), int(std::min<qint64>(length, s.size()))));
}

// Counts UTF-16 units of the text form, so 12.5 has length 4 and a character outside the basic
// plane counts as 2.
void len(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    c.resultInteger(c.text(0).size());
}

// A missing or null mode compares without regard to case. Mode 0 respects case, 1 and 2 both
// ignore it, and other modes are an error in the calling function's name.
Qt::CaseSensitivity compareMode(Call& c, int i, const char* function)
{
    if (i >= c.count() || c.isNull(i))
        return Qt::CaseInsensitive;
    qint64 mode = c.wholeNumber(i);
    if (mode == 0)
        return Qt::CaseSensitive;
    if (mode == 1 || mode == 2)
        return Qt::CaseInsensitive;
    invalidArgument(function);
}

void instr(Call& c)
{
    // InStr([start,] text, sought[, compare])
    if (c.count() < 2 || c.count() > 4)
        invalidArgument("InStr");
    // With three arguments the first is taken as the start, so a compare mode can only be given
    // together with a start.
    int first = c.count() == 2 ? 0 : 1;
    qint64 start = 1;
    if (first == 1) {
        if (c.isNull(0))
            return c.resultNull();
        start = c.wholeNumber(0);
        if (start < 1)
            invalidArgument("InStr");
    }
    if (c.isNull(first) || c.isNull(first + 1))
        return c.resultNull();
    Qt::CaseSensitivity cs = compareMode(c, first + 2, "InStr");
    QString s = c.text(first), sought = c.text(first + 1);
    // This test comes before the one for an empty sought text, so searching an empty text gives 0
    // whatever is sought.
    if (start > s.size())
        return c.resultInteger(0);
    if (sought.isEmpty())
        return c.resultInteger(start);
    // indexOf counts from 0 and gives -1 for no match; adding 1 turns that into a position from 1,
    // or 0 for none.
    c.resultInteger(s.indexOf(sought, int(start - 1), cs) + 1);
}

// Gives a plain text-to-text function its SQLite form, with null passed through. The function is a
// template argument, so each one yields its own entry point for the table below.
template <QString (*F)(const QString&)> void textFunction(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    c.result(F(c.text(0)));
}

// Character by character, as the old engine did: "ß" stays one letter.
QString upper(const QString& s)
{
    QString out = s;
    for (QChar& c : out) {
        // Half of a surrogate pair has no case of its own, so letters outside the basic plane stay
        // as they are.
        if (!c.isSurrogate())
            c = c.toUpper();
    }
    return out;
}
QString lower(const QString& s)
{
    QString out = s;
    for (QChar& c : out) {
        if (!c.isSurrogate())
            c = c.toLower();
    }
    return out;
}
// Removes the plain space only; tabs, line breaks and non-breaking spaces stay. trimRight follows
// the same rule.
QString trimLeft(const QString& s)
{
    int i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    return s.mid(i);
}
QString trimRight(const QString& s)
{
    int i = int(s.size());
    while (i > 0 && s[i - 1] == u' ')
        --i;
    return s.left(i);
}
QString trimBoth(const QString& s)
{
    return trimLeft(trimRight(s));
}

void replace(Call& c)
{
    // Replace(text, find, with[, start[, count[, compare]]]); the result begins at start.
    if (c.count() < 3 || c.count() > 6)
        invalidArgument("Replace");
    // The sixth argument is left out of the null test because compareMode reads a null there as
    // its default.
    for (int i = 0; i < std::min(c.count(), 5); ++i) {
        if (c.isNull(i))
            return c.resultNull();
    }
    qint64 start = c.count() > 3 ? c.wholeNumber(3) : 1;
    // A count of -1 means no limit.
    qint64 count = c.count() > 4 ? c.wholeNumber(4) : -1;
    if (start < 1 || count < -1)
        invalidArgument("Replace");
    Qt::CaseSensitivity cs = compareMode(c, 5, "Replace");
    QString s = c.text(0);
    if (start > s.size())
        return c.result(QString());
    // The text before start is dropped for good: Replace("abcabc", "b", "x", 3) gives "caxc".
    s = s.mid(int(start - 1));
    const QString find = c.text(1), with = c.text(2);
    // An empty find text would match at the same place for ever, so it has to leave before the
    // loop.
    if (find.isEmpty() || count == 0)
        return c.result(s);
    QString out;
    qint64 length = 0;
    int from = 0;
    qint64 done = 0;
    for (;;) {
        // A reached limit is treated like no further match. For "aXbXc" with X replaced by "-" and
        // count 1, the first pass gives "a-", and the rest "bXc" is appended after the loop.
        int at = count >= 0 && done >= count ? -1 : int(s.indexOf(find, from, cs));
        if (at < 0)
            break;
        length += (at - from) + with.size();
        // Checked before each append, so a long replacement stops at the limit instead of filling
        // memory first.
        c.checkLength(length);
        out += QStringView(s).mid(from, at - from);
        out += with;
        // The search goes on behind the match in the source text. Inserted text is not searched
        // again, so replacing "a" with "aa" ends.
        from = at + int(find.size());
        ++done;
    }
    out += QStringView(s).mid(from);
    c.result(out);
}

void space(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    qint64 n = nonNegative(c, 0, "Space");
    // The limit is an int, so a count that passes this check also fits the cast below.
    c.checkLength(n);
    c.result(QString(int(n), u' '));
}

void string(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    qint64 n = nonNegative(c, 0, "String");
    QString ch;
    if (c.type(1) == SQLITE_TEXT) {
        ch = c.text(1).left(1);
        if (ch.isEmpty())
            invalidArgument("String");
        // A character outside the basic plane takes two units; keeping just the first would repeat
        // half a character.
        if (ch[0].isHighSurrogate() && c.text(1).size() > 1)
            ch = c.text(1).left(2);
    } else {
        qint64 code = c.wholeNumber(1);
        // Tested before the remainder is taken, because -256 % 256 is 0 and would pass as a valid
        // code.
        if (code < 0)
            invalidArgument("String");
        // Codes wrap at 256, so 321 gives the same character as 65, "A".
        ch = charFromCode(code % 256, "String");
    }
    c.checkLength(n * ch.toUtf8().size());
    c.result(ch.repeated(int(n)));
}

void chr(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    c.result(QString(charFromCode(c.wholeNumber(0), "Chr")));
}

void asc(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    QString s = c.text(0);
    if (s.isEmpty())
        invalidArgument("Asc");
    char16_t u = s[0].unicode();
    // Reverses the table used by Chr, so U+20AC gives 128 again. It runs first, since the plain
    // unit value would otherwise be returned for these characters.
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == u)
            return c.resultInteger(128 + i);
    }
    // A surrogate pair gives its full code point. That is above 0xFFFF, so Chr does not accept it
    // back.
    if (s[0].isHighSurrogate() && s.size() > 1)
        return c.resultInteger(QChar::surrogateToUcs4(s[0], s[1]));
    c.resultInteger(u);
}

void strcomp(Call& c)
{
    if (c.count() < 2 || c.count() > 3)
        invalidArgument("StrComp");
    if (c.isNull(0) || c.isNull(1))
        return c.resultNull();
    Qt::CaseSensitivity cs = compareMode(c, 2, "StrComp");
    QString a = c.text(0), b = c.text(1);
    // The case-sensitive mode orders by code unit, the other by the connection's collator, so the
    // two can order the same texts differently.
    int r = cs == Qt::CaseSensitive ? a.compare(b, Qt::CaseSensitive) : c.context().collator.compare(a, b);
    // Comparisons promise only the sign of their result, so it is reduced to -1, 0 or 1.
    c.resultInteger(r < 0 ? -1 : (r > 0 ? 1 : 0));
}

// Writes a point whatever the locale, unlike cstr, and puts a blank where a minus would stand:
// 12.5 gives " 12.5". Text that is no number is an error.
void str(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    QString s;
    if (c.integerType(0)) {
        s = numbers::toText(qint64(sqlite3_value_int64(c.value(0))));
    } else {
        double v = c.number(0);
        s = numbers::toText(v, u'.');
    }
    c.result(s.startsWith(u'-') ? s : u' ' + s);
}

void cstr(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    c.result(c.text(0));
}

void hex(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    qint64 v = c.wholeNumber(0);
    // Negative values that fit 32 bits are written in 8 digits, so -1 gives FFFFFFFF. Lower ones
    // take the 64-bit form with 16 digits.
    if (v < 0 && v >= std::numeric_limits<qint32>::min())
        return c.result(QString::number(quint32(qint32(v)), 16).toUpper());
    c.result(QString::number(quint64(v), 16).toUpper());
}

void val(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    // Numbers skip the text form, whose decimal separator depends on the locale while numbers::val
    // knows only the point.
    if (isNumericType(c.type(0)))
        return c.result(sqlite3_value_double(c.value(0)));
    c.result(numbers::val(c.text(0)));
}

// ---------------------------------------------------------------------------------------------
// Numbers

template <qint64 Low, qint64 High> void toWhole(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    qint64 v = c.wholeNumber(0);
    // The bounds are inclusive and apply after rounding: for 0 to 255, 255.4 gives 255, but 255.5
    // rounds to the even 256 and overflows.
    if (v < Low || v > High)
        throw FunctionError(QStringLiteral("Overflow: %1 does not fit the type.").arg(v));
    c.resultInteger(v);
}

void cbool(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    // Words are tried first, in any case and with surrounding whitespace ignored. Other texts must
    // be numbers, so "0" gives 0, "5" gives -1 and "abc" is a type mismatch.
    if (c.type(0) == SQLITE_TEXT) {
        QString s = c.text(0).trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return c.resultInteger(-1);
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
            s.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
            return c.resultInteger(0);
    }
    c.resultInteger(c.number(0) != 0 ? -1 : 0);
}

void cdbl(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    c.result(c.number(0));
}

// Keeps four decimals, half to even: 1.00005 gives 1, 1.00015 gives 1.0002.
void ccur(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    c.result(numbers::round(c.number(0), 4, numbers::Rounding::HalfEven));
}

template <double (*F)(double)> void wholePart(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    // Integers are already whole and are returned as they are, since a trip through double could
    // change large ones.
    if (c.integerType(0))
        return c.resultInteger(sqlite3_value_int64(c.value(0)));
    c.result(F(c.number(0)));
}

// Goes down for negative numbers, so -2.5 gives -3, where truncOf gives -2.
double floorOf(double v)
{
    return std::floor(v);
}
double truncOf(double v)
{
    return std::trunc(v);
}

void roundFunction(Call& c)
{
    if (c.count() < 1 || c.count() > 2)
        invalidArgument("Round");
    if (c.anyNull())
        return c.resultNull();
    qint64 digits = c.count() == 2 ? c.wholeNumber(1) : 0;
    // The digits are checked before the shortcut for integers, so a bad digit count is an error
    // whatever the first argument is.
    if (digits < 0 || digits > 22)
        invalidArgument("Round");
    if (c.integerType(0))
        return c.resultInteger(sqlite3_value_int64(c.value(0)));
    c.result(numbers::round(c.number(0), int(digits), numbers::Rounding::HalfEven));
}

void absFunction(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    if (c.integerType(0)) {
        qint64 v = sqlite3_value_int64(c.value(0));
        // The lowest integer has no positive counterpart in 64 bits; it falls through and is
        // answered as a double.
        if (v != std::numeric_limits<qint64>::min())
            return c.resultInteger(v < 0 ? -v : v);
    }
    c.result(std::fabs(c.number(0)));
}

void sgn(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    double v = c.number(0);
    c.resultInteger(v > 0 ? 1 : (v < 0 ? -1 : 0));
}

void sqr(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    double v = c.number(0);
    if (v < 0)
        invalidArgument("Sqr");
    c.result(std::sqrt(v));
}

// Null gives 0 here instead of null. What counts is whether a number was found, not its value, so
// the text "0" gives -1.
void isNumeric(Call& c)
{
    if (c.isNull(0))
        return c.resultInteger(0);
    c.resultInteger(c.type(0) != SQLITE_BLOB && c.tryNumber(0) ? -1 : 0);
}

void formatFunction(Call& c)
{
    if (c.count() < 1 || c.count() > 4)
        invalidArgument("Format");
    format::Value v;
    switch (c.type(0)) {
    // A null is not answered here: the value keeps its default state, and format() decides what
    // comes of it.
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        v.kind = format::Value::Number;
        v.integer = true;
        v.number = double(sqlite3_value_int64(c.value(0)));
        break;
    case SQLITE_FLOAT:
        v.kind = format::Value::Number;
        v.number = sqlite3_value_double(c.value(0));
        break;
    default:
        v.kind = format::Value::Text;
        v.text = c.text(0);
        break;
    }
    QString pattern = c.count() > 1 && !c.isNull(1) ? c.text(1) : QString();
    int firstDay = firstDayArgument(c, 2);
    int firstWeek = 1;
    if (c.count() > 3 && !c.isNull(3)) {
        qint64 w = c.wholeNumber(3);
        if (w < 0 || w > 3)
            invalidArgument("Format");
        // 0 is accepted and treated like 1.
        firstWeek = w == 0 ? 1 : int(w);
    }
    auto r = format::format(v, pattern, firstDay, firstWeek, c.locale());
    if (r)
        c.result(*r);
    else
        c.resultNull();
}

} // namespace

// Appends to the caller's list and leaves its entries alone. An argument count of -1 lets SQLite
// pass any number of arguments, so a function listed that way must check the count itself, as
// those here do.
void textFunctions(std::vector<FunctionEntry>* out)
{
    std::vector<FunctionEntry> list = {
        {"dv_add", 2, entry<add>},
        {"dv_cat", 2, entry<concat>},
        {"dv_div", 2, entry<divide>},
        {"dv_idiv", 2, entry<integerDivide>},
        {"dv_mod", 2, entry<modulo>},
        {"dv_pow", 2, entry<power>},
        {"dv_xor", 2, entry<exclusiveOr>},
        {"dv_left", 2, entry<left>},
        {"dv_right", 2, entry<right>},
        {"dv_mid", -1, entry<mid>},
        {"dv_len", 1, entry<len>},
        {"dv_instr", -1, entry<instr>},
        {"dv_ucase", 1, entry<textFunction<upper>>},
        {"dv_lcase", 1, entry<textFunction<lower>>},
        {"dv_trim", 1, entry<textFunction<trimBoth>>},
        {"dv_ltrim", 1, entry<textFunction<trimLeft>>},
        {"dv_rtrim", 1, entry<textFunction<trimRight>>},
        {"dv_replace", -1, entry<replace>},
        {"dv_space", 1, entry<space>},
        {"dv_string", 2, entry<string>},
        {"dv_chr", 1, entry<chr>},
        {"dv_asc", 1, entry<asc>},
        {"dv_strcomp", -1, entry<strcomp>},
        {"dv_str", 1, entry<str>},
        {"dv_cstr", 1, entry<cstr>},
        {"dv_hex", 1, entry<hex>},
        {"dv_val", 1, entry<val>},
        {"dv_cint", 1, entry<toWhole<-32768, 32767>>},
        {"dv_clng", 1, entry<toWhole<-2147483648LL, 2147483647LL>>},
        {"dv_cbyte", 1, entry<toWhole<0, 255>>},
        {"dv_cbool", 1, entry<cbool>},
        {"dv_cdbl", 1, entry<cdbl>},
        {"dv_ccur", 1, entry<ccur>},
        {"dv_int", 1, entry<wholePart<floorOf>>},
        {"dv_fix", 1, entry<wholePart<truncOf>>},
        {"dv_round", -1, entry<roundFunction>},
        {"dv_abs", 1, entry<absFunction>},
        {"dv_sgn", 1, entry<sgn>},
        {"dv_sqr", 1, entry<sqr>},
        {"dv_isnumeric", 1, entry<isNumeric>},
        {"dv_format", -1, entry<formatFunction>},
    };
    out->insert(out->end(), list.begin(), list.end());
}

} // namespace archive::dialect::detail
