#pragma once

#include <QByteArray>
#include <QString>

// What the host checks of a stored document or a template before the office sees it: bytes that
// only start like a zip package or a compound file, and packages that unpack beyond any real
// document (the office would work on them for many minutes and gigabytes).
namespace wordhost {

// More than any real document holds once unpacked, counted in the bytes actually unpacked.
inline constexpr qint64 kMaxUnpackedBytes = qint64(500) << 20;
qint64 maxUnpackedBytes();
// For tests, which build a small package beyond a small limit; 0 restores kMaxUnpackedBytes.
void setMaxUnpackedBytesForTests(qint64 bytes);

// Throws dv::Error with one sentence naming what ("The stored document") when the bytes are a
// damaged zip package or compound file, or a package beyond maxUnpackedBytes(); the details go to
// the log. Other bytes pass: whether they are a document at all is for the caller to tell.
void checkPackage(const QByteArray& bytes, const QString& what);
// The same for a file, read in place.
void checkPackageFile(const QString& path, const QString& what);

} // namespace wordhost
