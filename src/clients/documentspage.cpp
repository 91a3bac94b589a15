/*
 * Stacks a client tab and a documents tab and passes commands, the tree to move in and the
 * pending-edit state to whichever is showing. Open on the client tab switches to the documents
 * tab. Entering the page fills the client tab, while leaving it, or Refresh on the client tab,
 * first tears both tabs down and returns the stack to the client tab.
 */
#include "clients/documentspage.h"

#include "pagekit/application.h"
#include "clients/clienttab.h"
#include "clients/documenttab.h"

#include <QHBoxLayout>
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

    // The qualified name is needed because the enumerator DocumentTab hides the type of the same
    // name inside this class.
    m_documentTab = new dv::DocumentTab(host);

    // The order fixes the stack indices and must match SubPage: the client tab at 0, the documents
    // tab at 1.
    PageClients->addWidget(m_clientTab);
    PageClients->addWidget(m_documentTab);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageClients);
}

int DocumentsPage::subPage() const
{
    return PageClients->currentIndex();
}

bool DocumentsPage::commandEnabled(Command c)
{
    if (subPage() == ClientTabPage)
        return m_clientTab->commandEnabled(c);
    return m_documentTab->commandEnabled(c);
}

void DocumentsPage::runCommand(Command c)
{
    if (subPage() != ClientTabPage) {
        m_documentTab->runCommand(c);
        return;
    }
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
    return subPage() == DocumentTab ? m_documentTab->tree() : m_clientTab->tree();
}

bool DocumentsPage::editPending()
{
    // On the documents tab an open document or a pending name holds the selection; on the client
    // tab a pending edit, also one that Save refuses (a blank name): moving on would post it.
    return subPage() == DocumentTab ? m_documentTab->editPending() : m_clientTab->editPending();
}

bool DocumentsPage::closesOnLeave()
{
    return subPage() == DocumentTab && m_documentTab->documentOpen();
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
    m_documentTab->leave();
    host().resetStatusBar();
    PageClients->setCurrentIndex(ClientTabPage);
}

void DocumentsPage::InitWordDocuments()
{
    // Comes before the documents tab takes over, since its InitWordDocuments closes the host's
    // dataset and opens it with other statements.
    m_clientTab->unbindNameEdits();
    PageClients->setCurrentIndex(DocumentTab);
    m_documentTab->InitWordDocuments();
}

} // namespace dv
