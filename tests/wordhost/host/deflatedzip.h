#pragma once

// Zip packages as a writer that compresses makes them, with sizes that may lie: for packages that
// unpack enormously (a few KiB that grow into megabytes of zeros) and for damaged ones.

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

// The entries deflated, "mimetype" (when given first) stored as ODF wants it.
inline QByteArray archive(const QList<Entry>& entries)
{
    QByteArray out;
    QByteArray central;
    // Entries that share their content are packed once.
    QByteArray lastContent;
    QByteArray packed;
    quint32 crc = 0;
    for (const Entry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        const bool store = e.name == QLatin1String("mimetype");
        if (store || e.content.constData() != lastContent.constData()) {
            packed = store ? e.content : deflateRaw(e.content);
            crc = quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(e.content.constData()),
                                uInt(e.content.size())));
            lastContent = store ? QByteArray() : e.content;
        }
        const quint32 plainSize = e.claimedSize.value_or(quint32(e.content.size()));
        const auto header = [&](QByteArray& to) {
            put16(to, 20);
            put16(to, 0);
            put16(to, store ? 0 : 8);
            put16(to, 0);
            put16(to, 33);
            put32(to, crc);
            put32(to, quint32(packed.size()));
            put32(to, plainSize);
            put16(to, quint16(name.size()));
            put16(to, 0);
        };
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        header(out);
        out.append(name);
        out.append(packed);

        put32(central, 0x02014b50);
        put16(central, 20);
        header(central);
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, 0); // external attributes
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

// An OpenDocument text whose content.xml (and count more entries) is that many bytes of zeros.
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
