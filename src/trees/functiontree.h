#pragma once

// The functions tree TreeFunctions of the template workspace: every field by profile, the stored
// queries and the link lists, each a function a bookmark can be tied to; and the marks that show
// which function the selected bookmark is tied to. The designer tree builds its queries and links
// subtrees the same way.

#include "trees/trees.h"

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace archive {
class Connection;
}

namespace dv::library {

// Node images of the functions tree.
enum FunctionImage
{
    FieldsRootImage = 0,
    ProfileImage = 5,
    FieldImage = 6,
    QueryImage = 7,
    LinkImage = 8,
    MarkedProfileImage = 9,
    MarkedFieldImage = 10,
    MarkedQueryImage = 11,
    MarkedLinkImage = 12,
    QueriesRootImage = 13,
    LinksRootImage = 14,
    QueryFolderImage = 22,
    LinkFolderImage = 24,
};

inline constexpr qint32 QueriesRootKey = -2;
inline constexpr qint32 LinksRootKey = -3;
inline constexpr qint32 QueryTableKey = 1000000;
inline constexpr qint32 LinkTableKey = 2000000;

// The captions of the three roots and of the profile with key 0.
struct FunctionTreeCaptions
{
    QString fields;  // label Fields
    QString queries; // label NameQueries
    QString links;   // label NameLinks
    QString all;     // label ProfileAll
};

// Rebuilds the tree with repainting suspended: the fields root with one node per profile (by
// name, "All" captioned by its label) and below each the profile's fields by display order,
// captioned with their titles; then the queries root and the links root with their folders and
// items nested as stored. Each statement runs on a query set of its own.
void buildFunctionTree(QTreeWidget* tree, archive::Connection& db, const FunctionTreeCaptions& captions);

// Adds the root of the queries (table key 1000000) or of the link lists (2000000) and builds the
// subtree below it from the rows of its placement statement. Returns the root.
TreeNode* buildFunctionSubtree(QTreeWidget* tree, archive::Connection& db, qint32 tableKey,
                               const QString& rootCaption);

// A field, query or link list in its plain form: a function a bookmark can take.
bool isAssignableImage(int image);
// The marked form of a profile, field, query or link image, and back; other images stay.
int markedImage(int image);
int plainImage(int image);

// Shows the marks for a tie: every node but the first whose record's ID is key takes its marked
// form, every other node its plain form; each node's selected image is its image. key 0 or less
// marks nothing.
void markFunction(QTreeWidget* tree, qint64 key);

} // namespace dv::library
