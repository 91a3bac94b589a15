/*
 * Converts between doubles and their decimal text, and rounds on the decimal digits instead of the
 * binary value. toDecimal does the digit work: it takes 15 significant digits, rounds them as text
 * and places the decimal point; round reads that text back and restores the sign. toText writes a
 * number for display, parse demands that the whole text be a number, and val takes what it can
 * from the start. The functions share no state.
 */
#include "archive/dialect/numbers.h"

#include <cmath>

namespace archive::dialect::numbers {

Decimal toDecimal(double value, int decimals, Rounding rounding)
{
    Decimal out;
    // The sign is dropped here, so a caller has to put it back.
    value = std::fabs(value);
    if (!std::isfinite(value) || value == 0) {
        out.integerDigits = QStringLiteral("0");
        out.fractionDigits = QString(decimals, u'0');
        return out;
    }
    // d.dddddddddddddde±x: 15 significant digits
    QString e = QString::number(value, 'e', 14);
    int ePos = int(e.indexOf(u'e'));
    int exponent = e.mid(ePos + 1).toInt();
    QString digits = e.left(1) + e.mid(2, ePos - 2);
    // For 0.00123 the exponent is -3 and point is -2: two zeros stand between the decimal point
    // and the first digit.
    int point = exponent + 1; // digits before the decimal point; may be <= 0 or > 15

    // For 2.675 and 2 decimals, point is 1 and keep is 3: the digits 267 stay and the next one, 5,
    // decides. The binary value lies slightly below 2.675 and would round to 2.67; here both modes
    // give 2.68.
    int keep = point + decimals; // how many of `digits` survive
    // Even the first digit lies beyond the place that decides the rounding, so the value becomes
    // zero.
    if (keep < 0) {
        digits.clear();
        point = 0;
    } else if (keep < digits.size()) {
        QChar next = digits[keep];
        bool restZero = true;
        for (int i = keep + 1; i < digits.size(); ++i) {
            if (digits[i] != u'0') {
                restZero = false;
                break;
            }
        }
        bool up;
        if (rounding == Rounding::HalfAwayFromZero) {
            up = next >= u'5';
        } else {
            // With nothing kept, the digit before counts as an even 0, so 0.5 to 0 decimals gives
            // 0 half to even, but 1 away from zero.
            bool prevOdd = keep > 0 && (digits[keep - 1].unicode() - '0') % 2 == 1;
            up = next > u'5' || (next == u'5' && (!restZero || prevOdd));
        }
        digits.truncate(keep);
        if (up) {
            // Carries over nines: 9.99 to 1 decimal keeps "99", which turns into "00". The new
            // leading 1 makes it "100" and moves the point, giving 10.0.
            int i = keep - 1;
            while (i >= 0 && digits[i] == u'9') {
                digits[i] = u'0';
                --i;
            }
            if (i >= 0) {
                digits[i] = QChar(digits[i].unicode() + 1);
            } else {
                digits.prepend(u'1');
                ++point;
            }
        }
    }
    // Place the decimal point.
    if (point <= 0) {
        out.integerDigits = QStringLiteral("0");
        QString frac = QString(-point, u'0') + digits;
        out.fractionDigits = frac.left(decimals);
    } else {
        QString padded = digits;
        // Large values have more places than digits; 1e20 needs 21, so zeros fill the rest.
        if (padded.size() < point)
            padded += QString(point - padded.size(), u'0');
        out.integerDigits = padded.left(point);
        out.fractionDigits = padded.mid(point).left(decimals);
    }
    if (out.fractionDigits.size() < decimals)
        out.fractionDigits += QString(decimals - out.fractionDigits.size(), u'0');
    int nz = 0;
    while (nz < out.integerDigits.size() - 1 && out.integerDigits[nz] == u'0')
        ++nz;
    out.integerDigits.remove(0, nz);
    return out;
}

// Halves are judged without the sign, so -2.5 to even gives -2. Digits past the 15th are lost even
// with 0 decimals.
double round(double value, int decimals, Rounding rounding)
{
    if (!std::isfinite(value) || value == 0)
        return value;
    Decimal d = toDecimal(value, decimals, rounding);
    QString s = d.integerDigits;
    if (!d.fractionDigits.isEmpty())
        s += u'.' + d.fractionDigits;
    double r = s.toDouble();
    return value < 0 ? -r : r;
}

QString toText(qint64 value)
{
    return QString::number(value);
}

QString toText(double value, QChar decimalPoint)
{
    // Also turns negative zero into "0".
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? QStringLiteral("0") : QString::number(value);
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(qint64(value));
    // 15 digits hide binary noise: 0.1 + 0.2 is written as 0.3.
    QString s = QString::number(value, 'g', 15);
    int e = int(s.indexOf(u'e'));
    if (e >= 0)
        s[e] = u'E';
    if (decimalPoint != u'.')
        s.replace(u'.', decimalPoint);
    return s;
}

std::optional<double> parse(const QString& text, const QLocale& locale)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    bool ok = false;
    double v = locale.toDouble(s, &ok);
    // The finite test is needed because QLocale also reads words such as "inf" and "nan" as
    // numbers.
    if (ok && std::isfinite(v))
        return v;
    v = QLocale::c().toDouble(s, &ok);
    if (ok && std::isfinite(v))
        return v;
    return std::nullopt;
}

double val(const QString& text)
{
    // Blanks, tabs and line feeds anywhere are skipped.
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            s += c;
    }
    int i = 0;
    const int n = int(s.size());
    // &H starts a hexadecimal number and &O an octal one, ending at the first character that is no
    // digit of the base: "&HFFg" gives 255, "&O17" gives 15.
    if (n >= 2 && s[0] == u'&' && (s[1] == u'H' || s[1] == u'h' || s[1] == u'O' || s[1] == u'o')) {
        int base = (s[1] == u'H' || s[1] == u'h') ? 16 : 8;
        qint64 v = 0;
        int digits = 0;
        for (i = 2; i < n && digits < 16; ++i, ++digits) {
            int d = QStringView(u"0123456789abcdef").indexOf(s[i].toLower());
            if (d < 0 || d >= base)
                break;
            v = v * base + d;
        }
        return double(v);
    }
    QString num;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        num += s[i++];
    bool digits = false;
    while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
        num += s[i++];
        digits = true;
    }
    if (i < n && s[i] == u'.') {
        num += s[i++];
        while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
            num += s[i++];
            digits = true;
        }
    }
    // A lone sign or point is no number, while ".5" and "5." are.
    if (!digits)
        return 0;
    // D marks an exponent like E and is rewritten as e for the conversion, so "1D3" gives 1000.
    if (i < n && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        QString exp = QStringLiteral("e");
        int j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            exp += s[j++];
        bool expDigits = false;
        while (j < n && s[j].unicode() >= '0' && s[j].unicode() <= '9' && exp.size() < 8) {
            exp += s[j++];
            expDigits = true;
        }
        // An exponent mark without digits is ignored: "12e+" gives 12.
        if (expDigits)
            num += exp;
    }
    double v = QLocale::c().toDouble(num);
    // A number too large for a double gives 0.
    return std::isfinite(v) ? v : 0;
}

} // namespace archive::dialect::numbers
