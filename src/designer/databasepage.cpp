/*
 * Shows tables, fields, queries and link lists in one tree beside a stack of editors, and turns
 * the shared commands into changes of that design. A new selection reaches TreeDBChange, which
 * chooses the editors by the node's picture. The four pending flags hold back filtering and moves,
 * and decide which commands are offered, until runSave or runCancel clears them. Saving, deleting
 * and moving keep one order: checkDesign, then the write with m_writing set, then rememberDesign,
 * so that the page can tell its own changes from those made elsewhere.
 */
#include "designer/databasepage.h"

#include "archive/catalogue.h"
#include "archive/engine.h"
#include "common/stringlist.h"
#include "designer/steps/usage.h"
#include "pagekit/application.h"
#include "trees/functiontree.h"
#include "trees/movetofolder.h"
#include "trees/treedrag.h"
#include "trees/treefilter.h"
#include "trees/treemoves.h"
#include "trees/trees.h"
#include "trees/treeview.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>

namespace dv {

DatabasePage::DatabasePage(PageHost& host, QWidget* parent) : Page(host, parent)
{
    setObjectName(QStringLiteral("TabDB"));
    setWindowTitle(QStringLiteral("DB"));
    buildLayout();
}

DatabasePage::~DatabasePage()
{
    // Nothing of the page may answer while its widgets go.
    disconnect(TreeDB, &QTreeWidget::currentItemChanged, nullptr, nullptr);
    clearTree(TreeDB);
}

void DatabasePage::buildLayout()
{
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("DBSplitter"));
    split->setChildrenCollapsible(false);

    auto* treePanel = new QWidget(split);
    treePanel->setObjectName(QStringLiteral("PanelTreeDB"));
    TreeDB = makeTree("TreeDB", treePanel);
    setTreeImages(TreeDB, SelectedImagesDB, treePictures());
    EFieldFilter = new QLineEdit(treePanel);
    EFieldFilter->setObjectName(QStringLiteral("EFieldFilter"));
    layOutTreePanel(treePanel, TreeDB, EFieldFilter);

    PageDB = new QStackedWidget(split);
    PageDB->setObjectName(QStringLiteral("PageDB"));
    // The order of these three calls gives the pages their indexes, which the code compares with
    // FieldsTab and QueriesTab.
    PageDB->addWidget(buildTabFields());
    PageDB->addWidget(buildTabQueries());
    PageDB->addWidget(buildTabLinks());
    PageDB->setCurrentIndex(FieldsTab);
    for (const FunctionEditors* e : {&m_queryEditors, &m_linkEditors}) {
        // Each connection captures its own widget, so one handler serves both sets of editors and
        // still knows which edit has changed.
        connect(e->name, &QLineEdit::textChanged, this, [this, w = e->name] { EditFunctionChange(w); });
        connect(e->text, &QPlainTextEdit::textChanged, this, [this, w = e->text] { EditFunctionChange(w); });
    }

    layOutSplitPage(this, split, treePanel, PageDB);

    m_filter = new TreeFilterControl(EFieldFilter, TreeDB, [this] { BuildTreeDB(); });
    m_filter->setNotFoundReport([this] { reportNotFound(host()); });
    // A rebuild would drop what is pending: the filter waits for Save or Cancel as the selection does.
    m_filter->setGuard([this](const std::function<void()>& fn) {
        if (!anythingPending())
            runGuarded(fn);
    });

    attachPopup(TreeDB, host(), QStringLiteral("MenuDBTree"));
    // Queries and link lists move between their folders by dragging and by "Move to folder...".
    TreeDB->setProperty("Tag", int(TagTreeDB));
    m_drag = attachMoves(
        host(), this, TreeDB, QStringLiteral("MenuDBTree"), [this] { return anythingPending(); },
        [this](QTreeWidgetItem* node, QTreeWidgetItem* folder) { moveFunction(node, folder); });
    watchSelection(
        TreeDB, [this] { return TreeDBChanging(); },
        [this](QTreeWidgetItem* node) { runGuarded([&] { TreeDBChange(node); }); });
}

