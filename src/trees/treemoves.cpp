/*
 * Steps through a tree with each parent ahead of its children, and moves the current node along
 * that order. canMove and move both start from selectedNode and share firstNode and lastNode, so
 * the check and the jump agree on where the ends are. No position is cached: every call reads the
 * live items, so edits to the tree between calls need no upkeep here.
 */
#include "trees/treemoves.h"

#include <QTreeWidget>

namespace dv::treemoves {
namespace {

// Null passes straight through, and a childless node is its own answer.
QTreeWidgetItem* deepestLast(QTreeWidgetItem* node)
{
    while (node && node->childCount() > 0)
        node = node->child(node->childCount() - 1);
    return node;
}

// The sibling at offset from node (-1 before, +1 after), top-level nodes included.
QTreeWidgetItem* sibling(const QTreeWidgetItem* node, int offset)
{
    QTreeWidgetItem* parent = node->parent();
    if (parent) {
        // Offsets past either end give null: for the last of 3 children, 2 + 1 = 3 fails the count
        // test.
        const int i = parent->indexOfChild(const_cast<QTreeWidgetItem*>(node)) + offset;
        return i >= 0 && i < parent->childCount() ? parent->child(i) : nullptr;
    }
    QTreeWidget* tree = node->treeWidget();
    if (!tree)
        return nullptr;
    const int i = tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(node)) + offset;
    return i >= 0 && i < tree->topLevelItemCount() ? tree->topLevelItem(i) : nullptr;
}

} // namespace

QTreeWidgetItem* selectedNode(const QTreeWidget* tree)
{
    // The current item can be unselected, for instance after the selection is cleared; it then
    // counts as no position.
    QTreeWidgetItem* node = tree->currentItem();
    return node && node->isSelected() ? node : nullptr;
}

QTreeWidgetItem* firstNode(const QTreeWidget* tree)
{
    return tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
}

QTreeWidgetItem* lastNode(const QTreeWidget* tree)
{
    const int n = tree->topLevelItemCount();
    return n > 0 ? deepestLast(tree->topLevelItem(n - 1)) : nullptr;
}

QTreeWidgetItem* nodeBefore(const QTreeWidgetItem* node)
{
    // The row just above is the bottom of the previous sibling's branch. A first child has no such
    // sibling, so its parent comes next, which is null for the first top-level node.
    if (QTreeWidgetItem* before = sibling(node, -1))
        return deepestLast(before);
    return node->parent();
}

QTreeWidgetItem* nodeAfter(const QTreeWidgetItem* node)
{
    if (node->childCount() > 0)
        return node->child(0);
    // With no children to enter, climb until some ancestor has a following sibling. For A > B > C
    // followed by D, C and B have none, and A yields D.
    for (const QTreeWidgetItem* up = node; up; up = up->parent()) {
        if (QTreeWidgetItem* after = sibling(up, 1))
            return after;
    }
    return nullptr;
}

bool canMove(const QTreeWidget* tree, Command c)
{
    const QTreeWidgetItem* node = selectedNode(tree);
    if (!node)
        return false;
    switch (c) {
    case Command::First:
    case Command::Prior:
        return node != firstNode(tree);
    case Command::Next:
    case Command::Last:
        return node != lastNode(tree);
    default:
        return false;
    }
}

void move(QTreeWidget* tree, Command c)
{
    QTreeWidgetItem* node = selectedNode(tree);
    if (!node)
        return;
    QTreeWidgetItem* target = nullptr;
    switch (c) {
    case Command::First:
        target = firstNode(tree);
        break;
    case Command::Prior:
        target = nodeBefore(node);
        break;
    case Command::Next:
        target = nodeAfter(node);
        break;
    case Command::Last:
        target = lastNode(tree);
        break;
    default:
        break;
    }
    // Next on the last node or Prior on the first ends here, leaving the selection as it was.
    if (!target)
        return;
    tree->setCurrentItem(target);
    tree->scrollToItem(target);
}

} // namespace dv::treemoves
