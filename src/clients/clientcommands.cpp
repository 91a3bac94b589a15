// The client tab's commands: their enable rules, New client, New folder, Delete, Save and Cancel.

#include "clients/clienttab.h"

#include "archive/catalogue.h"
#include "archive/dataset.h"
#include "archive/keys.h"
#include "archive/query.h"
#include "clients/datasheet/datasheet.h"
#include "pagekit/archiverows.h"
#include "pagekit/commandbranches.h"
#include "trees/treedrag.h"
#include "trees/trees.h"
#include "trees/treeview.h"
#include <QScopedValueRollback>

#include <QGroupBox>
#include <QLineEdit>
#include <QTreeWidget>

namespace dv {

bool ClientTab::datasetEditing() const
{
    return m_dataset && m_dataset->state() == archive::SharedDataset::Edit;
}

bool ClientTab::editPending() const
{
    return datasetEditing() || (ClientScroll && ClientScroll->SheetModified());
}

bool ClientTab::saveEnabled() const
{
    return editPending() && !DBName->text().trimmed().isEmpty();
}

bool ClientTab::commandEnabled(Command c) const
{
    QTreeWidgetItem* node = selectedNode();
    switch (c) {
    case Command::New:
    case Command::NewFolder:
        // Not while an edit is pending: the new node's reopening of the rows would drop the edit
        // and leave the selection on a node that the current row no longer is.
        return clientRecord(node) && !editPending();
    case Command::Open:
        return m_dataset && m_dataset->isOpen() && !m_dataset->eof() && hasTwoNodes(TreeClients) &&
               nodeImage(node) == 19 && !saveEnabled();
    case Command::Delete:
        return node && nodeImage(node) != 0 && node->childCount() == 0 && !saveEnabled();
    case Command::Save:
        return saveEnabled();
    case Command::Cancel:
        return editPending();
    case Command::Refresh:
        return !saveEnabled();
    default:
        return false;
    }
}

void ClientTab::runCommand(Command c)
{
    runBranch(this, c,
              {{Command::New, &ClientTab::NeueNodeClient},
               {Command::NewFolder, &ClientTab::NeueNodeFolder},
               {Command::Delete, &ClientTab::DeleteClient},
               {Command::Save, &ClientTab::DokSaveCmdExecute},
               {Command::Cancel, &ClientTab::DokCancelCmdExecute}});
}

void ClientTab::NeueNodeClient()
{
    makeNode(true);
}

void ClientTab::NeueNodeFolder()
{
    makeNode(false);
}

void ClientTab::makeNode(bool client)
{
    QTreeWidgetItem* selected = selectedNode();
    const TTreeClientData* record = clientRecord(selected);
    if (!record || !m_dataset)
        return;
    QScopedValueRollback<bool> updating(m_host.Updating, true);

    const QString rootBase =
        m_host.text(client ? QStringLiteral("NameClient") : QStringLiteral("NewFolderName"));
    QTreeWidgetItem* parent = nullptr;
    qint64 idParent = 0;
    QString base;
    switch (nodeImage(selected)) {
    case 0:
        parent = selected;
        base = rootBase;
        break;
    case 1:
        parent = selected;
        idParent = record->ID;
        base = selected->text(0);
        break;
    default: {
        parent = selected->parent();
        const TTreeClientData* parentRecord = clientRecord(parent);
        idParent = parentRecord ? parentRecord->ID : 0;
        base = parentRecord && parentRecord->ID != 0 ? parent->text(0) : rootBase;
        break;
    }
    }
    QTreeWidgetItem* under = parent ? parent : TreeClients->invisibleRootItem();
    const QString name = MakeUniqueChildName(under, base);

    const qint64 key = archive::NextKey(m_host.connection(), QStringLiteral("ID"));
    archive::Command& insert = m_host.command();
    insert.setSql(QString::fromLatin1(archive::SqlInsertClient));
    insert.params().clear();
    insert.setParam(QStringLiteral("ID"), key);
    insert.setParam(QStringLiteral("ID_Parent"), idParent);
    insert.setParam(QStringLiteral("Name"), name);
    insert.setParam(QStringLiteral("Client"), client ? 1 : 0);
    // The row first, then the node: a refused insert leaves no node that names nothing.
    insert.execute();

    auto* node =
        new TreeNode(name, makeRecord(TTreeClientData{qint32(key), qint32(idParent), name, client ? 1 : 0}));
    setNodeImage(TreeClients, node, client ? 19 : 1);
    under->addChild(node);
    openClients();
    selectAndShow(TreeClients, node);

    PanelClient->setEnabled(true);
    DBName->setFocus();
}

void ClientTab::DeleteClient()
{
    QTreeWidgetItem* node = selectedNode();
    const TTreeClientData* record = clientRecord(node);
    if (!record || !m_dataset)
        return;
    // The selected node's own key: the current row is another one when the node's row was not
    // found (deleted meanwhile by another copy of the program), and that one must not go.
    executeForKey(m_host.command(), archive::SqlDeleteClient, QStringLiteral("ID"), record->ID);
    openClients();
    delete node;
}

void ClientTab::moveClient(QTreeWidgetItem* dragNode, QTreeWidgetItem* dropNode)
{
    if (!m_dataset || editPending())
        return;
    // The rows are read again after the move, so the moved client's ID_PARENT names its new folder
    // at once.
    moveAndWrite(TreeClients, dragNode, dropNode,
                 {m_host.command(), archive::SqlMoveClient,
                  [this] {
                      openClients();
                      BuildTreeClients();
                  },
                  [this] { openClients(); }, [this](QTreeWidgetItem* node) { TreeClientsChange(node); }});
}

void ClientTab::DokSaveCmdExecute()
{
    if (ClientScroll && ClientScroll->SheetModified())
        ClientScroll->SaveChanges();
    if (datasetEditing())
        m_dataset->post();
}

void ClientTab::DokCancelCmdExecute()
{
    if (ClientScroll && ClientScroll->SheetModified())
        ClientScroll->CancelChanges();
    if (datasetEditing())
        m_dataset->cancel();
    PanelClient->setEnabled(m_dataset && m_dataset->isOpen() && !m_dataset->eof());
}

} // namespace dv