void DatabasePage::moveFunction(QTreeWidgetItem* dragNode, QTreeWidgetItem* dropNode)
{
    if (anythingPending())
        return;
    checkDesign();
    // While this is set, TreeDBChange skips its test for outside changes, which could otherwise
    // take the page's own write for someone else's. The rollback clears it on an exception as
    // well.
    QScopedValueRollback<bool> writing(m_writing, true);
    const int image = nodeImage(dragNode);
    // Anything that is not a query or a query folder is written as a link move, so table and field
    // nodes must not get here.
    const bool query = image == library::QueryImage || image == library::QueryFolderImage;
    moveAndWrite(TreeDB, dragNode, dropNode,
                 {host().command(), query ? archive::SqlMoveQuery : archive::SqlMoveLink,
                  [this] { BuildTreeDB(); }, [] {}, [this](QTreeWidgetItem* node) { TreeDBChange(node); }});
    // Takes the design as this write left it for the next comparison; not reached when the write
    // throws.
    rememberDesign();
}

int DatabasePage::subPage() const
{
    return PageDB->currentIndex();
}

// ---- entering and leaving ----

// The main window set Updating before entering; showing the tables root once the tree is built
// clears it.
void DatabasePage::InitDB()
{
    PropsChanged = NewTablePending = NewItemPending = NewFolderPending = false;
    ChangedProps.fill(false);
    host().paramsBefore().setValue(QStringLiteral("ID_Profile"), QStringLiteral("0"));
    try {
        BuildTreeDB();
    } catch (...) {
        // Restore in BuildTreeDB puts back the value it found, which is true on entering, so after
        // a failed build Updating has to be cleared here or it would stay set.
        host().Updating = false;
        throw;
    }
    host().Updating = false;
    if (TreeDB->isVisible())
        TreeDB->setFocus();
}

// The main window has offered to save before; what is still pending now is dropped.
void DatabasePage::UninitDB()
{
    // The flags fall before the tree is cleared, so that nothing still counts as pending when the
    // selection goes.
    PropsChanged = NewTablePending = NewItemPending = NewFolderPending = false;
    ChangedProps.fill(false);
    clearTree(TreeDB);
    ListProfilesOld.clear();
    PageDB->setCurrentIndex(FieldsTab);
}

// ---- the tree ----

namespace {

TreeNode* addNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption, int image,
                  TTreeDBData record)
{
    // The record and the picture are set before the node joins the tree. From then on the tree
    // owns the node, and the returned pointer lasts until the next clearTree.
    auto* node = new TreeNode(caption, makeRecord(std::move(record)));
    setNodeImage(tree, node, image);
    if (parent)
        parent->addChild(node);
    else
        tree->addTopLevelItem(node);
    return node;
}

} // namespace

void DatabasePage::BuildTreeDB()
{
    RepaintSuspender suspend(TreeDB);
    const bool updating = host().Updating;
    host().Updating = true;
    struct Restore
    {
        PageHost& host;
        bool updating;
        // Runs as well when one of the selects below throws, so a failed build gives the caller
        // back the value it had.
        ~Restore() { host.Updating = updating; }
    } restore{host(), updating};

    // Noted before the reading starts: a change made elsewhere during the selects then still
    // differs at the next check, while noting it afterwards would hide that change.
    rememberDesign();
    clearTree(TreeDB);
    fillTypeBox();
    CTableLink->clear();
    CTableLink->addItem(host().text(QStringLiteral("NameNone")), qint64(0));
    CFieldLink->clear();
    CFieldLink->addItem(host().text(QStringLiteral("NameNone")), qint64(0));

    archive::Connection& db = host().connection();
    TTreeDBData rootRecord;
    rootRecord.ID = -1;
    rootRecord.ID_Parent = -1;
    TreeNode* root =
        addNode(TreeDB, nullptr, host().text(QStringLiteral("NameTables")), TablesRootImage, rootRecord);

    const archive::RowSet tables = db.select(QString::fromLatin1(archive::SqlSelectUserTables));
    // One select for the tables and one more for the fields of each: 10 tables cost 11 selects,
    // before the queries and link lists are read.
    for (int t = 0; t < tables.rowCount(); ++t) {
        TTreeDBData table;
        // Columns are taken by position, key first and name second, so the select statements must
        // keep that order.
        table.ID_Table = qint32(tables.at(t, 0).toLongLong());
        table.TableName = tables.at(t, 1).toString();
        TreeNode* tableNode = addNode(TreeDB, root, table.TableName, TableImage, table);
        archive::ParamList p;
        p.set(QStringLiteral("ID_Table"), qint64(table.ID_Table));
        const archive::RowSet fields = db.select(QString::fromLatin1(archive::SqlSelectTableFields), p);
        for (int f = 0; f < fields.rowCount(); ++f) {
            TTreeDBData field;
            field.TableName = table.TableName;
            // A field carries its own key in ID and its table's in ID_Table, while a table node
            // has its key in ID_Table. deleteQuestion depends on this difference.
            field.ID_Table = table.ID_Table;
            field.ID = qint32(fields.at(f, 0).toLongLong());
            field.Name = fields.at(f, 1).toString();
            addNode(TreeDB, tableNode, field.Name, FieldImage, field);
        }
    }
    for (const auto& [key, label] :
         {std::pair{library::QueryTableKey, "NameQueries"}, std::pair{library::LinkTableKey, "NameLinks"}}) {
        TreeNode* functions =
            library::buildFunctionSubtree(TreeDB, db, key, host().text(QString::fromLatin1(label)));
        // The roots carry no name: their caption comes from the hidden label at every build.
        if (TTreeDBData* r = dbRecord(functions))
            r->Name.clear();
        setNodeImage(TreeDB, functions, nodeImage(functions));
    }
    CTableLink->setCurrentIndex(0);
    CFieldLink->setCurrentIndex(0);
    // Shows the tables root: Updating ends with it.
    host().Updating = false;
    // Without this, the destructor of Restore would set Updating to true again after the root has
    // been shown, whenever the caller had it set.
    restore.updating = false;
    selectNode(root);
}

