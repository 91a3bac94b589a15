/*
 * Reads one entry out of a zip archive, or checks a whole archive by unpacking its entries against
 * a size limit. The check opens the archive, then has the OpenDocument manifest searched for
 * encrypted entries, which goes through the single-entry read and so opens the archive a second
 * time. It then takes the entries in turn, and the first one that fails decides the result. No
 * state is kept between calls.
 */
#include "wordhost/zipreader.h"

#include "fill/package.h"

#include <QSet>
#include <QXmlStreamReader>

namespace wordhost::zip {

namespace {

constexpr int stored = 0;
constexpr int deflated = 8;

// The entries an OpenDocument package encrypted with a password: their data is no plain deflate.
QSet<QByteArray> encryptedEntries(const QByteArray& archive)
{
    QSet<QByteArray> names;
    const std::optional<QByteArray> manifest = readEntry(archive, QStringLiteral("META-INF/manifest.xml"));
    // A plain byte search spares the XML parsing when the manifest mentions no encryption.
    if (!manifest || !manifest->contains("encryption-data"))
        return names;
    QXmlStreamReader xml(*manifest);
    QByteArray current;
    // Malformed XML also ends this loop, and the names found up to then are kept.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("file-entry")) {
            // Cleared so that an entry without a path cannot pass on the name of the one before it
            // to its encryption-data.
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
    try {
        const fill::Package package(archive, QStringLiteral("the package"));
        return package.tryRead(name, maxSize);
    } catch (const fill::PackageError&) {
        // The reason is dropped here; a caller that needs it uses checkArchive.
        return std::nullopt;
    }
}

Check checkArchive(const QByteArray& archive, qint64 limit)
{
    std::optional<fill::Package> package;
    try {
        // Opened with libzip's consistency checks: every local header must agree with the
        // central directory.
        package.emplace(archive, QStringLiteral("the package"));
    } catch (const fill::PackageError& e) {
        return {Check::Damaged, e.message()};
    }
    if (package->entries().isEmpty())
        return {Check::Damaged, QStringLiteral("the archive has no entries")};
    const QSet<QByteArray> encrypted = encryptedEntries(archive);
    // Each read gets what is left of the limit: with a limit of 100 and a first entry of 60 bytes,
    // the second is read with 40.
    qint64 total = 0;
    for (const QString& name : package->entries()) {
        try {
            const fill::Package::EntryInfo info = package->info(name);
            if (info.zipEncrypted)
                return {Check::Damaged, QStringLiteral("%1 is encrypted by zip, which the office does not read").arg(name)};
            if (info.method != stored && info.method != deflated) {
                return {Check::Damaged, QStringLiteral("%1 is packed by method %2, which the office does not read")
                                            .arg(name)
                                            .arg(info.method)};
            }
            // Skipped entries add nothing to the total, though their packing method was still
            // checked above.
            if (encrypted.contains(name.toUtf8()))
                continue;
            // What counts is what comes out, not what the headers claim.
            total += package->read(name, limit - total).size();
        } catch (const fill::PackageTooLarge&) {
            return {Check::TooLarge, QStringLiteral("more than %1 bytes unpacked by %2").arg(limit).arg(name)};
        } catch (const fill::PackageError& e) {
            return {Check::Damaged, e.message()};
        }
    }
    return {};
}

} // namespace wordhost::zip
