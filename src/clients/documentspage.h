#pragma once

#include "pagekit/page.h"

class QStackedWidget;
class QTreeWidget;

namespace dv {

class ClientTab;
class DocumentTab;

// The Documents page (TabDocuments): the client tab with the client tree and, for one client, the
// documents tab with the client's documents and the open one.
class DocumentsPage : public Page
{
    Q_OBJECT
public:
    enum SubPage
    {
        ClientTabPage = 0,
        DocumentTab = 1,
    };

    explicit DocumentsPage(PageHost& host, QWidget* parent = nullptr);

    QString pageName() const override { return QStringLiteral("Documents"); }
    int helpContext() const override { return 1; }
    int subPage() const override;
    void enter() override { InitDocuments(); }
    void leave() override { UninitDocuments(); }

    bool commandEnabled(Command c) override;
    void runCommand(Command c) override;
    QTreeWidget* moveTree() override;
    bool editPending() override;
    // Leaving with a document open closes it (asking as Close does); a pending name alone is
    // offered for saving like any pending edit.
    bool closesOnLeave() override;
    void selectByKey(qint64 key) override;

    void InitDocuments();
    void UninitDocuments();
    // Opening the documents tab for the selected client.
    void InitWordDocuments();

    ClientTab* clientTab() const { return m_clientTab; }
    dv::DocumentTab* documentTab() const { return m_documentTab; }

private:
    QStackedWidget* PageClients;
    ClientTab* m_clientTab;
    dv::DocumentTab* m_documentTab;
};

} // namespace dv
