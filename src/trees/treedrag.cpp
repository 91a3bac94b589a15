/*
 * Decides which tree nodes can be dragged and where they can be dropped, runs the drag, and
 * carries out a move in the tree and the archive. An event filter on each attached viewport passes
 * events to the handlers, which share DragNode, m_dragTree and m_dragging: a press arms the drag,
 * a move past the threshold starts it, and the drop is tested once more before the source's drop
 * callback runs. moveAndWrite changes the tree first and then writes the new parent. Nodes are
 * judged by image number and trees by their Tag property, so renumbering either changes the rules.
 */
#include "trees/treedrag.h"

#include "archive/query.h"
#include "pagekit/application.h"
#include "pagekit/page.h"
#include "trees/treebuild.h"
#include "trees/treenode.h"
#include "trees/treeops.h"
#include "trees/treeview.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

namespace dv {

namespace {

// How close to the top or bottom edge the pointer makes the tree scroll while dragging, and how often.
constexpr int EdgeMargin = 16;
// In milliseconds, so about 16 steps a second.
constexpr int ScrollInterval = 60;

} // namespace

int treeTag(const QTreeWidget* tree)
{
    // A tree without the property yields 0, no tree yields -1.
    return tree ? tree->property("Tag").toInt() : -1;
}

// A node counts as part of its own subtree; a null node is in none.
bool IsInSubtree(const QTreeWidgetItem* node, const QTreeWidgetItem* top)
{
    for (; node; node = node->parent()) {
        if (node == top)
            return true;
    }
    return false;
}

bool canStartDrag(const QTreeWidgetItem* node)
{
    // Refuses the roots (0, 13, 14) and the profiles and fields (5, 6). Other images can be
    // dragged, such as a client (19) or a query folder (22).
    switch (nodeImage(node)) {
    case -1:
    case 0:
    case 5:
    case 6:
    case 13:
    case 14:
        return false;
    default:
        return node != nullptr;
    }
}

// Client trees take a drop on anything but a client (19), so folders and the root qualify. The
// designer tree takes one only on the root or a folder of the given sub-page: 13 or 22 for
// queries, 14 or 24 for links, and nothing for tables.
bool acceptsDropNode(int targetTag, const QTreeWidgetItem* dropNode, DBTreeSubPage dbSubPage)
{
    if (!dropNode)
        return false;
    const int image = nodeImage(dropNode);
    switch (targetTag) {
    case TagTreeClients:
    case TagTreeUtilsClientsD:
        return image != 19;
    case TagTreeTemplate:
        return image < 2 || image > 4;
    case TagTreeDB:
        if (dbSubPage == DBTreeSubPage::Queries)
            return image == 13 || image == 22;
        if (dbSubPage == DBTreeSubPage::Links)
            return image == 14 || image == 24;
        return false;
    default:
        return false;
    }
}

bool acceptsDrop(int targetTag, const QTreeWidgetItem* dropNode, const QTreeWidgetItem* dragNode,
                 DBTreeSubPage dbSubPage)
{
    // A node of the designer tree shows the sub-page of its kind when it is selected to be dragged.
    if (targetTag == TagTreeDB && dbSubPage == DBTreeSubPage::Tables) {
        // A dragged query (7) therefore goes into a query folder (22) but not into a link folder
        // (24).
        const int image = nodeImage(dragNode);
        if (image == 7 || image == 22)
            dbSubPage = DBTreeSubPage::Queries;
        else if (image == 8 || image == 24)
            dbSubPage = DBTreeSubPage::Links;
    }
    // Without the subtree test a node could be dropped on itself or on a descendant, which
    // moveNode deletes along with the old node.
    return acceptsDropNode(targetTag, dropNode, dbSubPage) && !IsInSubtree(dropNode, dragNode);
}

qint32 nodeKey(const QTreeWidgetItem* node)
{
    const TreeRecord* r = recordOf(node);
    // 0 is no proof of a missing record, as the root of a client tree has the key 0 too.
    return r ? recordKey(*r) : 0;
}

void MoveChildNode(QTreeWidget* tree, QTreeWidgetItem* child)
{
    TreeNode* node = treeNode(child);
    if (!node || !node->record())
        return;
    // The old parent's record went to its copy already, so the key finds the copy.
    QTreeWidgetItem* parent = FindNodeByKey(tree, recordParentKey(*node->record()));
    if (!parent)
        return;
    // The copy takes over the record and the old node is left empty, so later lookups by key reach
    // the copy. The old nodes stay in place until moveNode deletes them, which keeps the child
    // indexes of this loop and the caller's valid.
    TreeNode* moved = node->copy();
    parent->addChild(moved);
    node->setRecord(nullptr);
    for (int i = 0; i < child->childCount(); ++i)
        MoveChildNode(tree, child->child(i));
}

// Rebuilds the dragged node and its subtree as copies below dropNode, then deletes the originals.
// Returns the copy, or null with nothing changed when either node lacks a record. After a
// successful move dragNode is a dangling pointer, so callers must go on with the result.
TreeNode* moveNode(QTreeWidget* tree, QTreeWidgetItem* dragNode, QTreeWidgetItem* dropNode)
{
    TreeNode* node = treeNode(dragNode);
    TreeRecord* target = recordOf(dropNode);
    if (!node || !node->record() || !target)
        return nullptr;
    const qint32 parentKey = recordKey(*target);
    TreeNode* moved = node->copy();
    // Set through the old node after copy(), so this depends on the copy holding the same record.
    std::visit([parentKey](auto& d) { d.ID_Parent = parentKey; }, *node->record());
    dropNode->addChild(moved);
    node->setRecord(nullptr);
    // Runs only now that the old node has no record: the children look up their parent by key and
    // must find the copy.
    for (int i = 0; i < node->childCount(); ++i)
        MoveChildNode(tree, node->child(i));
    // Also deletes the emptied originals below it.
    delete node;
    return moved;
}

void moveAndWrite(QTreeWidget* tree, QTreeWidgetItem* dragNode, QTreeWidgetItem* dropNode,
                  const TreeMoveWrite& write)
{
    // Both keys are read before the move, which deletes dragNode.
    const qint32 key = nodeKey(dragNode);
    const qint32 parentKey = nodeKey(dropNode);
    TreeNode* moved = nullptr;
    {
        // Covers the move only; repainting is back on before the archive is written.
        RepaintSuspender suspend(tree);
        moved = moveNode(tree, dragNode, dropNode);
        if (!moved)
            return;
        dropNode->setExpanded(true);
    }
    try {
        archive::Command& command = write.command;
        command.setSql(QString::fromLatin1(write.sql));
        command.params().clear();
        command.setParam(QStringLiteral("ID_PARENT"), parentKey);
        command.setParam(QStringLiteral("ID"), key);
        // No row changed means the node's row is gone, which is handled like a failed statement.
        if (command.execute() == 0)
            throw archive::DbError(QStringLiteral("The moved node is no longer in the archive."));
    } catch (...) {
        // The tree already shows the move, so it is reloaded before the error goes on to the
        // caller.
        write.reload();
        throw;
    }
    write.reread();
    // Making the current item current again emits no change signal, so changed() is called
    // directly in that case.
    if (tree->currentItem() == moved)
        write.changed(moved);
    else
        selectAndShow(tree, moved);
}

// ---- the handlers ----

TreeDrag::TreeDrag(PageHost& host, QObject* parent) : QObject(parent), m_host(host)
{
    m_scrollTimer = new QTimer(this);
    m_scrollTimer->setInterval(ScrollInterval);
    // Keeps scrolling between drag events, and stops itself once the pointer has left the edge.
    connect(m_scrollTimer, &QTimer::timeout, this, [this] {
        if (!m_scrollTree || m_scrollStep == 0) {
            m_scrollTimer->stop();
            return;
        }
        QScrollBar* bar = m_scrollTree->verticalScrollBar();
        bar->setValue(bar->value() + m_scrollStep * bar->singleStep());
    });
}

TreeDrag::~TreeDrag() = default;

QString TreeDrag::mimeType()
{
    return QStringLiteral("application/x-dorvalis-tree-node");
}

QMimeData* TreeDrag::makeMimeData()
{
    auto* data = new QMimeData;
    // Only the format name matters: the handlers test for it and take the node from DragNode.
    data->setData(mimeType(), QByteArray());
    return data;
}

void TreeDrag::attachSource(QTreeWidget* tree, Source source)
{
    // Named after its first source tree: "TreeClientsDrag".
    if (objectName().isEmpty())
        setObjectName(tree->objectName() + QStringLiteral("Drag"));
    m_sources.insert(tree, std::move(source));
    // Every source is a target too, because a move ends in the tree it began in.
    attachTarget(tree);
}

void TreeDrag::attachTarget(QTreeWidget* tree)
{
    // A second pass would connect the removal handlers twice.
    if (m_targets.contains(tree))
        return;
    m_targets << tree;
    // The view's own drag and drop stays off; the viewport's drag events come here.
    tree->viewport()->setAcceptDrops(true);
    tree->viewport()->installEventFilter(this);
    watchRemovals(tree);
}

void TreeDrag::watchRemovals(QTreeWidget* tree)
{
    // Nodes that go while a press or drag is pending leave no pointer behind. The drop itself deletes
    // the dragged node after it is done with it.
    auto forget = [this, tree] {
        // Removing any row of this tree clears DragNode, not just the dragged one. A null DragNode
        // is then refused by canStartDrag and by TreeDragOver.
        if (tree == m_dragTree)
            DragNode = nullptr;
        m_highlighted = nullptr;
    };
    QAbstractItemModel* model = tree->model();
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, forget);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, forget);
    connect(tree, &QObject::destroyed, this, [this, tree] {
        // The tree is already being destroyed here, so its pointer serves only as a key.
        m_sources.remove(tree);
        m_targets.removeAll(tree);
    });
}

