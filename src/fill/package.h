#pragma once

// The zip container of office files (OpenDocument, Office Open XML), read from and written to bytes
// in memory through libzip.

#include "common/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct zip;

namespace fill {

// The bytes are no zip package, or an entry is missing, damaged or too large.
class PackageError : public dv::Error
{
public:
    using dv::Error::Error;
};

// An entry unpacks to more than the reader allows.
class PackageTooLarge : public PackageError
{
public:
    using PackageError::PackageError;
};

class Package
{
public:
    // Throws PackageError when the bytes are no zip package. name is the file's, for messages.
    Package(QByteArray bytes, QString name);
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    const QString& name() const { return m_name; }
    // The package's bytes as read: a copy of the package opened on them shares no state with this
    // one (libzip's handles are not for several threads at once).
    const QByteArray& bytes() const { return m_bytes; }
    // The entries in the package's order.
    const QStringList& entries() const { return m_entries; }
    bool contains(const QString& entry) const { return m_entries.contains(entry); }

    struct EntryInfo
    {
        // 0 stored, 8 deflated, other zip methods by their number.
        int method = 0;
        // Encrypted by zip itself (not the OpenDocument encryption, which zip does not know).
        bool zipEncrypted = false;
        // As the package states it.
        quint64 size = 0;
    };
    // Throws PackageError when the entry is missing.
    EntryInfo info(const QString& entry) const;

    // The unpacked entry. Throws PackageError when it is missing or damaged, PackageTooLarge when
    // it unpacks to more than maxSize bytes.
    QByteArray read(const QString& entry, qint64 maxSize = kMaxEntrySize) const;
    // Nothing when the entry is missing; throws as read does when it is there but unreadable.
    std::optional<QByteArray> tryRead(const QString& entry, qint64 maxSize = kMaxEntrySize) const;

    static constexpr qint64 kMaxEntrySize = qint64(256) << 20;

private:
    friend class PackageWriter;
    qint64 indexOf(const QString& entry) const;

    QByteArray m_bytes;
    QString m_name;
    QStringList m_entries;
    zip* m_zip = nullptr;
};

// A new zip package built entry by entry, in the order added.
class PackageWriter
{
public:
    enum class Method
    {
        Store,
        Deflate,
    };

    PackageWriter();
    ~PackageWriter();
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    // Every entry added afterwards gets this modification time (seconds since 1970), so that the
    // same entries give the same bytes; by default the time of adding.
    void setTime(qint64 secondsSinceEpoch) { m_time = secondsSinceEpoch; }
    void add(const QString& entry, QByteArray data, Method method = Method::Deflate);
    // The entry of another package as it is packed there, without unpacking it. from must live
    // until finish().
    void copy(const Package& from, const QString& entry);
    // The package's bytes. The writer is done afterwards.
    QByteArray finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
    qint64 m_time = -1;
};

} // namespace fill
