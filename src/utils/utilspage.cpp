/*
 * Shows the client tree twice, as source and destination, and turns a drop from one onto the other
 * into a copy in the archive. Entering the page opens the shared rows, indexes them by key and
 * builds the source tree, from which the destination is then copied node by node. A drop is traced
 * back to the source tree, snapshotted and written to the archive; the new nodes join the source
 * tree after that, and the destination is made anew from it. The row index and the entered flag
 * are valid between entering and leaving, and selection changes outside that time are ignored.
 */
#include "utils/utilspage.h"

#include "archive/catalogue.h"
#include "archive/dataset.h"
#include "pagekit/application.h"
#include "pagekit/archiverows.h"
#include "pagekit/dialogs.h"
#include "pagekit/images.h"
#include "pagekit/subpages.h"
#include "resolver/params.h"
#include "trees/treedrag.h"
#include "trees/treemoves.h"
#include "trees/trees.h"
#include "trees/treeview.h"
#include "utils/clientcopy.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dv {

namespace {

// The state index of a utility names the sub-page it shows.
constexpr int StateIndexRole = Qt::UserRole + 60;

// The group box takes the tree's name with "Box" added, so the tree "TreeUtilsClients" sits in
// "TreeUtilsClientsBox". The tag is kept as a dynamic property of the tree.
QTreeWidget* clientTreeIn(const char* name, const QString& caption, QWidget* parent, int tag)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name) + QStringLiteral("Box"));
    QTreeWidget* tree = makeTree(name, box);
    tree->setProperty("Tag", tag);
    setTreeImages(tree, SelectedImagesTrees, treePictures());
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(tree);
    return tree;
}

// Copies what lies below from, not from itself, so the invisible root items of two trees can be
// passed. Each copy gets its own subtree before its level is attached, which lets the target take
// a level in one addChildren call.
void copyChildren(const QTreeWidgetItem* from, QTreeWidgetItem* to)
{
    QList<QTreeWidgetItem*> copies;
    copies.reserve(from->childCount());
    for (int i = 0; i < from->childCount(); ++i) {
        const TreeNode* node = treeNode(from->child(i));
        // The copy constructor of QTreeWidgetItem takes over the item's data but not its children,
        // so the recursion below has to supply them.
        QTreeWidgetItem* copy = node ? node->copy() : new QTreeWidgetItem(*from->child(i));
        copyChildren(from->child(i), copy);
        copies << copy;
    }
    to->addChildren(copies);
}

// Takes values and no item pointers, so the snapshot stays valid whatever happens to the tree
// later. A node without a record gets key 0 and client 0, and its caption serves as its name.
utils::CopyNode snapshotOf(const QTreeWidgetItem* node)
{
    const TTreeClientData* r = clientRecord(node);
    utils::CopyNode c;
    c.oldKey = r ? r->ID : 0;
    c.caption = node->text(0);
    c.name = r ? r->Name : node->text(0);
    c.client = r ? r->Client : 0;
    c.image = nodeImage(node);
    c.selectedImage = nodeSelectedImage(node);
    c.children.reserve(node->childCount());
    for (int i = 0; i < node->childCount(); ++i)
        c.children.push_back(snapshotOf(node->child(i)));
    return c;
}

} // namespace

UtilsPage::UtilsPage(PageHost& host, QWidget* parent) : Page(host, parent)
{
    setObjectName(QStringLiteral("TabUtils"));
    setWindowTitle(QStringLiteral("Utils"));
    buildLayout();
}

UtilsPage::~UtilsPage()
{
    // Clearing a tree can change its current item. The signals are cut first so that
    // TreeUtilsClientsChange does not run on a page that is being destroyed.
    disconnect(TreeUtilsClients, nullptr, this, nullptr);
    disconnect(TreeUtilsClientsD, nullptr, this, nullptr);
    TreeUtilsClientsD->clear();
    clearTree(TreeUtilsClients);
}

