#pragma once

// The macro language of stored queries: names between percent signs and the "%SQL%" lines that
// separate the statements of one query.

#include <QString>
#include <QStringList>
#include <functional>

namespace resolver {

// The names between percent signs, paired strictly left to right: in a%b%c%d% they are b and d.
// Duplicates are kept, in the order found.
QStringList macroNames(const QString& text);

// Replaces every "%name%" of the names found in text (case-sensitive) by what answer gives for
// that name, one name after the other on the text as replaced so far.
QString substituteMacros(const QString& text, const std::function<QString(const QString& name)>& answer);

// Cuts a query text into its statements at lines that are exactly "%SQL%". A statement is its
// lines, each followed by CR LF. The first empty statement (blank after trimming) ends the query.
class StatementSplitter
{
public:
    explicit StatementSplitter(const QString& text);
    // The next statement; empty when the text is used up.
    QString next();

private:
    QStringList m_lines;
    qsizetype m_pos = 0;
};

// True when text holds nothing but blanks and line breaks.
bool isBlank(const QString& text);

} // namespace resolver
