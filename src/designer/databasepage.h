#pragma once

// The DB page (TabDB), the database designer: the designer tree TreeDB with its filter on the left,
// on the right the sub-page that fits the selected node: TabFields for tables and fields, TabQueries
// and TabLinks for stored queries and link lists. Every edit stays pending on the page until Save,
// which runs it through the design steps as one transaction.

#include "pagekit/page.h"

#include <QHash>

#include <array>
#include <optional>

class QAction;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QPushButton;
class QTableWidget;
class QListView;
class QTreeView;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace resolver {
struct ClientRow;
}

namespace dv {

class TreeDrag;
class TreeFilterControl;
struct TTreeDBData;

class DatabasePage : public Page
{
    Q_OBJECT
public:
    enum SubPage
    {
        FieldsTab = 0,  // TabFields
        QueriesTab = 1, // TabQueries
        LinksTab = 2,   // TabLinks
    };
    // A node's kind is its image.
    enum Image
    {
        TablesRootImage = 0,
        TableImage = 5,
        FieldImage = 6,
        QueryImage = 7,
        LinkImage = 8,
        QueriesRootImage = 13,
        LinksRootImage = 14,
        QueryFolderImage = 22,
        LinkFolderImage = 24,
    };
    // The change marks (ChangedProps), by the tag of the editor that sets them.
    enum Mark
    {
        MarkTableName = 0,
        MarkFieldName = 1,
        MarkType = 2,
        MarkSize = 3,
        MarkProfiles = 4,
        MarkLinkTable = 5,
        MarkLinkField = 6,
        MarkQueryName = 8,
        MarkQueryText = 9,
        MarkLinkName = 10,
        MarkLinkText = 11,
    };

    explicit DatabasePage(PageHost& host, QWidget* parent = nullptr);
    ~DatabasePage() override;

    QString pageName() const override { return QStringLiteral("&Database"); }
    int helpContext() const override { return 3; }
    int subPage() const override;
    void enter() override { InitDB(); }
    void leave() override { UninitDB(); }

    bool commandEnabled(Command c) override;
    void runCommand(Command c) override;
    // "Do you really want to delete?", and what goes with the selected item: the clients' values,
    // templates' ties and data-sheet links.
    QString deleteQuestion() const override;
    QTreeWidget* moveTree() override { return TreeDB; }
    void selectByKey(qint64 key) override;

    void InitDB();
    void UninitDB();
    void BuildTreeDB();
    void TreeDBChange(QTreeWidgetItem* node);
    // True while the selection may not move: an edit or a new node is pending.
    bool TreeDBChanging() const;
    void ChangeFields(QTreeWidgetItem* node);
    void TablePropChange(QObject* sender);
    void CTableLinkChange();
    void CFieldLinkChange();
    void CancelFieldChanges();
    // Save on TabFields: the edits of the selected table or field as one transaction. On failure the
    // archive, the records and the marks stay as they were.
    void ApplyFieldChanges();
    QString MakeUniqueTableName(const QString& base);
    QString MakeUniqueFieldName(qint64 table, const QString& base);
    void NewTable();
    void NewField();
    void DeleteTableOrField();

    // TabQueries and TabLinks
    void ChangeQuery(QTreeWidgetItem* node);
    void ChangeLink(QTreeWidgetItem* node);
    void EditFunctionChange(QObject* sender);
    void InsertHelpText(const QString& text);
    void AddLinkFile(const QString& path);
    QString MakeUniqueQueryName(const QString& base);
    QString MakeUniqueLinkName(const QString& base);
    void NewFunction(bool folder);
    void SaveQuery();
    void SaveLink();
    void CancelQuery();
    void CancelLink();
    void DeleteFunction();
    // The file browser of TabLinks shows this folder.
    void showLinkFolder(const QString& folder);

    void BuildListProfiles(qint64 field);
    void ListProfilesClick();
    void ListProfilesClickCheck(QListWidgetItem* item);
    // True when the key was taken.
    bool ListProfilesKeyDown(int key);
    void ProfileNameChange();
    void ProfileAddExecute();
    void ProfileDelExecute();
    void ProfileChkExecute();
    QString MakeUniqueListName(const QString& base) const;

