/*
 * Shows one client's documents as a tree under their templates, beside a word processor host that
 * holds the open document. InitWordDocuments loads the client's rows into the host's dataset and
 * indexes them by document key; BuildTreeDocuments then turns templates and rows into nodes.
 * Selecting a document node moves the dataset to its row, so tree, dataset cursor and status panel
 * stay in step. While a document is open or a new name is unsaved, the selection and the filter
 * are frozen. Fill requests from the word host are answered through the host's value resolver.
 */
#include "clients/documenttab.h"

#include "archive/catalogue.h"
#include "archive/dataset.h"
#include "pagekit/application.h"
#include "pagekit/archiverows.h"
#include "pagekit/images.h"
#include "resolver/DB2List.h"
#include "trees/treemoves.h"
#include "trees/trees.h"
#include "trees/treeview.h"
#include "wordhost/ui/mswordole.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace dv {

namespace {

// In-place editing of the captions: the tab decides where editing may start, and what an edit
// that ends does to the node.
class DocumentNameDelegate : public QStyledItemDelegate
{
public:
    DocumentNameDelegate(DocumentTab& tab, QObject* parent) : QStyledItemDelegate(parent), m_tab(tab) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // Returning no editor keeps the caption from being edited, so folders, templates and
        // read-only documents cannot be renamed in place.
        if (!m_tab.TreeDocumentEditing(m_tab.tree()->itemFromIndex(index)))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    // Replaces the default write into the model: TreeDocumentEdited decides which text the node
    // ends up with, so a blank entry never reaches the caption.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* node = m_tab.tree()->itemFromIndex(index);
        if (edit && node)
            runGuarded([&] { m_tab.TreeDocumentEdited(node, edit->text()); });
    }

private:
    DocumentTab& m_tab;
};

// The panel's caption ("DOCUMENT:") without what followed it.
QString panelCaption(const QString& text)
{
    // "DOCUMENT: Letter" has its colon at 8, so the first 9 characters, "DOCUMENT:", are kept.
    // Text without a colon gives an empty caption.
    const int colon = text.indexOf(u':');
    return colon < 0 ? QString() : text.left(colon + 1);
}

} // namespace

DocumentTab::DocumentTab(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("TabDokument"));
    buildLayout();
}

DocumentTab::~DocumentTab()
{
    // Signals are cut before the tree is cleared and the word host deleted, because both steps can
    // emit signals whose handlers would run on a half-destroyed tab. The second disconnect drops
    // every receiver of currentItemChanged, including handlers connected with a context object
    // other than this tab.
    disconnect(TreeDocument, nullptr, this, nullptr);
    disconnect(TreeDocument, &QTreeWidget::currentItemChanged, nullptr, nullptr);
    if (MSWordOle) {
        MSWordOle->disconnect(this);
        MSWordOle->host().disconnect(this);
    }
    m_dataset = nullptr;
    clearTree(TreeDocument);
    // The document goes while the office it lives in is still there.
    delete MSWordOle;
    MSWordOle = nullptr;
}

