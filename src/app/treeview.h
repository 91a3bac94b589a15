#pragma once

// What the pages' trees share: the view settings, the popup menu, Open on Enter and on a
// double-click, and a selection that can be frozen while an edit is pending.

#include <QString>
#include <functional>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace dv {

class PageHost;

// A tree view as the pages use it: no header, one column, one node selected at a time, captions
// changed by the program only.
QTreeWidget* makeTree(const char* name, QWidget* parent);

// Shows the host's popup menu of that name on a right-click in the tree.
void attachPopup(QTreeWidget* tree, PageHost& host, const QString& menu);

// Enter (either key) in the widget runs fn; the key goes no further.
void runOnEnter(QWidget* widget, std::function<void()> fn);

// Enter in the tree and a double-click on a node run open.
void runOnEnterAndDoubleClick(QTreeWidget* tree, std::function<void()> open);

// The tree's before-change handler: while frozen() is true a change of the current node, by the mouse,
// the keys or the program, is taken back at once and changed() does not run; otherwise changed() runs
// for each new current node.
void watchSelection(QTreeWidget* tree, std::function<bool()> frozen,
                    std::function<void(QTreeWidgetItem* node)> changed);

} // namespace dv
