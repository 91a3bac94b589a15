/*
 * Turns one value into text according to a pattern or the name of a predefined format. Control
 * enters at format(), which compares the pattern with the known names first and otherwise splits
 * it into sections and lets the first section decide whether value and pattern go to the number,
 * date or text formatter. These formatters work in two stages: a scanner cuts the pattern into
 * elements, then a loop over the elements writes the output, so facts about the whole pattern are
 * known before anything is written. Nothing is kept between calls; the locale is handed down as an
 * argument. A value that cannot be read the way the pattern wants comes back as plain text instead
 * of failing.
 */
#include "archive/dialect/format.h"

#include "archive/dialect/dates.h"
#include "archive/dialect/numbers.h"

#include <QTime>
#include <QVector>
#include <cmath>

namespace archive::dialect::format {

namespace {

using numbers::Rounding;

// Splits a pattern at ";" outside quotes and escapes.
QStringList sections(const QString& pattern)
{
    // Quotes and backslashes stay in the pieces, because literalOf, classify and the element
    // scanners interpret them again. The result has at least one entry, even for an empty pattern,
    // so callers may read index 0 unchecked. For example 0;(0) gives two sections and 0;;; gives
    // four, the last three empty.
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < pattern.size(); ++i) {
        QChar c = pattern[i];
        if (c == u'"')
            quoted = !quoted;
        // An escaped pair is copied whole, so \; does not split and \" does not open a quoted
        // text. Inside quotes a backslash is an ordinary character.
        if (!quoted && c == u'\\' && i + 1 < pattern.size()) {
            cur += c;
            cur += pattern[++i];
            continue;
        }
        if (!quoted && c == u';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last section has no semicolon after it and is added here. After an unclosed quote this
    // takes in the whole rest of the pattern, later semicolons included.
    out << cur;
    return out;
}

// The text a section shows without any value: its quoted texts and other characters.
QString literalOf(const QString& section)
{
    // Placeholders have no meaning here: a 0 or # in the section is copied as that character. An
    // unclosed quote runs to the end, and a backslash at the very end stands for itself.
    QString out;
    for (int i = 0; i < section.size(); ++i) {
        QChar c = section[i];
        if (c == u'"') {
            int end = int(section.indexOf(u'"', i + 1));
            if (end < 0)
                end = int(section.size());
            out += section.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == u'\\' && i + 1 < section.size()) {
            out += section[++i];
        } else {
            out += c;
        }
    }
    return out;
}

// Decides which formatter runs and how the value is read: as a moment, as a number or as a string.
enum class PatternKind
{
    Date,
    Number,
    Text,
};

PatternKind classify(const QString& section)
{
    bool digit = false, date = false, text = false;
    for (int i = 0; i < section.size(); ++i) {
        QChar c = section[i];
        if (c == u'"') {
            int end = int(section.indexOf(u'"', i + 1));
            // With no closing quote the index jumps to the end and the scan stops, the same
            // reading the other scanners give an unclosed quote.
            i = end < 0 ? int(section.size()) : end;
            continue;
        }
        if (c == u'\\') {
            ++i;
            continue;
        }
        // Lower-casing makes DD and dd equal. A lone a is not a date letter; it counts when it
        // starts one of the three AM/PM spellings.
        char16_t l = c.toLower().unicode();
        if (l == u'0' || l == u'#')
            digit = true;
        else if (QStringView(u"dmyhnswqtc").contains(QChar(l)))
            date = true;
        else if (l == u'a' && (section.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0 ||
                               section.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0 ||
                               section.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0))
            date = true;
        else if (QStringView(u"@&<>!").contains(c))
            text = true;
    }
    if (digit)
        return PatternKind::Number;
    if (date)
        return PatternKind::Date;
    return text ? PatternKind::Text : PatternKind::Number;
}

// ---------------------------------------------------------------------------------------------
// Dates

QString separatorIn(const QString& qtFormat, QChar fallback)
{
    // Takes the first character that is no letter, space or quote as the separator: dd.MM.yyyy
    // gives a dot. The fallback serves formats made of letters and spaces alone.
    for (QChar c : qtFormat) {
        if (!c.isLetter() && !c.isSpace() && c != u'\'')
            return QString(c);
    }
    return QString(fallback);
}

// Returns a format in Qt's own letters, meant for QLocale::toString and not for dateTokens. The
// check for yyyy must come before the replacement, since replacing yy inside yyyy would double it
// to eight letters. So d/M/yy becomes d/M/yyyy.
QString shortDateFormat(const QLocale& locale)
{
    QString f = locale.dateFormat(QLocale::ShortFormat);
    // The old system's short dates show four-digit years.
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

// Builds a time format with seconds from the locale's short one by inserting them right after the
// minutes: h:mm AP becomes h:mm:ss AP. A format that already has seconds, or has no mm to attach
// them to, is returned unchanged.
QString longTimeFormat(const QLocale& locale)
{
    QString f = locale.timeFormat(QLocale::ShortFormat);
    if (!f.contains(u's')) {
        int m = int(f.lastIndexOf(QLatin1String("mm")));
        if (m >= 0)
            f.insert(m + 2, QLatin1String(":ss"));
    }
    return f;
}

// The seconds must lie within one day, 0 to 86399, because QTime is invalid beyond that and
// longTime would then have no time to print.
QTime timeOf(const Moment& m)
{
    return QTime::fromMSecsSinceStartOfDay(m.seconds() * 1000);
}

QString shortDate(const Moment& m, const QLocale& locale)
{
    return locale.toString(m.date, shortDateFormat(locale));
}

QString longDate(const Moment& m, const QLocale& locale)
{
    return locale.toString(m.date, QLocale::LongFormat);
}

QString longTime(const Moment& m, const QLocale& locale)
{
    return locale.toString(timeOf(m), longTimeFormat(locale));
}

// Leaves out the half that carries no information: midnight shows the date alone, and a time on
// day zero shows the time alone. The midnight test comes first, so day zero at midnight still
// prints its date rather than nothing useful.
QString generalDate(const Moment& m, const QLocale& locale)
{
    bool noDate = m.date == dayZero();
    if (m.msecs == 0)
        return shortDate(m, locale);
    if (noDate)
        return longTime(m, locale);
    return shortDate(m, locale) + u' ' + longTime(m, locale);
}

// The spelling in text matters for tokens too, since am/pm and a/p copy their output from it.
struct DateToken
{
    QString token; // lower case; empty for a literal
    QString text;  // the literal, or the token as written
};

// Cuts the pattern greedily from left to right, so dd.mm yields dd, a literal dot and mm. Slash
// and colon get tokens of their own because formatDate replaces them by the locale's separators; a
// quoted or escaped one stays a literal.
QVector<DateToken> dateTokens(const QString& p)
{
    // Among tokens beginning alike, the longer must stand before the shorter, because the first
    // match wins. With d ahead of dd, the pattern dd would be read as two single days. A run
    // longer than the longest token is split: seven d give dddddd and d.
    static const char* const tokens[] = {
        "dddddd", "ddddd", "dddd", "ddd", "dd", "d", "ww", "w", "mmmm",  "mmm",   "mm",  "m",    "q", "yyyy",
        "yy",     "y",     "hh",   "h",   "nn", "n", "ss", "s", "ttttt", "am/pm", "a/p", "ampm", "c"};
    QVector<DateToken> out;
    // Joins neighbouring literals into one entry, recognised by the empty token.
    auto literal = [&out](const QString& s) {
        if (!out.isEmpty() && out.back().token.isEmpty())
            out.back().text += s;
        else
            out.push_back({QString(), s});
    };
    for (int i = 0; i < p.size();) {
        QChar c = p[i];
        if (c == u'"') {
            int end = int(p.indexOf(u'"', i + 1));
            if (end < 0)
                end = int(p.size());
            literal(p.mid(i + 1, end - i - 1));
            // Continues behind the closing quote. For an unclosed one this lands past the end,
            // which ends the loop.
            i = end + 1;
            continue;
        }
        if (c == u'\\' && i + 1 < p.size()) {
            literal(QString(p[i + 1]));
            i += 2;
            continue;
        }
        bool matched = false;
        for (const char* t : tokens) {
            int len = int(strlen(t));
            if (p.mid(i, len).compare(QLatin1String(t), Qt::CaseInsensitive) == 0) {
                out.push_back({QLatin1String(t), p.mid(i, len)});
                i += len;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (c == u'/' || c == u':')
            out.push_back({QString(c), QString(c)});
        else
            literal(QString(c));
        ++i;
    }
    return out;
}

QString two(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

// Looks over all tokens once before writing, since an AM/PM mark usually follows the hour it
// affects and a day may follow the month name it affects. firstDay and firstWeek matter just to w
// and ww.
QString formatDate(const Moment& m, const QString& pattern, int firstDay, int firstWeek,
                   const QLocale& locale)
{
    QVector<DateToken> tokens = dateTokens(pattern);
    bool twelveHours = false, hasDay = false;
    for (const DateToken& t : tokens) {
        if (t.token == QLatin1String("am/pm") || t.token == QLatin1String("a/p") ||
            t.token == QLatin1String("ampm"))
            twelveHours = true;
        // A day number selects the month name form used within a date, otherwise the standalone
        // form is taken. Languages such as Russian spell the two differently. The weekday names
        // ddd and dddd do not count as a day number.
        if (t.token == QLatin1String("d") || t.token == QLatin1String("dd"))
            hasDay = true;
    }
    const QString dateSep = separatorIn(locale.dateFormat(QLocale::ShortFormat), u'/');
    const QString timeSep = separatorIn(locale.timeFormat(QLocale::ShortFormat), u':');
    // Splits the seconds of the day: 47109 gives hour 13, minute 785 % 60 = 5 and second 9.
    const int hour = m.seconds() / 3600, minute = m.seconds() / 60 % 60, second = m.seconds() % 60;
    // On the twelve-hour clock both 0 and 12 show as 12, and 13 shows as 1.
    int hour12 = hour % 12 == 0 ? 12 : hour % 12;

    // Walks from token i in the direction of step, passing over literals and separators, and tests
    // the first real token it meets. Reaching either end of the pattern counts as no match.
    auto neighbourIs = [&](int i, int step, std::initializer_list<const char*> names) {
        for (int j = i + step; j >= 0 && j < tokens.size(); j += step) {
            const QString& t = tokens[j].token;
            if (t.isEmpty() || t == QLatin1String("/") || t == QLatin1String(":"))
                continue;
            for (const char* n : names) {
                if (t == QLatin1String(n))
                    return true;
            }
            return false;
        }
        return false;
    };

    QString out;
    for (int i = 0; i < tokens.size(); ++i) {
        const QString& t = tokens[i].token;
        if (t.isEmpty())
            out += tokens[i].text;
        else if (t == QLatin1String("/"))
            out += dateSep;
        else if (t == QLatin1String(":"))
            out += timeSep;
        else if (t == QLatin1String("c"))
            out += generalDate(m, locale);
        else if (t == QLatin1String("d"))
            out += QString::number(m.date.day());
        else if (t == QLatin1String("dd"))
            out += two(m.date.day());
        else if (t == QLatin1String("ddd"))
            out += locale.dayName(m.date.dayOfWeek(), QLocale::ShortFormat);
        else if (t == QLatin1String("dddd"))
            out += locale.dayName(m.date.dayOfWeek(), QLocale::LongFormat);
        else if (t == QLatin1String("ddddd"))
            out += shortDate(m, locale);
        else if (t == QLatin1String("dddddd"))
            out += longDate(m, locale);
        else if (t == QLatin1String("w"))
            out += QString::number(dates::weekday(m.date, firstDay));
        else if (t == QLatin1String("ww"))
            out += QString::number(dates::weekOfYear(m.date, firstDay, firstWeek));
        else if (t == QLatin1String("m") || t == QLatin1String("mm")) {
            // m right after an hour or right before seconds is the minute.
            bool isMinute = neighbourIs(i, -1, {"h", "hh"}) || neighbourIs(i, 1, {"s", "ss"});
            // In hh:mm the token before mm is hh, so it is the minute. In dd.mm.yyyy the
            // neighbours are dd and yyyy, so it is the month. The tokens n and nn give the minute
            // regardless of their place.
            int v = isMinute ? minute : m.date.month();
            out += t.size() == 1 ? QString::number(v) : two(v);
        } else if (t == QLatin1String("mmm"))
            out += hasDay ? locale.monthName(m.date.month(), QLocale::ShortFormat)
                          : locale.standaloneMonthName(m.date.month(), QLocale::ShortFormat);
        else if (t == QLatin1String("mmmm"))
            out += hasDay ? locale.monthName(m.date.month(), QLocale::LongFormat)
                          : locale.standaloneMonthName(m.date.month(), QLocale::LongFormat);
        else if (t == QLatin1String("q"))
            out += QString::number((m.date.month() - 1) / 3 + 1);
        else if (t == QLatin1String("y"))
            out += QString::number(m.date.dayOfYear());
        else if (t == QLatin1String("yy"))
            out += two(m.date.year() % 100);
        else if (t == QLatin1String("yyyy"))
            out += QString::number(m.date.year());
        else if (t == QLatin1String("h"))
            out += QString::number(twelveHours ? hour12 : hour);
        else if (t == QLatin1String("hh"))
            out += two(twelveHours ? hour12 : hour);
        else if (t == QLatin1String("n"))
            out += QString::number(minute);
        else if (t == QLatin1String("nn"))
            out += two(minute);
        else if (t == QLatin1String("s"))
            out += QString::number(second);
        else if (t == QLatin1String("ss"))
            out += two(second);
        else if (t == QLatin1String("ttttt"))
            out += longTime(m, locale);
        else if (t == QLatin1String("ampm"))
            out += hour < 12 ? locale.amText() : locale.pmText();
        else if (t == QLatin1String("am/pm") || t == QLatin1String("a/p")) {
            // The case of the pattern's letters decides the case of the output.
            const QString& w = tokens[i].text;
            // Hours before 12 take the part left of the slash, later ones the part to its right:
            // at hour 15, AM/PM gives PM and a/p gives p.
            QString word = hour < 12 ? w.section(u'/', 0, 0) : w.section(u'/', 1, 1);
            out += word;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Numbers

struct NumberElement
{
    enum Kind
    {
        Digit,
        Point,
        Comma,
        Percent,
        Exponent,
        Literal,
    };
    Kind kind;
    QChar ch;     // Digit: '0' or '#'
    QString text; // Literal, Exponent ("E+", "e-" ...)
};

// Keeps one element per placeholder so that formatNumberSection can refer to places by index. The
// first dot is the decimal point and later dots are literals. An E counts as an exponent if a plus
// or minus follows directly; otherwise it is a literal.
QVector<NumberElement> numberElements(const QString& s)
{
    QVector<NumberElement> out;
    bool point = false;
    for (int i = 0; i < s.size(); ++i) {
        QChar c = s[i];
        if (c == u'"') {
            int end = int(s.indexOf(u'"', i + 1));
            if (end < 0)
                end = int(s.size());
            out.push_back({NumberElement::Literal, QChar(), s.mid(i + 1, end - i - 1)});
            i = end;
        } else if (c == u'\\' && i + 1 < s.size()) {
            out.push_back({NumberElement::Literal, QChar(), QString(s[++i])});
        } else if (c == u'0' || c == u'#') {
            out.push_back({NumberElement::Digit, c, QString()});
        } else if (c == u'.' && !point) {
            point = true;
            out.push_back({NumberElement::Point, c, QString()});
        } else if (c == u',') {
            out.push_back({NumberElement::Comma, c, QString()});
        } else if (c == u'%') {
            out.push_back({NumberElement::Percent, c, QString()});
        } else if ((c == u'E' || c == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            out.push_back({NumberElement::Exponent, QChar(), s.mid(i, 2)});
            ++i;
        } else {
            out.push_back({NumberElement::Literal, QChar(), QString(c)});
        }
    }
    return out;
}

// Expects bare digits without a sign. A separator goes wherever the count of remaining digits is a
// multiple of three: for 1234567 that is before index 1 and index 4, giving 1, 234 and 567. An
// empty input stays empty.
QString grouped(const QString& digits, const QString& separator)
{
    QString out;
    int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

// Formats the magnitude and ignores the sign, which formatNumber adds. It first sorts the places
// into integer, fraction and exponent, then scales and rounds the value once, and finally walks
// the elements and fills the digits in.
QString formatNumberSection(double value, const QString& section, const QLocale& locale)
{
    QVector<NumberElement> el = numberElements(section);
    // Parts: integer placeholders up to the point or exponent, fraction placeholders after the
    // point, exponent placeholders after E+.
    int pointAt = -1, expAt = -1;
    for (int i = 0; i < el.size(); ++i) {
        if (el[i].kind == NumberElement::Point && pointAt < 0 && expAt < 0)
            pointAt = i;
        if (el[i].kind == NumberElement::Exponent && expAt < 0)
            expAt = i;
    }
    // For 0.00E+00 the point is element 1 and the exponent element 4, so place 0 is integer,
    // places 2 and 3 are fraction, and places 5 and 6 belong to the exponent. Without a point the
    // integer part runs up to the exponent or the end.
    const int intEnd = pointAt >= 0 ? pointAt : (expAt >= 0 ? expAt : int(el.size()));
    const int fracEnd = expAt >= 0 ? expAt : int(el.size());
    QVector<int> intPlaces, fracPlaces, expPlaces;
    int percents = 0;
    for (int i = 0; i < el.size(); ++i) {
        if (el[i].kind == NumberElement::Percent)
            ++percents;
        if (el[i].kind != NumberElement::Digit)
            continue;
        if (i < intEnd)
            intPlaces << i;
        else if (i < fracEnd)
            fracPlaces << i;
        else
            expPlaces << i;
    }
    // A comma between integer placeholders groups thousands; commas after the last one scale by 1000.
    bool grouping = false;
    // In #,##0,, the first comma has places on both sides and turns grouping on, while the last
    // two raise the scale to 2. The value 1234567890 is then divided by a million and shown as
    // 1235 with a group separator. A comma before the first place has no effect.
    int scale = 0;
    for (int i = 0; i < intEnd; ++i) {
        if (el[i].kind != NumberElement::Comma)
            continue;
        bool before = !intPlaces.isEmpty() && intPlaces.first() < i;
        bool after = !intPlaces.isEmpty() && intPlaces.last() > i;
        if (before && after)
            grouping = true;
        else if (before)
            ++scale;
    }
    // Scaling must precede rounding, so that the decimals apply to the number shown: 0.256 through
    // 0.0% becomes 25.6.
    double v = std::fabs(value) * std::pow(100.0, percents) / std::pow(1000.0, scale);
    const int decimals = int(fracPlaces.size());

    int exponent = 0;
    // Zero is left out because its logarithm is not finite; it keeps exponent 0.
    if (expAt >= 0 && v != 0) {
        int intDigits = std::max<int>(1, int(intPlaces.size()));
        // Picks the exponent so that the mantissa fills the integer places. 12300 has logarithm
        // 4.09: one place gives exponent 4 and mantissa 1.23, three places give exponent 2 and
        // mantissa 123.
        exponent = int(std::floor(std::log10(v))) - (intDigits - 1);
        // Rounding can push the mantissa to one digit too many: 9.996 with two decimals becomes
        // 10.00. The exponent is then raised by one, and the second round finds 0.9996, which
        // rounds to 1.00 and fits.
        for (int tries = 0; tries < 2; ++tries) {
            numbers::Decimal m =
                numbers::toDecimal(v / std::pow(10.0, exponent), decimals, Rounding::HalfAwayFromZero);
            if (m.integerDigits.size() > intDigits)
                ++exponent;
            else
                break;
        }
        v = v / std::pow(10.0, exponent);
    }
    numbers::Decimal d = numbers::toDecimal(v, decimals, Rounding::HalfAwayFromZero);
    // A zero integer part becomes empty, so that # places print nothing and 0 places supply the
    // digit. Thus 0.5 through #.00 starts with the decimal point, and through 0.00 with a zero.
    QString intDigits = d.integerDigits == QLatin1String("0") ? QString() : d.integerDigits;

    // Fraction digits on '#' places at the end are dropped when zero.
    int fracKeep = decimals;
    // Works from the right and stops at the first 0 place or non-zero digit. For 1.5 through 0.0##
    // the fraction 500 shrinks to 5. The decimal point is written regardless, so 1 through 0.##
    // ends in it.
    while (fracKeep > 0 && el[fracPlaces[fracKeep - 1]].ch == u'#' && d.fractionDigits[fracKeep - 1] == u'0')
        --fracKeep;

    const QString decimalPoint = locale.decimalPoint();
    QString out;
    const int k = int(intPlaces.size());
    // Index of the leftmost 0 among the integer places. From there on, grouped output is padded
    // with zeros.
    int firstZero = -1;
    for (int j = 0; j < k; ++j) {
        if (el[intPlaces[j]].ch == u'0') {
            firstZero = j;
            break;
        }
    }
    for (int i = 0; i < el.size(); ++i) {
        const NumberElement& e = el[i];
        switch (e.kind) {
        case NumberElement::Literal:
            // Grouped digits are written in one block at the first integer place, so a literal
            // between integer places has no position left and is dropped.
            if (grouping && !intPlaces.isEmpty() && i > intPlaces.first() && i < intPlaces.last())
                break;
            out += e.text;
            break;
        case NumberElement::Percent:
            out += u'%';
            break;
        case NumberElement::Comma:
            // Commas in the integer part have already been used for grouping or scaling. Behind it
            // they are ordinary characters.
            if (i >= intEnd)
                out += u',';
            break;
        case NumberElement::Point:
            // With no integer place, as in .00, no Digit element would write the integer part, so
            // it goes out before the point: 12.5 gives 12 and then the fraction.
            if (k == 0)
                out += intDigits;
            out += decimalPoint;
            break;
        case NumberElement::Exponent: {
            // E+ writes a sign in both directions, E- just for negative exponents. The 0 places
            // set the minimum width, so exponent 4 with two of them becomes 04; a longer exponent
            // is written in full.
            bool negative = exponent < 0;
            out += e.text[0];
            if (negative)
                out += u'-';
            else if (e.text[1] == u'+')
                out += u'+';
            int minDigits = 0;
            for (int p : expPlaces) {
                if (el[p].ch == u'0')
                    ++minDigits;
            }
            out += QString::number(std::abs(exponent)).rightJustified(minDigits, u'0');
            break;
        }
        case NumberElement::Digit: {
            int j = int(intPlaces.indexOf(i));
            if (j >= 0) {
                if (grouping) {
                    if (j == 0) {
                        QString digits = intDigits;
                        // For #,000 there are four places and the first 0 is at index 1, so at
                        // least three digits appear and 5 becomes 005.
                        int minLen = firstZero < 0 ? 0 : k - firstZero;
                        if (digits.size() < minLen)
                            digits = digits.rightJustified(minLen, u'0');
                        out += grouped(digits, locale.groupSeparator());
                    }
                    break;
                }
                // Places are matched to digits from the right, which lets literals sit between
                // them: 1234567 through 000-0000 gives 123-4567.
                int fromRight = k - 1 - j;
                int len = int(intDigits.size());
                // Digits beyond the number of places are written at the first place, so none are
                // lost: 12345678 through 000-0000 gives 1234-5678.
                if (j == 0 && len > k)
                    out += intDigits.left(len - k);
                if (fromRight < len)
                    out += intDigits[len - 1 - fromRight];
                else if (e.ch == u'0')
                    out += u'0';
                break;
            }
            int f = int(fracPlaces.indexOf(i));
            if (f >= 0) {
                if (f < fracKeep)
                    out += d.fractionDigits[f];
                break;
            }
            break; // exponent places are written with the exponent
        }
        }
    }
    return out;
}

// Chooses the section by sign. A negative value takes the second section, which has to show the
// sign itself: -12 through 0;(0) gives (12). If that section is missing or empty, the first is
// used with a minus in front. Zero takes the third section if it has content.
QString formatNumber(double value, const QStringList& secs, const QLocale& locale)
{
    QString section = secs.value(0);
    bool minus = value < 0;
    if (value < 0 && secs.size() >= 2 && !secs[1].isEmpty()) {
        section = secs[1];
        minus = false;
    } else if (value == 0 && secs.size() >= 3 && !secs[2].isEmpty()) {
        section = secs[2];
    }
    QString s = formatNumberSection(value, section, locale);
    if (minus) {
        // A negative number that rounds to nothing shows no sign.
        bool anyDigit = false;
        // The test runs on the finished text because the sign depends on the rounding: -0.001
        // through 0.00 gives 0.00 without a minus.
        for (QChar c : s) {
            if (c.isDigit() && c != u'0') {
                anyDigit = true;
                break;
            }
        }
        if (anyDigit)
            s.prepend(u'-');
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Texts

QString formatText(QString s, const QString& pattern)
{
    // Literals and placeholders share one list, so the filled characters can later be put back
    // between the literals in pattern order.
    struct Element
    {
        QChar placeholder; // '@' or '&', or null for a literal
        QString text;
    };
    QVector<Element> el;
    bool leftToRight = false;
    // The signs <, > and ! apply to the whole text wherever they stand. Case changes touch s but
    // not the pattern's literals.
    for (int i = 0; i < pattern.size(); ++i) {
        QChar c = pattern[i];
        if (c == u'<')
            s = s.toLower();
        else if (c == u'>')
            s = s.toUpper();
        else if (c == u'!')
            leftToRight = true;
        else if (c == u'@' || c == u'&')
            el.push_back({c, QString()});
        else if (c == u'"') {
            int end = int(pattern.indexOf(u'"', i + 1));
            if (end < 0)
                end = int(pattern.size());
            el.push_back({QChar(), pattern.mid(i + 1, end - i - 1)});
            i = end;
        } else if (c == u'\\' && i + 1 < pattern.size()) {
            el.push_back({QChar(), QString(pattern[++i])});
        } else {
            el.push_back({QChar(), QString(c)});
        }
    }
    int places = 0;
    for (const Element& e : el)
        places += e.placeholder.isNull() ? 0 : 1;
    // Without places the text follows all literals, so a pattern made of > and a quoted prefix
    // gives the prefix and then the text in upper case.
    if (places == 0) {
        QString out;
        for (const Element& e : el)
            out += e.text;
        return out + s;
    }
    // Runs parallel to el; entries of literals stay empty.
    QVector<QString> filled(el.size());
    if (leftToRight) {
        int pos = 0, seen = 0;
        for (int i = 0; i < el.size(); ++i) {
            if (el[i].placeholder.isNull())
                continue;
            ++seen;
            if (pos < s.size())
                filled[i] = s[pos++];
            else if (el[i].placeholder == u'@')
                filled[i] = QStringLiteral(" ");
            // Once the last place is reached, the rest of the text joins it: abc through !@-@
            // gives a-bc.
            if (seen == places && pos < s.size())
                filled[i] += s.mid(pos);
        }
    } else {
        // By default the text is aligned to the right: ab through @@@@ gets two spaces in front,
        // while & places would add nothing.
        int pos = int(s.size()), seen = 0;
        for (int i = int(el.size()) - 1; i >= 0; --i) {
            if (el[i].placeholder.isNull())
                continue;
            ++seen;
            if (pos > 0)
                filled[i] = s[--pos];
            else if (el[i].placeholder == u'@')
                filled[i] = QStringLiteral(" ");
            // The leftmost place takes what is left over, placed before its own character: abc
            // through @-@ gives ab-c.
            if (seen == places && pos > 0)
                filled[i].prepend(s.left(pos));
        }
    }
    QString out;
    for (int i = 0; i < el.size(); ++i)
        out += el[i].placeholder.isNull() ? el[i].text : filled[i];
    return out;
}

// ---------------------------------------------------------------------------------------------

std::optional<double> numberOf(const Value& v, const QLocale& locale)
{
    if (v.kind == Value::Number)
        return v.number;
    if (v.kind == Value::Text)
        return numbers::parse(v.text, locale);
    return std::nullopt;
}

// A number is taken directly as a date value, while text must parse as a date. The result is empty
// for NULL and for text that does not parse.
std::optional<Moment> momentOf(const Value& v, const QLocale& locale)
{
    std::optional<double> d;
    if (v.kind == Value::Number)
        d = v.number;
    else if (v.kind == Value::Text)
        d = dates::parseText(v.text, locale);
    if (!d)
        return std::nullopt;
    return toMoment(*d);
}

// NULL must be handled before calling this, since it would be written as the number it holds. The
// integer flag requires a number within the range of qint64, as the cast is undefined outside it.
QString plainText(const Value& v, const QLocale& locale)
{
    if (v.kind == Value::Text)
        return v.text;
    if (v.integer)
        return numbers::toText(qint64(v.number));
    return numbers::toText(v.number, locale.decimalPoint().at(0));
}

} // namespace

std::optional<QString> format(const Value& value, const QString& pattern, int firstDay, int firstWeek,
                              const QLocale& locale)
{
    if (pattern.isEmpty()) {
        if (value.kind == Value::Null)
            return std::nullopt;
        return plainText(value, locale);
    }

    // Names match regardless of case and surrounding spaces. They have to be tested before the
    // pattern is classified, because their letters are placeholders as well: Yes/No would
    // otherwise be read as a date pattern.
    const QString named = pattern.trimmed().toLower();
    // Takes a plain function pointer, so a lambda passed here cannot capture anything and receives
    // the locale as a parameter. NULL gives nullopt, and a value that is no date gives its plain
    // text.
    auto dateNamed = [&](QString (*f)(const Moment&, const QLocale&)) -> std::optional<QString> {
        if (value.kind == Value::Null)
            return std::nullopt;
        auto m = momentOf(value, locale);
        return m ? f(*m, locale) : plainText(value, locale);
    };
    if (named == QLatin1String("general date"))
        return dateNamed(generalDate);
    if (named == QLatin1String("long date"))
        return dateNamed(longDate);
    if (named == QLatin1String("short date"))
        return dateNamed(shortDate);
    if (named == QLatin1String("long time"))
        return dateNamed(longTime);
    if (named == QLatin1String("medium date"))
        return dateNamed([](const Moment& m, const QLocale& l) -> QString {
            return two(m.date.day()) + u'-' + l.monthName(m.date.month(), QLocale::ShortFormat) + u'-' +
                   two(m.date.year() % 100);
        });
    if (named == QLatin1String("medium time"))
        return dateNamed([](const Moment& m, const QLocale&) -> QString {
            // Midnight and noon both show hour 12: 00:05 gives 12:05 AM. The marks are fixed here
            // and do not follow the locale.
            int h = m.seconds() / 3600;
            return two(h % 12 == 0 ? 12 : h % 12) + u':' + two(m.seconds() / 60 % 60) +
                   (h < 12 ? QLatin1String(" AM") : QLatin1String(" PM"));
        });
    if (named == QLatin1String("short time"))
        return dateNamed([](const Moment& m, const QLocale&) -> QString {
            return two(m.seconds() / 3600) + u':' + two(m.seconds() / 60 % 60);
        });

    // These names are shorthand for one-section patterns, so negative values get a minus in front.
    // The percent sign also multiplies by 100, and 0.256 shows as 25.60 with the sign behind it.
    static const struct
    {
        const char* name;
        const char* pattern;
    } numberNames[] = {
        {"fixed", "0.00"}, {"standard", "#,##0.00"}, {"percent", "0.00%"}, {"scientific", "0.00E+00"}};
    // The counterpart of dateNamed for numbers. It is generic so that the lambdas passed in may
    // capture the locale and the table entry.
    auto numberNamed = [&](auto f) -> std::optional<QString> {
        if (value.kind == Value::Null)
            return std::nullopt;
        auto n = numberOf(value, locale);
        return n ? f(*n) : plainText(value, locale);
    };
    for (const auto& n : numberNames) {
        if (named == QLatin1String(n.name))
            return numberNamed(
                [&](double v) -> QString { return formatNumber(v, {QLatin1String(n.pattern)}, locale); });
    }
    if (named == QLatin1String("general number"))
        return numberNamed(
            [&](double v) -> QString { return numbers::toText(v, locale.decimalPoint().at(0)); });
    if (named == QLatin1String("currency"))
        return numberNamed([&](double v) -> QString { return locale.toCurrencyString(v); });
    static const struct
    {
        const char* name;
        const char* yes;
        const char* no;
    } flags[] = {{"yes/no", "Yes", "No"}, {"true/false", "True", "False"}, {"on/off", "On", "Off"}};
    for (const auto& f : flags) {
        // Any non-zero number counts as yes, so -1 and 0.5 both do.
        if (named == QLatin1String(f.name))
            return numberNamed([&](double v) -> QString { return QLatin1String(v != 0 ? f.yes : f.no); });
    }

    // The order of sections is positive, negative, zero, NULL. An empty fourth section still
    // counts: NULL through 0;;; gives an empty text, not nullopt.
    const QStringList secs = sections(pattern);
    if (value.kind == Value::Null) {
        if (secs.size() >= 4)
            return literalOf(secs[3]);
        return std::nullopt;
    }
    // The first section alone decides the kind. Number patterns go on to use the second and third
    // sections, date and text patterns just the first.
    switch (classify(secs[0])) {
    case PatternKind::Number: {
        auto n = numberOf(value, locale);
        // A Number value always converts and NULL has already returned, so what arrives here is
        // text that does not parse as a number; it is returned unchanged.
        if (!n)
            return value.text;
        return formatNumber(*n, secs, locale);
    }
    case PatternKind::Date: {
        auto m = momentOf(value, locale);
        if (!m)
            return plainText(value, locale);
        return formatDate(*m, secs[0], firstDay, firstWeek, locale);
    }
    case PatternKind::Text:
        return formatText(plainText(value, locale), secs[0]);
    }
    return plainText(value, locale);
}

} // namespace archive::dialect::format
