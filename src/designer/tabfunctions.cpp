// TabQueries and TabLinks of the DB page: a stored query or link list, or a folder of either, with
// its name and text; the help list of statement words and macros; the file browser that adds paths
// to a link list. New, New folder, Save, Cancel and Delete on them.

#include "designer/databasepage.h"

#include "archive/catalogue.h"
#include "archive/engine.h"
#include "designer/designwidgets.h"
#include "designer/steps/design.h"
#include "designer/steps/functions.h"
#include "designer/steps/step.h"
#include "pagekit/application.h"
#include "pagekit/dialogs.h"
#include "trees/trees.h"
#include "trees/treeview.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dv {

using namespace designwidgets;

namespace {

// The entries go into the statement just as they stand, with a space on each side; the macros are
// plain text here too. They are read as Latin-1, so other characters would come out wrong.
const char* const HelpItems[] = {
    "SELECT",
    "FROM",
    "WHERE",
    "LIKE",
    "AND",
    "OR",
    "NOT",
    "SELECT \" \" FROM DUMMY UNION SELECT FROM ,CLIENTS WHERE CLIENTS.ID=.ID AND "
    "CLIENTS.ID_PARENT=%ID_PARENT%",
    "SELECT ID FROM    WHERE ",
    "(",
    ")",
    "%ID%",
    "%ID_PARENT%",
    "%DATE%",
    "%ROWNUM%",
    "%ROWCOUNT%",
    "%COLNUM%",
    "%COLCOUNT%",
    "%TAB%",
    "%CR%",
    "%SQL%",
    "+",
    "-",
    "/",
    "*",
    "=",
    ">",
    "<",
    "<>",
    ">=",
    "<=",
};

bool isFolderImage(int image)
{
    return image == DatabasePage::QueryFolderImage || image == DatabasePage::LinkFolderImage;
}

// Roots carry a record like any item but have no row in the archive, so saving and deleting must
// tell them apart by image.
bool isRootImage(int image)
{
    return image == DatabasePage::QueriesRootImage || image == DatabasePage::LinksRootImage;
}

// Queries and link lists share the methods below; this flag picks which of the two the archive
// steps work on.
design::FunctionKind kindOf(bool queries)
{
    return queries ? design::FunctionKind::Query : design::FunctionKind::Links;
}

} // namespace

// The text row with the Test command and its answer under it.
QWidget* DatabasePage::withTestPanel(FunctionEditors& e, QWidget* textRow)
{
    // The panel ends up inside the text group, so when changeFunction hides that group for a root
    // or folder, the test goes with it.
    auto* box = new QWidget;
    e.testPanel = new QWidget(box);
    buildTestPanel(e, e.testPanel);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(textRow, 3);
    layout->addWidget(e.testPanel, 1);
    return box;
}

// The name editor gets Tag 0 and the text editor Tag 1. EditFunctionChange adds these to nameMark,
// so the text's mark must come directly after the name's. buildTabLinks relies on the same.
QWidget* DatabasePage::buildTabQueries()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabQueries"));
    FunctionEditors& e = m_queryEditors;
    e.queries = true;
    e.nameMark = MarkQueryName;
    e.name = named(new QLineEdit, "EditQueryName", 0);
    e.text = named(new QPlainTextEdit, "QuerySQL", 1);
    ListHelp = new QListWidget;
    ListHelp->setObjectName(QStringLiteral("ListHelp"));
    for (const char* item : HelpItems)
        ListHelp->addItem(QString::fromLatin1(item));
    auto* textRow = new QWidget;
    auto* textLayout = new QHBoxLayout(textRow);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->addWidget(e.text, 3);
    textLayout->addWidget(ListHelp, 1);
    e.textGroup = group(QStringLiteral("Query"), "GBQuery", withTestPanel(e, textRow));

    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(group(QStringLiteral("Name"), "GBQueryName", e.name));
    layout->addWidget(e.textGroup, 1);
    layout->addStretch(0);

    // Shared by double click and Enter. Without a current entry it does nothing.
    auto insertSelected = [this] {
        if (QListWidgetItem* item = ListHelp->currentItem())
            runGuarded([&] { InsertHelpText(item->text()); });
    };
    connect(ListHelp, &QListWidget::itemDoubleClicked, this, insertSelected);
    runOnEnter(ListHelp, insertSelected);
    return tab;
}

