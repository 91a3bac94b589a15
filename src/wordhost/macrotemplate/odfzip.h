#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The zip container of ODF files, as far as the macro template needs it: writing a package whose
// entries are all stored (the first one, "mimetype", must be), and reading one entry of a package
// the office may have written again (stored or deflated).
namespace macrotemplate::zip {

struct Entry
{
    QString name;
    QByteArray data;
};

// A zip archive of the entries in their order, none compressed, with a fixed time stamp so that
// the same entries give the same bytes.
QByteArray storedArchive(const QList<Entry>& entries);

// The content of the named entry; nothing when the bytes are no zip archive, the entry is missing,
// damaged or larger than maxSize.
std::optional<QByteArray> readEntry(const QByteArray& archive, const QString& name,
                                    qint64 maxSize = 16 << 20);

} // namespace macrotemplate::zip
