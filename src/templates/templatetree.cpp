/*
 * Builds the library tree from query rows: a row becomes a record with an image number, and the
 * rows are then hung below a new root. The image is worked out from the row's flag, its read-only
 * column and a look at the disk, and isTemplateNode later tells a node's kind from that number
 * alone.
 */
#include "templates/templatetree.h"

#include "pagekit/page.h"
#include "archive/engine.h"
#include "archive/query.h"

#include <QTreeWidget>

namespace dv::library {

int templateImage(const QString& fileName, bool readOnly, const TemplatePathResolver& resolvePath)
{
    // Read-only is decided before the disk is looked at, so a read-only template whose file is
    // gone shows 4, not 3.
    if (readOnly)
        return TemplateImageReadOnly;
    if (fileName.isEmpty() || templateFileExists(fileName, resolvePath))
        return TemplateImageFile;
    return TemplateImageMissing;
}

int templateRowImage(qint64 templateFlag, qint64 readOnly, const QString& fileName,
                     const TemplatePathResolver& resolvePath)
{
    if (templateFlag != 1)
        return FolderImage;
    return templateImage(fileName, readOnly == 1, resolvePath);
}

bool isTemplateNode(const QTreeWidgetItem* node)
{
    const int image = nodeImage(node);
    // Relies on the template images being consecutive, 2 to 4.
    return image >= TemplateImageFile && image <= TemplateImageReadOnly;
}

TreeRowGroups readTemplateRows(archive::Query& rows, const TemplatePathResolver& resolvePath)
{
    TreeRowGroups groups;
    groups.reserve(rows.recordCount());
    const TemplateRowColumns columns(rows);
    if (!columns.complete())
        throw archive::DbError(
            QStringLiteral("The template rows lack one of the columns ID_Template, ID_Parent, Template_Name, "
                           "Template_FileName, Template_ReadOnly, Template."));
    for (rows.first(); !rows.eof(); rows.next()) {
        TTreeData d = columns.read(rows);
        // Must precede the move below, which takes the file name away with the record.
        const int image = templateRowImage(d.Template, d.ReadOnly, d.FileName, resolvePath);
        groups.append({makeRecord(std::move(d)), image});
    }
    return groups;
}

TreeNode* buildTemplateTree(QTreeWidget* tree, archive::Query& rows, const QString& rootCaption,
                            const TemplatePathResolver& resolvePath)
{
    RepaintSuspender suspend(tree);
    clearTree(tree);
    TTreeData rootRecord;
    rootRecord.ID = 0;
    rootRecord.ID_Parent = -1;
    rootRecord.Name = rootCaption;
    auto* root = new TreeNode(rootCaption, makeRecord(std::move(rootRecord)));
    setNodeImages(tree, root, RootImage, RootImage);
    tree->addTopLevelItem(root);
    tree->setCurrentItem(root);
    // If a column is missing this throws, and the tree is left with the bare root.
    TreeRowGroups groups = readTemplateRows(rows, resolvePath);
    BuildTreeFromRows(tree, groups, 0);
    root->setExpanded(true);
    return root;
}

} // namespace dv::library
