/*
 * Checks the argument and that the archive exists, leaves the copying to archive::backup and
 * prints the target path.
 */
#include "archive/backup.h"
#include "cli/cli.h"

#include <QDir>
#include <QFileInfo>

namespace cli {

int backupCommand(const Context& ctx)
{
    if (ctx.args.size() != 1 || ctx.args.first().startsWith(QLatin1String("--")))
        throw UsageError(QStringLiteral("backup needs one argument, the file to write."));
    const QString target = ctx.args.first();
    // This command does not go through Context::openArchive, which would create a missing archive
    // and leave an empty one to back up.
    if (!QFileInfo(ctx.archivePath).isFile())
        throw InputError(
            QStringLiteral("The archive %1 does not exist.").arg(QDir::toNativeSeparators(ctx.archivePath)));
    try {
        archive::backup(ctx.archivePath, target);
    } catch (const archive::BackupTargetError& e) {
        throw InputError(e.message());
    }
    ctx.print(QDir::toNativeSeparators(target) + u'\n');
    return kExitOk;
}

} // namespace cli
