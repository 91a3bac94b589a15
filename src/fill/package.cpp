/*
 * Reads a zip container held in memory and builds a new one in memory, both through libzip. The
 * reader lists the entry names once on opening; a name's position in that list is the index libzip
 * is asked for, so lookups by name go through it. The writer only registers entries: their data is
 * fetched when finish() closes the archive, so the bytes added and the packages copied from have
 * to stay alive until then. A libzip failure that stops the work surfaces as PackageError with
 * libzip's own message.
 */
#include "fill/package.h"

#include <zip.h>

#include <vector>

namespace fill {

namespace {

// Copies the text out at once: libzip's string belongs to the error object and is gone after
// zip_error_fini, so callers take the message before they release it.
QString zipMessage(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

QString archiveMessage(zip_t* archive)
{
    return zipMessage(zip_get_error(archive));
}

} // namespace

Package::Package(QByteArray bytes, QString name)
    : m_bytes(std::move(bytes))
    , m_name(std::move(name))
{
    // libzip takes no bytes for an archive without entries; no office file is one.
    if (m_bytes.isEmpty())
        throw PackageError(QStringLiteral("%1 is empty.").arg(m_name));
    zip_error_t error;
    zip_error_init(&error);
    // With the free flag at 0 libzip reads straight from m_bytes and does not free it, so that
    // member must stay unchanged for as long as m_zip is open.
    zip_source_t* source = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
    // On success the archive takes over the source; after a failure it is still ours and is freed
    // below. ZIP_CHECKCONS adds stricter consistency checks and refuses archives that fail them.
    if (source)
        m_zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_zip) {
        const QString detail = zipMessage(&error);
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        throw PackageError(QStringLiteral("%1 is no readable office file (%2).").arg(m_name, detail));
    }
    zip_error_fini(&error);
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    m_entries.reserve(n);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* entry = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        // An entry whose name cannot be had still takes a place, which keeps list position and
        // libzip index equal.
        m_entries.append(entry ? QString::fromUtf8(entry) : QString());
    }
}

Package::~Package()
{
    if (m_zip)
        zip_discard(m_zip);
}

qint64 Package::indexOf(const QString& entry) const
{
    return m_entries.indexOf(entry);
}

std::optional<QByteArray> Package::tryRead(const QString& entry, qint64 maxSize) const
{
    const qint64 index = indexOf(entry);
    if (index < 0)
        return std::nullopt;
    const auto damaged = [&](const QString& detail) {
        return PackageError(
            QStringLiteral("The part %1 of %2 cannot be read (%3).").arg(entry, m_name, detail));
    };
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0)
        throw damaged(archiveMessage(m_zip));
    // Refuses early by the stated size where there is one; the loop below checks again while
    // unpacking.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(maxSize))
        throw PackageTooLarge(QStringLiteral("The part %1 of %2 is larger than %3 bytes.").arg(entry, m_name).arg(maxSize));
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw damaged(archiveMessage(m_zip));
    // The stated size is not trusted: what is read is what counts, up to the limit.
    QByteArray data;
    data.reserve(qsizetype(std::min<zip_uint64_t>(stat.size, zip_uint64_t(maxSize))));
    char buffer[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            const QString detail = zipMessage(zip_file_get_error(file));
            zip_fclose(file);
            throw damaged(detail);
        }
        if (got == 0)
            break;
        // Checked before appending, so data never exceeds maxSize: with a limit of 100000, a chunk
        // of 65536 fits, a second of 34464 just fits, and one byte more throws.
        if (data.size() + got > maxSize) {
            zip_fclose(file);
            throw PackageTooLarge(QStringLiteral("The part %1 of %2 is larger than %3 bytes.").arg(entry, m_name).arg(maxSize));
        }
        data.append(buffer, qsizetype(got));
    }
    if (zip_fclose(file) != 0)
        throw damaged(QStringLiteral("its checksum does not match"));
    return data;
}

Package::EntryInfo Package::info(const QString& entry) const
{
    const qint64 index = indexOf(entry);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0)
        throw PackageError(QStringLiteral("%1 has no part %2.").arg(m_name, entry));
    EntryInfo info;
    // A field counts only if its bit in valid is set; otherwise the entry is reported as stored,
    // not encrypted or of size 0.
    info.method = (stat.valid & ZIP_STAT_COMP_METHOD) ? int(stat.comp_method) : 0;
    info.zipEncrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
    info.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    return info;
}

QByteArray Package::read(const QString& entry, qint64 maxSize) const
{
    std::optional<QByteArray> data = tryRead(entry, maxSize);
    if (!data)
        throw PackageError(QStringLiteral("%1 has no part %2.").arg(m_name, entry));
    return *data;
}

