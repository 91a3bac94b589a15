/*
 * Rejects damaged or oversized packages by looking at their bytes alone. The leading signature
 * picks the check: compound files have their header compared with the actual length here, zip
 * packages go to zip::checkArchive() with the current limit, and anything else passes. Both checks
 * yield a problem text, empty when nothing is wrong, which is logged while the user gets a general
 * sentence in a dv::Error. The file variant maps the file and runs the same check on the mapped
 * bytes.
 */
#include "wordhost/packagecheck.h"

#include "common/error.h"
#include "wordhost/zipreader.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

// The host's category (wordhost.cpp).
Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace wordhost {

namespace {

// A plain variable without a lock, so it must not change while another thread is checking a
// package.
qint64 s_maxUnpackedBytes = kMaxUnpackedBytes;

const QByteArray& compoundMagic()
{
    static const QByteArray magic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return magic;
}

// Little-endian whatever the machine: the bytes 34 12 give 0x1234. The caller makes sure that at +
// 1 is inside the array.
quint16 get16(const QByteArray& in, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(in.constData() + at);
    return quint16(p[0] | (p[1] << 8));
}

quint32 get32(const QByteArray& in, qsizetype at)
{
    return quint32(get16(in, at)) | (quint32(get16(in, at + 2)) << 16);
}

// The header of a compound file against the bytes there are: what is wrong, empty when nothing is.
QString compoundProblem(const QByteArray& bytes)
{
    constexpr qsizetype headerSize = 512;
    constexpr int headerFatEntries = 109;
    constexpr quint8 rootEntryType = 5;
    // Makes the fixed offsets below readable without further tests: the last allocation entry,
    // number 108, sits at 76 + 4 * 108 = 508 and ends exactly at 512.
    if (bytes.size() < headerSize)
        return QStringLiteral("%1 bytes, shorter than the header").arg(bytes.size());
    if (get16(bytes, 28) != 0xfffe)
        return QStringLiteral("no byte order mark");
    const quint16 shift = get16(bytes, 30);
    if (shift != 9 && shift != 12)
        return QStringLiteral("sector size 2^%1").arg(shift);
    const quint64 sectorSize = quint64(1) << shift;
    // The header takes the first sector; a last sector may be cut short.
    const quint64 sectors = quint64(bytes.size()) > sectorSize
                                ? (quint64(bytes.size()) - sectorSize + sectorSize - 1) / sectorSize
                                : 0;
    const quint32 fatSectors = get32(bytes, 44);
    if (fatSectors == 0 || fatSectors > sectors)
        return QStringLiteral("%1 allocation sectors in %2 sectors").arg(fatSectors).arg(sectors);
    const quint32 directory = get32(bytes, 48);
    if (directory >= sectors)
        return QStringLiteral("directory at sector %1 of %2").arg(directory).arg(sectors);
    // Only the entries held in the header are checked; a larger file lists the rest elsewhere, and
    // those are not followed.
    for (quint32 i = 0; i < std::min<quint32>(fatSectors, headerFatEntries); ++i) {
        const quint32 fat = get32(bytes, 76 + 4 * qsizetype(i));
        if (fat >= sectors)
            return QStringLiteral("allocation sector %1 at sector %2 of %3").arg(i).arg(fat).arg(sectors);
    }
    // Sector 0 starts after the header, hence the + 1: directory sector 1 with 512-byte sectors
    // lies at byte 1024. The entry must fit whole, 128 bytes, before its type at offset 66 is
    // read.
    const quint64 root = (quint64(directory) + 1) * sectorSize;
    if (root + 128 > quint64(bytes.size()) || quint8(bytes.at(qsizetype(root + 66))) != rootEntryType)
        return QStringLiteral("the directory does not start with the root entry");
    return {};
}

} // namespace

qint64 maxUnpackedBytes()
{
    return s_maxUnpackedBytes;
}

void setMaxUnpackedBytesForTests(qint64 bytes)
{
    s_maxUnpackedBytes = bytes > 0 ? bytes : kMaxUnpackedBytes;
}

void checkPackage(const QByteArray& bytes, const QString& what)
{
    QString problem;
    if (bytes.startsWith(compoundMagic())) {
        problem = compoundProblem(bytes);
    } else if (bytes.startsWith("PK\x03\x04")) {
        const zip::Check check = zip::checkArchive(bytes, maxUnpackedBytes());
        if (check.verdict == zip::Check::TooLarge) {
            qCInfo(lcHost).noquote() << what << "refused:" << check.detail;
            throw dv::Error(QStringLiteral("%1 is refused: its content unpacks to more than %2 MB, which no "
                                           "real document holds.")
                                .arg(what)
                                .arg(maxUnpackedBytes() >> 20));
        }
        // Other verdicts are judged by their detail: an empty one lets the package pass.
        problem = check.detail;
    }
    if (problem.isEmpty())
        return;
    qCInfo(lcHost).noquote() << what << "is damaged:" << problem;
    throw dv::Error(QStringLiteral("%1 is damaged and cannot be opened.").arg(what));
}

void checkPackageFile(const QString& path, const QString& what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw dv::Error(QStringLiteral("The file %1 cannot be opened: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    // An empty file cannot be mapped; it passes, as empty bytes do in checkPackage().
    if (file.size() == 0)
        return;
    const uchar* mapped = file.map(0, file.size());
    if (!mapped) {
        checkPackage(file.readAll(), what);
        return;
    }
    // fromRawData() does not copy, so the array is valid only while file keeps the mapping, which
    // lasts until this function returns or throws.
    checkPackage(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(file.size())),
                 what);
}

} // namespace wordhost
