// The documents tab's "Make documents...": one document for each client of a folder or a filter
// query, stored as New stores one, with a progress bar that can cancel.

#include "clients/documenttab.h"

#include "archive/archive.h"
#include "archive/catalogue.h"
#include "archive/dataset.h"
#include "archive/query.h"
#include "batch/batch.h"
#include "clients/batchdoc.h"
#include "common/datafolder.h"
#include "pagekit/application.h"
#include "pagekit/dialogs.h"
#include "resolver/DB2List.h"
#include "resolver/params.h"
#include "trees/trees.h"
#include "wordhost/ui/mswordole.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>

namespace dv {

void DocumentTab::addBatchCommand()
{
    m_batchAction = new QAction(QStringLiteral("Ma&ke documents..."), this);
    m_batchAction->setObjectName(QStringLiteral("DokBatchCmd"));
    // batchEnabled follows the rule of New, so no batch can start while a document is open or an
    // edit or a new name waits for Save.
    addTabCommand(m_batchAction, &DocumentTab::batchEnabled, &DocumentTab::MakeDocumentsClick);
}

// Asks for the template, the clients and the names, runs the batch behind a modal progress dialog,
// then reloads the tab and reports. Leaving the dialog without a choice ends it before anything is
// made.
void DocumentTab::MakeDocumentsClick()
{
    archive::Connection& db = m_host.connection();
    TBatchDoc dialog(window());
    {
        // The block ends the query before the dialog is shown; the picker has been filled by then.
        archive::Query templates(db);
        templates.setSql(QString::fromLatin1(archive::SqlSelectTemplates));
        templates.open();
        const wordhost::WordHost& word = MSWordOle->host();
        dialog.buildPicker(templates, [&word](const QString& file) { return word.ResolvePath(file); });
    }
    if (dialog.isEmpty())
        return;
    // The folder of the client shown, with its subfolders; at the top, every client.
    bool ok = false;
    // A missing or non-numeric ID_PARENT leaves ok false. That, a 0, or a folder without a client
    // row leads to the "All clients" entry, whose key is 0.
    const qint64 folder = m_host.paramsBefore().value(QStringLiteral("ID_PARENT")).toLongLong(&ok);
    const std::optional<resolver::ClientRow> folderRow =
        ok && folder != 0 ? resolver::findClient(db, folder) : std::nullopt;
    if (folderRow)
        dialog.addFolder(QStringLiteral("Folder \"%1\" and its subfolders").arg(folderRow->name), folder);
    else
        dialog.addFolder(QStringLiteral("All clients"), 0);
    {
        archive::Query queries(db);
        queries.setSql(QString::fromLatin1(archive::SqlSelectFilterQueries));
        queries.open();
        for (queries.first(); !queries.eof(); queries.next())
            dialog.addFilterQuery(QStringLiteral("Filter %1").arg(queries.field(QStringLiteral("Field_Name")).asString().mid(1)),
                                  queries.field(QStringLiteral("ID_Field")).asInteger());
    }
    if (Ui::execDialog(dialog) != QDialog::Accepted)
        return;
    const TTreeData* chosen = dialog.chosenRecord();
    if (!chosen)
        return;
    const TTreeData templ = *chosen;
    const QString pdfFolder = dialog.pdfFolder();
    // Checked before the clients are collected, so that a wrong folder stops the run before any
    // document is made. An empty name passes.
    if (!pdfFolder.isEmpty() && !QFileInfo(pdfFolder).isDir())
        throw Error(QStringLiteral("The folder for the PDF files \"%1\" does not exist.").arg(pdfFolder));

    resolver::TDB2List& resolver = m_host.valueResolver();
    // A chosen filter query takes precedence over the folder; with neither chosen, folder 0 stands
    // for all clients.
    const QList<batch::Client> clients = dialog.chosenQuery()
                                             ? batch::clientsOfFilter(db, resolver, *dialog.chosenQuery())
                                             : batch::clientsOfFolder(db, dialog.chosenFolder().value_or(0));
    batch::Options options;
    options.templatePath = MSWordOle->host().ResolvePath(templ.FileName);
    options.templateKey = templ.ID;
    options.namePattern = dialog.documentName();
    options.pdfFolder = pdfFolder;
    options.archivePath = archive::pathFromConnectionString(resolver.ConnectionString());
    const QString profile = m_host.paramsBefore().value(QStringLiteral("ID_Profile"));
    // Without a profile the option keeps its default, rather than the 0 an empty text would
    // convert to.
    if (!profile.isEmpty())
        options.profile = profile.toLongLong();
    options.officeDataDir = userDataFolder();

    // Has to come before the batch's own host is given the office further down.
    m_host.waitForOffice();
    QProgressDialog progress(QStringLiteral("Making documents..."), QStringLiteral("Cancel"), 0,
                             int(clients.size()), window());
    progress.setObjectName(QStringLiteral("BatchProgress"));
    progress.setWindowTitle(QStringLiteral("Make documents"));
    progress.setWindowModality(Qt::WindowModal);
    // Shows the bar at once; Qt would otherwise hold it back for a few seconds.
    progress.setMinimumDuration(0);
    // By default the dialog resets and hides itself on reaching its maximum. With both switches
    // off it stays up until the hide below, after the batch has returned.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();
    QElapsedTimer clock;
    clock.start();
    // The batch works on its own host, so that the tab's keeps what it shows.
    wordhost::WordHost maker;
    // The second host shares the running office and takes over the folders and template file name
    // of the tab's host, but holds its own document.
    maker.setOffice(MSWordOle->host().office());
    maker.setProgramDir(MSWordOle->host().programDir());
    maker.setDataDir(MSWordOle->host().dataDir());
    maker.SetDotFileName(MSWordOle->host().DotFileName());
    const batch::Result result = batch::run(db, maker, options, clients, [&](int done, int total) {
        progress.setValue(done);
        progress.setLabelText(batch::progressText(done, total, clock.elapsed()));
        // The batch runs on this thread, so events are handled here: the new label is painted and
        // a click on Cancel arrives before wasCanceled is asked. Returning false asks the batch to
        // stop.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.hide();

    // The client shown may have new documents.
    openDocuments();
    BuildTreeDocuments();
    updateFrozen();
    QString summary = result.summary();
    // Cancelling is not an error in itself: the box below is an error box only when some documents
    // failed, so a cancelled run without failures is reported as information.
    if (result.cancelled)
        summary = QStringLiteral("Cancelled. ") + summary;
    if (result.failed.isEmpty())
        Ui::showInformation(window(), m_host.appTitle(), summary);
    else
        Ui::showError(window(), m_host.appTitle(), summary);
}

} // namespace dv