QTreeWidgetItem* DatabasePage::selectedNode() const
{
    return treemoves::selectedNode(TreeDB);
}

void DatabasePage::selectNode(QTreeWidgetItem* node)
{
    // Qt emits no change signal for a node that is already current, so the editors are filled by a
    // direct call.
    if (node && node == TreeDB->currentItem())
        TreeDBChange(node);
    else
        selectAndShow(TreeDB, node);
}

void DatabasePage::selectByKey(qint64 key)
{
    selectAndShow(TreeDB, FindNodeByKey(TreeDB, key));
}

bool DatabasePage::anythingPending() const
{
    return PropsChanged || NewTablePending || NewItemPending || NewFolderPending;
}

bool DatabasePage::TreeDBChanging() const
{
    return anythingPending();
}

void DatabasePage::TreeDBChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // A write of this page is exempt, because the rebuild and selection that follow it pass
    // through here too.
    if (!m_writing && designChangedOutside()) {
        // Not while the tree announces its new selection: the page is read again after it.
        QMetaObject::invokeMethod(
            this, [this] { runGuarded([this] { checkDesign(); }); }, Qt::QueuedConnection);
        // The editors are not filled, since the node may stand for something that has been changed
        // or deleted elsewhere.
        return;
    }
    // The picture is what tells the kind of a node. A new kind therefore needs its case here, in
    // commandEnabled and in deleteQuestion.
    switch (nodeImage(node)) {
    case TablesRootImage:
    case TableImage:
    case FieldImage:
        ChangeFields(node);
        break;
    case QueryImage:
    case QueriesRootImage:
    case QueryFolderImage:
        ChangeQuery(node);
        break;
    case LinkImage:
    case LinksRootImage:
    case LinkFolderImage:
        ChangeLink(node);
        break;
    default:
        break;
    }
}

// ---- the shared commands ----

bool DatabasePage::saveEnabled() const
{
    return anythingPending();
}

bool DatabasePage::commandEnabled(Command c)
{
    QTreeWidgetItem* node = selectedNode();
    const int image = nodeImage(node);
    const bool save = saveEnabled();
    switch (c) {
    case Command::NewFolder:
        // Needs no selected node, unlike New and Delete.
        return !save;
    case Command::New:
        return !save && dbRecord(node) &&
               QList<int>{TableImage,       FieldImage,     QueryImage,       LinkImage,
                          QueriesRootImage, LinksRootImage, QueryFolderImage, LinkFolderImage}
                   .contains(image);
    case Command::Delete:
        // A table goes with its fields; a folder only once it is empty. Link folders stay.
        return !save && dbRecord(node) &&
               QList<int>{TableImage, FieldImage, QueryImage, LinkImage, QueryFolderImage}.contains(image) &&
               (image == TableImage || node->childCount() == 0);
    case Command::Save:
    case Command::Cancel:
        return save;
    // Refresh goes through UninitDB, which drops pending edits without asking, so it is offered
    // only when there are none.
    case Command::Refresh:
        return !save;
    default:
        return false;
    }
}

