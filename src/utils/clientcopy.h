#pragma once

// Copying clients and folders with their data, below the widgets: one drop's rows are written in one
// transaction.

#include <QList>
#include <QString>
#include <vector>

namespace archive {
class Connection;
}

namespace dv::utils {

// A user table left out of a copy, with the engine's reason.
struct SkippedTable
{
    QString table;
    QString reason;
};

// Copies the client's rows of every user table (by column name) to the new key, table by table in
// name order. A table whose rows cannot be copied is left as it was, by a savepoint of its own, and
// named in the answer; reading the tables or their fields is not guarded. Opens a transaction of its
// own, or nests in the caller's.
QList<SkippedTable> CopyClientData(archive::Connection& db, qint64 oldKey, qint64 newKey);

// One node of a subtree to copy, as it was when the copy began.
struct CopyNode
{
    qint32 oldKey = 0;
    QString caption;
    QString name;
    qint32 client = 0;
    int image = -1;
    int selectedImage = -1;
    std::vector<CopyNode> children;
    // Set by writeCopy: the copy's key.
    qint32 newKey = 0;
};

// Writes the copy of the subtree below the parent key: a new key from the counter "ID" and one
// Clients row per node (parents before children, children in their order), and each client's data.
// All in one transaction: a failure leaves the archive as it was and goes on to the caller. Returns
// the tables left out, each named once with the first reason met.
QList<SkippedTable> writeCopy(archive::Connection& db, CopyNode& top, qint64 parentKey);

// The text that tells the user which tables were left out and why; empty when none was.
QString skippedText(const QList<SkippedTable>& skipped);

} // namespace dv::utils
