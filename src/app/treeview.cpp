/*
 * Sets up one-column trees and adds behaviour to them from outside, through signal connections and
 * an event filter instead of a subclass. Callers pass the callbacks. Each connection has the tree
 * as its context and the filter is a child of its widget, so both end with the widget they serve.
 * The popup connection holds the host by reference, so the host must outlive it.
 */
#include "app/treeview.h"

#include "app/application.h"
#include "app/page.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>
#include <memory>

namespace dv {

namespace {

class EnterRuns : public QObject
{
public:
    EnterRuns(QObject* parent, std::function<void()> fn) : QObject(parent), m_fn(std::move(fn)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_fn();
                // Consumes the key, so that the widget's own handling of Enter does not run as
                // well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_fn;
};

} // namespace

QTreeWidget* makeTree(const char* name, QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QLatin1String(name));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setIconSize(QSize(16, 16));
    return tree;
}

void attachPopup(QTreeWidget* tree, PageHost& host, const QString& menu)
{
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tree, &QWidget::customContextMenuRequested, tree, [tree, &host, menu](const QPoint& at) {
        // The position comes in viewport coordinates, hence the mapping through the viewport; a
        // null menu shows nothing.
        if (QMenu* popup = host.popupMenu(menu))
            popup->popup(tree->viewport()->mapToGlobal(at));
    });
}

void runOnEnter(QWidget* widget, std::function<void()> fn)
{
    widget->installEventFilter(new EnterRuns(widget, std::move(fn)));
}

void runOnEnterAndDoubleClick(QTreeWidget* tree, std::function<void()> open)
{
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [open] { open(); });
    runOnEnter(tree, open);
}

void watchSelection(QTreeWidget* tree, std::function<bool()> frozen,
                    std::function<void(QTreeWidgetItem* node)> changed)
{
    // A tree widget offers no veto before the change (and its own bookkeeping breaks when its
    // selection model is replaced), so a refused change is undone as soon as it is announced.
    auto reverting = std::make_shared<bool>(false);
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [tree, frozen, changed, reverting](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                         // The undo below emits this signal again from inside the handler. Moving
                         // from A to B while frozen sets A again; the nested call (A, B) returns
                         // here, so changed hears of neither step.
                         if (*reverting)
                             return;
                         if (frozen && frozen() && current != previous) {
                             *reverting = true;
                             tree->setCurrentItem(previous);
                             *reverting = false;
                             return;
                         }
                         // The node is null when the tree loses its current item, as when it is
                         // cleared.
                         changed(current);
                     });
}

} // namespace dv
