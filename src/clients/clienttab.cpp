/*
 * Shows the archive's clients as a tree beside the name, profile and data sheet of the selected
 * one. InitDocuments takes the host's shared dataset, reads the rows, builds the tree and binds
 * the edits; UninitDocuments undoes this, while the widgets and the sheet stay for the next entry.
 * A selection goes through TreeClientsChange, which finds the row by key in m_rowOfKey, moves the
 * dataset there and then loads the sheet. Two flags, m_namesBound and the host's Updating, keep
 * text set by the program from being taken for the user's typing.
 */
#include "clients/clienttab.h"

#include "archive/catalogue.h"
#include "archive/dataset.h"
#include "clients/datasheet/datasheet.h"
#include "pagekit/application.h"
#include "pagekit/archiverows.h"
#include "pagekit/dataaware.h"
#include "pagekit/images.h"
#include "resolver/DB2List.h"
#include "resolver/params.h"
#include "trees/movetofolder.h"
#include "trees/treemoves.h"
#include "trees/trees.h"
#include "trees/treeview.h"
#include <QScopedValueRollback>

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dv {

ClientTab::ClientTab(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("TabClient"));
    buildLayout();
}

ClientTab::~ClientTab()
{
    // Nothing of the tab may answer while its widgets go: the handlers would reach half-gone parts.
    m_namesBound = false;
    disconnect(m_stateWatch);
    // Cut for every receiver, because clearing a tree can change its current item.
    disconnect(TreeClients, &QTreeWidget::currentItemChanged, nullptr, nullptr);
    DBName->disconnect(this);
    CProfiles->disconnect(this);
    m_dataset = nullptr;
    clearTree(TreeClients);
    // The sheet's rows go before the connection they read from; their last messages go nowhere.
    if (ClientScroll)
        ClientScroll->disconnect(this);
    delete ClientScroll;
    ClientScroll = nullptr;
}