struct PackageWriter::State
{
    zip_source_t* target = nullptr;
    zip_t* archive = nullptr;
    // libzip reads the data only when the archive is closed.
    std::vector<QByteArray> kept;
};

PackageWriter::PackageWriter()
    : m_state(std::make_unique<State>())
{
    zip_error_t error;
    zip_error_init(&error);
    m_state->target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (m_state->target) {
        // Takes a second reference: the archive owns the first and drops it on closing, while the
        // writer needs the other to read the result back in finish().
        zip_source_keep(m_state->target);
        m_state->archive = zip_open_from_source(m_state->target, ZIP_TRUNCATE, &error);
    }
    const QString detail = zipMessage(&error);
    zip_error_fini(&error);
    if (!m_state->archive)
        throw PackageError(QStringLiteral("A package cannot be written (%1).").arg(detail));
}

PackageWriter::~PackageWriter()
{
    // The archive is still open here when finish() was not called or its zip_close failed;
    // discarding writes nothing. It goes before the writer's own reference to the target.
    if (m_state->archive)
        zip_discard(m_state->archive);
    if (m_state->target)
        zip_source_free(m_state->target);
}

void PackageWriter::add(const QString& entry, QByteArray data, Method method)
{
    if (!m_state->archive)
        throw PackageError(QStringLiteral("The package is written already."));
    m_state->kept.push_back(std::move(data));
    // The pointer handed to libzip stays valid when the vector grows, since moving a QByteArray
    // does not move its heap data.
    const QByteArray& kept = m_state->kept.back();
    zip_source_t* source = zip_source_buffer(m_state->archive, kept.constData(), zip_uint64_t(kept.size()), 0);
    const QByteArray name = entry.toUtf8();
    const zip_int64_t index =
        source ? zip_file_add(m_state->archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    // zip_file_add takes over the source only when it succeeds, so after a failure it is freed
    // here.
    if (index < 0) {
        if (source)
            zip_source_free(source);
        throw PackageError(QStringLiteral("The part %1 cannot be written (%2).")
                               .arg(entry, archiveMessage(m_state->archive)));
    }
    // The default of -1 leaves the time to libzip; 0 is a valid time and is set.
    if (m_time >= 0)
        zip_file_set_mtime(m_state->archive, zip_uint64_t(index), time_t(m_time), 0);
    if (method == Method::Store)
        zip_set_file_compression(m_state->archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    else
        zip_set_file_compression(m_state->archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
}

void PackageWriter::copy(const Package& from, const QString& entry)
{
    if (!m_state->archive)
        throw PackageError(QStringLiteral("The package is written already."));
    const qint64 index = from.indexOf(entry);
    if (index < 0)
        throw PackageError(QStringLiteral("%1 has no part %2.").arg(from.name(), entry));
    // Start 0 and length -1 take the whole entry. Its data is read from the other package's open
    // archive while finish() closes this one.
    zip_source_t* source = zip_source_zip(m_state->archive, from.m_zip, zip_uint64_t(index), 0, 0, -1);
    const QByteArray name = entry.toUtf8();
    const zip_int64_t added =
        source ? zip_file_add(m_state->archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    if (added < 0) {
        if (source)
            zip_source_free(source);
        throw PackageError(QStringLiteral("The part %1 of %2 cannot be copied (%3).")
                               .arg(entry, from.name(), archiveMessage(m_state->archive)));
    }
    // Kept packed as it is: the same method as in the source needs no new compression.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(from.m_zip, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_COMP_METHOD))
        zip_set_file_compression(m_state->archive, zip_uint64_t(added), stat.comp_method, 0);
}

QByteArray PackageWriter::finish()
{
    if (!m_state->archive)
        throw PackageError(QStringLiteral("The package is written already."));
    if (zip_close(m_state->archive) != 0) {
        const QString detail = archiveMessage(m_state->archive);
        throw PackageError(QStringLiteral("A package cannot be written (%1).").arg(detail));
    }
    // zip_close has freed the archive: the null keeps the destructor from discarding it again and
    // makes later calls of add, copy and finish throw. The kept data can go only now that it has
    // been read.
    m_state->archive = nullptr;
    m_state->kept.clear();
    zip_source_t* target = m_state->target;
    zip_stat_t stat;
    zip_stat_init(&stat);
    QByteArray bytes;
    if (zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
        bytes.resize(qsizetype(stat.size));
        const zip_int64_t got = zip_source_read(target, bytes.data(), stat.size);
        zip_source_close(target);
        // A short read counts as a failure: partial bytes are dropped, and the empty result throws
        // below.
        if (got != zip_int64_t(stat.size))
            bytes.clear();
    }
    if (bytes.isEmpty())
        throw PackageError(QStringLiteral("A package cannot be written (its bytes could not be read back)."));
    return bytes;
}

} // namespace fill
