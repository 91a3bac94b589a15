#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Reading the zip container of office files (OpenDocument, Office Open XML) from their bytes.
// Nothing its headers claim is trusted: what is counted is what actually came out.
namespace wordhost::zip {

// The content of the named entry; nothing when the bytes are no zip archive, the entry is missing,
// damaged or larger than maxSize.
std::optional<QByteArray> readEntry(const QByteArray& archive, const QString& name,
                                    qint64 maxSize = 16 << 20);

struct Check
{
    enum Verdict
    {
        Sound,
        Damaged,
        TooLarge,
    };
    Verdict verdict = Sound;
    // What was wrong, for the log.
    QString detail;
};

// Walks every entry of the central directory: its local header must agree with it, its data must
// lie within the bytes and unpack whole to its checksum. Stops as soon as more than limit bytes
// were unpacked in all. Entries the package says it encrypted are checked without unpacking.
Check checkArchive(const QByteArray& archive, qint64 limit);

} // namespace wordhost::zip
