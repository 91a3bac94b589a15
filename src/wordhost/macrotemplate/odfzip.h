#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writing the zip container of ODF files, as the macro template is made: a package whose entries
// are all stored (the first one, "mimetype", must be). Reading is the host's (wordhost/zipreader.h).
namespace macrotemplate::zip {

struct Entry
{
    QString name;
    QByteArray data;
};

// A zip archive of the entries in their order, none compressed, with a fixed time stamp so that
// the same entries give the same bytes.
QByteArray storedArchive(const QList<Entry>& entries);

// An entry packed already: data as it goes into the archive, by method (0 stored, 8 deflated), with
// the checksum and size of what it unpacks to.
struct PackedEntry
{
    QString name;
    QByteArray data;
    quint16 method = 0;
    quint32 crc = 0;
    quint32 size = 0;
};

// A zip archive of the packed entries in their order, with the fixed time stamp.
QByteArray packedArchive(const QList<PackedEntry>& entries);

} // namespace macrotemplate::zip
