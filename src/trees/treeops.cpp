#include "trees/treeops.h"

#include "trees/treebuild.h"
#include "trees/treenode.h"
#include "trees/treestate.h"

#include <QRegularExpression>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <limits>
#include <vector>

namespace dv {

namespace {

// A kept child that can leave its parent for a moment and come back unchanged: no subtree, no
// view state (selection, current, hidden, expanded) that removal would forget.
bool isQuietLeaf(const QTreeWidgetItem* item, const QTreeWidgetItem* current)
{
    return item->childCount() == 0 && item != current && !item->isSelected() && !item->isHidden() &&
           !item->isExpanded();
}

// Deletes the children of parent at the given positions (highest first). A tree view does work for
// every removal, so where most children go they leave together and the few kept ones come back.
void deleteChildren(QTreeWidget* tree, QTreeWidgetItem* parent, const std::vector<int>& positions)
{
    const int count = parent->childCount();
    if (positions.empty())
        return;
    if (int(positions.size()) == count) {
        qDeleteAll(parent->takeChildren());
        return;
    }
    const int kept = count - int(positions.size());
    if (int(positions.size()) >= 16 && kept * 4 <= count) {
        QTreeWidgetItem* current = tree->currentItem();
        std::vector<bool> goes(count, false);
        for (int p : positions)
            goes[p] = true;
        bool quiet = true;
        for (int i = 0; i < count && quiet; ++i)
            quiet = goes[i] || isQuietLeaf(parent->child(i), current);
        if (quiet) {
            const QList<QTreeWidgetItem*> all = parent->takeChildren();
            QList<QTreeWidgetItem*> back;
            back.reserve(kept);
            for (int i = 0; i < count; ++i) {
                if (goes[i])
                    delete all[i];
                else
                    back.append(all[i]);
            }
            parent->addChildren(back);
            return;
        }
    }
    for (int p : positions)
        delete parent->takeChild(p);
}

// Visits every node from the last to the first, each after its descendants, and deletes a node
// that is childless when visited if drop(node, hadChildren, mark) says so. A node that lost all its
// children in the walk is visited childless with hadChildren set, which is how removals cascade
// upwards. mark is worked out from the top down: mark(child) = descend(child, mark(parent)).
// A node's dropped children are deleted together once all of them were visited, before the node
// itself is decided.
template <class Descend, class Drop> void pruneWalk(QTreeWidget* tree, Descend descend, Drop drop)
{
    struct Frame
    {
        QTreeWidgetItem* node;
        int next; // the child to visit next, counting down
        bool hadChildren;
        bool mark;
        std::vector<int> drops; // positions of children to delete, highest first
    };
    QTreeWidgetItem* top = tree->invisibleRootItem();
    std::vector<Frame> frames;
    frames.push_back({top, top->childCount() - 1, top->childCount() > 0, false, {}});
    while (true) {
        Frame& f = frames.back();
        if (f.next >= 0) {
            QTreeWidgetItem* child = f.node->child(f.next--);
            const bool mark = descend(child, f.mark);
            frames.push_back({child, child->childCount() - 1, child->childCount() > 0, mark, {}});
            continue;
        }
        deleteChildren(tree, f.node, f.drops);
        if (frames.size() == 1)
            break;
        const bool goes = f.node->childCount() == 0 && drop(f.node, f.hadChildren, f.mark);
        frames.pop_back();
        if (goes)
            frames.back().drops.push_back(frames.back().next + 1);
    }
}

// Expands the ancestors of every node that found(node) names, so that what a filter kept for its
// own sake is in view, however collapsed its folders were built.
template <class Found> void expandPathsTo(QTreeWidget* tree, Found found)
{
    QSet<QTreeWidgetItem*> opened;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (!found(*it))
            continue;
        for (QTreeWidgetItem* p = (*it)->parent(); p && !opened.contains(p); p = p->parent()) {
            opened.insert(p);
            p->setExpanded(true);
        }
    }
}

} // namespace

QTreeWidgetItem* FindNodeByKey(QTreeWidget* tree, qint64 key)
{
    if (!tree || key < std::numeric_limits<qint32>::min() || key > std::numeric_limits<qint32>::max())
        return nullptr;
    return TreeState::of(tree)->find(qint32(key));
}

void PruneEmptyFolders(QTreeWidget* tree, int folderImage)
{
    RepaintSuspender suspend(tree);
    pruneWalk(
        tree, [](QTreeWidgetItem*, bool) { return false; },
        [folderImage](QTreeWidgetItem* node, bool hadChildren, bool) {
            return hadChildren || nodeImage(node) == folderImage;
        });
}

void DeleteNodeAndEmptyAncestors(QTreeWidgetItem* node)
{
    QTreeWidget* tree = node ? node->treeWidget() : nullptr;
    RepaintSuspender suspend(tree);
    while (node) {
        QTreeWidgetItem* parent = node->parent();
        delete node;
        node = parent && parent->childCount() == 0 ? parent : nullptr;
    }
}

QString MakeUniqueChildName(const QTreeWidgetItem* folder, const QString& base)
{
    QSet<QString> taken;
    if (folder) {
        taken.reserve(folder->childCount());
        for (int i = 0; i < folder->childCount(); ++i)
            taken.insert(folder->child(i)->text(0).toUpper());
    }
    const QString upper = base.toUpper();
    qint64 n = 1;
    while (taken.contains(upper + QString::number(n)))
        ++n;
    return base + QString::number(n);
}

bool FilterTreeByName(QTreeWidget* tree, const QString& text)
{
    RepaintSuspender suspend(tree);
    const QString upper = text.toUpper();
    pruneWalk(
        tree,
        [&upper](QTreeWidgetItem* node, bool ancestorMatches) {
            return ancestorMatches || node->text(0).toUpper().contains(upper);
        },
        [](QTreeWidgetItem*, bool, bool matches) { return !matches; });
    expandPathsTo(tree,
                  [&upper](const QTreeWidgetItem* node) { return node->text(0).toUpper().contains(upper); });
    return tree->topLevelItemCount() > 0;
}

bool FilterTreeByQuery(QTreeWidget* tree, qint64 queryKey, const FilterQueryRunner& runQuery)
{
    RepaintSuspender suspend(tree);
    QString answer = runQuery ? runQuery(queryKey) : QString();
    answer.replace(QLatin1String("%CR%"), QLatin1String("\n"));
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = answer.split(lineBreak);
    const QSet<QString> keep(lines.begin(), lines.end());
    const auto named = [&keep](const QTreeWidgetItem* node) {
        const TreeRecord* r = recordOf(node);
        return r && keep.contains(QString::number(recordKey(*r)));
    };
    pruneWalk(
        tree, [](QTreeWidgetItem*, bool) { return false; },
        [&named](QTreeWidgetItem* node, bool hadChildren, bool) { return hadChildren || !named(node); });
    expandPathsTo(tree,
                  [&named](const QTreeWidgetItem* node) { return node->childCount() == 0 && named(node); });
    return tree->topLevelItemCount() > 0;
}

} // namespace dv