void ClientTab::buildLayout()
{
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("ClientSplitter"));
    split->setChildrenCollapsible(false);

    PanelGrid = new QWidget(split);
    PanelGrid->setObjectName(QStringLiteral("PanelGrid"));
    TreeClients = makeTree("TreeClients", PanelGrid);
    TreeClients->setProperty("Tag", 0);
    setTreeImages(TreeClients, SelectedImagesTrees, treePictures());
    EClientFilter = new QComboBox(PanelGrid);
    EClientFilter->setObjectName(QStringLiteral("EClientFilter"));
    EClientFilter->setProperty("Tag", 0);
    layOutTreePanel(PanelGrid, TreeClients, EClientFilter);

    // PanelClient hides while the root is selected; its place in the splitter stays, so the tree
    // keeps its width.
    auto* clientSide = new QWidget(split);
    clientSide->setObjectName(QStringLiteral("ClientSide"));
    PanelClient = new QWidget(clientSide);
    PanelClient->setObjectName(QStringLiteral("PanelClient"));
    auto* sideLayout = new QVBoxLayout(clientSide);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(PanelClient);
    GBName = new QGroupBox(QStringLiteral("ID / Name"), PanelClient);
    GBName->setObjectName(QStringLiteral("GBName"));
    DBID = new QLineEdit(GBName);
    DBID->setObjectName(QStringLiteral("DBID"));
    DBID->setReadOnly(true);
    // The field can be clicked to select and copy the key, but Tab passes over it.
    DBID->setFocusPolicy(Qt::ClickFocus);
    DBID->setFixedWidth(70);
    DBName = new QLineEdit(GBName);
    DBName->setObjectName(QStringLiteral("DBName"));
    auto* nameLayout = new QHBoxLayout(GBName);
    nameLayout->addWidget(DBID);
    nameLayout->addWidget(DBName, 1);
    m_idLink = new DataEdit(DBID, QStringLiteral("ID"));
    m_nameLink = new DataEdit(DBName, QStringLiteral("Name"));

    GProfiles = new QGroupBox(QStringLiteral("Profiles"), PanelClient);
    GProfiles->setObjectName(QStringLiteral("GProfiles"));
    CProfiles = new QComboBox(GProfiles);
    CProfiles->setObjectName(QStringLiteral("CProfiles"));
    auto* profileLayout = new QHBoxLayout(GProfiles);
    profileLayout->addWidget(CProfiles, 1);

    // The data sheet needs the archive connection, which exists only once the window has opened it.
    m_sheetArea = new QWidget(PanelClient);
    m_sheetArea->setObjectName(QStringLiteral("ClientSheetArea"));
    auto* sheetLayout = new QVBoxLayout(m_sheetArea);
    sheetLayout->setContentsMargins(0, 0, 0, 0);

    auto* clientLayout = new QVBoxLayout(PanelClient);
    clientLayout->setContentsMargins(4, 0, 4, 0);
    clientLayout->addWidget(GBName);
    clientLayout->addWidget(GProfiles);
    clientLayout->addWidget(m_sheetArea, 1);

    layOutSplitPage(this, split, PanelGrid, clientSide);

    // The filter control gets the tab's own steps as callbacks: one rebuilds the whole tree, one
    // runs a filter query by its key and one reports that nothing was found.
    m_filter = new TreeFilterControl(EClientFilter, TreeClients, [this] { BuildTreeClients(); });
    m_filter->setQueryRunner([this](qint64 key) { return runFilterQuery(key); });
    m_filter->setNotFoundReport([this] { reportNotFound(m_host); });
    m_filter->setGuard([](const std::function<void()>& run) { runGuarded(run); });

    attachPopup(TreeClients, m_host, QStringLiteral("MenuClientTree"));
    m_drag = attachMoves(
        m_host, this, TreeClients, QStringLiteral("MenuClientTree"), [this] { return editPending(); },
        [this](QTreeWidgetItem* node, QTreeWidgetItem* folder) { moveClient(node, folder); });
    runOnEnterAndDoubleClick(TreeClients,
                             [this] { runGuarded([this] { m_host.runCommand(Command::Open); }); });
    watchSelection(
        TreeClients, [this] { return editPending(); },
        [this](QTreeWidgetItem* node) { runGuarded([&] { TreeClientsChange(node); }); });
    connect(DBName, &QLineEdit::textChanged, this, [this] { runGuarded([this] { DBNameChange(); }); });
    // The activated signal comes only from a choice by the user, so filling the box in
    // fillProfiles does not rebuild the sheet.
    connect(CProfiles, &QComboBox::activated, this,
            [this](int index) { runGuarded([&] { CProfilesChange(index); }); });
}

void ClientTab::makeSheet()
{
    // InitDocuments calls this on every entry, but the sheet is made once and kept; a second one
    // would also connect its messages twice.
    if (ClientScroll)
        return;
    ClientScroll = new TDataSheet(m_host.connection(), m_sheetArea);
    m_sheetArea->layout()->addWidget(ClientScroll);
    TMyGrid::Texts texts;
    texts.NameYes = m_host.text(QStringLiteral("NameYes"));
    texts.NameNo = m_host.text(QStringLiteral("NameNo"));
    ClientScroll->setTexts(texts);
    ClientScroll->setFrozenPanels({PanelGrid, GProfiles, GBName});
    ClientScroll->setNameDataset(&m_host.dataset());
    // A row takes back only its own message: whatever else the panel shows by then stays.
    connect(ClientScroll, &TDataSheet::statusMessage, this,
            [this, shown = QString()](const QString& text) mutable {
                // The caption is the panel's text up to its first colon, or empty when there is
                // none. With "Note:" in the panel, the message "Bad date" gives "Note:Bad date",
                // and an empty message then restores "Note:". If the panel reads "Note:Saved" by
                // then, it no longer equals caption plus shown and is left alone.
                const QString panel = m_host.statusText(StatusPanel::Message);
                const QString caption = panel.left(panel.indexOf(u':') + 1);
                if (!text.isEmpty())
                    m_host.setStatusText(StatusPanel::Message, caption + text);
                else if (panel == caption + shown)
                    m_host.setStatusText(StatusPanel::Message, caption);
                shown = text;
            });
}

// ---- entering and leaving ----

