#include "clients/documentspage.h"

#include "app/application.h"
#include "clients/clienttab.h"
#include "clients/tree/trees.h"
#include "app/treeview.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>

namespace dv {

DocumentsPage::DocumentsPage(PageHost& host, QWidget* parent) : Page(host, parent)
{
    setObjectName(QStringLiteral("TabDocuments"));
    setWindowTitle(QStringLiteral("Documents"));

    PageClients = new QStackedWidget(this);
    PageClients->setObjectName(QStringLiteral("PageClients"));

    m_clientTab = new ClientTab(host);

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

    PageClients->addWidget(m_clientTab);
    PageClients->addWidget(tabDokument);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageClients);

    attachPopup(TreeDocument, host, QStringLiteral("MenuDokumentTree"));
    runOnEnterAndDoubleClick(TreeDocument, [this] {
        if (subPage() == DocumentTab)
            runGuarded([this] { this->host().runCommand(Command::Open); });
    });
}

int DocumentsPage::subPage() const
{
    return PageClients->currentIndex();
}

bool DocumentsPage::commandEnabled(Command c)
{
    if (subPage() == ClientTabPage)
        return m_clientTab->commandEnabled(c);
    return false;
}

void DocumentsPage::runCommand(Command c)
{
    if (subPage() != ClientTabPage)
        return;
    switch (c) {
    case Command::Open:
        InitWordDocuments();
        break;
    case Command::Refresh:
        UninitDocuments();
        InitDocuments();
        break;
    default:
        m_clientTab->runCommand(c);
        break;
    }
}

QTreeWidget* DocumentsPage::moveTree()
{
    return subPage() == DocumentTab ? TreeDocument : m_clientTab->tree();
}

bool DocumentsPage::editPending()
{
    // On the documents tab an open document holds the selection; on the client tab a pending edit,
    // also one that Save refuses (a blank name): moving on would post it.
    return subPage() == DocumentTab ? commandEnabled(Command::Close) : m_clientTab->editPending();
}

void DocumentsPage::selectByKey(qint64 key)
{
    m_clientTab->selectByKey(key);
}

void DocumentsPage::InitDocuments()
{
    m_clientTab->InitDocuments();
}

void DocumentsPage::UninitDocuments()
{
    m_clientTab->UninitDocuments();
    clearTree(TreeDocument);
    host().resetStatusBar();
    PageClients->setCurrentIndex(ClientTabPage);
}

void DocumentsPage::InitWordDocuments()
{
    m_clientTab->unbindNameEdits();
    PageClients->setCurrentIndex(DocumentTab);
    if (TreeDocument->isVisible())
        TreeDocument->setFocus();
}

} // namespace dv
