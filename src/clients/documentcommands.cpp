// The documents tab's commands: their enable rules, New, Open, Close, Save, Cancel, Delete and
// Refresh bookmarks.

#include "clients/documenttab.h"

#include "archive/catalogue.h"
#include "archive/dataset.h"
#include "archive/keys.h"
#include "clients/neudoc.h"
#include "pagekit/archiverows.h"
#include "pagekit/commandbranches.h"
#include "pagekit/dialogs.h"
#include "trees/trees.h"
#include "trees/treeview.h"
#include "wordhost/office/errors.h"
#include "wordhost/pdfpool.h"
#include "wordhost/ui/mswordole.h"
#include "wordhost/wordhost.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <vector>

namespace dv {

bool DocumentTab::documentOpen() const
{
    return MSWordOle->State() > wordhost::stLoaded;
}

bool DocumentTab::datasetEditing() const
{
    return m_dataset && m_dataset->state() == archive::SharedDataset::Edit;
}

bool DocumentTab::editPending() const
{
    return documentOpen() || datasetEditing() || DocumentNameChanged;
}

bool DocumentTab::commandEnabled(Command c) const
{
    QTreeWidgetItem* node = selectedNode();
    switch (c) {
    case Command::Open:
        return hasTwoNodes(TreeDocument) && documentRecord(node) && !documentOpen();
    case Command::New:
        // Not while a name waits for Save: the new node could not be selected.
        return HasTemplates && !documentOpen() && !DocumentNameChanged && !datasetEditing();
    case Command::Close:
        return documentOpen();
    case Command::Delete:
        return documentRecord(node) && !documentOpen();
    case Command::Save: {
        const TTreeData* record = templateRecord(commandNode());
        return record && record->ReadOnly != 1 && (documentOpen() || datasetEditing() || DocumentNameChanged);
    }
    case Command::Cancel:
        return datasetEditing() || DocumentNameChanged;
    case Command::Refresh:
        return true;
    default:
        return false;
    }
}

bool DocumentTab::pdfEnabled() const
{
    return commandEnabled(Command::Delete);
}

bool DocumentTab::batchEnabled() const
{
    return commandEnabled(Command::New);
}

void DocumentTab::runCommand(Command c)
{
    runBranch(this, c,
              {{Command::New, &DocumentTab::DokNewCmdExecute},
               {Command::Open, &DocumentTab::DokOpenCmdExecute},
               {Command::Close, &DocumentTab::DokCloseCmdExecute},
               {Command::Delete, &DocumentTab::DeleteDocument},
               {Command::Save, &DocumentTab::DokSaveCmdExecute},
               {Command::Cancel, &DocumentTab::DokCancelCmdExecute},
               {Command::Refresh, &DocumentTab::DokAktualCmdExecute}});
}

// ---- New ----

void DocumentTab::DokNewCmdExecute()
{
    m_newByEngine = false;
    if (!NewDocument())
        return;
    // Filled by the engine already: the office only shows it.
    MSWordOle->SetFillOnActivate(!m_newByEngine);
    try {
        DokOpenCmdExecute();
        // As after a fill on activation: Close asks to save what the fill wrote.
        if (m_newByEngine && m_newFilled && documentOpen())
            MSWordOle->host().MarkUnsaved();
    } catch (...) {
        // A new document that never came up (the office ended meanwhile) leaves no row behind, as
        // when its first Close is answered No.
        if (!documentOpen()) {
            MSWordOle->DestroyDocument();
            MSWordOle->SetFillOnActivate(false);
            m_hostDocument = 0;
            DeleteDocument();
        }
        throw;
    }
}

bool DocumentTab::NewDocument()
{
    TNeuDoc dialog(window());
    {
        archive::Query templates(m_host.connection());
        templates.setSql(QString::fromLatin1(archive::SqlSelectTemplates));
        templates.open();
        const wordhost::WordHost& word = MSWordOle->host();
        dialog.buildPicker(templates, [&word](const QString& file) { return word.ResolvePath(file); });
    }
    if (dialog.isEmpty())
        return false;
    if (Ui::execDialog(dialog) != QDialog::Accepted)
        return false;
    QTreeWidgetItem* picked = dialog.chosenTemplate();
    const TTreeData* chosen = dialog.chosenRecord();
    if (!picked || !chosen)
        return false;
    const TTreeData templ = *chosen;
    const QString name = dialog.documentName();

    if (!newByEngine(templ.FileName)) {
        m_host.waitForOffice();
        MSWordOle->NewFromTemplate(templ.FileName);
    }

    qint64 key = 0;
    try {
        key = archive::NextKey(m_host.connection(), QStringLiteral("ID_Document"));
        bool ok = false;
        const qint64 client = m_host.paramsBefore().value(QStringLiteral("ID")).toLongLong(&ok);
        archive::Command& insert = m_host.command();
        insert.setSql(QString::fromLatin1(archive::SqlInsertDocument));
        insert.params().clear();
        insert.setParam(QStringLiteral("ID_Document"), key);
        insert.setParam(QStringLiteral("ID"), ok ? QVariant(client) : QVariant());
        insert.setParam(QStringLiteral("ID_Template"), qint64(templ.ID));
        insert.setParam(QStringLiteral("Document_Name"), name);
        insert.setParam(QStringLiteral("Document_Date"), QDate::currentDate());
        insert.execute();
    } catch (...) {
        // The document made for a row that was refused must not be shown or stored as another.
        MSWordOle->DestroyDocument();
        m_hostDocument = 0;
        throw;
    }
    m_hostDocument = MSWordOle->State() == wordhost::stEmpty ? 0 : key;
    openDocuments();

    QTreeWidgetItem* under = templateNodeFor(picked);
    TTreeData record;
    record.ID_Document = qint32(key);
    record.ID = templ.ID;
    record.Name = name;
    record.ReadOnly = templ.ReadOnly;
    auto* node = new TreeNode(name, makeRecord(record));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    setNodeImage(TreeDocument, node, templ.ReadOnly == 1 ? ReadOnlyDocumentImage : DocumentImage);
    under->addChild(node);
    under->setExpanded(true);
    selectNode(node);
    return true;
}

QTreeWidgetItem* DocumentTab::templateNodeFor(QTreeWidgetItem* pickerNode)
{
    const TTreeData* templ = templateRecord(pickerNode);
    if (QTreeWidgetItem* found = FindNodeByKey(TreeDocument, templ->ID))
        return found;
    // The template and its ancestors up to the first that the tree has already.
    std::vector<QTreeWidgetItem*> missing{pickerNode};
    QTreeWidgetItem* under = nullptr;
    for (QTreeWidgetItem* p = pickerNode->parent(); p; p = p->parent()) {
        const TTreeData* d = templateRecord(p);
        if (QTreeWidgetItem* found = d ? FindNodeByKey(TreeDocument, d->ID) : nullptr) {
            under = found;
            break;
        }
        missing.push_back(p);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const TTreeData* d = templateRecord(*it);
        auto* copy = new TreeNode((*it)->text(0), d ? makeRecord(*d) : TreeRecordPtr());
        setNodeImages(TreeDocument, copy, FolderImage, FolderImage);
        if (under)
            under->addChild(copy);
        else
            TreeDocument->addTopLevelItem(copy);
        copy->setExpanded(true);
        under = copy;
    }
    return under;
}

// ---- Open, Save, Close ----

void DocumentTab::DokOpenCmdExecute()
{
    const TTreeData* record = documentRecord(selectedNode());
    if (!record)
        return;
    moveToDocumentRow(*record);
    // What the host still holds of another document (an activation that failed, a view the office
    // lost) is never shown as this one.
    if (MSWordOle->State() != wordhost::stEmpty && m_hostDocument != record->ID_Document) {
        MSWordOle->DestroyDocument();
        m_hostDocument = 0;
    }
    if (MSWordOle->State() == wordhost::stEmpty) {
        const QByteArray stored = m_dataset->field(QStringLiteral("Document_Blob")).asBytes();
        if (!stored.isEmpty()) {
            QBuffer stream;
            stream.setData(stored);
            stream.open(QIODevice::ReadOnly);
            MSWordOle->LoadFromStream(stream);
        }
    }
    if (MSWordOle->State() != wordhost::stEmpty)
        m_hostDocument = record->ID_Document;
    MSWordOle->SetTemplatePath(m_dataset->field(QStringLiteral("Template_FileName")).asString());
    if (MSWordOle->State() != wordhost::stEmpty) {
        m_host.waitForOffice();
        MSWordOle->ActivateDocument();
    } else {
        // Nothing to show: a fill asked for it must not reach the next document opened.
        MSWordOle->SetFillOnActivate(false);
    }
    updateFrozen();
}

void DocumentTab::SaveDocumentContent()
{
    if (MSWordOle->State() == wordhost::stEmpty)
        return;
    const TTreeData* record = documentRecord(commandNode());
    // Only into the row of the document the host holds.
    if (!record || record->ID_Document != m_hostDocument)
        return;
    moveToDocumentRow(*record);
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    MSWordOle->SaveToStream(stream);
    try {
        if (!datasetEditing())
            m_dataset->edit();
        m_dataset->setFieldValue(QStringLiteral("Document_Blob"), stream.data());
        m_dataset->post();
    } catch (...) {
        // Storing made the document count as saved; it is not, so Close must still ask.
        MSWordOle->host().MarkUnsaved();
        throw;
    }
}

void DocumentTab::DokSaveCmdExecute()
{
    SaveDocumentContent();
    if (!DocumentNameChanged)
        return;
    TTreeData* record = documentRecord(commandNode());
    if (!record)
        return;
    moveToDocumentRow(*record);
    if (!datasetEditing())
        m_dataset->edit();
    m_dataset->setFieldValue(QStringLiteral("Document_Name"), record->Name);
    m_dataset->post();
    // Cleared once stored: a refused name stays pending for another Save or Cancel.
    DocumentNameChanged = false;
    setDocumentPanel(record->Name);
    updateFrozen();
}

void DocumentTab::DokCloseCmdExecute()
{
    const TTreeData* record = documentRecord(commandNode());
    if (record && record->ReadOnly != 1 && (!MSWordOle->IsSaved() || DocumentNameChanged)) {
        if (m_host.ask(m_host.text(QStringLiteral("MessageSave")))) {
            DokSaveCmdExecute();
        } else {
            moveToDocumentRow(*record);
            // A new document that was never saved goes again.
            if (m_dataset->field(QStringLiteral("Document_Blob")).isNull())
                deleteDocumentNode(commandNode());
        }
    }
    MSWordOle->CloseDocument();
    MSWordOle->DestroyDocument();
    m_hostDocument = 0;
    updateFrozen();
    TreeDocument->setFocus();
}

void DocumentTab::DokCancelCmdExecute()
{
    if (datasetEditing())
        m_dataset->cancel();
    if (!DocumentNameChanged)
        return;
    DocumentNameChanged = false;
    QTreeWidgetItem* node = commandNode();
    if (TTreeData* record = documentRecord(node)) {
        moveToDocumentRow(*record);
        record->Name = m_dataset->field(QStringLiteral("Document_Name")).asString();
        node->setText(0, record->Name);
    }
    updateFrozen();
}

// ---- Delete ----

void DocumentTab::DeleteDocument()
{
    deleteDocumentNode(selectedNode());
}

void DocumentTab::deleteDocumentNode(QTreeWidgetItem* node)
{
    const TTreeData* record = documentRecord(node);
    if (!record || !m_dataset)
        return;
    const qint64 key = record->ID_Document;
    // The node's own key: the current row may be another one when the node's row has gone.
    executeForKey(m_host.command(), archive::SqlDeleteDocument, QStringLiteral("ID_Document"), key);
    // Its pending name went with it; a document of it left in the host is shown no more.
    DocumentNameChanged = false;
    if (m_hostDocument == key && !documentOpen()) {
        MSWordOle->DestroyDocument();
        m_hostDocument = 0;
    }
    openDocuments();
    {
        QScopedValueRollback<bool> changing(m_treeChanging, true);
        DeleteNodeAndEmptyAncestors(node);
    }
    updateFrozen();
}

// ---- PDF ----

void DocumentTab::ExportPdfClick()
{
    const TTreeData* record = documentRecord(selectedNode());
    if (!record)
        return;
    moveToDocumentRow(*record);
    const QString name = record->Name;
    const QByteArray stored = m_dataset->field(QStringLiteral("Document_Blob")).asBytes();
    if (stored.isEmpty())
        throw Error(QStringLiteral("The document \"%1\" has not been saved yet: there is nothing to export.")
                        .arg(name));
    // The folder of the last export, else the user's documents.
    QString folder = m_pdfFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QString file = Ui::saveFileName(window(), QStringLiteral("Export as PDF"),
                                    QDir(folder).filePath(wordhost::pdfFileName(name)),
                                    QStringLiteral("PDF files (*.pdf)"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    m_host.waitForOffice();
    wordhost::WordHost exporter;
    exporter.setOffice(MSWordOle->host().office());
    QByteArray pdf;
    try {
        exporter.LoadFromBytes(stored);
        pdf = exporter.ExportPdf();
    } catch (const office::OfficeLost&) {
        throw;
    } catch (const Error& e) {
        throw Error(QStringLiteral("The document \"%1\" cannot be exported as PDF: %2").arg(name, e.message()));
    }
    wordhost::writePdfFile(file, pdf);
    m_pdfFolder = QFileInfo(file).absolutePath();
}

// ---- Refresh bookmarks ----

void DocumentTab::DokAktualCmdExecute()
{
    if (!commandEnabled(Command::Save)) {
        if (refillStoredByEngine())
            return;
        UninitWordDocuments();
        InitWordDocuments();
        return;
    }
    const TTreeData* record = documentRecord(commandNode());
    // Only the open document is refilled, never what the host holds of another.
    if (MSWordOle->State() == wordhost::stEmpty || !record || record->ID_Document != m_hostDocument)
        return;
    MSWordOle->CloseDocument();
    MSWordOle->SetFillOnActivate(true);
    m_host.waitForOffice();
    MSWordOle->ActivateDocument();
    updateFrozen();
}

} // namespace dv
