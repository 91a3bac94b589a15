/*
 * Keeps an index from record key to nodes for a tree, and sets the nodes' images. The index is
 * filled once from the whole tree and then follows the model's signals, which pass inserted and
 * removed subtrees through add and remove. Which of several nodes with one key comes first is
 * settled lazily: some changes mark it unknown, and find works it out when asked.
 */
#include "trees/treestate.h"

#include "trees/treenode.h"

#include <QAbstractItemModel>
#include <QPixmap>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

namespace dv {

namespace {

int depthOf(const QTreeWidgetItem* item)
{
    int d = 0;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        ++d;
    return d;
}

int rowOf(const QTreeWidgetItem* item)
{
    if (const QTreeWidgetItem* p = item->parent())
        return p->indexOfChild(const_cast<QTreeWidgetItem*>(item));
    return item->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
}

// Every tree's state by tree, so that finding it costs no search among the tree's children.
QHash<const QTreeWidget*, TreeState*>& states()
{
    static QHash<const QTreeWidget*, TreeState*> all;
    return all;
}

} // namespace

// Lifts the deeper node to the other's depth, then both together until they share a parent, where
// the row decides. Top-level nodes both have a null parent, which ends the last loop too.
bool precedes(const QTreeWidgetItem* a, const QTreeWidgetItem* b)
{
    if (a == b)
        return false;
    int da = depthOf(a);
    int db = depthOf(b);
    while (db > da) {
        b = b->parent();
        --db;
        if (b == a)
            return true; // a is an ancestor of b
    }
    while (da > db) {
        a = a->parent();
        --da;
        if (a == b)
            return false; // b is an ancestor of a
    }
    while (a->parent() != b->parent()) {
        a = a->parent();
        b = b->parent();
    }
    return rowOf(a) < rowOf(b);
}

TreeState::TreeState(QTreeWidget* tree) : QObject(tree), m_tree(tree)
{
    QAbstractItemModel* model = tree->model();
    // The insert signal comes after the change and the removal signal before it, so in both
    // handlers child(i) reaches the affected items. After a removal, other nodes would stand at
    // those rows.
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                QTreeWidgetItem* p = itemAt(parent);
                for (int i = first; i <= last; ++i)
                    addSubtree(p->child(i));
            });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                QTreeWidgetItem* p = itemAt(parent);
                for (int i = first; i <= last; ++i)
                    removeSubtree(p->child(i));
            });
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &TreeState::reset);
    // Sorting and moving keep the same nodes listed but may change which of them comes first, so
    // just the order is dropped.
    connect(model, &QAbstractItemModel::layoutChanged, this, &TreeState::forgetOrder);
    connect(model, &QAbstractItemModel::rowsMoved, this, &TreeState::forgetOrder);
    states().insert(tree, this);
    addSubtree(tree->invisibleRootItem());
}

TreeState::~TreeState()
{
    // The tree deletes this object as its child, late in its own destruction, so m_tree serves
    // here as a hash key and is not dereferenced.
    states().remove(m_tree);
}

TreeState* TreeState::of(QTreeWidget* tree)
{
    if (TreeState* s = existing(tree))
        return s;
    return new TreeState(tree);
}

TreeState* TreeState::existing(const QTreeWidget* tree)
{
    return tree ? states().value(tree) : nullptr;
}

QTreeWidgetItem* TreeState::itemAt(const QModelIndex& index) const
{
    // The item behind a model index, by its row path: QTreeWidget keeps its own mapping protected.
    QVarLengthArray<int, 16> rows;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        rows.append(i.row());
    QTreeWidgetItem* item = m_tree->invisibleRootItem();
    // The rows were gathered from the item upwards, so they are replayed from the back. For row 2
    // below top-level row 0 the list is {2, 0}: child(0), then child(2). An invalid index gives an
    // empty list and so the invisible root.
    for (qsizetype k = rows.size() - 1; k >= 0; --k)
        item = item->child(rows[k]);
    return item;
}

// Visits the nodes of a subtree, the item first, without recursion (trees can be deep).
template <typename F>
static void forEachNode(QTreeWidgetItem* item, F&& visit)
{
    if (item->childCount() == 0) {
        if (TreeNode* n = treeNode(item))
            visit(n);
        return;
    }
    std::vector<QTreeWidgetItem*> stack{item};
    while (!stack.empty()) {
        QTreeWidgetItem* i = stack.back();
        stack.pop_back();
        if (TreeNode* n = treeNode(i))
            visit(n);
        // Pushed last to first, so that the first child is popped next and nodes are visited in
        // tree order.
        for (int c = i->childCount() - 1; c >= 0; --c)
            stack.push_back(i->child(c));
    }
}

