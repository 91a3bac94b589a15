#include "clients/documentspage.h"

#include "app/application.h"
#include "app/images.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace dv {
namespace {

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

// Enter in a tree runs Open, as a double-click does.
class EnterRunsOpen : public QObject
{
public:
    EnterRunsOpen(QObject* parent, std::function<void()> open) : QObject(parent), m_open(std::move(open)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_open();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_open;
};

} // namespace

DocumentsPage::DocumentsPage(PageHost& host, QWidget* parent) : Page(host, parent)
{
    setObjectName(QStringLiteral("TabDocuments"));
    setWindowTitle(QStringLiteral("Documents"));

    PageClients = new QStackedWidget(this);
    PageClients->setObjectName(QStringLiteral("PageClients"));

    auto* tabClient = new QWidget;
    tabClient->setObjectName(QStringLiteral("TabClient"));
    auto* clientSplit = new QSplitter(Qt::Horizontal, tabClient);
    TreeClients = makeTree("TreeClients", clientSplit);
    auto* panelClient = new QWidget(clientSplit);
    panelClient->setObjectName(QStringLiteral("PanelClient"));
    clientSplit->setSizes({260, 600});
    auto* clientLayout = new QHBoxLayout(tabClient);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->addWidget(clientSplit);

    auto* tabDokument = new QWidget;
    tabDokument->setObjectName(QStringLiteral("TabDokument"));
    auto* documentSplit = new QSplitter(Qt::Horizontal, tabDokument);
    TreeDocument = makeTree("TreeDocument", documentSplit);
    auto* wordArea = new QWidget(documentSplit);
    wordArea->setObjectName(QStringLiteral("PanelWord"));
    documentSplit->setSizes({260, 600});
    auto* documentLayout = new QHBoxLayout(tabDokument);
    documentLayout->setContentsMargins(0, 0, 0, 0);
    documentLayout->addWidget(documentSplit);

    PageClients->addWidget(tabClient);
    PageClients->addWidget(tabDokument);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageClients);

    attachPopup(TreeClients, QStringLiteral("MenuClientTree"));
    attachPopup(TreeDocument, QStringLiteral("MenuDokumentTree"));
    for (QTreeWidget* tree : {TreeClients, TreeDocument}) {
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this, tree] { runOpenFrom(tree); });
        tree->installEventFilter(new EnterRunsOpen(tree, [this, tree] { runOpenFrom(tree); }));
    }
}

int DocumentsPage::subPage() const
{
    return PageClients->currentIndex();
}

void DocumentsPage::attachPopup(QTreeWidget* tree, const QString& menu)
{
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree, menu](const QPoint& at) {
        if (QMenu* popup = host().popupMenu(menu))
            popup->popup(tree->viewport()->mapToGlobal(at));
    });
}

void DocumentsPage::runOpenFrom(QTreeWidget* tree)
{
    if (tree == moveTree())
        runGuarded([this] { host().runCommand(Command::Open); });
}

QTreeWidget* DocumentsPage::moveTree()
{
    return subPage() == DocumentTab ? TreeDocument : TreeClients;
}

bool DocumentsPage::editPending()
{
    // On the documents tab an open document holds the selection; on the client tab an unsaved edit.
    return subPage() == DocumentTab ? commandEnabled(Command::Close) : commandEnabled(Command::Save);
}

void DocumentsPage::selectByKey(qint64 key)
{
    for (QTreeWidgetItemIterator it(TreeClients); *it; ++it) {
        if ((*it)->data(0, KeyRole).toLongLong() == key) {
            TreeClients->setCurrentItem(*it);
            return;
        }
    }
    TreeClients->setCurrentItem(nullptr);
}

void DocumentsPage::InitDocuments()
{
    // The client rows and the rest of entering the page come with the client tree; the root is
    // enough for the page commands and the tree moves.
    auto* root = new QTreeWidgetItem(TreeClients, {host().text(QStringLiteral("NameClients"))});
    root->setIcon(0, images::tree(0));
    root->setData(0, KeyRole, 0);
    root->setData(0, ImageRole, 0);
    TreeClients->setCurrentItem(root);
    root->setExpanded(true);
    if (TreeClients->isVisible())
        TreeClients->setFocus();
}

void DocumentsPage::UninitDocuments()
{
    TreeClients->clear();
    TreeDocument->clear();
    host().resetStatusBar();
    PageClients->setCurrentIndex(ClientTab);
}

} // namespace dv
