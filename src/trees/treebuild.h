#pragma once

// Building trees from parent/child rows.

#include "trees/treenode.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QTreeWidget;

namespace archive {
class Query;
}

namespace dv {

// Suspends repainting of a window for its lifetime, so a rebuild is drawn once at the end. Nests:
// only the outermost guard turns repainting back on.
class RepaintSuspender
{
public:
    explicit RepaintSuspender(QWidget* window);
    ~RepaintSuspender();
    RepaintSuspender(const RepaintSuspender&) = delete;
    RepaintSuspender& operator=(const RepaintSuspender&) = delete;

private:
    QPointer<QWidget> m_window;
    bool m_wasEnabled = false;
};

// Empties a tree, disposing of every node's record first, from the last node to the first.
void clearTree(QTreeWidget* tree);

// One row of a tree's statement, as the tree's row rule made it: the node's record (its ID is the
// node's key, its ID_Parent the group it joins, its Name the caption) and the node's image.
struct TreeRow
{
    TreeRecordPtr record;
    int image = -1;
};

// A tree's rows grouped by parent key; within a group the rows keep the reading order.
class TreeRowGroups
{
public:
    void append(TreeRow row);
    bool contains(qint64 parentKey) const { return m_groups.contains(parentKey); }
    int rowCount() const { return int(m_rows.size()); }
    void reserve(int rows);

private:
    friend void BuildTreeFromRows(QTreeWidget* tree, TreeRowGroups& groups, qint64 startKey);
    struct Group
    {
        int first = -1;
        int last = -1;
    };
    std::vector<TreeRow> m_rows;
    std::vector<int> m_next; // the next row of the same group, -1 at its end
    QHash<qint64, Group> m_groups;
};

// Makes a row from the query's current row; none skips the row.
using TreeRowRule = std::function<std::optional<TreeRow>(const archive::Query& rows)>;

// Reads every row of the query from its first row, in its order, and groups them.
TreeRowGroups readTreeRows(archive::Query& rows, const TreeRowRule& rule);

// Adds the nodes of the start key's group below the tree's fixed roots: each row becomes the last
// child of the first node whose key is the row's parent key (top level when there is none), and
// the group of its own key is built right after it, depth first. Groups that are never reached
// stay out of the tree. Consumes the groups it builds.
void BuildTreeFromRows(QTreeWidget* tree, TreeRowGroups& groups, qint64 startKey);

// The client trees' rows: the columns ID, ID_Parent, Name and Client; image 19 for a client, else 1.
TreeRowGroups readClientRows(archive::Query& rows);

// Rebuilds a client tree (TreeClients, TreeUtilsClients) from the rows of SqlSelectClients, read
// from the first row: one root captioned rootCaption (image 0, record ID 0, ID_Parent -1), which is
// selected once the nodes are built and then expanded one level. Returns the root.
TreeNode* buildClientTree(QTreeWidget* tree, archive::Query& rows, const QString& rootCaption);

} // namespace dv
