#pragma once

// A table answer's text as both engines read it: rows at line breaks (CR LF, CR or LF), cells at
// tabs, short rows padded with empty cells.

#include <QList>
#include <QString>
#include <QStringList>

namespace fill {

// No rows for a text without any; a break that ends the text ends the last row.
QList<QStringList> tableRows(const QString& value);

} // namespace fill
