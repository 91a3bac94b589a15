/*
 * Unifies line breaks to CR, splits, then pads to the widest row: "a\tb\nc" gives the rows (a, b)
 * and (c, empty).
 */
#include "fill/tabletext.h"

#include <algorithm>

namespace fill {

QList<QStringList> tableRows(const QString& value)
{
    QString text = value;
    // CR LF goes first, or it would become two breaks with an empty row between them.
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (text.isEmpty())
        return {};
    QList<QStringList> rows;
    qsizetype columns = 1;
    for (const QString& line : text.split(QLatin1Char('\r'))) {
        rows.append(line.split(QLatin1Char('\t')));
        columns = std::max(columns, rows.back().size());
    }
    for (QStringList& row : rows) {
        while (row.size() < columns)
            row.append(QString());
    }
    return rows;
}

} // namespace fill