QString DatabasePage::deleteQuestion() const
{
    const QString question = Page::deleteQuestion();
    QTreeWidgetItem* node = selectedNode();
    const TTreeDBData* record = dbRecord(node);
    if (!record)
        return question;
    archive::Connection& db = host().connection();
    const design::TemplateFiles files{host().programFolder()};
    design::Usage usage;
    try {
        switch (nodeImage(node)) {
        case TableImage:
            usage = design::tableUsage(db, record->ID_Table, files);
            break;
        case FieldImage:
            usage = design::fieldUsage(db, record->ID, files);
            break;
        case QueryImage:
        // Query folders are counted by the same call as queries, under their own ID.
        case QueryFolderImage:
            usage = design::functionUsage(db, design::FunctionKind::Query, record->ID, files);
            break;
        case LinkImage:
            usage = design::functionUsage(db, design::FunctionKind::Links, record->ID, files);
            break;
        default:
            break;
        }
    } catch (const archive::ArchiveBusy&) {
        // Handlers are tried in order, so this one must stand before the DbError handler for a
        // busy archive to reach the caller instead of just losing the counts.
        throw;
    } catch (const archive::DbError&) {
        // Counting is a courtesy: the delete itself says what the archive refuses.
        return question;
    }
    const QString counts = design::usageText(usage);
    return counts.isEmpty() ? question : question + u' ' + counts;
}

void DatabasePage::runCommand(Command c)
{
    // The visible sub page, not the node's picture, decides between the table and field methods
    // and those for queries and link lists. This relies on TreeDBChange having brought up the page
    // that fits the selection.
    const bool fields = subPage() == FieldsTab;
    switch (c) {
    case Command::NewFolder:
        // On the fields page the folder command makes a table, the parent level of that part of
        // the tree.
        if (fields)
            NewTable();
        else
            NewFunction(true);
        break;
    case Command::New:
        if (fields)
            NewField();
        else
            NewFunction(false);
        break;
    case Command::Delete: {
        // Comes before m_writing is set, so that a change made elsewhere is noticed before
        // anything is deleted.
        checkDesign();
        QScopedValueRollback<bool> writing(m_writing, true);
        if (fields)
            DeleteTableOrField();
        else
            DeleteFunction();
        rememberDesign();
        break;
    }
    case Command::Save:
        runSave();
        break;
    case Command::Cancel:
        runCancel();
        break;
    case Command::Refresh:
        UninitDB();
        // InitDB expects its caller to have set Updating, as the main window does on entering, and
        // clears it itself.
        host().Updating = true;
        InitDB();
        break;
    default:
        break;
    }
}

void DatabasePage::runSave()
{
    checkDesign();
    QScopedValueRollback<bool> writing(m_writing, true);
    if (subPage() == FieldsTab)
        ApplyFieldChanges();
    else if (subPage() == QueriesTab)
        SaveQuery();
    else
        SaveLink();
    rememberDesign();
    // Reached only when the save did not throw. After a failure the flags stand, so Save and
    // Cancel remain enabled and the edit can be corrected.
    NewTablePending = NewItemPending = NewFolderPending = PropsChanged = false;
    // Falls back to the first node when the save has left nothing selected.
    if (!selectedNode())
        selectNode(treemoves::firstNode(TreeDB));
    if (TreeDB->isVisible())
        TreeDB->setFocus();
}

void DatabasePage::runCancel()
{
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* node = selectedNode();
    const bool newNode = NewTablePending || NewItemPending || NewFolderPending;
    // Read before the cancel step, because a node that was never saved may no longer exist after
    // it.
    if (newNode && node)
        parent = node->parent();
    if (subPage() == FieldsTab)
        CancelFieldChanges();
    else if (subPage() == QueriesTab)
        CancelQuery();
    else
        CancelLink();
    // Cleared before a node is selected below, since TreeDBChanging reports a pending edit for as
    // long as one of these is set.
    PropsChanged = NewTablePending = NewItemPending = NewFolderPending = false;
    // A new node at the top level has no parent; the null then selects nothing, and the next test
    // goes to the first node.
    if (newNode)
        selectNode(parent);
    if (!selectedNode())
        selectNode(treemoves::firstNode(TreeDB));
    if (TreeDB->isVisible())
        TreeDB->setFocus();
}

} // namespace dv
