#pragma once

// The client tab (TabClient) of the Documents page: the client tree with its filter on the left; on
// the right the selected node's key and name, the profile chooser and, for a client, the data sheet.
// The tab fills the parameter lists for the selected client and holds the tree's commands.

#include "pagekit/page.h"

#include <QHash>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace archive {
class SharedDataset;
}

namespace dv {

class DataEdit;
class TDataSheet;
class TreeDrag;
class TreeFilterControl;

class ClientTab : public QWidget
{
    Q_OBJECT
public:
    explicit ClientTab(PageHost& host, QWidget* parent = nullptr);
    ~ClientTab() override;

    // Entering and leaving the page, as far as the client tab goes. The main window has offered to
    // save before leaving.
    void InitDocuments();
    void UninitDocuments();

    // The client tab's enable rules of the shared commands (not the tree moves), and the branches
    // of those that act on the tab alone: New, New folder, Delete, Save and Cancel. Open and Refresh
    // are the page's: they change sub-page or leave and enter the page.
    bool commandEnabled(Command c) const;
    void runCommand(Command c);

    // An edit is pending: the main dataset is in edit state or the data sheet holds changes. The
    // selection is frozen and the tree moves rest until Save or Cancel.
    bool editPending() const;

    QTreeWidget* tree() const { return TreeClients; }
    TDataSheet* sheet() const { return ClientScroll; }
    // Selects the node whose record key is key; none leaves the tree without a selection.
    void selectByKey(qint64 key);
    // The documents tab takes the main dataset: DBName and DBID show it no more.
    void unbindNameEdits();

    // Handlers.
    void BuildTreeClients();
    void TreeClientsChange(QTreeWidgetItem* node);
    void DBNameChange();
    void CProfilesChange(int index);
    void NeueNodeClient();
    void NeueNodeFolder();
    void DeleteClient();
    void DokSaveCmdExecute();
    void DokCancelCmdExecute();
    // Moves a client or folder below another folder (or the root), in the tree and the archive.
    void moveClient(QTreeWidgetItem* dragNode, QTreeWidgetItem* dropNode);

private:
    void buildLayout();
    void makeSheet();
    void fillProfiles();
    void fillFilterQueries();
    void openClients();
    void datasetStateChanged();
    QString runFilterQuery(qint64 key);
    // The new node of New and New folder.
    void makeNode(bool client);
    bool saveEnabled() const;
    bool datasetEditing() const;
    QTreeWidgetItem* selectedNode() const;

    PageHost& m_host;
    // The main dataset while the tab holds the clients statement; null otherwise.
    archive::SharedDataset* m_dataset = nullptr;
    // Row of each client key in the main dataset, rebuilt whenever it is opened.
    QHash<qint64, int> m_rowOfKey;
    bool m_namesBound = false;
    QMetaObject::Connection m_stateWatch;

    QWidget* PanelGrid = nullptr;
    QTreeWidget* TreeClients = nullptr;
    QComboBox* EClientFilter = nullptr;
    TreeFilterControl* m_filter = nullptr;
    TreeDrag* m_drag = nullptr;
    QWidget* PanelClient = nullptr;
    QGroupBox* GBName = nullptr;
    QLineEdit* DBID = nullptr;
    QLineEdit* DBName = nullptr;
    DataEdit* m_idLink = nullptr;
    DataEdit* m_nameLink = nullptr;
    QGroupBox* GProfiles = nullptr;
    QComboBox* CProfiles = nullptr;
    QWidget* m_sheetArea = nullptr;
    TDataSheet* ClientScroll = nullptr;
};

} // namespace dv
