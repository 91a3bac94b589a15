#pragma once

// Zip packages as a writer that compresses makes them, with sizes that may lie: for packages that
// unpack enormously (a few KiB that grow into megabytes of zeros). Written by hand because no zip
// library writes headers that lie.

#include <QByteArray>
#include <QList>
#include <QString>
#include <zlib.h>

#include <array>
#include <optional>

namespace deflatedzip {

struct Entry
{
    QString name;
    QByteArray content;
    // What the headers claim the content unpacks to; its real size when not given.
    std::optional<quint32> claimedSize;
};

// An entry packed already: data as it goes into the archive, by method (0 stored, 8 deflated), with
// the checksum and the size its headers claim.
struct PackedEntry
{
    QString name;
    QByteArray data;
    quint16 method = 0;
    quint32 crc = 0;
    quint32 size = 0;
};

inline void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

inline void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

// A zip archive of the packed entries in their order, time stamp 1980-01-01.
inline QByteArray packedArchive(const QList<PackedEntry>& entries)
{
    QByteArray out;
    QByteArray central;
    for (const PackedEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        const quint32 offset = quint32(out.size());
        const quint16 needed = e.method == 0 ? 10 : 20;
        // Version needed, flags, method, time, date, checksum, sizes, name and extra lengths.
        const auto common = [&](QByteArray& to) {
            put16(to, needed);
            put16(to, 0);
            put16(to, e.method);
            put16(to, 0);
            put16(to, (1 << 5) | 1);
            put32(to, e.crc);
            put32(to, quint32(e.data.size()));
            put32(to, e.size);
            put16(to, quint16(name.size()));
            put16(to, 0);
        };
        put32(out, 0x04034b50);
        common(out);
        out.append(name);
        out.append(e.data);

        put32(central, 0x02014b50);
        put16(central, (3 << 8) | 20);
        common(central);
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, quint32(0100644) << 16);
        put32(central, offset);
        central.append(name);
    }
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

inline QByteArray deflateRaw(const QByteArray& plain)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    z.avail_in = uInt(plain.size());
    QByteArray out;
    std::array<char, 64 * 1024> buffer;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = uInt(buffer.size());
        rc = deflate(&z, Z_FINISH);
        out.append(buffer.data(), qsizetype(buffer.size() - z.avail_out));
    }
    deflateEnd(&z);
    return out;
}

// The entries deflated, except "mimetype", which ODF wants stored.
inline QByteArray archive(const QList<Entry>& entries)
{
    QList<PackedEntry> packed;
    for (const Entry& e : entries) {
        const bool store = e.name == QLatin1String("mimetype");
        // Entries that share their content are packed once.
        if (!store && !packed.isEmpty() && packed.last().method == 8 &&
            e.content.constData() == entries.at(packed.size() - 1).content.constData()) {
            PackedEntry same = packed.last();
            same.name = e.name;
            same.size = e.claimedSize.value_or(quint32(e.content.size()));
            packed.append(same);
            continue;
        }
        const quint32 crc =
            quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(e.content.constData()),
                          uInt(e.content.size())));
        packed.append({e.name, store ? e.content : deflateRaw(e.content), quint16(store ? 0 : 8), crc,
                       e.claimedSize.value_or(quint32(e.content.size()))});
    }
    return packedArchive(packed);
}

// An OpenDocument text whose content.xml (and count - 1 more entries) is that many bytes of zeros.
inline QByteArray odtOfZeros(qint64 bytes, int count = 1)
{
    QList<Entry> entries{{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text", {}}};
    const QByteArray zeros(bytes, '\0');
    for (int i = 0; i < count; ++i)
        entries.append(
            {i == 0 ? QStringLiteral("content.xml") : QStringLiteral("Pictures/%1.png").arg(i), zeros, {}});
    return archive(entries);
}

} // namespace deflatedzip
