#pragma once

// "Move to folder...": the keyboard's way to do what a drag does, through a list of the folders
// that would take the drop.

#include <functional>

class QAction;
class QObject;
class QString;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace dv {

class PageHost;
class TreeDrag;

// The caption of the popup menu entry.
inline constexpr char MoveToFolderCaption[] = "&Move to folder...";

using NodeMove = std::function<void(QTreeWidgetItem* node, QTreeWidgetItem* folder)>;

// Adds the entry to the tree's popup menu, enabled when the menu opens while the selected node can
// be dragged and refused() is false. It offers the folders for the selected node and hands the one
// chosen to move(), through the general error display.
QAction* addMoveToFolder(QMenu* menu, QTreeWidget* tree, std::function<bool()> refused, NodeMove move);

// The folders (and root) of the tree that take a drop of node, in the tree's order, each shown by
// its path; the first is chosen at the start. The dialog ("MoveToFolder", list "FolderList") runs
// through dv::Ui::execDialog. Null when cancelled or when no folder takes the node.
QTreeWidgetItem* chooseDropFolder(QWidget* parent, QTreeWidget* tree, QTreeWidgetItem* node);

// A tree whose nodes move by dragging and by "Move to folder..." in the host's popup menu of that
// name: the drag handlers (owned by owner) and the menu entry share refused() and move().
TreeDrag* attachMoves(PageHost& host, QObject* owner, QTreeWidget* tree, const QString& menu,
                      std::function<bool()> refused, NodeMove move);

} // namespace dv
