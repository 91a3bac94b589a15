#pragma once

// Dragging in a tree as the window delivers it: the press, the moves and the drag and drop events go
// to the tree's viewport. Where the window system offers no drag (offscreen), the drag that a move
// starts ends at once; the drag events that follow are the ones a real drag would bring.

#include "trees/treedrag.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>
#include <memory>

namespace dragtest {

// The middle of the node's row, in the viewport, with the node scrolled into view.
inline QPoint at(QTreeWidget* tree, QTreeWidgetItem* node)
{
    if (!node)
        qFatal("no node to point at");
    tree->scrollToItem(node);
    const QPoint p = tree->visualItemRect(node).center();
    if (!tree->viewport()->rect().contains(p))
        qFatal("%s is not in view", qPrintable(node->text(0)));
    return p;
}

inline void mouse(QTreeWidget* tree, QEvent::Type type, QPoint p, Qt::MouseButtons held)
{
    QWidget* viewport = tree->viewport();
    QMouseEvent e(type, QPointF(p), QPointF(viewport->mapToGlobal(p)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
}
inline void press(QTreeWidget* tree, QPoint p)
{
    mouse(tree, QEvent::MouseButtonPress, p, Qt::LeftButton);
}
inline void moveTo(QTreeWidget* tree, QPoint p)
{
    mouse(tree, QEvent::MouseMove, p, Qt::LeftButton);
}
inline void release(QTreeWidget* tree, QPoint p)
{
    mouse(tree, QEvent::MouseButtonRelease, p, Qt::NoButton);
}

// Press on the node and move 6 pixels down: the drag starts.
inline void startDrag(QTreeWidget* tree, QTreeWidgetItem* node)
{
    const QPoint p = at(tree, node);
    press(tree, p);
    moveTo(tree, p + QPoint(0, dv::DragThreshold + 1));
}

// A drag entering the target and moving to p; true when the target takes the drop there.
inline bool dragOver(QTreeWidget* target, QPoint p)
{
    const std::unique_ptr<QMimeData> data(dv::TreeDrag::makeMimeData());
    QWidget* viewport = target->viewport();
    QDragEnterEvent enter(p, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(p, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    return move.isAccepted();
}

inline void drop(QTreeWidget* target, QPoint p)
{
    const std::unique_ptr<QMimeData> data(dv::TreeDrag::makeMimeData());
    QDropEvent e(QPointF(p), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &e);
}

// The whole drag of node onto onto (of target, the source tree when null), dropped whether or not
// the target takes it. Returns whether it took it.
inline bool dragAndDrop(QTreeWidget* tree, QTreeWidgetItem* node, QTreeWidgetItem* onto,
                        QTreeWidget* target = nullptr)
{
    if (!target)
        target = tree;
    startDrag(tree, node);
    const QPoint p = at(target, onto);
    const bool accepted = dragOver(target, p);
    drop(target, p);
    return accepted;
}

} // namespace dragtest
