#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writing the zip container of ODF files, as the macro template is made: a package whose entries
// are all stored (the first one, "mimetype", must be). Reading is the host's (wordhost/zipreader.h).
namespace macrotemplate::zip {

struct Entry
{
    QString name;
    QByteArray data;
};

// A zip archive of the entries in their order, none compressed, with a fixed time stamp so that
// the same entries give the same bytes.
QByteArray storedArchive(const QList<Entry>& entries);

} // namespace macrotemplate::zip
