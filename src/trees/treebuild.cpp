#include "trees/treebuild.h"

#include "archive/query.h"
#include "trees/treestate.h"

#include <QTreeWidget>

namespace dv {

RepaintSuspender::RepaintSuspender(QWidget* window) : m_window(window)
{
    if (window) {
        m_wasEnabled = window->updatesEnabled();
        window->setUpdatesEnabled(false);
    }
}

RepaintSuspender::~RepaintSuspender()
{
    if (m_window && m_wasEnabled)
        m_window->setUpdatesEnabled(true);
}

void clearTree(QTreeWidget* tree)
{
    RepaintSuspender suspend(tree);
    if (TreeState* state = TreeState::existing(tree))
        state->reset();
    std::vector<QTreeWidgetItem*> order; // top to bottom
    std::vector<QTreeWidgetItem*> stack;
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(tree->topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        order.push_back(item);
        for (int c = item->childCount() - 1; c >= 0; --c)
            stack.push_back(item->child(c));
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (TreeNode* n = treeNode(*it))
            n->setRecord({});
    tree->clear();
}

void TreeRowGroups::reserve(int rows)
{
    m_rows.reserve(rows);
    m_next.reserve(rows);
}

void TreeRowGroups::append(TreeRow row)
{
    const qint64 parent = recordParentKey(*row.record);
    const int index = int(m_rows.size());
    m_rows.push_back(std::move(row));
    m_next.push_back(-1);
    Group& g = m_groups[parent];
    if (g.last >= 0)
        m_next[g.last] = index;
    else
        g.first = index;
    g.last = index;
}

TreeRowGroups readTreeRows(archive::Query& rows, const TreeRowRule& rule)
{
    TreeRowGroups groups;
    groups.reserve(rows.recordCount());
    for (rows.first(); !rows.eof(); rows.next()) {
        if (std::optional<TreeRow> row = rule(rows))
            groups.append(std::move(*row));
    }
    return groups;
}

namespace {

// New nodes are made outside the tree and joined to it in a few large steps: a tree view does
// work for every insertion into the tree, none for nodes added below a node not yet in it.
// Lookups see the tree and the waiting nodes together, as if every node had been added at once.
class DetachedBuild
{
public:
    DetachedBuild(QTreeWidget* tree, TreeState* state, int rows) : m_tree(tree), m_state(state)
    {
        m_made.reserve(rows);
    }

    QTreeWidgetItem* find(qint32 key)
    {
        TreeNode* made = m_made.value(key);
        if (!made)
            return m_state->find(key);
        if (!m_state->find(key))
            return made;
        // A node in the tree and a waiting one share the key: the tree's order decides.
        flush();
        return m_state->find(key);
    }

    void add(QTreeWidgetItem* parent, TreeNode* node, qint32 key)
    {
        if (m_made.contains(key))
            flush(); // two waiting nodes with one key: keep them findable in order
        if (parent && !parent->treeWidget())
            parent->addChild(node); // below a waiting node
        else
            m_grafts.push_back({parent, node});
        m_made.insert(key, node);
    }

    // Appends the waiting subtrees to their parents in the order they were made.
    void flush()
    {
        m_state->reserve(m_made.size());
        for (std::size_t i = 0; i < m_grafts.size();) {
            QTreeWidgetItem* parent = m_grafts[i].first;
            QList<QTreeWidgetItem*> run;
            for (; i < m_grafts.size() && m_grafts[i].first == parent; ++i)
                run.append(m_grafts[i].second);
            (parent ? parent : m_tree->invisibleRootItem())->addChildren(run);
        }
        m_grafts.clear();
        m_made.clear();
    }

private:
    QTreeWidget* m_tree;
    TreeState* m_state;
    std::vector<std::pair<QTreeWidgetItem*, TreeNode*>> m_grafts; // parent in the tree (null: top level)
    QHash<qint32, TreeNode*> m_made;                              // waiting nodes by key
};

} // namespace

void BuildTreeFromRows(QTreeWidget* tree, TreeRowGroups& groups, qint64 startKey)
{
    RepaintSuspender suspend(tree);
    TreeState* state = TreeState::of(tree);
    DetachedBuild build(tree, state, groups.rowCount());

    // A group leaves the map when its building starts, so that a row whose key names a group
    // being built (a row keyed like the start key, say) cannot start it again and again.
    const auto takeGroup = [&groups](qint64 key) {
        auto it = groups.m_groups.find(key);
        if (it == groups.m_groups.end())
            return -1;
        const int first = it->first;
        groups.m_groups.erase(it);
        return first;
    };

    // Each entry is the next row of a group being built; the innermost group is at the back.
    std::vector<int> pending;
    if (const int first = takeGroup(startKey); first >= 0)
        pending.push_back(first);
    while (!pending.empty()) {
        const int r = pending.back();
        if (r < 0) {
            pending.pop_back();
            continue;
        }
        pending.back() = groups.m_next[r];

        TreeRow& row = groups.m_rows[r];
        const TreeRecord& record = *row.record;
        const qint32 key = recordKey(record);
        QTreeWidgetItem* parent = build.find(recordParentKey(record));
        auto* node = new TreeNode(recordName(record), std::move(row.record));
        state->setImage(node, row.image);
        build.add(parent, node, key);

        if (const int first = takeGroup(key); first >= 0)
            pending.push_back(first);
    }
    build.flush();
}

TreeRowGroups readClientRows(archive::Query& rows)
{
    TreeRowGroups groups;
    groups.reserve(rows.recordCount());
    const int id = rows.fieldIndex(QStringLiteral("ID"));
    const int parent = rows.fieldIndex(QStringLiteral("ID_Parent"));
    const int name = rows.fieldIndex(QStringLiteral("Name"));
    const int client = rows.fieldIndex(QStringLiteral("Client"));
    if (id < 0 || parent < 0 || name < 0 || client < 0)
        throw archive::DbError(
            QStringLiteral("The client rows lack one of the columns ID, ID_Parent, Name, Client."));
    for (rows.first(); !rows.eof(); rows.next()) {
        TTreeClientData d;
        d.ID = qint32(rows.field(id).asInteger());
        d.ID_Parent = qint32(rows.field(parent).asInteger());
        d.Name = rows.field(name).asString();
        d.Client = qint32(rows.field(client).asInteger());
        const int image = d.Client == 1 ? 19 : 1;
        groups.append({makeRecord(std::move(d)), image});
    }
    return groups;
}

TreeNode* buildClientTree(QTreeWidget* tree, archive::Query& rows, const QString& rootCaption)
{
    RepaintSuspender suspend(tree);
    clearTree(tree);
    auto* root = new TreeNode(rootCaption, makeRecord(TTreeClientData{0, -1, rootCaption, 0}));
    setNodeImage(tree, root, 0);
    tree->addTopLevelItem(root);
    TreeRowGroups groups = readClientRows(rows);
    BuildTreeFromRows(tree, groups, 0);
    tree->setCurrentItem(root);
    root->setExpanded(true);
    return root;
}

} // namespace dv
