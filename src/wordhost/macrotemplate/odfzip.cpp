#include "wordhost/macrotemplate/odfzip.h"

#include "fill/package.h"

namespace macrotemplate::zip {

QByteArray storedArchive(const QList<Entry>& entries)
{
    fill::PackageWriter writer;
    // 2000-01-01 12:00 UTC: a day away from the first time a zip file can name in any time zone.
    writer.setTime(946728000);
    for (const Entry& e : entries)
        writer.add(e.name, e.data, fill::PackageWriter::Method::Store);
    return writer.finish();
}

} // namespace macrotemplate::zip