void UtilsPage::buildLayout()
{
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("UtilsSplitter"));
    split->setChildrenCollapsible(false);

    TreeUtils = makeTree("TreeUtils", split);
    TreeUtils->setRootIsDecorated(false);
    TreeUtils->setIndentation(0);
    const struct
    {
        const char* caption;
        int image;
    } utilities[] = {{"Copy", 1}, {"Delete", 17}};
    for (int i = 0; i < 2; ++i) {
        auto* item = new QTreeWidgetItem(TreeUtils, {QString::fromLatin1(utilities[i].caption)});
        item->setIcon(0, images::action(utilities[i].image));
        // The position in the list becomes the sub-page index that TreeUtilsChange hands to
        // PageUtils: "Copy" has 0 and shows TabCopy. Reordering the utilities or the sub-pages
        // changes what a row opens.
        item->setData(0, StateIndexRole, i);
    }

    auto* pages = new QWidget(split);
    PageUtils = makeSubPages(pages, "PageUtils", {"TabCopy", "TabImport", "TabExport"});

    QWidget* tabCopy = PageUtils->widget(0);
    auto* trees = new QSplitter(Qt::Horizontal, tabCopy);
    trees->setObjectName(QStringLiteral("CopySplitter"));
    TreeUtilsClients = clientTreeIn("TreeUtilsClients", QStringLiteral("Source"), trees, TagTreeUtilsClients);
    TreeUtilsClientsD =
        clientTreeIn("TreeUtilsClientsD", QStringLiteral("Destination"), trees, TagTreeUtilsClientsD);
    auto* copyLayout = new QHBoxLayout(tabCopy);
    copyLayout->setContentsMargins(0, 0, 0, 0);
    copyLayout->addWidget(trees);

    split->addWidget(TreeUtils);
    split->addWidget(pages);
    split->setStretchFactor(1, 1);
    split->setSizes({140, 700});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    connect(TreeUtils, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { runGuarded([&] { TreeUtilsChange(item); }); });
    for (QTreeWidget* tree : {TreeUtilsClients, TreeUtilsClientsD})
        connect(tree, &QTreeWidget::currentItemChanged, this,
                [this] { runGuarded([this] { TreeUtilsClientsChange(); }); });

    m_drag = new TreeDrag(host(), this);
    // Only the source tree is attached as a source and only the destination as a target, so a copy
    // goes one way. Of the three callbacks just the drop itself is given.
    m_drag->attachSource(TreeUtilsClients,
                         {{},
                          [this](QTreeWidgetItem* dragNode, QTreeWidget*, QTreeWidgetItem* dropNode) {
                              copyDrop(dragNode, dropNode);
                          },
                          {}});
    m_drag->attachTarget(TreeUtilsClientsD);
}

int UtilsPage::subPage() const
{
    return PageUtils->currentIndex();
}

void UtilsPage::enter()
{
    InitUtils();
}

void UtilsPage::leave()
{
    UninitUtils();
}

void UtilsPage::InitUtils()
{
    archive::SharedDataset& rows = host().dataset();
    openForUpdate(rows, archive::SqlSelectClients, QStringLiteral("Clients"));
    m_rowOfKey = rowsByKey(rows, QStringLiteral("ID"));
    // Set before the tree is built, since TreeUtilsClientsChange returns early while it is false
    // and building may already make a node current.
    m_entered = true;
    BuildTreeUtilsClients();
    host().params().enterDocuments();
    PageUtils->setCurrentIndex(0);
    if (TreeUtilsClients->isVisible())
        TreeUtilsClients->setFocus();
}

void UtilsPage::UninitUtils()
{
    // Reset first, so that selection changes caused by clearing the trees touch neither the
    // parameters nor the position in the shared rows.
    m_entered = false;
    // The destination's nodes only share the source's records.
    TreeUtilsClientsD->clear();
    clearTree(TreeUtilsClients);
    m_rowOfKey.clear();
    PageUtils->setCurrentIndex(0);
}

void UtilsPage::BuildTreeUtilsClients()
{
    archive::SharedDataset& rows = host().dataset();
    if (!rows.isOpen())
        return;
    buildClientTree(TreeUtilsClients, rows, host().text(QStringLiteral("NameClients")));
    copyTreeToDestination();
}

