#include "wordhost/zipreader.h"

#include <QSet>
#include <QXmlStreamReader>
#include <zlib.h>

#include <array>
#include <functional>

namespace wordhost::zip {

namespace {

constexpr quint32 localSignature = 0x04034b50;
constexpr quint32 centralSignature = 0x02014b50;
constexpr quint32 endSignature = 0x06054b50;
constexpr quint32 zip64EndSignature = 0x06064b50;
constexpr quint32 zip64LocatorSignature = 0x07064b50;
constexpr quint64 localHeaderSize = 30;
constexpr quint64 centralHeaderSize = 46;
constexpr quint64 endRecordSize = 22;
constexpr quint64 zip64LocatorSize = 20;
constexpr quint64 zip64EndSize = 56;
// A 32-bit field whose value stands in the zip64 extra field.
constexpr quint32 inZip64 = 0xffffffff;
constexpr quint16 zip64ExtraId = 0x0001;
constexpr quint16 encryptedFlag = 0x0001;
constexpr quint16 stored = 0;
constexpr quint16 deflated = 8;

// Little-endian fields read only where the bytes are.
class Bytes
{
public:
    explicit Bytes(const QByteArray& data) : m_data(data) {}

    quint64 size() const { return quint64(m_data.size()); }
    bool has(quint64 at, quint64 count) const { return at <= size() && count <= size() - at; }
    const uchar* at(quint64 offset) const
    {
        return reinterpret_cast<const uchar*>(m_data.constData()) + offset;
    }
    quint16 u16(quint64 offset) const
    {
        const uchar* p = at(offset);
        return quint16(p[0] | (p[1] << 8));
    }
    quint32 u32(quint64 offset) const { return quint32(u16(offset)) | (quint32(u16(offset + 2)) << 16); }
    quint64 u64(quint64 offset) const { return quint64(u32(offset)) | (quint64(u32(offset + 4)) << 32); }
    QByteArray mid(quint64 offset, quint64 count) const
    {
        return m_data.mid(qsizetype(offset), qsizetype(count));
    }

private:
    const QByteArray& m_data;
};

struct Entry
{
    QByteArray name;
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc = 0;
    quint64 packed = 0;
    quint64 plain = 0;
    quint64 local = 0;
};

struct Directory
{
    QList<Entry> entries;
    // Empty when the directory was read whole.
    QString problem;
};

// The 64-bit values of the fields that hold inZip64, in the order the format gives them.
bool readZip64Extra(const Bytes& b, quint64 extra, quint64 extraSize, Entry& e)
{
    for (quint64 at = extra; at + 4 <= extra + extraSize;) {
        const quint16 id = b.u16(at);
        const quint16 size = b.u16(at + 2);
        if (at + 4 + size > extra + extraSize)
            return false;
        if (id == zip64ExtraId) {
            quint64 p = at + 4;
            const quint64 end = p + size;
            for (quint64* field : {&e.plain, &e.packed, &e.local}) {
                if (*field != inZip64)
                    continue;
                if (p + 8 > end)
                    return false;
                *field = b.u64(p);
                p += 8;
            }
            return true;
        }
        at += 4 + size;
    }
    return false;
}

Directory readDirectory(const Bytes& b)
{
    Directory dir;
    if (b.size() < endRecordSize) {
        dir.problem = QStringLiteral("too short for a zip archive");
        return dir;
    }
    // The end record sits at the end, behind a comment of at most 64 KiB.
    qint64 end = -1;
    const quint64 last = b.size() - endRecordSize;
    for (quint64 at = last + 1; at-- > 0 && last - at <= 0xffff;) {
        if (b.u32(at) == endSignature) {
            end = qint64(at);
            break;
        }
    }
    if (end < 0) {
        dir.problem = QStringLiteral("no end of the central directory");
        return dir;
    }
    quint64 count = b.u16(quint64(end) + 10);
    quint64 offset = b.u32(quint64(end) + 16);
    if (count == 0xffff || offset == inZip64) {
        const quint64 locator = quint64(end) >= zip64LocatorSize ? quint64(end) - zip64LocatorSize : 0;
        if (quint64(end) < zip64LocatorSize || b.u32(locator) != zip64LocatorSignature) {
            if (offset == inZip64) {
                dir.problem = QStringLiteral("no zip64 end record");
                return dir;
            }
        } else {
            const quint64 record = b.u64(locator + 8);
            if (!b.has(record, zip64EndSize) || b.u32(record) != zip64EndSignature) {
                dir.problem = QStringLiteral("the zip64 end record is missing");
                return dir;
            }
            count = b.u64(record + 32);
            offset = b.u64(record + 48);
        }
    }
    if (count > b.size() / centralHeaderSize) {
        dir.problem = QStringLiteral("%1 entries claimed in %2 bytes").arg(count).arg(b.size());
        return dir;
    }
    quint64 at = offset;
    for (quint64 i = 0; i < count; ++i) {
        if (!b.has(at, centralHeaderSize) || b.u32(at) != centralSignature) {
            dir.problem = QStringLiteral("central directory entry %1 is missing").arg(i);
            return dir;
        }
        Entry e;
        e.flags = b.u16(at + 8);
        e.method = b.u16(at + 10);
        e.crc = b.u32(at + 16);
        e.packed = b.u32(at + 20);
        e.plain = b.u32(at + 24);
        const quint64 nameSize = b.u16(at + 28);
        const quint64 extraSize = b.u16(at + 30);
        const quint64 commentSize = b.u16(at + 32);
        e.local = b.u32(at + 42);
        if (!b.has(at + centralHeaderSize, nameSize + extraSize + commentSize)) {
            dir.problem = QStringLiteral("central directory entry %1 runs past the end").arg(i);
            return dir;
        }
        e.name = b.mid(at + centralHeaderSize, nameSize);
        if ((e.plain == inZip64 || e.packed == inZip64 || e.local == inZip64) &&
            !readZip64Extra(b, at + centralHeaderSize + nameSize, extraSize, e)) {
            dir.problem = QStringLiteral("the zip64 sizes of %1 are missing").arg(QString::fromUtf8(e.name));
            return dir;
        }
        dir.entries.append(e);
        at += centralHeaderSize + nameSize + extraSize + commentSize;
    }
    return dir;
}

// Where the entry's data starts, after checking its local header against the central directory.
std::optional<quint64> dataOf(const Bytes& b, const Entry& e, QString& problem)
{
    const QString name = QString::fromUtf8(e.name);
    if (!b.has(e.local, localHeaderSize) || b.u32(e.local) != localSignature) {
        problem = QStringLiteral("%1 has no local header").arg(name);
        return std::nullopt;
    }
    const quint64 nameSize = b.u16(e.local + 26);
    const quint64 extraSize = b.u16(e.local + 28);
    if (!b.has(e.local + localHeaderSize, nameSize + extraSize) ||
        b.mid(e.local + localHeaderSize, nameSize) != e.name) {
        problem = QStringLiteral("the local header of %1 names another entry").arg(name);
        return std::nullopt;
    }
    if (b.u16(e.local + 8) != e.method) {
        problem = QStringLiteral("the local header of %1 names another compression").arg(name);
        return std::nullopt;
    }
    const quint64 data = e.local + localHeaderSize + nameSize + extraSize;
    if (!b.has(data, e.packed)) {
        problem = QStringLiteral("the data of %1 runs past the end").arg(name);
        return std::nullopt;
    }
    return data;
}

enum class Outcome
{
    Whole,
    Damaged,
    TooLarge,
};

using Sink = std::function<void(const char* data, qsizetype size)>;

// Unpacks the entry piece by piece into sink, never more than budget bytes; produced: the bytes
// that came out.
Outcome unpack(const Bytes& b, const Entry& e, quint64 data, qint64 budget, qint64& produced,
               const Sink& sink, QString& problem)
{
    const QString name = QString::fromUtf8(e.name);
    produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    if (e.flags & encryptedFlag) {
        problem = QStringLiteral("%1 is encrypted by zip, which the office does not read").arg(name);
        return Outcome::Damaged;
    }
    if (e.method == stored) {
        if (e.packed != e.plain) {
            problem = QStringLiteral("the stored entry %1 has two sizes").arg(name);
            return Outcome::Damaged;
        }
        if (e.packed > quint64(budget)) {
            produced = budget + 1;
            return Outcome::TooLarge;
        }
        for (quint64 done = 0; done < e.packed;) {
            const uInt piece = uInt(std::min<quint64>(e.packed - done, 1 << 20));
            crc = crc32(crc, b.at(data + done), piece);
            if (sink)
                sink(reinterpret_cast<const char*>(b.at(data + done)), piece);
            done += piece;
        }
        produced = qint64(e.packed);
    } else if (e.method == deflated) {
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
            problem = QStringLiteral("the unpacker could not be set up");
            return Outcome::Damaged;
        }
        std::array<Bytef, 64 * 1024> buffer;
        quint64 fed = 0;
        Outcome outcome = Outcome::Whole;
        for (;;) {
            if (z.avail_in == 0 && fed < e.packed) {
                const uInt piece = uInt(std::min<quint64>(e.packed - fed, 1 << 30));
                z.next_in = const_cast<Bytef*>(b.at(data + fed));
                z.avail_in = piece;
                fed += piece;
            }
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            const uInt out = uInt(buffer.size()) - z.avail_out;
            produced += out;
            if (produced > budget) {
                outcome = Outcome::TooLarge;
                break;
            }
            crc = crc32(crc, buffer.data(), out);
            if (sink && out > 0)
                sink(reinterpret_cast<const char*>(buffer.data()), qsizetype(out));
            if (rc == Z_STREAM_END)
                break;
            const bool stuck = rc == Z_BUF_ERROR && z.avail_in == 0 && fed == e.packed;
            if ((rc != Z_OK && rc != Z_BUF_ERROR) || stuck) {
                problem = QStringLiteral("the packed data of %1 is broken").arg(name);
                outcome = Outcome::Damaged;
                break;
            }
        }
        inflateEnd(&z);
        if (outcome != Outcome::Whole)
            return outcome;
    } else {
        problem = QStringLiteral("%1 is packed by method %2, which the office does not read")
                      .arg(name)
                      .arg(e.method);
        return Outcome::Damaged;
    }
    if (quint64(produced) != e.plain || quint32(crc) != e.crc) {
        problem = QStringLiteral("%1 does not unpack to its size and checksum").arg(name);
        return Outcome::Damaged;
    }
    return Outcome::Whole;
}

const Entry* findEntry(const Directory& dir, const QByteArray& name)
{
    for (const Entry& e : dir.entries) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

// The entries an OpenDocument package encrypted with a password: their data is no plain deflate.
QSet<QByteArray> encryptedEntries(const QByteArray& archive)
{
    QSet<QByteArray> names;
    const std::optional<QByteArray> manifest = readEntry(archive, QStringLiteral("META-INF/manifest.xml"));
    if (!manifest || !manifest->contains("encryption-data"))
        return names;
    QXmlStreamReader xml(*manifest);
    QByteArray current;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("file-entry")) {
            current.clear();
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                if (a.name() == QLatin1String("full-path"))
                    current = a.value().toUtf8();
            }
        } else if (xml.name() == QLatin1String("encryption-data") && !current.isEmpty()) {
            names.insert(current);
        }
    }
    return names;
}

} // namespace

