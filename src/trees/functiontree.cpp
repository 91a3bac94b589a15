/*
 * Fills a tree widget with the fields, queries and links read from the archive, and switches node
 * images to mark the function in use. buildFunctionTree empties the tree and adds the fields root
 * with its profiles, then leaves the two other roots to buildFunctionSubtree, which groups rows by
 * parent key and has BuildTreeFromRows nest them. markFunction works on the finished tree: it
 * skips the first node, so the fields root must be added first, and it relies on each marked image
 * lying four above its plain one.
 */
#include "trees/functiontree.h"

#include "archive/catalogue.h"
#include "archive/query.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <vector>

namespace dv::library {

namespace {

TreeNode* addNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption, int image,
                  TreeRecordPtr record = {})
{
    auto* node = new TreeNode(caption, std::move(record));
    // The node is not in the tree yet, so the tree has to be passed along.
    setNodeImages(tree, node, image, image);
    if (parent)
        parent->addChild(node);
    else
        tree->addTopLevelItem(node);
    return node;
}

void addProfiles(QTreeWidget* tree, QTreeWidgetItem* fieldsRoot, archive::Connection& db,
                 const QString& allCaption)
{
    archive::Query profiles(db);
    profiles.setSql(QString::fromLatin1(archive::SqlSelectProfiles));
    profiles.open();
    // One set serves all profiles in turn, apart from the outer set, whose position must survive
    // the inner loop.
    archive::Query orders(db);
    orders.setSql(QString::fromLatin1(archive::SqlSelectProfileOrders));
    for (profiles.first(); !profiles.eof(); profiles.next()) {
        const qint64 profile = profiles.field(QStringLiteral("ID_Profile")).asInteger();
        const QString caption =
            profile == 0 ? allCaption : profiles.field(QStringLiteral("Profile_Name")).asString();
        QTreeWidgetItem* profileNode = addNode(tree, fieldsRoot, caption, ProfileImage);
        orders.close();
        orders.setParam(QStringLiteral("ID_Profile"), profile);
        orders.open();
        const int id = orders.fieldIndex(QStringLiteral("ID_Field"));
        const int title = orders.fieldIndex(QStringLiteral("Title"));
        for (orders.first(); !orders.eof(); orders.next()) {
            TTreeDBData field;
            // Profile nodes get no record, so a key can match a field but not its profile.
            field.ID = qint32(orders.field(id).asInteger());
            addNode(tree, profileNode, orders.field(title).asString(), FieldImage,
                    makeRecord(std::move(field)));
        }
    }
}

} // namespace

bool isAssignableImage(int image)
{
    return image == FieldImage || image == QueryImage || image == LinkImage;
}

int markedImage(int image)
{
    // Images 5 to 8 become 9 to 12: a field goes from 6 to 10, and plainImage takes it back to 6.
    // A folder image such as 22 is outside the range and stays.
    return image >= ProfileImage && image <= LinkImage ? image + 4 : image;
}

int plainImage(int image)
{
    return image >= MarkedProfileImage && image <= MarkedLinkImage ? image - 4 : image;
}

TreeNode* buildFunctionSubtree(QTreeWidget* tree, archive::Connection& db, qint32 tableKey,
                               const QString& rootCaption)
{
    const bool queries = tableKey == QueryTableKey;
    TTreeDBData rootRecord;
    rootRecord.ID = queries ? QueriesRootKey : LinksRootKey;
    rootRecord.ID_Parent = -1;
    rootRecord.ID_Table = tableKey;
    rootRecord.Dir = 1;
    rootRecord.TableName = queries ? QStringLiteral("Queries") : QStringLiteral("Links");
    rootRecord.Name = rootCaption;
    // Kept aside because the record is moved away in the next statement.
    const qint32 rootKey = rootRecord.ID;
    // The root must stand in the tree before the rows are built: rows whose ID_Parent is the root
    // key find it by that key, and would land at top level without it.
    TreeNode* root = addNode(tree, nullptr, rootCaption, queries ? QueriesRootImage : LinksRootImage,
                             makeRecord(std::move(rootRecord)));

    archive::Query rows(db);
    rows.setSql(QString::fromLatin1(queries ? archive::SqlSelectQueryTree : archive::SqlSelectLinkTree));
    rows.open();
    const int id = rows.fieldIndex(QStringLiteral("ID_Field"));
    const int parent = rows.fieldIndex(QStringLiteral("ID_Parent"));
    const int dir = rows.fieldIndex(QStringLiteral("Dir"));
    const int name = rows.fieldIndex(QStringLiteral("Field_Name"));
    const int itemImage = queries ? QueryImage : LinkImage;
    const int folderImage = queries ? QueryFolderImage : LinkFolderImage;
    std::vector<TTreeDBData> read;
    read.reserve(rows.recordCount());
    for (rows.first(); !rows.eof(); rows.next()) {
        TTreeDBData d;
        d.ID = qint32(rows.field(id).asInteger());
        d.ID_Parent = qint32(rows.field(parent).asInteger());
        d.Dir = qint32(rows.field(dir).asInteger());
        d.Name = rows.field(name).asString();
        d.ID_Table = tableKey;
        read.push_back(std::move(d));
    }
    TreeRowGroups groups;
    groups.reserve(int(read.size()));
    for (TTreeDBData& d : read) {
        // Chosen before the record is moved out of d.
        const int image = d.Dir == 1 ? folderImage : itemImage;
        groups.append({makeRecord(std::move(d)), image});
    }
    BuildTreeFromRows(tree, groups, rootKey);
    return root;
}

void buildFunctionTree(QTreeWidget* tree, archive::Connection& db, const FunctionTreeCaptions& captions)
{
    // The guards inside clearTree and BuildTreeFromRows find updates already off and leave them
    // off, so the tree is drawn once, when this one ends.
    RepaintSuspender suspend(tree);
    clearTree(tree);
    QTreeWidgetItem* fieldsRoot = addNode(tree, nullptr, captions.fields, FieldsRootImage);
    addProfiles(tree, fieldsRoot, db, captions.all);
    buildFunctionSubtree(tree, db, QueryTableKey, captions.queries);
    buildFunctionSubtree(tree, db, LinkTableKey, captions.links);
}

void markFunction(QTreeWidget* tree, qint64 key)
{
    QTreeWidgetItemIterator it(tree);
    if (*it)
        ++it; // the fields root keeps its image
    for (; *it; ++it) {
        QTreeWidgetItem* node = *it;
        // Starting from the plain form removes the mark of an earlier call: a field at 10 whose ID
        // is not the key returns to 6. The loop does not stop at a match, so a field listed under
        // several profiles is marked under each.
        const int plain = plainImage(nodeImage(node));
        const TTreeDBData* record = dbRecord(node);
        const int image = key > 0 && record && record->ID == key ? markedImage(plain) : plain;
        if (image != nodeImage(node) || nodeSelectedImage(node) != image)
            setNodeImages(tree, node, image, image);
    }
}

} // namespace dv::library
