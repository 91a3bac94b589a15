#pragma once

// What the tree helpers keep per tree: the key index behind FindNodeByKey and the tree's images.
// It lives as a child object of the tree and follows the tree's model, so nodes added, moved or
// deleted by any code (drag and drop, the pages' own node operations) stay findable.

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <vector>

class QModelIndex;
class QTreeWidget;
class QTreeWidgetItem;

namespace dv {

class TreeNode;

class TreeState : public QObject
{
    Q_OBJECT
public:
    // The tree's state, made (and the tree's nodes indexed) on first use.
    static TreeState* of(QTreeWidget* tree);
    // The tree's state when it has one; never makes it.
    static TreeState* existing(const QTreeWidget* tree);

    // The first node in tree order whose record key is key, or null.
    QTreeWidgetItem* find(qint32 key);

    // Node bookkeeping for TreeNode::setRecord on a node of this tree.
    void add(TreeNode* node);
    void remove(TreeNode* node);
    // Room for that many more keys, ahead of adding many nodes.
    void reserve(qsizetype more) { m_buckets.reserve(m_buckets.size() + more); }
    // Forgets every node at once, ahead of clearing the tree.
    void reset();

    QList<int> selectedTable;
    QList<QIcon> pictures;
    // Sets a node's image, and its selected image from the table.
    void setImage(QTreeWidgetItem* node, int image);
    void setImages(QTreeWidgetItem* node, int image, int selectedImage);
    // An icon whose normal picture is the image and whose selected picture the selected image.
    QIcon icon(int image, int selectedImage);

private:
    explicit TreeState(QTreeWidget* tree);
    ~TreeState() override;
    // The nodes of one key. Keys are nearly always unique, so a second node costs an allocation
    // and the first costs none.
    struct Bucket
    {
        TreeNode* first = nullptr; // the first in tree order, when firstKnown
        std::vector<TreeNode*> others;
        bool firstKnown = true;
    };

    QTreeWidgetItem* itemAt(const QModelIndex& index) const;
    void addSubtree(QTreeWidgetItem* item);
    void removeSubtree(QTreeWidgetItem* item);
    void forgetOrder();

    QTreeWidget* m_tree;
    QHash<qint32, Bucket> m_buckets;
    QHash<int, QIcon> m_icons;
};

// True when a comes before b in the tree's order from top to bottom (an ancestor before its
// descendants, siblings by position). Both must be in the same tree.
bool precedes(const QTreeWidgetItem* a, const QTreeWidgetItem* b);

} // namespace dv