void UtilsPage::copyTreeToDestination()
{
    RepaintSuspender suspend(TreeUtilsClientsD);
    TreeUtilsClientsD->clear();
    copyChildren(TreeUtilsClients->invisibleRootItem(), TreeUtilsClientsD->invisibleRootItem());
    // The new items start collapsed, so what the user had opened in the destination is closed by a
    // rebuild; only the first node is opened again.
    if (QTreeWidgetItem* first = treemoves::firstNode(TreeUtilsClientsD))
        first->setExpanded(true);
}

void UtilsPage::TreeUtilsChange(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const int index = item->data(0, StateIndexRole).toInt();
    if (index >= 0 && index < PageUtils->count())
        PageUtils->setCurrentIndex(index);
}

void UtilsPage::TreeUtilsClientsChange()
{
    QTreeWidgetItem* node = treemoves::selectedNode(TreeUtilsClients);
    const TTreeClientData* record = clientRecord(node);
    archive::SharedDataset& rows = host().dataset();
    if (!record || !m_entered || !rows.isOpen())
        return;
    // Cleared before the record is looked at: selecting a folder, or a key without a row in the
    // index, leaves no client selected and the status bar reset.
    host().params().clearClient();
    host().resetStatusBar();
    const auto row = m_rowOfKey.constFind(record->ID);
    if (row == m_rowOfKey.constEnd() || record->Client != 1)
        return;
    rows.moveToRow(*row);
    const qint64 id = rows.field(QStringLiteral("ID")).asInteger();
    host().params().selectClient(id, rows.field(QStringLiteral("ID_Parent")).asInteger());
    // The key is appended to the panel's present text, which is why the reset above has to come
    // first.
    host().setStatusText(StatusPanel::Id, host().statusText(StatusPanel::Id) + QString::number(id));
    host().setStatusText(StatusPanel::Name, host().statusText(StatusPanel::Name) + record->Name);
}

void UtilsPage::copyDrop(QTreeWidgetItem* dragNode, QTreeWidgetItem* dropNode)
{
    // The drop node belongs to the destination tree, which is rebuilt after the copy. The nodes
    // are added to the source tree instead, so its node with the same key is looked up.
    QTreeWidgetItem* parent = FindNodeByKey(TreeUtilsClients, nodeKey(dropNode));
    if (!parent || !clientRecord(dragNode))
        return;
    // The subtree as it is now: a drop onto the dragged node's own counterpart must not meet the
    // nodes that the copy adds.
    utils::CopyNode top = snapshotOf(dragNode);
    // Runs before any tree is changed: if it throws, both trees still show what the archive holds.
    // It also fills in newKey throughout the snapshot, which CopyChildNode needs.
    const QList<utils::SkippedTable> skipped = utils::writeCopy(host().connection(), top, nodeKey(parent));
    {
        RepaintSuspender suspend(TreeUtilsClients);
        CopyChildNode(parent, top);
        parent->setExpanded(true);
    }
    // Deletes every item of the destination, dropNode included, so dropNode must not be used from
    // here on.
    copyTreeToDestination();
    if (!skipped.isEmpty())
        Ui::showInformation(window(), host().appTitle(), utils::skippedText(skipped));
}

// Needs the keys set by writeCopy. The parent key is read from the node just made, so a parent
// must exist before its children: a folder copied as 40 below 3 gets the record 40 with parent 3,
// and its child 41 gets parent 40.
void UtilsPage::CopyChildNode(QTreeWidgetItem* newParent, const utils::CopyNode& child)
{
    auto* node =
        new TreeNode(child.caption,
                     makeRecord(TTreeClientData{child.newKey, nodeKey(newParent), child.name, child.client}));
    setNodeImages(TreeUtilsClients, node, child.image, child.selectedImage);
    newParent->addChild(node);
    for (const utils::CopyNode& grandchild : child.children)
        CopyChildNode(node, grandchild);
}

} // namespace dv
