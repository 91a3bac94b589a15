#pragma once

// Lookup, pruning, naming and filtering on built trees.

#include <QString>
#include <QtGlobal>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace dv {

// The first node, in the tree's order from top to bottom, whose record key (the record's ID)
// equals key; nodes without a record never match. Null when no node has the key.
// Answered from an index that follows every change of the tree, so lookups cost no scan.
QTreeWidgetItem* FindNodeByKey(QTreeWidget* tree, qint64 key);

// Removes every childless node of the folder image, and every node left without children by
// that, whatever its image (top-level nodes included).
void PruneEmptyFolders(QTreeWidget* tree, int folderImage);

// Deletes the node (and its record), then its parent if that has no children left, and so on up.
void DeleteNodeAndEmptyAncestors(QTreeWidgetItem* node);

// A caption for a new child of folder (the invisible root item for the top level): the base followed
// directly by the smallest number from 1 that no direct child carries, compared without regard to case.
QString MakeUniqueChildName(const QTreeWidgetItem* folder, const QString& base);

// Keeps every node whose caption contains the text (upper and lower case alike) with its whole
// subtree, and the ancestors of kept nodes; deletes the rest. The folders on the way to each match
// are expanded, so that every match is in view. Returns false when nothing is left,
// the roots included: the caller reports "Name not found.".
bool FilterTreeByName(QTreeWidget* tree, const QString& text);

// Runs a stored filter query and gives the resolver's answer for it: the value of "Filter" after
// the request "Filter=<query key>", rows separated by "%CR%".
using FilterQueryRunner = std::function<QString(qint64 queryKey)>;

// Keeps the childless nodes whose key, in decimal, is one of the query's rows, and their ancestors,
// expanded so that the kept nodes are in view; deletes the rest. Returns false when nothing is
// left (see FilterTreeByName).
bool FilterTreeByQuery(QTreeWidget* tree, qint64 queryKey, const FilterQueryRunner& runQuery);

} // namespace dv