    bool propsChanged() const { return PropsChanged; }
    bool anythingPending() const;

private:
    void moveFunction(QTreeWidgetItem* dragNode, QTreeWidgetItem* dropNode);
    // The design as the page last read or wrote it; another program may change it meanwhile.
    void rememberDesign();
    bool designChangedOutside();
    // When the design changed from outside: reloadAfterDesignChange.
    void checkDesign();
    // Reads the page again, puts the pending edit back where it still fits and raises the message
    // that says so.
    [[noreturn]] void reloadAfterDesignChange();
    void buildLayout();
    QWidget* buildTabFields();
    void selectNode(QTreeWidgetItem* node);
    QTreeWidgetItem* selectedNode() const;
    bool saveEnabled() const;
    void runSave();
    void runCancel();
    void clearMarks(int from, int to);
    void fillTypeBox();
    void showSize(int size, bool text);
    void fillTableLinks();
    void fillFieldLinks(qint64 table);
    void showLink(qint64 target);
    void loadField(QTreeWidgetItem* node, TTreeDBData& record);
    void normaliseName(QLineEdit* edit);
    // The editors of one kind of function: queries on TabQueries, link lists on TabLinks.
    struct FunctionEditors
    {
        QLineEdit* name = nullptr;
        QPlainTextEdit* text = nullptr;
        QGroupBox* textGroup = nullptr;
        int nameMark = 0;
        bool queries = true;
        // The Test command and its answer.
        QWidget* testPanel = nullptr;
        QPushButton* test = nullptr;
        QLabel* testKind = nullptr;
        QPlainTextEdit* testValue = nullptr;
        QTableWidget* testGrid = nullptr;
    };
    QGroupBox* buildProfilePanel();
    // The profile list's part of Save, inside its transaction: the profiles added, renamed and
    // removed in the list, and the field's ticks. Returns the keys the added profiles got, by row.
    QHash<int, qint64> applyProfiles(qint64 field);
    void profilesSaved(const QHash<int, qint64>& added);
    void cancelProfiles();
    QWidget* buildTabQueries();
    QWidget* buildTabLinks();
    QGroupBox* buildFileBrowser();
    FunctionEditors& editorsOf(bool queries) { return queries ? m_queryEditors : m_linkEditors; }
    void changeFunction(QTreeWidgetItem* node, FunctionEditors& editors);
    void saveFunction(FunctionEditors& editors);
    void cancelFunction(FunctionEditors& editors);
    // Test (QueryTestCmd, LinkTestCmd): the text as it stands resolved for the client selected on the
    // Documents page (or one picked when none is), shown under the text; a link list's answer
    // needs no client.
    void buildTestPanel(FunctionEditors& editors, QWidget* owner);
    QWidget* withTestPanel(FunctionEditors& editors, QWidget* textRow);
    void updateTestCmd(FunctionEditors& editors);
    void clearTest(FunctionEditors& editors);
    // None when the user cancelled the choice.
    std::optional<resolver::ClientRow> testClient();
    void testFunction(FunctionEditors& editors);
    void showTestAnswer(FunctionEditors& editors, const QString& about, const QString& value, int kind);

    FunctionEditors m_queryEditors;
    FunctionEditors m_linkEditors;
    QListWidget* ListHelp = nullptr;
    QLineEdit* EditFileName = nullptr;
    QListView* FList = nullptr;
    QTreeView* DirList = nullptr;
    QComboBox* DriveList = nullptr;
    QFileSystemModel* m_files = nullptr;
    QFileSystemModel* m_folders = nullptr;

    QTreeWidget* TreeDB = nullptr;
    QLineEdit* EFieldFilter = nullptr;
    TreeFilterControl* m_filter = nullptr;
    TreeDrag* m_drag = nullptr;
    QStackedWidget* PageDB = nullptr;

    // TabFields
    QGroupBox* GBTableName = nullptr;
    QLineEdit* EditTableName = nullptr;
    QWidget* PanelFieldinfo = nullptr;
    QLineEdit* EditFieldName = nullptr;
    QComboBox* ComboFieldType = nullptr;
    QGroupBox* GroupSize = nullptr;
    QSpinBox* UpDownSize = nullptr;
    QLineEdit* EditFileldSize = nullptr;
    QGroupBox* GroupLink = nullptr;
    QComboBox* CTableLink = nullptr;
    QComboBox* CFieldLink = nullptr;
    QLineEdit* ProfileName = nullptr;
    QListWidget* ListProfiles = nullptr;
    QAction* ProfileAdd = nullptr;
    QAction* ProfileDel = nullptr;
    QAction* ProfileChk = nullptr;
    // Keys of profiles added in the list and not yet saved count down from here.
    qint64 m_nextNewProfile = -1;

    // The profile list as last loaded: key, caption and tick of each item.
    struct ProfileItem
    {
        qint64 key = 0;
        QString caption;
        bool ticked = false;
    };
    QList<ProfileItem> ListProfilesOld;

    QByteArray m_designStamp;
    // Set while the page writes the design itself: what it shows meanwhile is its own change.
    bool m_writing = false;
    bool PropsChanged = false;
    bool NewTablePending = false;
    bool NewItemPending = false;
    bool NewFolderPending = false;
    std::array<bool, 12> ChangedProps{};
};

} // namespace dv
