/*
 * Turns the command's options into a batch::Options and a list of clients, runs the batch and
 * derives the exit code from its result. The template, name and PDF options are checked before the
 * archive is opened, because opening creates a missing archive file. The template's row and the
 * clients are then looked up, and the office starts last, once there is a client to make a
 * document for. Progress goes to the error stream and the summary to the output stream, so a
 * script can read the summary alone.
 */
#include "archive/archive.h"
#include "archive/catalogue.h"
#include "archive/query.h"
#include "batch/batch.h"
#include "cli/cli.h"
#include "cli/clioffice.h"
#include "common/datafolder.h"
#include "resolver/DB2List.h"
#include "resolver/params.h"
#include "wordhost/office/office.h"
#include "wordhost/wordhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace cli {

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

struct TemplateRow
{
    qint64 key = 0;
    QString caption;
};

// The library's row of the template file: its file name resolved as the program resolves it (a
// bare name lies in the program's folder).
TemplateRow templateRowOf(archive::Connection& db, const QString& path)
{
    // The canonical path resolves links and "..", so two spellings of one file compare equal. It
    // is empty for a file that does not exist; the caller has checked this one, so a row whose
    // file is gone cannot match.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    archive::Query q(db);
    q.setSql(QString::fromLatin1(archive::SqlSelectTemplates));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        if (q.field(QStringLiteral("Template")).asInteger() != 1)
            continue;
        QString file = q.field(QStringLiteral("Template_FileName")).asString();
        // Only a forward slash marks a path here. A name that has one is used as it stands, so a
        // relative one goes by the working directory.
        if (!file.contains(u'/'))
            file = QDir(QCoreApplication::applicationDirPath()).filePath(file);
        if (QFileInfo(file).canonicalFilePath() != wanted)
            continue;
        const QString caption = q.field(QStringLiteral("Template_Name")).asString();
        // Checked only on the matching row, and the first match decides: a read-only row ends the
        // search with an error.
        if (q.field(QStringLiteral("Template_ReadOnly")).asInteger() == 1)
            throw InputError(QStringLiteral("The template \"%1\" is read-only: no documents are made from it.")
                                 .arg(caption));
        return {q.field(QStringLiteral("ID_Template")).asInteger(), caption};
    }
    throw InputError(QStringLiteral("The template %1 is not in the archive's template library.").arg(native(path)));
}

} // namespace

int batchCommand(const Context& ctx)
{
    quietOfficeLog();
    const Options options(ctx.args, {QStringLiteral("template"), QStringLiteral("folder"), QStringLiteral("filter"),
                                     QStringLiteral("name"), QStringLiteral("pdf")});
    if (!options.has(QStringLiteral("template")) || options.value(QStringLiteral("template")).isEmpty())
        throw InputError(QStringLiteral("The option --template is missing."));
    const QFileInfo templateInfo(options.value(QStringLiteral("template")));
    if (!templateInfo.isFile())
        throw InputError(QStringLiteral("The template %1 does not exist.").arg(native(templateInfo.filePath())));
    // The two are equal when both options are given or neither is, so one test refuses both cases.
    if (options.has(QStringLiteral("folder")) == options.has(QStringLiteral("filter")))
        throw InputError(QStringLiteral("Give either --folder ID or --filter NAME."));
    if (options.has(QStringLiteral("name")) && options.value(QStringLiteral("name")).trimmed().isEmpty())
        throw InputError(QStringLiteral("The option --name is empty."));
    QString pdfFolder;
    if (options.has(QStringLiteral("pdf")))
        pdfFolder = existingFolder(options.value(QStringLiteral("pdf")), QStringLiteral("PDF folder"));

    std::unique_ptr<archive::Connection> db = ctx.openArchive();
    const TemplateRow templ = templateRowOf(*db, templateInfo.absoluteFilePath());
    QList<batch::Client> clients;
    if (options.has(QStringLiteral("folder"))) {
        const qint64 folder = options.integer(QStringLiteral("folder"), QStringLiteral("folder"));
        // 0 is the root and skips the lookup; any other key must belong to an existing row that is
        // not a client.
        if (folder != 0) {
            const std::optional<resolver::ClientRow> row = resolver::findClient(*db, folder);
            if (!row)
                throw InputError(QStringLiteral("There is no folder with the key %1.").arg(folder));
            if (row->client)
                throw InputError(
                    QStringLiteral("The key %1 names a client (%2), not a folder.").arg(folder).arg(row->name));
        }
        clients = batch::clientsOfFolder(*db, folder);
    } else {
        const QString name = options.value(QStringLiteral("filter"));
        const std::optional<qint64> key = batch::filterQueryKey(*db, name);
        if (!key)
            throw InputError(QStringLiteral("There is no filter query named \"%1\".").arg(name));
        // Declared before the resolver, so the attached parameters are destroyed after it.
        resolver::ResolverParams params;
        params.enterDocuments();
        resolver::TDB2List resolver;
        params.attach(resolver);
        resolver.SetConnectionString(archive::connectionStringFor(ctx.archivePath));
        clients = batch::clientsOfFilter(*db, resolver, *key);
    }

    batch::Options run;
    run.templatePath = templateInfo.absoluteFilePath();
    run.templateKey = templ.key;
    // With --name "Offer %ID%" the client with key 12 gets "Offer 12"; without --name the pattern
    // comes from the template's caption.
    run.namePattern = options.has(QStringLiteral("name")) ? options.value(QStringLiteral("name"))
                                                         : batch::defaultDocumentName(templ.caption);
    run.pdfFolder = pdfFolder;
    run.archivePath = QFileInfo(ctx.archivePath).absoluteFilePath();
    run.officeDataDir = dv::userDataFolder();

    // Declared before host, which holds a plain pointer to it, so host is destroyed first. The
    // pointer stays null when there are no clients.
    std::unique_ptr<office::Office> office;
    if (!clients.isEmpty())
        office = startOffice();
    wordhost::WordHost host;
    host.setOffice(office.get());
    host.setDataDir(dv::userDataFolder());
    host.SetDotFileName(QStringLiteral("Folvane.ott"));
    if (!host.macroTemplateNotice().isEmpty())
        printNote(ctx, QStringLiteral("note: ") + host.macroTemplateNotice());

    QElapsedTimer clock;
    clock.start();
    // -1 is no possible count, so a first call with 0 done is printed too, while a repeated count
    // is not.
    int told = -1;
    const batch::Result result = batch::run(*db, host, run, clients, [&](int done, int total) {
        if (done != told) {
            told = done;
            printNote(ctx, batch::progressText(done, total, clock.elapsed()));
        }
        return true;
    });
    ctx.print(result.summary() + u'\n');
    // One failed client is enough for exit code 1, although the documents made for the others stay
    // in the archive.
    return result.failed.isEmpty() ? kExitOk : kExitFailure;
}

} // namespace cli
