/*
 * Ties a tree item to its record and its two image indexes, and keeps both in step with the
 * TreeState of the tree it sits in. That state holds what nodes share: the key lookup, the
 * selected-image table and the pictures. Image changes go through the state, while display comes
 * back through data(), which asks it for an icon on demand.
 */
#include "trees/treenode.h"

#include "trees/treestate.h"

#include <QTreeWidget>

namespace dv {

// Passing Type to the base is what lets treeNode() recognise these items and cast them without
// RTTI.
TreeNode::TreeNode(const QString& caption, TreeRecordPtr record)
    : QTreeWidgetItem(Type), m_record(std::move(record))
{
    setText(0, caption);
}

TreeNode::~TreeNode()
{
    // Leave the tree while this node is still whole, so the key index forgets it and its subtree;
    // the base destructor would announce the removal only after this part is gone.
    if (QTreeWidget* tree = treeWidget()) {
        if (QTreeWidgetItem* p = parent())
            p->takeChild(p->indexOfChild(this));
        else
            tree->takeTopLevelItem(tree->indexOfTopLevelItem(this));
    }
}

void TreeNode::setRecord(TreeRecordPtr record)
{
    // The node leaves the index while it still carries the old record and enters again with the
    // new one; swapping first would leave it listed under a key its record no longer has. Without
    // a state only the record changes.
    TreeState* state = TreeState::existing(treeWidget());
    if (state)
        state->remove(this);
    m_record = std::move(record);
    if (state)
        state->add(this);
}

TreeNode* TreeNode::copy() const
{
    // Both nodes share one record, so an edit through either shows in both. The index fields are
    // not copied: the new node is in no tree yet, and the caller owns it.
    auto* n = new TreeNode(text(0), m_record);
    n->m_image = m_image;
    n->m_selectedImage = m_selectedImage;
    return n;
}

QVariant TreeNode::data(int column, int role) const
{
    if (column == 0 && role == ImageIndexRole)
        return int(m_image);
    if (column == 0 && role == SelectedImageIndexRole)
        return int(m_selectedImage);
    if (column == 0 && role == Qt::DecorationRole && m_image >= 0) {
        // Icons are not stored per node: a tree of 100,000 nodes would hold as many copies.
        if (TreeState* s = TreeState::existing(treeWidget()); s && !s->pictures.isEmpty())
            return s->icon(m_image, m_selectedImage);
    }
    // Without pictures or an image index, an icon set on the item itself still shows.
    return QTreeWidgetItem::data(column, role);
}

TreeRecord* recordOf(const QTreeWidgetItem* node)
{
    const TreeNode* n = treeNode(node);
    return n ? n->record() : nullptr;
}

int nodeImage(const QTreeWidgetItem* node)
{
    if (!node)
        return -1;
    if (const TreeNode* n = treeNode(node))
        return n->image();
    // Other item types may store an index under the same role. An unset role must give -1, since
    // toInt() would turn it into 0, a real image index.
    const QVariant v = node->data(0, TreeNode::ImageIndexRole);
    return v.isValid() ? v.toInt() : -1;
}

int nodeSelectedImage(const QTreeWidgetItem* node)
{
    if (!node)
        return -1;
    if (const TreeNode* n = treeNode(node))
        return n->selectedImage();
    const QVariant v = node->data(0, TreeNode::SelectedImageIndexRole);
    return v.isValid() ? v.toInt() : -1;
}

void setTreeImages(QTreeWidget* tree, const QList<int>& selectedTable, const QList<QIcon>& pictures)
{
    // Nodes are not touched here, so set the table before giving nodes images that depend on it.
    TreeState* s = TreeState::of(tree);
    s->selectedTable = selectedTable;
    s->pictures = pictures;
}

void setNodeImage(QTreeWidget* tree, QTreeWidgetItem* node, int image)
{
    TreeState::of(tree)->setImage(node, image);
}

void setNodeImages(QTreeWidget* tree, QTreeWidgetItem* node, int image, int selectedImage)
{
    TreeState::of(tree)->setImages(node, image, selectedImage);
}

} // namespace dv