void ClientTab::InitDocuments()
{
    // The dataset comes first, since openClients uses it unchecked, and the rows must be open
    // before the tree can be built from them.
    m_dataset = &m_host.dataset();
    makeSheet();
    openClients();
    BuildTreeClients();
    m_host.params().enterDocuments();
    fillProfiles();
    fillFilterQueries();

    m_idLink->bind(m_dataset);
    m_nameLink->bind(m_dataset);
    m_stateWatch =
        connect(m_dataset, &archive::SharedDataset::stateChanged, this, [this] { datasetStateChanged(); });
    // Set only after the binding, so that text put into DBName by the binding cannot rename a tree
    // node.
    m_namesBound = true;
    if (TreeClients->isVisible())
        TreeClients->setFocus();
    m_host.DragPending = false;
}

void ClientTab::UninitDocuments()
{
    // The main window has asked already; what is still unsaved now is dropped.
    if (ClientScroll && ClientScroll->SheetModified())
        ClientScroll->CancelChanges();
    if (m_dataset)
        m_dataset->close();
    unbindNameEdits();
    // The row numbers belong to the rows just closed and would be wrong for the next reading.
    m_rowOfKey.clear();
    clearTree(TreeClients);
    if (ClientScroll)
        ClientScroll->DisposeRows();
    // Only the pointer is dropped, as the dataset is the host's. While it is null,
    // TreeClientsChange, DBNameChange and BuildTreeClients return at once.
    m_dataset = nullptr;
    // A page is always entered whole, whatever was frozen when it was left.
    for (QWidget* w :
         {PanelGrid, PanelClient, static_cast<QWidget*>(GBName), static_cast<QWidget*>(GProfiles)})
        w->setEnabled(true);
    if (ClientScroll)
        ClientScroll->setEnabled(true);
}

void ClientTab::unbindNameEdits()
{
    // The flag falls before the edits are unbound, so that a text change caused by unbinding is
    // ignored.
    m_namesBound = false;
    disconnect(m_stateWatch);
    m_idLink->unbind();
    m_nameLink->unbind();
}

void ClientTab::openClients()
{
    // Needs a non-null m_dataset. Each reopening can shift the rows, so the map from key to row is
    // built again here, and the cursor is put back to where it stood before the keys were read.
    openForUpdate(*m_dataset, archive::SqlSelectClients, QStringLiteral("Clients"));
    const int saved = m_dataset->recNo();
    m_rowOfKey = rowsByKey(*m_dataset, QStringLiteral("ID"));
    m_dataset->moveTo(saved);
}

void ClientTab::BuildTreeClients()
{
    // The filter control can call this at a time when the tab holds no open rows.
    if (!m_dataset || !m_dataset->isOpen())
        return;
    buildClientTree(TreeClients, *m_dataset, m_host.text(QStringLiteral("NameClients")));
    // The build read the rows to their end; the edits show where the cursor is now.
    m_idLink->refresh();
    m_nameLink->refresh();
}

void ClientTab::fillProfiles()
{
    CProfiles->clear();
    // The first two entries are fixed: index 0 means no profile chosen and index 1 carries key 0
    // for all profiles. CProfilesChange depends on this order.
    CProfiles->addItem(m_host.text(QStringLiteral("Selectprofile")), qint64(-1));
    CProfiles->addItem(m_host.text(QStringLiteral("ProfileAll")), qint64(0));
    archive::Query q(m_host.connection());
    q.setSql(QString::fromLatin1(archive::SqlSelectProfiles));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const qint64 key = q.field(QStringLiteral("ID_Profile")).asInteger();
        // Rows with a key of 0 or less are left out, since those values are used by the fixed
        // entries above.
        if (key > 0)
            CProfiles->addItem(q.field(QStringLiteral("Profile_Name")).asString(), key);
    }
    CProfiles->setCurrentIndex(0);
}

void ClientTab::fillFilterQueries()
{
    m_filter->clearFilterQueries();
    archive::Query q(m_host.connection());
    q.setSql(QString::fromLatin1(archive::SqlSelectFilterQueries));
    q.open();
    for (q.first(); !q.eof(); q.next())
        m_filter->addFilterQuery(q.field(QStringLiteral("Field_Name")).asString(),
                                 q.field(QStringLiteral("ID_Field")).asInteger());
}

