/*
 * Sets TZ for the process unless it exists already, even empty, or the zone file is missing.
 */
#include "common/localtime.h"

#include <QFileInfo>
#include <QtGlobal>

namespace dv {

void keepLocalTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return;
    qputenv("TZ", ":/etc/localtime");
}

} // namespace dv
