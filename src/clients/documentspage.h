#pragma once

#include "app/page.h"

class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace dv {

// The Documents page (TabDocuments): the client tab with the client tree and, for one client, the
// documents tab. Its commands' branches come with the client tree and client documents; until then
// they follow "never" and the client tree holds only its root.
class DocumentsPage : public Page
{
    Q_OBJECT
public:
    enum SubPage
    {
        ClientTab = 0,
        DocumentTab = 1,
    };

    // Until the node records arrive, a node's record key and image index sit in its data.
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int ImageRole = Qt::UserRole + 1;

    explicit DocumentsPage(PageHost& host, QWidget* parent = nullptr);

    QString pageName() const override { return QStringLiteral("Documents"); }
    int helpContext() const override { return 1; }
    int subPage() const override;
    void enter() override { InitDocuments(); }
    void leave() override { UninitDocuments(); }

    QTreeWidget* moveTree() override;
    bool editPending() override;
    bool closesOnLeave() override { return subPage() == DocumentTab; }
    void selectByKey(qint64 key) override;

    void InitDocuments();
    void UninitDocuments();

private:
    void attachPopup(QTreeWidget* tree, const QString& menu);
    void runOpenFrom(QTreeWidget* tree);

    QStackedWidget* PageClients;
    QTreeWidget* TreeClients;
    QTreeWidget* TreeDocument;
};

} // namespace dv
