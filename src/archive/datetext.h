#pragma once

// Reading the texts of dates and times: the one scanner under the old dialect's date texts and the
// data sheet's typed dates, and the rules for the numbers they hold.

#include <QDate>
#include <QStringView>
#include <optional>

namespace archive::datetext {

// Reads a text piece by piece. Numbers are ASCII digits (as the data sheet's input masks and the
// old engine take them); blanks between pieces are skipped where the caller says so.
class Scanner
{
public:
    explicit Scanner(QStringView text) : m_s(text) {}

    void skipBlanks();
    bool atEnd(); // after blanks
    // Up to maxDigits digits here (no blanks skipped); a longer run of digits is no number.
    // digits receives how many were read.
    std::optional<int> number(int maxDigits, int* digits = nullptr);
    // The character exactly here.
    bool accept(QChar c);
    // The separator after blanks.
    bool take(QStringView separator);
    // The word after blanks, not followed by a letter; case ignored.
    bool acceptWord(QStringView word);
    QChar peek() const { return m_i < m_s.size() ? m_s[m_i] : QChar(); }
    int pos() const { return m_i; }
    void setPos(int p) { m_i = p; }

private:
    QStringView m_s;
    int m_i = 0;
};

// Two-digit years as the old engine read them: 0-29 are 2000-2029, 30-99 are 1930-1999.
int expandYear(int year, int digits);

// The date of those numbers as written (the year with its count of digits), within the years the
// archive keeps (100-9999); none for a day that does not exist.
std::optional<QDate> makeDate(int year, int yearDigits, int month, int day);

} // namespace archive::datetext
