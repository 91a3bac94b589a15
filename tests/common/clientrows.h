#pragma once

// Clients written and read straight through a connection, and a file's bytes, for the tests of the
// archive file as a whole: where it is, its copies, that nothing rewrote it.

#include "archive/catalogue.h"
#include "archive/engine.h"

#include <QFile>
#include <QStringList>

inline void addClient(archive::Connection& connection, qint64 id, const QString& name)
{
    archive::ParamList p;
    p.set(QStringLiteral("ID"), id);
    p.set(QStringLiteral("ID_Parent"), 0);
    p.set(QStringLiteral("Name"), name);
    p.set(QStringLiteral("Client"), 1);
    connection.execute(QLatin1String(archive::SqlInsertClient), p);
}

// The names of all clients, sorted.
inline QStringList clientNames(archive::Connection& connection)
{
    QStringList names;
    const archive::RowSet rows = connection.select(QStringLiteral("SELECT Name FROM Clients ORDER BY Name"));
    for (int r = 0; r < rows.rowCount(); ++r)
        names << rows.at(r, 0).toString();
    return names;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
