#pragma once

// What the pages do alike with the shared dataset and command: opening a table's statement for
// editing, finding a record's row by its key, and running a statement for one record.

#include <QHash>
#include <QString>
#include <QtGlobal>

namespace archive {
class Command;
class SharedDataset;
} // namespace archive

namespace dv {

// Closes the dataset, forgets its parameters and opens the statement, whose rows are written back
// to updateTable.
void openForUpdate(archive::SharedDataset& dataset, const char* sql, const QString& updateTable);

// The row of each key in the column, read from the first row to the end (where the cursor is left);
// the first row of a key wins.
QHash<qint64, int> rowsByKey(archive::SharedDataset& dataset, const QString& keyColumn);

// Runs the statement with the one parameter keyColumn set to key.
void executeForKey(archive::Command& command, const char* sql, const QString& keyColumn, qint64 key);

} // namespace dv
