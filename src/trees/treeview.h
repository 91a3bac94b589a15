#pragma once

// What the pages' trees share: the view settings, the popup menu, Open on Enter and on a
// double-click, and a selection that can be frozen while an edit is pending.

#include <QIcon>
#include <QList>
#include <QString>
#include <functional>

class QMenu;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace dv {

class PageHost;

// A tree view as the pages use it: no header, one column, one node selected at a time, captions
// changed by the program only. A click on empty space, or Ctrl with a click or Space on the
// selected node, leaves the selection as it is: only another node takes it.
QTreeWidget* makeTree(const char* name, QWidget* parent);

// The program's tree pictures, all of them, in their order.
QList<QIcon> treePictures();

// Lays out a page's tree panel: the tree on top, below it the filter with its caption "Filter".
void layOutTreePanel(QWidget* panel, QTreeWidget* tree, QWidget* filter);

// Fills the page with the splitter holding the tree panel and the panel at its side, at their first
// widths; the side takes what the tree leaves.
void layOutSplitPage(QWidget* page, QSplitter* split, QWidget* treePanel, QWidget* side,
                     const QList<int>& widths = {260, 600});

// Makes the node current and scrolls to it; null leaves the tree without a selection.
void selectAndShow(QTreeWidget* tree, QTreeWidgetItem* node);

// The tree has a node below or beside its first one: there is something to open.
bool hasTwoNodes(const QTreeWidget* tree);

// Adds the host's "not found" text to the message panel, as a filter that kept nothing reports it.
void reportNotFound(PageHost& host);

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
