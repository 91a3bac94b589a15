/*
 * Finds the number for a new row: NextKey() raises a stored counter, NextOrder() looks at the rows
 * there are.
 */
#include "archive/keys.h"

#include "archive/query.h"

namespace archive {

qint64 NextKey(Connection& db, const QString& counter)
{
    // A column name cannot be a bound parameter, so only these spellings reach the statement's
    // text.
    static const QStringList counters = {QStringLiteral("ID"),          QStringLiteral("ID_Document"),
                                         QStringLiteral("ID_Template"), QStringLiteral("ID_Field"),
                                         QStringLiteral("ID_Table"),    QStringLiteral("ID_Profile")};
    QString column;
    for (const QString& c : counters)
        if (c.compare(counter, Qt::CaseInsensitive) == 0)
            column = c;
    if (column.isEmpty())
        throw DbError(QStringLiteral("%1 is not a key counter.").arg(counter));
    // One statement reads and raises the counter, so two processes never draw the same key.
    const RowSet r = db.select(QStringLiteral("UPDATE Sequence SET %1=%1+1 RETURNING %1").arg(column));
    if (r.rowCount() == 0)
        throw DbError(QStringLiteral("The archive has no key counter row (table Sequence is empty)."));
    // RETURNING gives the raised value: a counter at 7 becomes 8, and 8 is the key.
    return r.at(0, 0).toLongLong();
}

qint64 NextOrder(Connection& db, qint64 profile)
{
    Query q(db);
    q.setSql(QStringLiteral("SELECT Max(ID_Order) From Orders Where ID_Profile=") + QString::number(profile));
    q.open();
    // Max over no rows is one row holding NULL, which reads as 0.
    return q.field(0).asInteger() + 1;
}

} // namespace archive
