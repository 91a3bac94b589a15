#pragma once

// Dragging nodes between folders: the five handlers every draggable tree shares (press, move and
// release start a drag; drag-over decides acceptance; the drop performs it), the acceptance table,
// and the moves that rebuild a dragged subtree under its new parent.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

namespace archive {
class Command;
}

class QMimeData;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace dv {

class PageHost;
class TreeNode;

// The trees' Tag values, which tell them apart in the drag handlers.
enum TreeTag : int
{
    TagTreeClients = 0,
    TagTreeTemplate = 1,
    TagTreeDB = 3,
    TagTreeUtilsClients = 4,
    TagTreeUtilsClientsD = 5,
};
int treeTag(const QTreeWidget* tree);

// The sub-pages of the database tree, for its acceptance rule.
enum class DBTreeSubPage
{
    Tables,
    Queries,
    Links,
};

// True when node is top or lies anywhere below it.
bool IsInSubtree(const QTreeWidgetItem* node, const QTreeWidgetItem* top);
// No drag starts from a root, a table, a field, or the queries and links roots.
bool canStartDrag(const QTreeWidgetItem* node);
// Whether a tree of that Tag takes a drop on the node, by the node's kind only.
bool acceptsDropNode(int targetTag, const QTreeWidgetItem* dropNode,
                     DBTreeSubPage dbSubPage = DBTreeSubPage::Tables);
// The full rule of a drop: the table above, and never onto the dragged node or its own subtree.
bool acceptsDrop(int targetTag, const QTreeWidgetItem* dropNode, const QTreeWidgetItem* dragNode,
                 DBTreeSubPage dbSubPage = DBTreeSubPage::Tables);

// The record key (ID) of a node; 0 without a record.
qint32 nodeKey(const QTreeWidgetItem* node);

// Adds a copy of dragNode (caption, images, the same record) as the last child of dropNode, gives the
// record dropNode's key as its parent, rebuilds dragNode's subtree below the copy in its order, and
// deletes dragNode. Returns the copy. Both nodes must carry records, in the same tree.
TreeNode* moveNode(QTreeWidget* tree, QTreeWidgetItem* dragNode, QTreeWidgetItem* dropNode);
// One step of that: a copy of child goes below the node that now carries its parent key, and child's
// own children follow it there. The caller deletes child.
void MoveChildNode(QTreeWidget* tree, QTreeWidgetItem* child);

// How a page writes a move: the statement (parameters ID_PARENT, the new parent key, and ID, the
// moved key) through its command; reload() puts the tree back to the archive's state after a
// failed write; reread() reads the page's rows again after a good one; changed() is the tree's
// selection handler.
struct TreeMoveWrite
{
    archive::Command& command;
    const char* sql;
    std::function<void()> reload;
    std::function<void()> reread;
    std::function<void(QTreeWidgetItem* node)> changed;
};

// A move as the trees do it: moveNode with repainting suspended and the receiving node expanded,
// then the write. When it fails the tree is reloaded and the error goes on to the caller; else the
// rows are read again and the moved node is selected, its selection handler run on the new rows.
void moveAndWrite(QTreeWidget* tree, QTreeWidgetItem* dragNode, QTreeWidgetItem* dropNode,
                  const TreeMoveWrite& write);

// The pointer must travel more than this far from the press, either way, before a drag starts.
inline constexpr int DragThreshold = 5;

// The main window's state of one drag and the handlers, for the trees attached to it. A page makes one
// for its trees; the Utils page attaches its source tree and, as a drop target only, its destination.
class TreeDrag : public QObject
{
    Q_OBJECT
public:
    // What a source tree does when its node is dropped.
    struct Source
    {
        // The page has an edit pending: no drag starts and no drop is taken.
        std::function<bool()> refused;
        // Performs the drop of dragNode onto dropNode of target (accepted already).
        std::function<void(QTreeWidgetItem* dragNode, QTreeWidget* target, QTreeWidgetItem* dropNode)> drop;
        // The database tree's sub-page shown; tables when absent.
        std::function<DBTreeSubPage()> dbSubPage;
    };

    explicit TreeDrag(PageHost& host, QObject* parent);
    ~TreeDrag() override;

    // A tree with all five handlers; its own drops are moves inside it.
    void attachSource(QTreeWidget* tree, Source source);
    // A tree that only takes drops (drag-over and drop) from the source tree.
    void attachTarget(QTreeWidget* tree);

    // The handlers, with positions in the tree's viewport.
    void TreeMouseDown(QTreeWidget* tree, Qt::MouseButton button, QPoint position);
    // True when this move started the drag.
    bool TreeMouseMove(QTreeWidget* tree, QPoint position);
    void TreeMouseUp(QTreeWidget* tree);
    bool TreeDragOver(QTreeWidget* target, QPoint position);
    // A drag that ended without a drop reports the position 0, 0 and does nothing.
    void TreeEndDrag(QTreeWidget* source, QTreeWidget* target, QPoint position);

    // The node being dragged, while a drag is under way; null otherwise.
    QTreeWidgetItem* dragNode() const { return m_dragging ? DragNode : nullptr; }
    QTreeWidget* dragTree() const { return m_dragTree; }
    // The node under the pointer shown as taking the drop, while dragging over a tree.
    QTreeWidgetItem* highlightedNode() const { return m_highlighted; }

    // The format of the dragged object: the source tree's own drags only.
    static QString mimeType();
    static QMimeData* makeMimeData();

    int DragStartX = 0;
    int DragStartY = 0;
    QTreeWidgetItem* DragNode = nullptr;
    QTreeWidgetItem* DropNode = nullptr;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QTreeWidget* treeOf(QObject* viewport) const;
    void watchRemovals(QTreeWidget* tree);
    void startDrag(QTreeWidget* tree);
    void highlight(QTreeWidgetItem* node);
    void followEdge(QTreeWidget* tree, QPoint position);
    void stopHover();

    PageHost& m_host;
    QHash<QTreeWidget*, Source> m_sources;
    QList<QTreeWidget*> m_targets;
    QPointer<QTreeWidget> m_dragTree;
    bool m_dragging = false;
    QTreeWidgetItem* m_highlighted = nullptr;
    QPointer<QTreeWidget> m_scrollTree;
    int m_scrollStep = 0;
    QTimer* m_scrollTimer = nullptr;
};

} // namespace dv