void DocumentTab::buildLayout()
{
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("DocumentSplitter"));
    split->setChildrenCollapsible(false);

    auto* treePanel = new QWidget(split);
    treePanel->setObjectName(QStringLiteral("PanelDocuments"));
    TreeDocument = makeTree("TreeDocument", treePanel);
    setTreeImages(TreeDocument, SelectedImagesTrees, treePictures());
    TreeDocument->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    TreeDocument->setItemDelegate(new DocumentNameDelegate(*this, TreeDocument));
    EDocFilter = new QLineEdit(treePanel);
    EDocFilter->setObjectName(QStringLiteral("EDocFilter"));
    layOutTreePanel(treePanel, TreeDocument, EDocFilter);

    PanelWord = new QWidget(split);
    PanelWord->setObjectName(QStringLiteral("PanelWord"));
    MSWordOle = new wordhost::TMSWordOle(PanelWord);
    MSWordOle->setObjectName(QStringLiteral("MSWordOle"));
    MSWordOle->SetBorderStyle(wordhost::TMSWordOle::bsNone);
    MSWordOle->SetAutoVerbMenu(false);
    // TabStop False: the tab key passes it by.
    MSWordOle->setFocusPolicy(Qt::ClickFocus);
    auto* wordLayout = new QVBoxLayout(PanelWord);
    wordLayout->setContentsMargins(0, 0, 0, 0);
    wordLayout->addWidget(MSWordOle);

    layOutSplitPage(this, split, treePanel, PanelWord);

    // Typing in the filter rebuilds the tree with m_treeChanging set, so selectionFrozen answers
    // false and the selection may move while nodes are replaced.
    m_filter = new TreeFilterControl(EDocFilter, TreeDocument, [this] {
        QScopedValueRollback<bool> changing(m_treeChanging, true);
        BuildTreeDocuments();
    });
    m_filter->setNotFoundReport([this] { reportNotFound(m_host); });
    m_filter->setGuard([](const std::function<void()>& run) { runGuarded(run); });

    attachPopup(TreeDocument, m_host, QStringLiteral("MenuDokumentTree"));
    addRenameEntry();
    m_pdfAction = new QAction(QStringLiteral("E&xport as PDF..."), this);
    m_pdfAction->setObjectName(QStringLiteral("DokPdfCmd"));
    addTabCommand(m_pdfAction, &DocumentTab::pdfEnabled, &DocumentTab::ExportPdfClick);
    addBatchCommand();
    // Goes through the host's runCommand rather than straight to this tab's opening code, so Enter
    // and double click take the same way as the Open command.
    runOnEnterAndDoubleClick(TreeDocument,
                             [this] { runGuarded([this] { m_host.runCommand(Command::Open); }); });
    watchSelection(
        TreeDocument, [this] { return selectionFrozen(); },
        [this](QTreeWidgetItem* node) { runGuarded([&] { TreeDocumentChange(node); }); });

    MSWordOle->SetOnGetBookMarks([this](wordhost::WordHost* sender, const StringList& source,
                                        StringList& dest) { MSWordOleGetBookMarks(sender, source, dest); });
    // The office's own Save and Close in the shown document are ours. Queued: closing the document
    // removes the office's frame, which must not happen inside the frame's own signal.
    connect(
        MSWordOle, &wordhost::TMSWordOle::saveRequested, this,
        [this] { runGuarded([this] { m_host.runCommand(Command::Save); }); }, Qt::QueuedConnection);
    connect(
        MSWordOle, &wordhost::TMSWordOle::closeRequested, this,
        [this] { runGuarded([this] { m_host.runCommand(Command::Close); }); }, Qt::QueuedConnection);
    // Opening or closing a document changes the host's state, which is what decides whether the
    // filter may be used.
    connect(&MSWordOle->host(), &wordhost::WordHost::stateChanged, this, [this] { updateFrozen(); });
}

// The window's shared parts (the office, the folders) are known only once the main window has
// opened its workspace, after the pages were made.
void DocumentTab::prepareHost()
{
    // InitWordDocuments calls this at each opening of the tab; the flag lets the preparation
    // happen once. It is set only after the call returns, so if that throws, the next opening
    // tries again.
    if (m_hostPrepared)
        return;
    m_host.prepareWordHost(*MSWordOle);
    m_hostPrepared = true;
}

// ---- opening and leaving ----

void DocumentTab::InitWordDocuments()
{
    prepareHost();
    DocumentNameChanged = false;
    // The dataset belongs to the host and is borrowed here. It first runs the template count and
    // is then reused by openDocuments, so the count has to be read before that call.
    m_dataset = &m_host.dataset();
    m_dataset->close();
    m_dataset->params().clear();
    m_dataset->setSql(QString::fromLatin1(archive::SqlCountTemplates));
    m_dataset->open();
    // No row or a count of 0 gives false; a count of 3 gives true.
    HasTemplates = !m_dataset->eof() && m_dataset->field(0).asInteger() > 0;
    openDocuments();
    BuildTreeDocuments();
    updateFrozen();
    if (TreeDocument->isVisible())
        TreeDocument->setFocus();
}

void DocumentTab::UninitWordDocuments()
{
    // Clearing the tree changes the current item; the flag marks this as the tab's own change, not
    // a user's move. The row index goes too, since its keys belonged to the nodes just removed.
    QScopedValueRollback<bool> changing(m_treeChanging, true);
    clearTree(TreeDocument);
    m_rowOfDocument.clear();
}

