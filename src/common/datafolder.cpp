/*
 * Builds the path from Qt's generic data location, which carries no application name, and creates
 * nothing.
 */
#include "common/datafolder.h"

#include <QDir>
#include <QStandardPaths>

namespace dv {

QString userDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Dorvalis"));
}

} // namespace dv