// The files and the folders each have a model of their own, because the root path and the filter
// belong to the model and differ between the two views.
QGroupBox* DatabasePage::buildFileBrowser()
{
    EditFileName = new QLineEdit(QStringLiteral("*.*"));
    EditFileName->setObjectName(QStringLiteral("EditFileName"));
    m_files = Ui::makeFileSystemModel(this);
    m_files->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    // Files that do not match the mask are hidden; by default the model would show them greyed
    // out.
    m_files->setNameFilterDisables(false);
    m_files->setNameFilters({EditFileName->text()});
    FList = new QListView;
    FList->setObjectName(QStringLiteral("FList"));
    FList->setModel(m_files);
    m_folders = Ui::makeFileSystemModel(this);
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    DirList = new QTreeView;
    DirList->setObjectName(QStringLiteral("DirList"));
    DirList->setModel(m_folders);
    DirList->setHeaderHidden(true);
    // Leaves the name column, number 0, and hides size, type and date.
    for (int c = 1; c < m_folders->columnCount(); ++c)
        DirList->hideColumn(c);
    DriveList = new QComboBox;
    DriveList->setObjectName(QStringLiteral("DriveList"));
    for (const QFileInfo& drive : QDir::drives())
        DriveList->addItem(drive.absoluteFilePath());

    auto* box = new QGroupBox(QStringLiteral("Files"));
    box->setObjectName(QStringLiteral("GBFiles"));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(EditFileName);
    layout->addWidget(FList, 2);
    layout->addWidget(DirList, 2);
    layout->addWidget(DriveList);

    // Each drives the next: the drive the folders, the folder the files, the mask what they show.
    connect(DriveList, &QComboBox::currentTextChanged, this,
            [this](const QString& drive) { DirList->setRootIndex(m_folders->setRootPath(drive)); });
    // setModel gives the view its selection model, so this connection has to come after it. An
    // invalid index, as when the current folder goes away, leaves the file list where it was.
    connect(DirList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    FList->setRootIndex(m_files->setRootPath(m_folders->filePath(current)));
            });
    // An emptied mask shows all files.
    connect(EditFileName, &QLineEdit::textChanged, this, [this](const QString& mask) {
        m_files->setNameFilters({mask.isEmpty() ? QStringLiteral("*") : mask});
    });
    auto addSelected = [this] {
        const QModelIndex index = FList->currentIndex();
        if (index.isValid())
            runGuarded([&] { AddLinkFile(m_files->filePath(index)); });
    };
    connect(FList, &QListView::doubleClicked, this, addSelected);
    runOnEnter(FList, addSelected);
    // The drives were added before the signal was connected, so the first one is opened by hand.
    if (DriveList->count() > 0)
        DirList->setRootIndex(m_folders->setRootPath(DriveList->itemText(0)));
    return box;
}

QWidget* DatabasePage::buildTabLinks()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabLinks"));
    FunctionEditors& e = m_linkEditors;
    e.queries = false;
    e.nameMark = MarkLinkName;
    e.name = named(new QLineEdit, "EditLinkName", 0);
    e.text = named(new QPlainTextEdit, "LinksList", 1);
    // Long paths stay on one line and scroll sideways.
    e.text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* textRow = new QWidget;
    auto* textLayout = new QHBoxLayout(textRow);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->addWidget(e.text, 3);
    textLayout->addWidget(buildFileBrowser(), 2);
    e.textGroup = group(QStringLiteral("Links"), "GBLinks", withTestPanel(e, textRow));

    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(group(QStringLiteral("Name"), "GBLinkName", e.name));
    layout->addWidget(e.textGroup, 1);
    layout->addStretch(0);
    return tab;
}

// Selecting the folder normally fills the file list through currentChanged. That signal stays away
// when the folder is already current or its index is invalid, so the files are set here as well.
void DatabasePage::showLinkFolder(const QString& folder)
{
    const QModelIndex index = m_folders->index(folder);
    DirList->setCurrentIndex(index);
    FList->setRootIndex(m_files->setRootPath(folder));
}

// ---- showing ----

void DatabasePage::ChangeQuery(QTreeWidgetItem* node)
{
    PageDB->setCurrentIndex(QueriesTab);
    changeFunction(node, m_queryEditors);
}

void DatabasePage::ChangeLink(QTreeWidgetItem* node)
{
    PageDB->setCurrentIndex(LinksTab);
    changeFunction(node, m_linkEditors);
}

