/*
 * Makes one document from a template for one client of the archive and writes it to the --out
 * path. The options and the client's key are checked first, then a resolver set up for that client
 * is handed to DocumentMaker as a callback for the template's ties. The office and its host are
 * passed as callbacks too, so each is created on first use and then used again. Bad input ends as
 * InputError, a failed write as dv::Error.
 */
#include "archive/archive.h"
#include "cli/cli.h"
#include "cli/clioffice.h"
#include "common/datafolder.h"
#include "resolver/DB2List.h"
#include "resolver/params.h"
#include "wordhost/documentmaker.h"
#include "wordhost/hostfiles.h"
#include "wordhost/office/office.h"
#include "wordhost/wordhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>

namespace cli {

namespace {

// The office's profile and the macro template's fallback place: the user's data folder of the
// program, as the GUI has it.
QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in the target's place only in commit, so a
    // short write or a failed commit leaves an older file at the path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw dv::Error(QStringLiteral("The document could not be written to %1: %2")
                            .arg(native(path), file.errorString()));
}

} // namespace

int fillCommand(const Context& ctx)
{
    quietOfficeLog();
    const Options options(ctx.args,
                          {QStringLiteral("client"), QStringLiteral("template"), QStringLiteral("out")});
    const qint64 client = options.integer(QStringLiteral("client"), QStringLiteral("client"));
    for (const char* name : {"template", "out"}) {
        // An option given with an empty value counts as missing, just like one left out.
        if (!options.has(QString::fromLatin1(name)) || options.value(QString::fromLatin1(name)).isEmpty())
            throw InputError(QStringLiteral("The option --%1 is missing.").arg(QString::fromLatin1(name)));
    }
    const QFileInfo templateInfo(options.value(QStringLiteral("template")));
    // isFile is also false for a directory, so a folder path gets the same message as a missing
    // file.
    if (!templateInfo.isFile())
        throw InputError(
            QStringLiteral("The template %1 does not exist.").arg(native(templateInfo.filePath())));
    const QString templatePath = templateInfo.absoluteFilePath();
    const QFileInfo outInfo(options.value(QStringLiteral("out")));
    const QString outPath = outputFile(outInfo.filePath(), QStringLiteral("output"));

    // The client is checked before the office starts, so that a wrong key shows at once.
    std::unique_ptr<archive::Connection> db = ctx.openArchive();
    resolver::ResolverParams params;
    try {
        resolver::setUpForClient(params, *db, client);
    } catch (const resolver::KeyError& e) {
        throw InputError(e.message());
    }
    resolver::TDB2List resolver;
    params.attach(resolver);
    resolver.SetConnectionString(archive::connectionStringFor(ctx.archivePath));

    // As the documents tab answers: the template's ties resolved for the client.
    const wordhost::Resolve resolve = [&resolver](const dv::StringList& ties) { return resolver.resolveTies(ties); };

    // The office starts only when the engine leaves the document (or a linked file) to it.
    std::unique_ptr<office::Office> office;
    std::unique_ptr<wordhost::WordHost> host;
    const auto officeForUse = [&]() -> office::Office& {
        if (!office)
            office = startOffice();
        return *office;
    };
    const auto hostForUse = [&]() -> wordhost::WordHost& {
        if (host)
            return *host;
        // The office must exist before setOffice takes its raw pointer. If the start throws, host
        // is still null and a later call begins anew.
        officeForUse();
        host = std::make_unique<wordhost::WordHost>();
        host->setOffice(office.get());
        host->setDataDir(dv::userDataFolder());
        host->SetDotFileName(QStringLiteral("Folvane.ott"));
        if (!host->macroTemplateNotice().isEmpty())
            printNote(ctx, QStringLiteral("note: ") + host->macroTemplateNotice());
        return *host;
    };
    // The host goes before its office.
    const auto release = qScopeGuard([&] {
        host.reset();
        office.reset();
    });

    wordhost::DocumentMaker maker(templatePath);
    maker.setConverter(wordhost::DocumentMaker::officeConverter(officeForUse));
    wordhost::FilledDocument made;
    // Only TemplateRefused is turned into an input error; any other exception from fill passes on
    // unchanged. Nothing has been written to the output file by then.
    try {
        made = maker.fill(hostForUse, resolve);
    } catch (const wordhost::TemplateRefused& e) {
        throw InputError(
            QStringLiteral("No document can be made from %1: %2").arg(native(templatePath), e.message()));
    }
    const QByteArray& bytes = made.bytes;
    const office::Format format = made.format;
    writeFile(outPath, bytes);

    const std::optional<office::Format> named = office::formatFromFileName(outInfo.fileName());
    // An empty named is unequal to any format, so a file name that yields no format gets the note
    // too. The note changes neither the file, which is already written, nor the exit code.
    if (named != format) {
        printNote(ctx, QStringLiteral("note: %1 holds a .%2 file, the format of the template's family.")
                           .arg(native(outInfo.filePath()), office::suffix(format)));
    }
    ctx.print(QStringLiteral("%1\t%2\t%3 bytes\n")
                  .arg(native(outInfo.filePath()), office::suffix(format))
                  .arg(bytes.size()));
    return kExitOk;
}

} // namespace cli