QString ClientTab::runFilterQuery(qint64 key)
{
    resolver::TDB2List& r = m_host.valueResolver();
    // The resolver is the host's, so requests left from an earlier use are removed first. For key
    // 12 the only request is "Filter=12", and the answer is read back under the same name, Filter.
    r.InList().clear();
    r.InList().append(QStringLiteral("Filter=") + QString::number(key));
    r.SetActive(true);
    return r.OutList().value(QStringLiteral("Filter"));
}

// ---- selection, name, profile ----

QTreeWidgetItem* ClientTab::selectedNode() const
{
    return treemoves::selectedNode(TreeClients);
}

void ClientTab::selectByKey(qint64 key)
{
    selectAndShow(TreeClients, FindNodeByKey(TreeClients, key));
}

void ClientTab::TreeClientsChange(QTreeWidgetItem* node)
{
    const TTreeClientData* record = clientRecord(node);
    if (!record || !m_dataset || !m_dataset->isOpen())
        return;
    // Moving the dataset changes the text of DBName. DBNameChange ignores that while Updating is
    // set; the earlier value comes back on every return, also when a caller had set it already.
    QScopedValueRollback<bool> updating(m_host.Updating, true);
    // Cleared before anything can return, so that a folder, the root or a node without a row
    // leaves no earlier client selected.
    m_host.params().clearClient();

    const bool client = record->Client == 1;
    PanelClient->setVisible(nodeImage(node) != 0);
    GProfiles->setVisible(client);
    if (ClientScroll)
        ClientScroll->setVisible(client);
    m_host.resetStatusBar();

    // A node whose row is not in the map leaves the cursor where it was, so the current row can
    // belong to another client.
    const auto row = m_rowOfKey.constFind(record->ID);
    if (row == m_rowOfKey.constEnd())
        return;
    m_dataset->moveToRow(*row);
    // A folder needs the cursor move for its name edit, but has no client parameters, sheet values
    // or status texts.
    if (!client)
        return;
    const qint64 id = m_dataset->field(QStringLiteral("ID")).asInteger();
    m_host.params().selectClient(id, m_dataset->field(QStringLiteral("ID_Parent")).asInteger());
    if (ClientScroll) {
        // The first client builds the sheet's rows; later ones only load their values into the
        // rows already there.
        if (ClientScroll->isEmpty())
            ClientScroll->BuildDBCrid(m_host.paramsBefore());
        else
            ClientScroll->LoadValue(id);
    }
    // The key and name are appended to what the panels hold, so resetStatusBar must have run
    // before, or the texts would pile up with each selection.
    m_host.setStatusText(StatusPanel::Id, m_host.statusText(StatusPanel::Id) + QString::number(id));
    m_host.setStatusText(StatusPanel::Name, m_host.statusText(StatusPanel::Name) + record->Name);
}

void ClientTab::DBNameChange()
{
    if (m_host.Updating || !m_namesBound || !m_dataset || !m_dataset->isOpen() || m_dataset->eof())
        return;
    QTreeWidgetItem* node = selectedNode();
    const TTreeClientData* record = clientRecord(node);
    if (!record)
        return;
    // The node follows the typing only if the dataset stands on its row. With node 9 selected and
    // the cursor still on row 7, the text belongs to row 7 and node 9 keeps its name.
    if (m_dataset->field(QStringLiteral("ID")).asInteger() == record->ID)
        node->setText(0, DBName->text());
}

void ClientTab::CProfilesChange(int index)
{
    // Index 0 and -1 both mean no profile, while index 1 passes key 0 on as a real value. The
    // parameter is set before the sheet is rebuilt.
    if (index <= 0)
        m_host.params().setProfile(std::nullopt);
    else
        m_host.params().setProfile(CProfiles->itemData(index).toLongLong());
    if (ClientScroll)
        ClientScroll->BuildDBCrid(m_host.paramsBefore());
}

void ClientTab::datasetStateChanged()
{
    if (!m_namesBound)
        return;
    const bool editing = m_dataset && m_dataset->state() == archive::SharedDataset::Edit;
    // During a name edit the tree is frozen, so that no other selection can move the dataset off
    // the edited row. GBName is left enabled because the edit takes place there.
    PanelGrid->setEnabled(!editing);
    GProfiles->setEnabled(!editing);
    if (ClientScroll)
        ClientScroll->setEnabled(!editing);
}

} // namespace dv