// Shows a node in either pair of editors. Roots and folders have a name but no text, so their text
// group is hidden. Updating is up because filling the editors would otherwise count as an edit.
void DatabasePage::changeFunction(QTreeWidgetItem* node, FunctionEditors& e)
{
    TTreeDBData* record = dbRecord(node);
    // The image is tested besides Dir, so that a root is not taken for an item.
    const bool item = record && record->Dir == 0 && !isRootImage(nodeImage(node));
    e.textGroup->setVisible(item);
    QScopedValueRollback<bool> updating(host().Updating, true);
    e.name->setText(record ? record->Name : QString());
    if (!item) {
        e.text->clear();
        clearTest(e);
        return;
    }
    archive::ParamList p;
    p.set(QStringLiteral("ID_Field"), qint64(record->ID));
    const archive::RowSet rows = host().connection().select(
        QString::fromLatin1(e.queries ? archive::SqlSelectQueryText : archive::SqlSelectLinkText), p);
    // A new item has no row to find, so its text starts empty.
    e.text->setPlainText(rows.rowCount() > 0 ? rows.at(0, 0).toString() : QString());
    (e.queries ? record->QueryText : record->LinkText) = e.text->toPlainText();
    clearTest(e);
}

// ---- editing ----

void DatabasePage::EditFunctionChange(QObject* sender)
{
    if (host().Updating)
        return;
    const FunctionEditors& e = editorsOf(sender == m_queryEditors.name || sender == m_queryEditors.text);
    ChangedProps[size_t(e.nameMark + sender->property("Tag").toInt())] = true;
    PropsChanged = true;
}

void DatabasePage::InsertHelpText(const QString& text)
{
    QPlainTextEdit* edit = m_queryEditors.text;
    QTextCursor caret = edit->textCursor();
    // Drops the selection, so the word is added at the caret and replaces nothing: LIKE after
    // "NAME" gives "NAME LIKE ".
    caret.clearSelection();
    caret.insertText(u' ' + text + u' ');
    // The cursor above is a copy; handing it back puts the visible caret after the inserted word.
    edit->setTextCursor(caret);
}

void DatabasePage::AddLinkFile(const QString& path)
{
    QPlainTextEdit* edit = m_linkEditors.text;
    const QString text = edit->toPlainText();
    const QString added = design::appendLinkEntry(text, path);
    // setPlainText clears the undo history and moves the caret to the start, so it is skipped when
    // appendLinkEntry hands the text back unchanged.
    if (added != text)
        edit->setPlainText(added);
}

// ---- New and New folder ----

QString DatabasePage::MakeUniqueQueryName(const QString& base)
{
    return MakeUniqueFieldName(design::kQueryTable, base);
}

QString DatabasePage::MakeUniqueLinkName(const QString& base)
{
    return MakeUniqueFieldName(design::kLinksTable, base);
}

// Adds the node to the tree alone. The row and its key come with saveFunction, and cancelFunction
// removes the node again.
void DatabasePage::NewFunction(bool folder)
{
    QTreeWidgetItem* selected = selectedNode();
    const int image = nodeImage(selected);
    if (!dbRecord(selected))
        return;
    const bool queries = subPage() == QueriesTab;
    // An item hands the new node to its folder; the roots and folders take it.
    QTreeWidgetItem* receiving = isRootImage(image) || isFolderImage(image) ? selected : selected->parent();
    const TTreeDBData* parent = dbRecord(receiving);
    if (!parent)
        return;
    // Directly under a root the name starts from a fixed word and is checked against the archive.
    // Inside a folder it starts from the folder's caption.
    const QString name = isRootImage(nodeImage(receiving))
                             ? (queries ? MakeUniqueQueryName(QStringLiteral("Queries"))
                                        : MakeUniqueLinkName(QStringLiteral("Links")))
                             : MakeUniqueChildName(receiving, receiving->text(0));
    TTreeDBData record;
    record.Dir = folder ? 1 : 0;
    record.ID_Table = qint32(queries ? design::kQueryTable : design::kLinksTable);
    record.TableName = parent->TableName;
    // saveFunction passes this key on, so that the row lands in the same folder as the node.
    record.ID_Parent = parent->ID;
    record.Name = name;
    auto* node = new TreeNode(name, makeRecord(std::move(record)));
    setNodeImage(TreeDB, node,
                 folder ? (queries ? QueryFolderImage : LinkFolderImage)
                        : (queries ? QueryImage : LinkImage));
    receiving->addChild(node);
    receiving->setExpanded(true);
    selectAndShow(TreeDB, node);
    (folder ? NewFolderPending : NewItemPending) = true;
    editorsOf(queries).name->setFocus();
}