QTreeWidget* TreeDrag::treeOf(QObject* viewport) const
{
    // The filter sees the viewport as the watched object, so the tree has to be looked up from it.
    for (QTreeWidget* tree : m_targets) {
        if (tree->viewport() == viewport)
            return tree;
    }
    return nullptr;
}

void TreeDrag::TreeMouseDown(QTreeWidget* tree, Qt::MouseButton button, QPoint position)
{
    if (button != Qt::LeftButton || !m_sources.contains(tree))
        return;
    // Only arms the drag. A press on empty space leaves DragNode null, which canStartDrag turns
    // down later.
    m_host.DragPending = true;
    m_dragging = false;
    m_dragTree = tree;
    DragStartX = position.x();
    DragStartY = position.y();
    DragNode = tree->itemAt(position);
}

bool TreeDrag::TreeMouseMove(QTreeWidget* tree, QPoint position)
{
    if (!m_host.DragPending || tree != m_dragTree)
        return false;
    // Going beyond the threshold on one axis is enough; a distance equal to it does not count yet.
    if (qAbs(position.x() - DragStartX) <= DragThreshold && qAbs(position.y() - DragStartY) <= DragThreshold)
        return false;
    // Cleared before the tests, so a refused node is not tried again at each further move of the
    // same press.
    m_host.DragPending = false;
    DragStartX = 0;
    DragStartY = 0;
    const Source& source = m_sources[tree];
    if (!canStartDrag(DragNode) || (source.refused && source.refused()))
        return false;
    startDrag(tree);
    return true;
}