void DocumentTab::leave()
{
    UninitWordDocuments();
    // An open document is discarded here without asking, so saving must have been settled by the
    // caller.
    if (MSWordOle->State() != wordhost::stEmpty)
        MSWordOle->DestroyDocument();
    m_hostDocument = 0;
    DocumentNameChanged = false;
    HasTemplates = false;
    // Only the pointer is dropped; the dataset stays with the host. From here BuildTreeDocuments
    // and TreeDocumentChange return early and moveToDocumentRow throws, until InitWordDocuments
    // sets the pointer again.
    m_dataset = nullptr;
    updateFrozen();
}

void DocumentTab::openDocuments()
{
    bool ok = false;
    // A missing or non-numeric ID is bound as null below, not as client 0.
    const qint64 client = m_host.paramsBefore().value(QStringLiteral("ID")).toLongLong(&ok);
    m_dataset->close();
    m_dataset->params().clear();
    m_dataset->setSql(QString::fromLatin1(archive::SqlSelectClientDocuments));
    m_dataset->setParam(QStringLiteral("ID"), ok ? QVariant(client) : QVariant());
    m_dataset->setUpdateTable(QStringLiteral("Documents"));
    m_dataset->open();
    // Maps each document key to its row number for moveToRow. The numbers hold only for this
    // opening of the dataset, so the index is rebuilt whenever the statement is run again.
    m_rowOfDocument = rowsByKey(*m_dataset, QStringLiteral("ID_Document"));
    m_dataset->first();
}

void DocumentTab::BuildTreeDocuments()
{
    if (!m_dataset || !m_dataset->isOpen())
        return;
    // Callers may have set the flag already; the rollback restores the value found here, so nested
    // use does not clear it too early.
    QScopedValueRollback<bool> changing(m_treeChanging, true);
    RepaintSuspender suspend(TreeDocument);
    clearTree(TreeDocument);

    // Templates are read through a query of their own, because m_dataset must keep the client's
    // documents open for the loop below.
    archive::Query templates(m_host.connection());
    templates.setSql(QString::fromLatin1(archive::SqlSelectTemplates));
    templates.open();
    const TemplateRowColumns columns(templates);
    TreeRowGroups groups = readTreeRows(templates, [&](const archive::Query& row) -> std::optional<TreeRow> {
        return TreeRow{makeRecord(columns.read(row)), FolderImage};
    });
    BuildTreeFromRows(TreeDocument, groups, 0);

    const int docId = m_dataset->fieldIndex(QStringLiteral("ID_Document"));
    const int docTemplate = m_dataset->fieldIndex(QStringLiteral("ID_Template"));
    const int docName = m_dataset->fieldIndex(QStringLiteral("Document_Name"));
    for (m_dataset->first(); !m_dataset->eof(); m_dataset->next()) {
        const qint64 templateKey = m_dataset->field(docTemplate).asInteger();
        QTreeWidgetItem* under = FindNodeByKey(TreeDocument, templateKey);
        // A document whose template has no node in the tree gets no node either; its row stays in
        // the dataset.
        if (!under)
            continue;
        const TTreeData* templ = templateRecord(under);
        TTreeData d;
        d.ID_Document = qint32(m_dataset->field(docId).asInteger());
        // ID carries the template's key and ID_Document the document's own, so a record leads to
        // both.
        d.ID = qint32(templateKey);
        d.Name = m_dataset->field(docName).asString();
        // Read-only is inherited from the template: a value of 1 there gives the document image 4
        // instead of 2 and blocks renaming.
        d.ReadOnly = templ ? templ->ReadOnly : 0;
        const int image = d.ReadOnly == 1 ? ReadOnlyDocumentImage : DocumentImage;
        // Copied beforehand because the record is moved from in the next statement, and the order
        // in which constructor arguments are evaluated is not fixed.
        const QString caption = d.Name;
        auto* node = new TreeNode(caption, makeRecord(std::move(d)));
        node->setFlags(node->flags() | Qt::ItemIsEditable);
        setNodeImage(TreeDocument, node, image);
        under->addChild(node);
    }
    // Has to follow the loop: templates and folders share FolderImage, and before the documents
    // are hung there is nothing to tell a used one from an empty one.
    PruneEmptyFolders(TreeDocument, FolderImage);
    TreeDocument->expandAll();

    // An open document keeps its node selected; otherwise the first node is.
    QTreeWidgetItem* select = documentOpen() ? documentNode(m_hostDocument) : nullptr;
    if (!select && TreeDocument->topLevelItemCount() > 0)
        select = TreeDocument->topLevelItem(0);
    // An empty tree has nothing to select.
    if (select)
        selectNode(select);
}

