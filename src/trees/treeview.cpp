/*
 * Builds and lays out the trees that pages show, and connects their input to callbacks. Keyboard
 * and mouse rules are event filters owned by the widget they watch, while popups, double-clicks
 * and selection changes are signal connections that end with the tree. Callbacks and the host are
 * held for that whole time, so whatever they refer to must live as long as the tree or widget.
 */
#include "trees/treeview.h"

#include "pagekit/application.h"
#include "pagekit/images.h"
#include "pagekit/page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace dv {

namespace {

// Runs a function when Return or Enter is pressed in the watched widget. Returning true stops the
// event there, so the widget's own handling of the key does not run as well.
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
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_fn;
};

// Clicks that would only take the selection away are dropped: a press (or double-click) on empty
// space below or beside the nodes, and Ctrl with a click or Space on the selected node. Pages rely on
// the selected node while an edit is pending, and a tree without one disables their commands.
class KeepsSelection : public QObject
{
public:
    explicit KeepsSelection(QTreeWidget* tree) : QObject(tree), m_tree(tree)
    {
        // Both are watched because keys arrive at the tree itself while mouse events arrive at its
        // viewport; eventFilter tells them apart by the watched object.
        tree->installEventFilter(this);
        tree->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_tree->viewport() &&
            (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QTreeWidgetItem* node = m_tree->itemAt(mouse->position().toPoint());
            // The mouse position is in viewport coordinates, which is what itemAt expects. Ctrl
            // with a click on an unselected node passes through, as that selects it.
            if (!node || ((mouse->modifiers() & Qt::ControlModifier) && node->isSelected()))
                return true;
        } else if (watched == m_tree && type == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QTreeWidgetItem* current = m_tree->currentItem();
            if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier) && current &&
                current->isSelected())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeWidget* m_tree;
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
    // Not leaked: the tree is its parent and deletes it.
    new KeepsSelection(tree);
    return tree;
}

// A picture's place in the list is its image number, so the order must stay that of images::tree.
QList<QIcon> treePictures()
{
    QList<QIcon> pictures;
    for (int i = 0; i < images::treeCount(); ++i)
        pictures << images::tree(i);
    return pictures;
}

void layOutTreePanel(QWidget* panel, QTreeWidget* tree, QWidget* filter)
{
    auto* filterLabel = new QLabel(QStringLiteral("Filter"), panel);
    filterLabel->setBuddy(filter);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filter, 1);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree, 1);
    layout->addLayout(filterRow);
}

void layOutSplitPage(QWidget* page, QSplitter* split, QWidget* treePanel, QWidget* side,
                     const QList<int>& widths)
{
    split->addWidget(treePanel);
    split->addWidget(side);
    // Index 1 is the side panel, so both widgets must be added first. The tree panel keeps stretch
    // 0, and extra width goes to the side.
    split->setStretchFactor(1, 1);
    split->setSizes(widths);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
}

void selectAndShow(QTreeWidget* tree, QTreeWidgetItem* node)
{
    tree->setCurrentItem(node);
    if (node)
        tree->scrollToItem(node);
}

// Looks at the top level and the first node's children, without counting the whole tree: a single
// root with one child is enough, a lone root is not.
bool hasTwoNodes(const QTreeWidget* tree)
{
    const int top = tree->topLevelItemCount();
    return top >= 2 || (top == 1 && tree->topLevelItem(0)->childCount() > 0);
}

void reportNotFound(PageHost& host)
{
    // Appends to the message already shown instead of replacing it.
    host.setStatusText(StatusPanel::Message,
                       host.statusText(StatusPanel::Message) + host.text(QStringLiteral("MessageFound")));
}

void attachPopup(QTreeWidget* tree, PageHost& host, const QString& menu)
{
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is looked up by name at each request, and a null result shows nothing. For a scroll
    // area the position is relative to the viewport, hence the mapping through it.
    QObject::connect(tree, &QWidget::customContextMenuRequested, tree, [tree, &host, menu](const QPoint& at) {
        if (QMenu* popup = host.popupMenu(menu))
            popup->popup(tree->viewport()->mapToGlobal(at));
    });
}

void runOnEnter(QWidget* widget, std::function<void()> fn)
{
    // Qt runs the filter installed last first, so a second call for the same widget takes Enter
    // away from the first.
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
    // Moving from A to B while frozen announces (B, A); setting A again announces (A, B) from
    // inside this handler, and the flag makes that nested call return. The flag is shared so that
    // it outlives this function. An empty frozen function means the selection is not frozen.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [tree, frozen, changed, reverting](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                         if (*reverting)
                             return;
                         if (frozen && frozen() && current != previous) {
                             *reverting = true;
                             tree->setCurrentItem(previous);
                             *reverting = false;
                             return;
                         }
                         // The node is null when the tree is left without a current one, so the
                         // callback must accept null.
                         changed(current);
                     });
}

} // namespace dv