void TreeDrag::TreeMouseUp(QTreeWidget*)
{
    m_host.DragPending = false;
}

void TreeDrag::startDrag(QTreeWidget* tree)
{
    m_dragging = true;
    auto* drag = new QDrag(tree);
    drag->setMimeData(makeMimeData());
    drag->setPixmap(DragNode->icon(0).pixmap(16, 16));
    const Qt::DropAction action = treeTag(tree) == TagTreeUtilsClients ? Qt::CopyAction : Qt::MoveAction;
    // Where the window system offers no drag (offscreen), this returns at once; the drop events then
    // come from whoever delivers them, still for this drag.
    drag->exec(action, action);
    drag->deleteLater();
    // Clears the highlight when the drag ends without a drop. m_dragging stays set for drop events
    // that come later; TreeEndDrag or the next left press in a source tree resets it.
    stopHover();
}

bool TreeDrag::TreeDragOver(QTreeWidget* target, QPoint position)
{
    if (!m_dragging || !m_dragTree || !DragNode)
        return false;
    QTreeWidgetItem* node = target->itemAt(position);
    if (!node)
        return false;
    // Moves stay inside their tree, copies go from the Utils source tree to its destination.
    const int sourceTag = treeTag(m_dragTree);
    const int tag = treeTag(target);
    if (sourceTag == TagTreeUtilsClients ? tag != TagTreeUtilsClientsD : target != m_dragTree)
        return false;
    const Source& source = m_sources[m_dragTree];
    if (source.refused && source.refused())
        return false;
    // With no sub-page given, acceptsDrop works it out from the dragged node's image.
    const DBTreeSubPage sub = source.dbSubPage ? source.dbSubPage() : DBTreeSubPage::Tables;
    return acceptsDrop(tag, node, DragNode, sub);
}

