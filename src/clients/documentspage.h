#pragma once

#include "app/page.h"

class QStackedWidget;
class QTreeWidget;

namespace dv {

class ClientTab;

// The Documents page (TabDocuments): the client tab with the client tree and, for one client, the
// documents tab. The documents tab's own branches come with the client documents; until then its
// commands follow "never" and Open on the client tab shows it empty.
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
    bool closesOnLeave() override { return subPage() == DocumentTab; }
    void selectByKey(qint64 key) override;

    void InitDocuments();
    void UninitDocuments();
    // Opening the documents tab for the selected client.
    void InitWordDocuments();

    ClientTab* clientTab() const { return m_clientTab; }

private:
    QStackedWidget* PageClients;
    ClientTab* m_clientTab;
    QTreeWidget* TreeDocument;
};

} // namespace dv