// ---- selection and the frozen tree ----

bool DocumentTab::selectionFrozen() const
{
    // A pending name is saved into the current row from the selected node: the node must stay.
    return !m_treeChanging && (documentOpen() || DocumentNameChanged);
}

void DocumentTab::updateFrozen()
{
    // The filter rebuilds the tree: not while the selection must stay where it is.
    EDocFilter->setEnabled(!(documentOpen() || DocumentNameChanged));
}

QTreeWidgetItem* DocumentTab::selectedNode() const
{
    return treemoves::selectedNode(TreeDocument);
}

QTreeWidgetItem* DocumentTab::commandNode() const
{
    // Falls back to the selected node when the open document has no node in the tree.
    if (QTreeWidgetItem* open = documentOpen() ? documentNode(m_hostDocument) : nullptr)
        return open;
    return selectedNode();
}

QTreeWidgetItem* DocumentTab::documentNode(qint64 key) const
{
    // Key 0 means the host holds none of the tab's documents, so it must not match a record whose
    // ID_Document is 0.
    if (key == 0)
        return nullptr;
    for (QTreeWidgetItemIterator it(TreeDocument); *it; ++it) {
        const TTreeData* d = documentRecord(*it);
        if (d && d->ID_Document == key)
            return *it;
    }
    return nullptr;
}

TTreeData* DocumentTab::documentRecord(QTreeWidgetItem* node)
{
    // The image is what tells a document from a folder or template, since all of them carry the
    // same record type. A node given another image would stop being treated as a document.
    const int image = nodeImage(node);
    if (image != DocumentImage && image != ReadOnlyDocumentImage)
        return nullptr;
    return templateRecord(node);
}

void DocumentTab::selectNode(QTreeWidgetItem* node)
{
    // With the flag set selectionFrozen answers false, so the tab can select a node itself even
    // while a document is open.
    QScopedValueRollback<bool> changing(m_treeChanging, true);
    selectAndShow(TreeDocument, node);
}

void DocumentTab::TreeDocumentChange(QTreeWidgetItem* node)
{
    // Folders and templates have no document record, so selecting one leaves the dataset's row and
    // the status panel as they were.
    const TTreeData* record = documentRecord(node);
    if (!record || !m_dataset || !m_dataset->isOpen())
        return;
    const auto row = m_rowOfDocument.constFind(record->ID_Document);
    if (row == m_rowOfDocument.constEnd())
        return;
    m_dataset->moveToRow(*row);
    setDocumentPanel(m_dataset->field(QStringLiteral("Document_Name")).asString());
}

// Unlike TreeDocumentChange, which quietly does nothing, this throws when the row cannot be
// reached, so a caller never goes on to work with another document's row.
void DocumentTab::moveToDocumentRow(const TTreeData& record)
{
    if (!m_dataset || !m_dataset->isOpen())
        throw Error(QStringLiteral("The client's documents are not open."));
    // The end is tested before the field is read, because the loop in BuildTreeDocuments leaves
    // the cursor past the last row. If the cursor is already on the document, it is not moved.
    if (!m_dataset->eof() &&
        m_dataset->field(QStringLiteral("ID_Document")).asInteger() == record.ID_Document)
        return;
    const auto row = m_rowOfDocument.constFind(record.ID_Document);
    if (row == m_rowOfDocument.constEnd())
        throw Error(QStringLiteral("The document \"%1\" is no longer in the archive.").arg(record.Name));
    m_dataset->moveToRow(*row);
}

void DocumentTab::setDocumentPanel(const QString& name)
{
    // Keeps the caption and replaces what follows it: "DOCUMENT:Old" with the name "New" becomes
    // "DOCUMENT:New".
    m_host.setStatusText(StatusPanel::Document,
                         panelCaption(m_host.statusText(StatusPanel::Document)) + name);
}

// ---- renaming ----

