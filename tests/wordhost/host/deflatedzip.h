#pragma once

// Zip packages as a writer that compresses makes them, with sizes that may lie: for packages that
// unpack enormously (a few KiB that grow into megabytes of zeros).

#include "wordhost/macrotemplate/odfzip.h"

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

// The entries deflated, except "mimetype", which ODF wants stored.
inline QByteArray archive(const QList<Entry>& entries)
{
    QList<macrotemplate::zip::PackedEntry> packed;
    for (const Entry& e : entries) {
        const bool store = e.name == QLatin1String("mimetype");
        // Entries that share their content are packed once.
        if (!store && !packed.isEmpty() && packed.last().method == 8 &&
            e.content.constData() == entries.at(packed.size() - 1).content.constData()) {
            macrotemplate::zip::PackedEntry same = packed.last();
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
    return macrotemplate::zip::packedArchive(packed);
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
