#include "wordhost/macrotemplate/odfzip.h"

#include <zlib.h>

namespace macrotemplate::zip {

namespace {

constexpr quint32 localSignature = 0x04034b50;
constexpr quint32 centralSignature = 0x02014b50;
constexpr quint32 endSignature = 0x06054b50;
// 1980-01-01 00:00, the first time a zip file can name.
constexpr quint16 dosDate = (0 << 9) | (1 << 5) | 1;
constexpr quint16 dosTime = 0;

void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

quint32 crcOf(const QByteArray& data)
{
    return quint32(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

} // namespace

QByteArray storedArchive(const QList<Entry>& entries)
{
    QList<PackedEntry> packed;
    for (const Entry& e : entries)
        packed.append({e.name, e.data, 0, crcOf(e.data), quint32(e.data.size())});
    return packedArchive(packed);
}

QByteArray packedArchive(const QList<PackedEntry>& entries)
{
    QByteArray out;
    QByteArray central;
    for (const PackedEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        const quint32 offset = quint32(out.size());
        // Bit 11: the name is UTF-8.
        const quint16 flags = name == e.name.toLatin1() ? 0 : 0x0800;
        // Version needed: 1.0 for stored entries, 2.0 for deflated ones.
        const quint16 needed = e.method == 0 ? 10 : 20;

        put32(out, localSignature);
        put16(out, needed);
        put16(out, flags);
        put16(out, e.method);
        put16(out, dosTime);
        put16(out, dosDate);
        put32(out, e.crc);
        put32(out, quint32(e.data.size()));
        put32(out, e.size);
        put16(out, quint16(name.size()));
        put16(out, 0); // no extra field, which the mimetype entry must not have
        out.append(name);
        out.append(e.data);

        put32(central, centralSignature);
        put16(central, (3 << 8) | 20); // made by: Unix, zip 2.0
        put16(central, needed);
        put16(central, flags);
        put16(central, e.method);
        put16(central, dosTime);
        put16(central, dosDate);
        put32(central, e.crc);
        put32(central, quint32(e.data.size()));
        put32(central, e.size);
        put16(central, quint16(name.size()));
        put16(central, 0);                      // extra
        put16(central, 0);                      // comment
        put16(central, 0);                      // disk
        put16(central, 0);                      // internal attributes
        put32(central, quint32(0100644) << 16); // external attributes: a regular file, rw-r--r--
        put32(central, offset);
        central.append(name);
    }
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    put32(out, endSignature);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

} // namespace macrotemplate::zip