// ---- Save, Cancel, Delete ----

void DatabasePage::SaveQuery()
{
    saveFunction(m_queryEditors);
}

void DatabasePage::SaveLink()
{
    saveFunction(m_linkEditors);
}

// Writes the marked edits of the selected node and then updates its record. If the step throws,
// the record, the caption and the marks stay as they were. The pending flags and PropsChanged are
// not lowered here.
void DatabasePage::saveFunction(FunctionEditors& e)
{
    QTreeWidgetItem* node = selectedNode();
    TTreeDBData* record = dbRecord(node);
    if (!record)
        return;
    const design::FunctionKind kind = kindOf(e.queries);
    const QString name = e.name->text();
    const QString text = e.text->toPlainText();
    const bool nameMarked = ChangedProps[size_t(e.nameMark)];
    const bool textMarked = ChangedProps[size_t(e.nameMark + 1)];
    const bool isNew = NewItemPending || NewFolderPending;
    // A root is no row: its name is its caption until the next build.
    const bool root = isRootImage(nodeImage(node));
    qint64 key = record->ID;
    archive::Connection& db = host().connection();
    // A renamed root skips the archive but still gets its new name in the record and the tree
    // below.
    if (!root) {
        design::runStep(db, design::Rebuilds::No, [&] {
            if (isNew) {
                key = NewFolderPending ? design::addFolder(db, kind, name, record->ID_Parent)
                                       : design::addFunction(db, kind, name, record->ID_Parent, text);
                // Leaves the step, not the method: the new row already has its name and text, so
                // there is nothing to rename or set.
                return;
            }
            if (nameMarked)
                design::renameFunction(db, kind, key, name);
            // A folder has no text to store, even if the mark is set.
            if (textMarked && record->Dir == 0)
                design::setFunctionText(db, kind, key, text);
        });
    }
    // For an existing node this is the key it already had; a new one gets the key of its row.
    record->ID = qint32(key);
    if (isNew || nameMarked) {
        record->Name = name;
        node->setText(0, name);
    }
    if (isNew || textMarked)
        (e.queries ? record->QueryText : record->LinkText) = text;
    ChangedProps[size_t(e.nameMark)] = ChangedProps[size_t(e.nameMark + 1)] = false;
}

void DatabasePage::CancelQuery()
{
    cancelFunction(m_queryEditors);
}

void DatabasePage::CancelLink()
{
    cancelFunction(m_linkEditors);
}

// Puts the marked editors back from the record, whose text dates from the last showing or Save,
// with Updating up so that no new marks arise.
void DatabasePage::cancelFunction(FunctionEditors& e)
{
    QTreeWidgetItem* node = selectedNode();
    const TTreeDBData* record = dbRecord(node);
    {
        QScopedValueRollback<bool> updating(host().Updating, true);
        if (record && ChangedProps[size_t(e.nameMark)])
            e.name->setText(record->Name);
        if (record && ChangedProps[size_t(e.nameMark + 1)])
            e.text->setPlainText(e.queries ? record->QueryText : record->LinkText);
        ChangedProps[size_t(e.nameMark)] = ChangedProps[size_t(e.nameMark + 1)] = false;
    }
    if ((NewItemPending || NewFolderPending) && node) {
        // The flags go down before the node does, because its deletion moves the selection and a
        // pending item could hold it.
        NewItemPending = NewFolderPending = PropsChanged = false;
        delete node;
    }
}

// The current page tells whether a query or a link list is dropped. The node goes after the
// archive step has succeeded, and a folder's node takes the nodes under it along.
void DatabasePage::DeleteFunction()
{
    QTreeWidgetItem* node = selectedNode();
    const TTreeDBData* record = dbRecord(node);
    if (!record || isRootImage(nodeImage(node)))
        return;
    design::dropFunction(host().connection(), kindOf(subPage() == QueriesTab), record->ID);
    QTreeWidgetItem* parent = node->parent();
    delete node;
    selectNode(parent);
}

} // namespace dv
