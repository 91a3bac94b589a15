/*
 * Reads a text from left to right through one shared position, and turns the numbers found there
 * into a checked date. Callers combine the small steps and use pos() and setPos() to go back when
 * one reading fails.
 */
#include "archive/datetext.h"

#include "archive/daynumber.h"

namespace archive::datetext {

void Scanner::skipBlanks()
{
    while (m_i < m_s.size() && m_s[m_i].isSpace())
        ++m_i;
}

bool Scanner::atEnd()
{
    skipBlanks();
    return m_i >= m_s.size();
}

// A failure does not restore the position: "12345" with maxDigits 4 stops before the 5 and returns
// nothing.
std::optional<int> Scanner::number(int maxDigits, int* digits)
{
    const auto isDigit = [&](int i) {
        return i < m_s.size() && m_s[i].unicode() >= '0' && m_s[i].unicode() <= '9';
    };
    const int start = m_i;
    int v = 0;
    while (isDigit(m_i) && m_i - start < maxDigits) {
        v = v * 10 + (m_s[m_i].unicode() - '0');
        ++m_i;
    }
    if (digits)
        *digits = m_i - start;
    if (m_i == start || isDigit(m_i))
        return std::nullopt;
    return v;
}

bool Scanner::accept(QChar c)
{
    if (m_i < m_s.size() && m_s[m_i] == c) {
        ++m_i;
        return true;
    }
    return false;
}

bool Scanner::take(QStringView separator)
{
    skipBlanks();
    if (separator.isEmpty() || !m_s.mid(m_i).startsWith(separator))
        return false;
    m_i += int(separator.size());
    return true;
}

bool Scanner::acceptWord(QStringView word)
{
    skipBlanks();
    if (!m_s.mid(m_i).startsWith(word, Qt::CaseInsensitive))
        return false;
    const int end = m_i + int(word.size());
    // "mar" is refused at the start of "march" but accepted in "mar5", as a digit may follow.
    if (end < m_s.size() && m_s[end].isLetter())
        return false;
    m_i = end;
    return true;
}

int expandYear(int year, int digits)
{
    // The count of digits decides, not the value: "29" becomes 2029, but "0029" stays 29 and
    // makeDate() then refuses it.
    if (digits <= 2)
        return year < 30 ? 2000 + year : 1900 + year;
    return year;
}

std::optional<QDate> makeDate(int year, int yearDigits, int month, int day)
{
    if (yearDigits > 4)
        return std::nullopt;
    const QDate date(expandYear(year, yearDigits), month, day);
    if (!inDateRange(date))
        return std::nullopt;
    return date;
}

} // namespace archive::datetext
