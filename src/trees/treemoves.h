#pragma once

#include "pagekit/page.h"

class QTreeWidget;
class QTreeWidgetItem;

// First, Prior, Next and Last over a tree. Positions count every node from top to bottom, collapsed
// branches included; each step costs the depth of the tree, not its size, so the rules stay cheap
// enough for every idle moment.
namespace dv::treemoves {

QTreeWidgetItem* selectedNode(const QTreeWidget* tree);
QTreeWidgetItem* firstNode(const QTreeWidget* tree);
QTreeWidgetItem* lastNode(const QTreeWidget* tree);
QTreeWidgetItem* nodeBefore(const QTreeWidgetItem* node);
QTreeWidgetItem* nodeAfter(const QTreeWidgetItem* node);

// The position rule of a move (c is First, Prior, Next or Last).
bool canMove(const QTreeWidget* tree, Command c);
// Selects the target node as the mouse would, so the tree's change handlers run.
void move(QTreeWidget* tree, Command c);

} // namespace dv::treemoves