std::optional<QByteArray> readEntry(const QByteArray& archive, const QString& name, qint64 maxSize)
{
    const Bytes b(archive);
    const Directory dir = readDirectory(b);
    const Entry* e = dir.problem.isEmpty() ? findEntry(dir, name.toUtf8()) : nullptr;
    if (!e || e->plain > quint64(maxSize))
        return std::nullopt;
    QString problem;
    const std::optional<quint64> data = dataOf(b, *e, problem);
    if (!data)
        return std::nullopt;
    QByteArray content;
    content.reserve(qsizetype(e->plain));
    qint64 produced = 0;
    const Outcome outcome = unpack(
        b, *e, *data, maxSize, produced, [&](const char* p, qsizetype n) { content.append(p, n); }, problem);
    if (outcome != Outcome::Whole)
        return std::nullopt;
    return content;
}

Check checkArchive(const QByteArray& archive, qint64 limit)
{
    const Bytes b(archive);
    const Directory dir = readDirectory(b);
    if (!dir.problem.isEmpty())
        return {Check::Damaged, dir.problem};
    if (dir.entries.isEmpty())
        return {Check::Damaged, QStringLiteral("the archive has no entries")};
    const QSet<QByteArray> encrypted = encryptedEntries(archive);
    qint64 total = 0;
    for (const Entry& e : dir.entries) {
        QString problem;
        const std::optional<quint64> data = dataOf(b, e, problem);
        if (!data)
            return {Check::Damaged, problem};
        if (encrypted.contains(e.name))
            continue;
        qint64 produced = 0;
        switch (unpack(b, e, *data, limit - total, produced, {}, problem)) {
        case Outcome::Whole:
            total += produced;
            break;
        case Outcome::Damaged:
            return {Check::Damaged, problem};
        case Outcome::TooLarge:
            return {Check::TooLarge, QStringLiteral("more than %1 bytes unpacked by %2")
                                         .arg(limit)
                                         .arg(QString::fromUtf8(e.name))};
        }
    }
    return {};
}

} // namespace wordhost::zip