void TreeState::addSubtree(QTreeWidgetItem* item)
{
    forEachNode(item, [this](TreeNode* n) { add(n); });
}

void TreeState::removeSubtree(QTreeWidgetItem* item)
{
    forEachNode(item, [this](TreeNode* n) { remove(n); });
}

void TreeState::add(TreeNode* node)
{
    if (node->m_indexed || !node->m_record)
        return;
    const qint32 key = recordKey(*node->m_record);
    Bucket& b = m_buckets[key];
    if (!b.first) {
        b.first = node;
        b.firstKnown = true;
    } else {
        b.others.push_back(node);
        // Comparing makes sense just while first is known to be the earliest; otherwise the node
        // waits in others until find compares them all.
        if (b.firstKnown && precedes(node, b.first))
            std::swap(b.first, b.others.back());
    }
    node->m_indexed = true;
    // The key is kept with the node so that remove finds the right bucket even if the record's ID
    // differs by then.
    node->m_indexedKey = key;
}

void TreeState::remove(TreeNode* node)
{
    if (!node->m_indexed)
        return;
    node->m_indexed = false;
    auto it = m_buckets.find(node->m_indexedKey);
    if (it == m_buckets.end())
        return;
    Bucket& b = *it;
    if (b.first == node) {
        if (b.others.empty()) {
            m_buckets.erase(it);
            return;
        }
        // An arbitrary other node moves up, so the order is known just when it is the last one
        // left. With three nodes, removing the first leaves two and firstKnown false.
        b.first = b.others.back();
        b.others.pop_back();
        b.firstKnown = b.others.empty();
        return;
    }
    auto o = std::find(b.others.begin(), b.others.end(), node);
    if (o != b.others.end()) {
        *o = b.others.back();
        b.others.pop_back();
    }
}

QTreeWidgetItem* TreeState::find(qint32 key)
{
    auto it = m_buckets.find(key);
    if (it == m_buckets.end())
        return nullptr;
    Bucket& b = *it;
    if (!b.firstKnown) {
        // One pass of swaps leaves the earliest node in first; later lookups reuse it until the
        // order is forgotten again.
        for (TreeNode*& n : b.others)
            if (precedes(n, b.first))
                std::swap(n, b.first);
        b.firstKnown = true;
    }
    return b.first;
}

void TreeState::forgetOrder()
{
    for (Bucket& b : m_buckets)
        b.firstKnown = b.others.empty();
}

void TreeState::reset()
{
    // The model is about to drop every item; nothing is listed afterwards.
    for (const Bucket& b : std::as_const(m_buckets)) {
        // With the flag cleared, a later remove of the node does nothing, and a later add can list
        // it again.
        b.first->m_indexed = false;
        for (TreeNode* n : b.others)
            n->m_indexed = false;
    }
    m_buckets.clear();
}

void TreeState::setImage(QTreeWidgetItem* node, int image)
{
    // An image outside the table is its own selected image: with the table {0, 5}, image 1 gets 5
    // and image 2 gets 2.
    setImages(node, image, image >= 0 && image < selectedTable.size() ? selectedTable[image] : image);
}

void TreeState::setImages(QTreeWidgetItem* node, int image, int selectedImage)
{
    if (TreeNode* n = treeNode(node)) {
        // A tree node draws its icon from the tree's pictures when asked (see TreeNode::data).
        const bool changed = n->m_image != image || n->m_selectedImage != selectedImage;
        n->m_image = qint16(image);
        n->m_selectedImage = qint16(selectedImage);
        if (changed && n->treeWidget())
            n->emitDataChanged();
        return;
    }
    // Items that are not tree nodes do not draw from the pictures themselves, so they get a ready
    // icon besides the two numbers.
    node->setData(0, TreeNode::ImageIndexRole, image);
    node->setData(0, TreeNode::SelectedImageIndexRole, selectedImage);
    if (!pictures.isEmpty())
        node->setIcon(0, icon(image, selectedImage));
}

QIcon TreeState::icon(int image, int selectedImage)
{
    if (image < 0 || image >= pictures.size())
        return {};
    // Packs both numbers into one cache key, distinct while selectedImage is within 0 to 1023:
    // image 3 with selected image 4 gives 3076.
    const int key = image * 1024 + selectedImage;
    auto it = m_icons.constFind(key);
    if (it != m_icons.constEnd())
        return *it;
    QIcon combined;
    const QSize size(16, 16);
    combined.addPixmap(pictures[image].pixmap(size), QIcon::Normal);
    if (selectedImage >= 0 && selectedImage < pictures.size())
        combined.addPixmap(pictures[selectedImage].pixmap(size), QIcon::Selected);
    m_icons.insert(key, combined);
    return combined;
}

} // namespace dv
