#include "wordhost/macrotemplate/odfzip.h"

#include <zlib.h>

#include <cstring>

namespace macrotemplate::zip {

namespace {

constexpr quint32 localSignature = 0x04034b50;
constexpr quint32 centralSignature = 0x02014b50;
constexpr quint32 endSignature = 0x06054b50;
constexpr int localHeaderSize = 30;
constexpr int centralHeaderSize = 46;
constexpr int endRecordSize = 22;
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

quint16 get16(const QByteArray& in, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(in.constData() + at);
    return quint16(p[0] | (p[1] << 8));
}

quint32 get32(const QByteArray& in, qsizetype at)
{
    return quint32(get16(in, at)) | (quint32(get16(in, at + 2)) << 16);
}

quint32 crcOf(const QByteArray& data)
{
    return quint32(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

std::optional<QByteArray> inflateRaw(const QByteArray& packed, qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && z.total_out == uLong(size);
    inflateEnd(&z);
    if (!whole)
        return std::nullopt;
    return out;
}

} // namespace

QByteArray storedArchive(const QList<Entry>& entries)
{
    QByteArray out;
    QByteArray central;
    for (const Entry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        const quint32 crc = crcOf(e.data);
        const quint32 offset = quint32(out.size());
        // Bit 11: the name is UTF-8.
        const quint16 flags = name == e.name.toLatin1() ? 0 : 0x0800;

        put32(out, localSignature);
        put16(out, 10); // version needed: stored entries only
        put16(out, flags);
        put16(out, 0); // stored
        put16(out, dosTime);
        put16(out, dosDate);
        put32(out, crc);
        put32(out, quint32(e.data.size()));
        put32(out, quint32(e.data.size()));
        put16(out, quint16(name.size()));
        put16(out, 0); // no extra field, which the mimetype entry must not have
        out.append(name);
        out.append(e.data);

        put32(central, centralSignature);
        put16(central, (3 << 8) | 20); // made by: Unix, zip 2.0
        put16(central, 10);
        put16(central, flags);
        put16(central, 0);
        put16(central, dosTime);
        put16(central, dosDate);
        put32(central, crc);
        put32(central, quint32(e.data.size()));
        put32(central, quint32(e.data.size()));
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

std::optional<QByteArray> readEntry(const QByteArray& archive, const QString& name, qint64 maxSize)
{
    const qsizetype size = archive.size();
    if (size < endRecordSize)
        return std::nullopt;
    // The end record sits at the end, behind a comment of at most 64 KiB.
    qsizetype end = -1;
    for (qsizetype at = size - endRecordSize; at >= 0 && at >= size - endRecordSize - 0xffff; --at) {
        if (get32(archive, at) == endSignature) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return std::nullopt;
    const quint16 count = get16(archive, end + 10);
    qsizetype at = get32(archive, end + 16);
    const QByteArray wanted = name.toUtf8();
    for (quint16 i = 0; i < count; ++i) {
        if (at < 0 || at + centralHeaderSize > size || get32(archive, at) != centralSignature)
            return std::nullopt;
        const quint16 method = get16(archive, at + 10);
        const quint32 crc = get32(archive, at + 16);
        const quint32 packedSize = get32(archive, at + 20);
        const quint32 plainSize = get32(archive, at + 24);
        const quint16 nameSize = get16(archive, at + 28);
        const quint16 extraSize = get16(archive, at + 30);
        const quint16 commentSize = get16(archive, at + 32);
        const quint32 local = get32(archive, at + 42);
        if (at + centralHeaderSize + nameSize > size)
            return std::nullopt;
        if (archive.mid(at + centralHeaderSize, nameSize) == wanted) {
            if (qint64(plainSize) > maxSize || local + localHeaderSize > quint64(size) ||
                get32(archive, local) != localSignature)
                return std::nullopt;
            const qsizetype data =
                local + localHeaderSize + get16(archive, local + 26) + get16(archive, local + 28);
            if (data + qint64(packedSize) > size)
                return std::nullopt;
            const QByteArray packed = archive.mid(data, packedSize);
            std::optional<QByteArray> plain;
            if (method == 0 && packedSize == plainSize)
                plain = packed;
            else if (method == 8)
                plain = inflateRaw(packed, plainSize);
            if (!plain || crcOf(*plain) != crc)
                return std::nullopt;
            return plain;
        }
        at += centralHeaderSize + nameSize + extraSize + commentSize;
    }
    return std::nullopt;
}

} // namespace macrotemplate::zip
