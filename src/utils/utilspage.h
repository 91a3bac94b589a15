#pragma once

// The Utils page (TabUtils): the list of utilities on the left; "Copy" shows the client tree twice,
// source and destination, and a client or folder dragged from the source onto a folder of the
// destination is copied there with its subtree and its clients' data.

#include "pagekit/page.h"

#include <QHash>

class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace dv {

class TreeDrag;
namespace utils {
struct CopyNode;
}

class UtilsPage : public Page
{
    Q_OBJECT
public:
    explicit UtilsPage(PageHost& host, QWidget* parent = nullptr);
    ~UtilsPage() override;

    QString pageName() const override { return QStringLiteral("Utilis"); }
    int helpContext() const override { return 0; }
    int subPage() const override;
    void enter() override;
    void leave() override;

    // InitUtils, UninitUtils and the handlers.
    void InitUtils();
    void UninitUtils();
    void BuildTreeUtilsClients();
    void TreeUtilsChange(QTreeWidgetItem* item);
    void TreeUtilsClientsChange();
    // The copy of dragNode (of the source tree) below dropNode (of the destination tree).
    void copyDrop(QTreeWidgetItem* dragNode, QTreeWidgetItem* dropNode);

private:
    void buildLayout();
    // Makes the destination tree again a copy of the source tree, sharing its records.
    void copyTreeToDestination();
    void CopyChildNode(QTreeWidgetItem* newParent, const utils::CopyNode& child);

    QTreeWidget* TreeUtils = nullptr;
    QStackedWidget* PageUtils = nullptr;
    QTreeWidget* TreeUtilsClients = nullptr;
    QTreeWidget* TreeUtilsClientsD = nullptr;
    TreeDrag* m_drag = nullptr;
    // Row of each client key in the shared dataset while the page is entered.
    QHash<qint64, int> m_rowOfKey;
    bool m_entered = false;
};

} // namespace dv