// Renaming by the popup menu: the same in-place edit that a second click on the selected document
// starts (F2 is the Documents command).
void DocumentTab::addRenameEntry()
{
    QMenu* menu = m_host.popupMenu(QStringLiteral("MenuDokumentTree"));
    if (!menu)
        return;
    auto* rename = new QAction(QStringLiteral("Rena&me document"), this);
    rename->setObjectName(QStringLiteral("MenuDokumentTree_Rename"));
    const QList<QAction*> entries = menu->actions();
    const auto del = std::find_if(entries.begin(), entries.end(), [](const QAction* a) {
        return a->objectName().endsWith(QLatin1String("_DokDelCmd"));
    });
    // Placed before the delete entry; with no such entry the null position appends it at the end.
    menu->insertAction(del == entries.end() ? nullptr : *del, rename);
    // Whether renaming is allowed depends on the selected node, so it is worked out each time the
    // menu opens.
    connect(menu, &QMenu::aboutToShow, rename,
            [this, rename] { rename->setEnabled(TreeDocumentEditing(selectedNode())); });
    connect(rename, &QAction::triggered, this, [this] { runGuarded([this] { RenameDocumentClick(); }); });
}

// The tab's own commands go into its popup menu before Refresh.
void DocumentTab::addTabCommand(QAction* action, bool (DocumentTab::*enabled)() const,
                                void (DocumentTab::*execute)())
{
    // Added to the tab as well, so the action still belongs to a widget when the host has no such
    // popup menu.
    addAction(action);
    connect(action, &QAction::triggered, this, [this, enabled, execute] {
        runGuarded([&] {
            // Asked again on triggering, because the action's enabled state is refreshed only when
            // the menu opens and may be out of date by then.
            if ((this->*enabled)())
                (this->*execute)();
        });
    });
    QMenu* menu = m_host.popupMenu(QStringLiteral("MenuDokumentTree"));
    if (!menu)
        return;
    const QList<QAction*> entries = menu->actions();
    const auto refresh = std::find_if(entries.begin(), entries.end(), [](const QAction* a) {
        return a->objectName().endsWith(QLatin1String("_DokAktualCmd"));
    });
    menu->insertAction(refresh == entries.end() ? nullptr : *refresh, action);
    connect(menu, &QMenu::aboutToShow, action, [this, action, enabled] { action->setEnabled((this->*enabled)()); });
}

void DocumentTab::RenameDocumentClick()
{
    QTreeWidgetItem* node = selectedNode();
    // Repeats the check made for the menu, as the selection may be empty or on a folder when this
    // is called directly.
    if (!TreeDocumentEditing(node))
        return;
    TreeDocument->scrollToItem(node);
    TreeDocument->editItem(node, 0);
}

bool DocumentTab::TreeDocumentEditing(QTreeWidgetItem* node) const
{
    const TTreeData* record = documentRecord(node);
    return record && record->ReadOnly != 1;
}

void DocumentTab::TreeDocumentEdited(QTreeWidgetItem* node, const QString& text)
{
    TTreeData* record = documentRecord(node);
    if (!record)
        return;
    // A blank entry keeps the former name, and the caption is set back to it. The new name lives
    // only in the node's record for now; nothing is written to the archive here.
    if (!text.isEmpty())
        record->Name = text;
    node->setText(0, record->Name);
    // Freezes the selection and the filter until the pending name is dealt with, since it is saved
    // from this node into the current row.
    DocumentNameChanged = true;
    updateFrozen();
}

// ---- the filling bridge ----

void DocumentTab::MSWordOleGetBookMarks(wordhost::WordHost* Sender, const StringList& Source,
                                        StringList& Dest)
{
    // Without FillOnActivate Dest is left untouched, so the resolver is not asked for values.
    if (!Sender || !Sender->FillOnActivate())
        return;
    const StringList answers = resolveTies(Source);
    // Each answer is appended with its attached object, in the resolver's order and after anything
    // Dest already holds.
    for (int i = 0; i < answers.count(); ++i)
        Dest.append(answers.at(i), answers.object(i));
}

StringList DocumentTab::resolveTies(const StringList& ties)
{
    // The engine fills use this as well, so a document gets its values from the same resolver
    // whether the office or the engine fills it.
    return m_host.valueResolver().resolveTies(ties);
}

} // namespace dv
