/*
 * Copies clients in the database: their own rows, and their data in the user tables. An outer
 * transaction spans the whole copy, and each table's row is copied in an inner one, so a table
 * that fails is noted and skipped while the rest goes on. Other errors leave by exception before
 * the outer commit.
 */
#include "utils/clientcopy.h"

#include "archive/catalogue.h"
#include "archive/engine.h"
#include "archive/keys.h"
#include "common/error.h"

#include <QStringList>
#include <exception>

namespace dv::utils {

namespace {

struct UserTable
{
    qint64 key = 0;
    QString name;
    QStringList fields;
};

// Reads the tables first, with empty field lists, then runs one query per table to fill them.
QList<UserTable> readUserTables(archive::Connection& db)
{
    QList<UserTable> tables;
    const archive::RowSet t = db.select(QString::fromLatin1(archive::SqlSelectUserTables));
    for (int i = 0; i < t.rowCount(); ++i)
        tables.append({t.at(i, 0).toLongLong(), t.at(i, 1).toString(), {}});
    for (UserTable& table : tables) {
        archive::ParamList p;
        p.set(QStringLiteral("ID_Table"), table.key);
        const archive::RowSet f = db.select(QString::fromLatin1(archive::SqlSelectTableFields), p);
        for (int i = 0; i < f.rowCount(); ++i)
            table.fields << f.at(i, 1).toString();
    }
    return tables;
}

// Rethrowing is the way to get at the type of a stored exception. The program's own error is tried
// first, so that its message is the one reported.
QString reasonOf(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const dv::Error& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void copyRows(archive::Connection& db, const QList<UserTable>& tables, qint64 oldKey, qint64 newKey,
              QList<SkippedTable>& skipped)
{
    for (const UserTable& table : tables) {
        // The new key is selected as a constant in place of the old ID. For key 57 and the fields
        // Age and City the list reads "57 as ID,Age,City", taken from the row of oldKey.
        QString select = QString::number(newKey) + QStringLiteral(" as ID");
        for (const QString& field : table.fields)
            select += u',' + field;
        const QString sql = archive::fillStatement(archive::SqlCopyClientRow,
                                                   {table.name, select, table.name, QString::number(oldKey)});
        try {
            archive::Transaction savepoint(db);
            db.execute(sql);
            savepoint.commit();
        } catch (...) {
            const QString reason = reasonOf(std::current_exception());
            // A table is reported once, with its first reason, even if it fails for several
            // clients of one copied subtree.
            bool known = false;
            for (const SkippedTable& s : skipped)
                known = known || s.table == table.name;
            if (!known)
                skipped.append({table.name, reason});
        }
    }
}

// The node's row is written before its children, because they need its new key as their parent.
// The key also stays in the node for the caller. Just nodes with client 1 have table data to copy.
// An error in the insert is not caught here, unlike one in copyRows.
void writeNode(archive::Connection& db, const QList<UserTable>& tables, CopyNode& node, qint64 parentKey,
               QList<SkippedTable>& skipped)
{
    node.newKey = qint32(archive::NextKey(db, QStringLiteral("ID")));
    archive::ParamList p;
    p.set(QStringLiteral("ID"), node.newKey);
    p.set(QStringLiteral("ID_Parent"), parentKey);
    p.set(QStringLiteral("Name"), node.name);
    p.set(QStringLiteral("Client"), node.client);
    db.execute(QString::fromLatin1(archive::SqlInsertClient), p);
    if (node.client == 1)
        copyRows(db, tables, node.oldKey, node.newKey, skipped);
    for (CopyNode& child : node.children)
        writeNode(db, tables, child, node.newKey, skipped);
}

} // namespace

QList<SkippedTable> CopyClientData(archive::Connection& db, qint64 oldKey, qint64 newKey)
{
    QList<SkippedTable> skipped;
    archive::Transaction transaction(db);
    copyRows(db, readUserTables(db), oldKey, newKey, skipped);
    transaction.commit();
    return skipped;
}

QList<SkippedTable> writeCopy(archive::Connection& db, CopyNode& top, qint64 parentKey)
{
    QList<SkippedTable> skipped;
    archive::Transaction transaction(db);
    // The tables and their fields are read once for the whole drop.
    const QList<UserTable> tables = readUserTables(db);
    writeNode(db, tables, top, parentKey, skipped);
    transaction.commit();
    return skipped;
}

QString skippedText(const QList<SkippedTable>& skipped)
{
    if (skipped.isEmpty())
        return QString();
    QString text = QStringLiteral("The copy left out the data of these tables:");
    // The two-argument arg fills both places at once, so a "%1" inside a table name or reason
    // stays as it is.
    for (const SkippedTable& s : skipped)
        text += QStringLiteral("\n%1: %2").arg(s.table, s.reason);
    return text;
}

} // namespace dv::utils
