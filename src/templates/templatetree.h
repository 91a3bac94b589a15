#pragma once

// The library tree TreeTemplate: its image rule, its rows and its build.

#include "trees/trees.h"

#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace archive {
class Query;
}

namespace dv {
class PageHost;
}

namespace dv::library {

// Node images of the template tree.
enum TemplateImage
{
    RootImage = 0,
    FolderImage = 1,
    TemplateImageFile = 2,    // the file exists, or no file is named
    TemplateImageMissing = 3, // the named file does not exist
    TemplateImageReadOnly = 4,
};

// The image rule of a template: read-only gives 4; otherwise no file name or an existing file gives
// 2; otherwise 3. The file is looked for where the office host will look for it.
int templateImage(const QString& fileName, bool readOnly, const TemplatePathResolver& resolvePath);
// The image of a Templates row: 1 when its Template column is not 1, else the template's rule.
int templateRowImage(qint64 templateFlag, qint64 readOnly, const QString& fileName,
                     const TemplatePathResolver& resolvePath);
// A node that stands for a template (images 2, 3 and 4).
bool isTemplateNode(const QTreeWidgetItem* node);

// The rows of SqlSelectTemplates, read from the first row, each with its record and image.
TreeRowGroups readTemplateRows(archive::Query& rows, const TemplatePathResolver& resolvePath);

// Rebuilds the tree with repainting suspended: one root captioned rootCaption (image 0, record ID 0,
// ID_Parent -1), selected, then the rows below it, then the root expanded one level.
TreeNode* buildTemplateTree(QTreeWidget* tree, archive::Query& rows, const QString& rootCaption,
                            const TemplatePathResolver& resolvePath);

} // namespace dv::library
