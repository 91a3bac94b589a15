#pragma once

// Tree nodes: a QTreeWidgetItem that owns its record and knows its image indexes. A node's kind is
// its image index in the tree's image list; handlers ask nodeImage(), never the record.

#include "trees/treerecords.h"

#include <QIcon>
#include <QList>
#include <QTreeWidgetItem>
#include <array>

class QTreeWidget;

namespace dv {

class TreeState;

// Selected image by image index, one table per family of trees (ImageTreeTemplate has 26 images).
// Client, template, documents and Utils client trees:
inline constexpr std::array<int, 26> SelectedImagesTrees = {0,  21, 16, 3, 17, 9, 10, 11, 12, 9,  6, 7,  8,
                                                            13, 14, 0,  0, 0,  0, 20, 21, 0,  22, 0, 25, 0};
// The database tree, and the query and link nodes of the functions tree:
inline constexpr std::array<int, 26> SelectedImagesDB = {15, 1,  2, 3, 4, 9, 10, 11, 12, 9,  10, 11, 12,
                                                         15, 15, 0, 0, 0, 0, 0,  0,  0,  23, 0,  25, 0};
// The functions tree of the template workspace: the selected image of its root, profile and field
// nodes, which is also a node's image once marked; and a node's image once its mark is removed.
inline constexpr std::array<int, 26> MarkedImagesFunctions = {0,  21, 2, 3, 4, 9, 10, 11, 12, 9,  6, 7,  8,
                                                              13, 14, 0, 0, 0, 0, 20, 21, 0,  22, 0, 25, 0};
inline constexpr std::array<int, 26> UnmarkedImagesFunctions = {0,  1,  2, 3, 4, 5,  6,  7, 8, 5,  6, 7,  8,
                                                                13, 14, 0, 0, 0, 19, 19, 1, 0, 22, 0, 24, 0};
// The template picker's own list of six (folder, template, read-only template, then the same marked).
inline constexpr std::array<int, 6> SelectedImagesNeuDoc = {3, 4, 5, 3, 4, 5};

class TreeNode : public QTreeWidgetItem
{
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 51;
    // The image indexes, readable through data() on column 0 as well.
    static constexpr int ImageIndexRole = Qt::UserRole + 51;
    static constexpr int SelectedImageIndexRole = Qt::UserRole + 52;

    explicit TreeNode(const QString& caption, TreeRecordPtr record = {});
    ~TreeNode() override;

    TreeRecord* record() const { return m_record.get(); }
    const TreeRecordPtr& sharedRecord() const { return m_record; }
    // Attaches (or, with null, detaches) the record; the tree's key lookup follows at once.
    void setRecord(TreeRecordPtr record);

    int image() const { return m_image; }
    int selectedImage() const { return m_selectedImage; }

    // A node with the same caption, images and the very same record, without children.
    TreeNode* copy() const;

    QVariant data(int column, int role) const override;

private:
    friend class TreeState;

    TreeRecordPtr m_record;
    qint16 m_image = -1;
    qint16 m_selectedImage = -1;
    // Set while the tree's key index lists this node, with the key it is listed under.
    bool m_indexed = false;
    qint32 m_indexedKey = 0;
};

// The node as a TreeNode, or null for any other item.
inline TreeNode* treeNode(QTreeWidgetItem* item)
{
    return item && item->type() == TreeNode::Type ? static_cast<TreeNode*>(item) : nullptr;
}
inline const TreeNode* treeNode(const QTreeWidgetItem* item)
{
    return item && item->type() == TreeNode::Type ? static_cast<const TreeNode*>(item) : nullptr;
}

TreeRecord* recordOf(const QTreeWidgetItem* node);
template <class R> R* recordAs(const QTreeWidgetItem* node)
{
    TreeRecord* r = recordOf(node);
    return r ? std::get_if<R>(r) : nullptr;
}
inline TTreeClientData* clientRecord(const QTreeWidgetItem* node)
{
    return recordAs<TTreeClientData>(node);
}
inline TTreeData* templateRecord(const QTreeWidgetItem* node)
{
    return recordAs<TTreeData>(node);
}
inline TTreeDBData* dbRecord(const QTreeWidgetItem* node)
{
    return recordAs<TTreeDBData>(node);
}

// Image index and selected image index of a node; -1 when it has none.
int nodeImage(const QTreeWidgetItem* node);
int nodeSelectedImage(const QTreeWidgetItem* node);

// The images of a tree: its selected-image table and, for display, its picture list
// (ImageTreeTemplate, or the picker's six). Without pictures nodes keep their indexes but show none.
void setTreeImages(QTreeWidget* tree, const QList<int>& selectedTable, const QList<QIcon>& pictures = {});
template <std::size_t N>
void setTreeImages(QTreeWidget* tree, const std::array<int, N>& selectedTable,
                   const QList<QIcon>& pictures = {})
{
    setTreeImages(tree, QList<int>(selectedTable.begin(), selectedTable.end()), pictures);
}

// Sets a node's image and its selected image from the tree's table. The node may not be in the tree yet.
void setNodeImage(QTreeWidget* tree, QTreeWidgetItem* node, int image);
// Sets both indexes explicitly (the template tree's root; marking in the functions tree).
void setNodeImages(QTreeWidget* tree, QTreeWidgetItem* node, int image, int selectedImage);

} // namespace dv
