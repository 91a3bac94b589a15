#include "templates/templatetree.h"

#include "app/page.h"
#include "archive/engine.h"
#include "archive/query.h"

#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>
#include <memory>

namespace dv::library {

namespace {

class EnterFilter : public QObject
{
public:
    EnterFilter(QObject* parent, std::function<void()> fn) : QObject(parent), m_fn(std::move(fn)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_fn();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_fn;
};

} // namespace

int templateImage(const QString& fileName, bool readOnly)
{
    if (readOnly)
        return TemplateImageReadOnly;
    // A folder of that name is no template file.
    if (fileName.isEmpty() || QFileInfo(fileName).isFile())
        return TemplateImageFile;
    return TemplateImageMissing;
}

int templateRowImage(qint64 templateFlag, qint64 readOnly, const QString& fileName)
{
    if (templateFlag != 1)
        return FolderImage;
    return templateImage(fileName, readOnly == 1);
}

bool isTemplateNode(const QTreeWidgetItem* node)
{
    const int image = nodeImage(node);
    return image >= TemplateImageFile && image <= TemplateImageReadOnly;
}

TreeRowGroups readTemplateRows(archive::Query& rows)
{
    TreeRowGroups groups;
    groups.reserve(rows.recordCount());
    const int id = rows.fieldIndex(QStringLiteral("ID_Template"));
    const int parent = rows.fieldIndex(QStringLiteral("ID_Parent"));
    const int name = rows.fieldIndex(QStringLiteral("Template_Name"));
    const int file = rows.fieldIndex(QStringLiteral("Template_FileName"));
    const int readOnly = rows.fieldIndex(QStringLiteral("Template_ReadOnly"));
    const int flag = rows.fieldIndex(QStringLiteral("Template"));
    if (id < 0 || parent < 0 || name < 0 || file < 0 || readOnly < 0 || flag < 0)
        throw archive::DbError(
            QStringLiteral("The template rows lack one of the columns ID_Template, ID_Parent, Template_Name, "
                           "Template_FileName, Template_ReadOnly, Template."));
    for (rows.first(); !rows.eof(); rows.next()) {
        TTreeData d;
        d.ID = qint32(rows.field(id).asInteger());
        d.ID_Parent = qint32(rows.field(parent).asInteger());
        d.Name = rows.field(name).asString();
        d.FileName = rows.field(file).asString();
        d.Template = qint32(rows.field(flag).asInteger());
        d.ReadOnly = qint32(rows.field(readOnly).asInteger());
        const int image = templateRowImage(d.Template, d.ReadOnly, d.FileName);
        groups.append({makeRecord(std::move(d)), image});
    }
    return groups;
}

TreeNode* buildTemplateTree(QTreeWidget* tree, archive::Query& rows, const QString& rootCaption)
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
    TreeRowGroups groups = readTemplateRows(rows);
    BuildTreeFromRows(tree, groups, 0);
    root->setExpanded(true);
    return root;
}

QTreeWidget* makeTemplateTree(QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QStringLiteral("TreeTemplate"));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setIconSize(QSize(16, 16));
    return tree;
}

void attachPopupMenu(QTreeWidget* tree, PageHost& host, const QString& menu)
{
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tree, &QWidget::customContextMenuRequested, tree, [tree, &host, menu](const QPoint& at) {
        if (QMenu* popup = host.popupMenu(menu))
            popup->popup(tree->viewport()->mapToGlobal(at));
    });
}

void runOnEnterKey(QWidget* widget, std::function<void()> fn)
{
    widget->installEventFilter(new EnterFilter(widget, std::move(fn)));
}

void freezeSelectionWhile(QTreeWidget* tree, std::function<bool()> frozen,
                          std::function<void(QTreeWidgetItem* node)> changed)
{
    // A tree widget offers no veto before the change, so a refused change is undone as soon as it is
    // announced.
    auto reverting = std::make_shared<bool>(false);
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [tree, frozen, changed, reverting](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                         if (*reverting)
                             return;
                         if (frozen() && current != previous) {
                             *reverting = true;
                             tree->setCurrentItem(previous);
                             *reverting = false;
                             return;
                         }
                         changed(current);
                     });
}

} // namespace dv::library
