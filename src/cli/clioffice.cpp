/*
 * Serves the commands that need an office or write files: it quiets the log, starts an office
 * without windows, checks paths and writes notes to the error stream. Failures are thrown as
 * InputError, so cli::run ends with exit code 2.
 */
#include "cli/clioffice.h"

#include "common/datafolder.h"
#include "wordhost/office/office.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace cli {

void quietOfficeLog()
{
    // Rules set in the environment are left in force; otherwise only debug and info are switched
    // off, and warnings still show.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false\ndorvalis.*.info=false"));
}

std::unique_ptr<office::Office> startOffice()
{
    office::OfficeOptions options;
    options.dataDir = dv::userDataFolder();
    options.headless = true;
    auto office = std::make_unique<office::Office>(options);
    try {
        office->ensureRunning();
    } catch (const dv::Error& e) {
        // The prefix is added only when the message lacks it, so the user does not read it twice.
        const QString prefix = QStringLiteral("The office could not be started");
        throw InputError(e.message().startsWith(prefix) ? e.message()
                                                        : prefix + QStringLiteral(": ") + e.message());
    }
    return office;
}

QString outputFile(const QString& path, const QString& what)
{
    if (path.isEmpty())
        throw InputError(QStringLiteral("The %1 file is missing.").arg(what));
    const QFileInfo info(path);
    if (info.isDir())
        throw InputError(QStringLiteral("The %1 %2 is a folder, not a file.").arg(what, QDir::toNativeSeparators(path)));
    // The file itself may be missing, but not its folder.
    if (!info.absoluteDir().exists())
        throw InputError(QStringLiteral("The folder of the %1 %2 does not exist.")
                             .arg(what, QDir::toNativeSeparators(info.absolutePath())));
    return info.absoluteFilePath();
}

QString existingFolder(const QString& path, const QString& what)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        throw InputError(QStringLiteral("The %1 %2 does not exist.").arg(what, QDir::toNativeSeparators(path)));
    return info.absoluteFilePath();
}

void printNote(const Context& ctx, const QString& text)
{
    // Kept off the output stream, which carries the command's result.
    if (ctx.err)
        ctx.err->write((QStringLiteral("dorvalis-cli: ") + text + u'\n').toUtf8());
}

} // namespace cli
