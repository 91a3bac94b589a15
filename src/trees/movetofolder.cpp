/*
 * Adds a popup menu entry that moves the selected node to a folder picked from a dialog. The
 * entry's handler asks chooseDropFolder for a target and passes it to the move callback; the
 * dialog lists the nodes that pass acceptsDrop, the same test a drag uses. attachMoves sets up
 * dragging and the entry together with the same callbacks, so both ways obey the same rules.
 */
#include "trees/movetofolder.h"

#include "pagekit/application.h"
#include "pagekit/dialogs.h"
#include "pagekit/page.h"
#include "trees/treedrag.h"
#include "trees/treemoves.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace dv {

namespace {

QString pathOf(const QTreeWidgetItem* node)
{
    // Climbs to the top level, putting each caption in front: C below B below A gives "A / B / C".
    QStringList parts;
    for (; node; node = node->parent())
        parts.prepend(node->text(0));
    return parts.join(QStringLiteral(" / "));
}

} // namespace

QAction* addMoveToFolder(QMenu* menu, QTreeWidget* tree, std::function<bool()> refused, NodeMove move)
{
    if (!menu)
        return nullptr;
    menu->addSeparator();
    QAction* entry = menu->addAction(QString::fromLatin1(MoveToFolderCaption));
    entry->setObjectName(menu->objectName() + QStringLiteral("_MoveToFolder"));
    // Captured by value, because the handlers run long after this call has returned. An empty
    // refused counts as no refusal.
    auto movable = [tree, refused] {
        return canStartDrag(treemoves::selectedNode(tree)) && !(refused && refused());
    };
    QObject::connect(menu, &QMenu::aboutToShow, entry, [entry, movable] { entry->setEnabled(movable()); });
    QObject::connect(entry, &QAction::triggered, entry, [tree, movable, move] {
        runGuarded([&] {
            QTreeWidgetItem* node = treemoves::selectedNode(tree);
            // The enabled state dates from the last opening of the menu, so the test is made again
            // at the trigger.
            if (!movable())
                return;
            if (QTreeWidgetItem* folder = chooseDropFolder(tree, tree, node))
                move(node, folder);
        });
    });
    return entry;
}

QTreeWidgetItem* chooseDropFolder(QWidget* parent, QTreeWidget* tree, QTreeWidgetItem* node)
{
    const int tag = treeTag(tree);
    QList<QTreeWidgetItem*> folders;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        // Leaves out the node itself and everything below it.
        if (acceptsDrop(tag, *it, node))
            folders << *it;
    }
    if (folders.isEmpty())
        return nullptr;

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("MoveToFolder"));
    dialog.setWindowTitle(QStringLiteral("Move to folder"));
    auto* caption = new QLabel(QStringLiteral("Move \"%1\" to:").arg(node->text(0)), &dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("FolderList"));
    // Row n of the list is folders[n]; the result is looked up by that index, so the list must not
    // be sorted or filtered.
    for (const QTreeWidgetItem* folder : folders)
        list->addItem(pathOf(folder));
    list->setCurrentRow(0);
    caption->setBuddy(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(caption);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    dialog.resize(360, 400);

    if (Ui::execDialog(dialog) != QDialog::Accepted)
        return nullptr;
    const int row = list->currentRow();
    return row >= 0 && row < folders.size() ? folders[row] : nullptr;
}

TreeDrag* attachMoves(PageHost& host, QObject* owner, QTreeWidget* tree, const QString& menu,
                      std::function<bool()> refused, NodeMove move)
{
    auto* drag = new TreeDrag(host, owner);
    // Both callbacks are copied here and moved from only in the menu call below, so these two
    // steps cannot be swapped as written. The target tree is ignored, as the node stays in its own
    // tree.
    drag->attachSource(tree, {refused,
                              [move](QTreeWidgetItem* dragNode, QTreeWidget*, QTreeWidgetItem* dropNode) {
                                  move(dragNode, dropNode);
                              },
                              {}});
    addMoveToFolder(host.popupMenu(menu), tree, std::move(refused), std::move(move));
    return drag;
}

} // namespace dv
