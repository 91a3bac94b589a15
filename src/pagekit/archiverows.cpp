/*
 * Drives the shared dataset and command through their reload, scan and execute sequences; both are
 * reused, so the previous statement's parameters are cleared before the next one runs.
 */
#include "pagekit/archiverows.h"

#include "archive/dataset.h"
#include "archive/query.h"

namespace dv {

void openForUpdate(archive::SharedDataset& dataset, const char* sql, const QString& updateTable)
{
    dataset.close();
    dataset.params().clear();
    dataset.setSql(QString::fromLatin1(sql));
    dataset.setUpdateTable(updateTable);
    dataset.open();
}

QHash<qint64, int> rowsByKey(archive::SharedDataset& dataset, const QString& keyColumn)
{
    QHash<qint64, int> rows;
    rows.reserve(dataset.recordCount());
    const int column = dataset.fieldIndex(keyColumn);
    for (dataset.first(); !dataset.eof(); dataset.next()) {
        const qint64 key = dataset.field(column).asInteger();
        // QHash::insert would replace an earlier value, so the check keeps the first row: for keys
        // 5, 8, 5 the entry for 5 stays that of the first record.
        if (!rows.contains(key))
            rows.insert(key, dataset.recNo());
    }
    return rows;
}

void executeForKey(archive::Command& command, const char* sql, const QString& keyColumn, qint64 key)
{
    command.setSql(QString::fromLatin1(sql));
    command.params().clear();
    command.setParam(keyColumn, key);
    command.execute();
}

} // namespace dv