void TreeDrag::TreeEndDrag(QTreeWidget* source, QTreeWidget* target, QPoint position)
{
    stopHover();
    // Must come before m_dragging is cleared, since TreeDragOver accepts nothing without it. A
    // null position counts as no drop.
    const bool accepted =
        !position.isNull() && target && source == m_dragTree && TreeDragOver(target, position);
    m_dragging = false;
    if (!accepted)
        return;
    DropNode = target->itemAt(position);
    if (!DropNode || !DragNode || !recordOf(DropNode) || !recordOf(DragNode))
        return;
    // The members are cleared before the callback runs, because a move deletes the dragged node;
    // the callback works with these copies.
    QTreeWidgetItem* dragNode = DragNode;
    QTreeWidgetItem* dropNode = DropNode;
    DragNode = nullptr;
    DropNode = nullptr;
    const Source& s = m_sources[source];
    if (s.drop)
        s.drop(dragNode, target, dropNode);
}

void TreeDrag::highlight(QTreeWidgetItem* node)
{
    // Drag events repeat over the same node, and the background need not be set again.
    if (node == m_highlighted)
        return;
    if (m_highlighted)
        m_highlighted->setData(0, Qt::BackgroundRole, QVariant());
    m_highlighted = node;
    if (node && node->treeWidget())
        node->setBackground(0, node->treeWidget()->palette().brush(QPalette::Highlight).color().lighter(160));
}

void TreeDrag::followEdge(QTreeWidget* tree, QPoint position)
{
    const int height = tree->viewport()->height();
    // In a viewport 200 high, y from 0 to 15 scrolls up, 184 and beyond scrolls down, and anything
    // between stops.
    m_scrollStep = position.y() < EdgeMargin ? -1 : position.y() >= height - EdgeMargin ? 1 : 0;
    m_scrollTree = tree;
    if (m_scrollStep == 0) {
        m_scrollTimer->stop();
        return;
    }
    // The first step is taken at once and the timer does the rest. While it runs, further events
    // only update the direction, so a moving pointer does not speed up the scrolling.
    if (!m_scrollTimer->isActive()) {
        QScrollBar* bar = tree->verticalScrollBar();
        bar->setValue(bar->value() + m_scrollStep * bar->singleStep());
        m_scrollTimer->start();
    }
}

void TreeDrag::stopHover()
{
    highlight(nullptr);
    m_scrollStep = 0;
    m_scrollTimer->stop();
}

bool TreeDrag::eventFilter(QObject* watched, QEvent* event)
{
    QTreeWidget* tree = treeOf(watched);
    if (!tree)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    // Presses and releases are passed on, so the view still selects nodes as usual.
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        TreeMouseDown(tree, mouse->button(), mouse->position().toPoint());
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Swallows the move that started a drag, so the view does not act on it as well.
        if ((mouse->buttons() & Qt::LeftButton) && TreeMouseMove(tree, mouse->position().toPoint()))
            return true;
        break;
    }
    case QEvent::MouseButtonRelease:
        TreeMouseUp(tree);
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Fits both cases, as QDragEnterEvent derives from QDragMoveEvent.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData() || !drag->mimeData()->hasFormat(mimeType())) {
            drag->ignore();
            return true;
        }
        const QPoint at = drag->position().toPoint();
        bool accept = false;
        // If the refused or sub-page callback throws, accept stays false and the node is not
        // offered.
        runGuarded([&] { accept = TreeDragOver(tree, at); });
        highlight(accept ? tree->itemAt(at) : nullptr);
        // Scrolls even where the node under the pointer takes no drop, so that folders out of view
        // can be reached.
        followEdge(tree, at);
        if (accept)
            drag->acceptProposedAction();
        else
            drag->ignore();
        // A drag enters even where no node takes it, so that moving on to one is still seen.
        if (event->type() == QEvent::DragEnter)
            drag->accept();
        return true;
    }
    case QEvent::DragLeave:
        stopHover();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasFormat(mimeType())) {
            drop->ignore();
            return true;
        }
        QTreeWidget* source = m_dragTree;
        const QPoint at = drop->position().toPoint();
        drop->acceptProposedAction();
        // Keeps an error from the drop callback from passing through Qt's event dispatch.
        runGuarded([&] { TreeEndDrag(source, tree, at); });
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace dv
