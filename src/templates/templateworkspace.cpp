/*
 * Edits a template in an embedded office document and ties its bookmarks to entries of a functions
 * tree. prepareOpen resets the state and openDocument then loads the file and fills the bookmark
 * list, where an item's data holds the ID of the tied function. Saving copies these IDs to the
 * host's tie list, writes the file and last updates the dataset row. Two flags follow a changed
 * tie on its way: BookmarksChanged while it is in the list alone, m_tiesUnwritten from the copy to
 * the host until a file is written.
 */
#include "templates/templateworkspace.h"

#include "pagekit/application.h"
#include "pagekit/commandbranches.h"
#include "pagekit/images.h"
#include "trees/treeview.h"
#include "pagekit/dialogs.h"
#include "archive/dataset.h"
#include "trees/trees.h"
#include "common/error.h"
#include "trees/functiontree.h"
#include "templates/templatefile.h"
#include "templates/wordmacros.h"
#include "wordhost/ui/mswordole.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dv {

using namespace library;

namespace {

const QString FileColumn = QStringLiteral("Template_FileName");

// Entry i is i, so a selected node keeps its picture: three pictures give 0, 1, 2.
QList<int> sameImageWhenSelected()
{
    QList<int> table;
    for (int i = 0; i < images::treeCount(); ++i)
        table << i;
    return table;
}

QString shown(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

} // namespace

TemplateWorkspace::TemplateWorkspace(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("TabEdit"));
    buildLayout();
}

TemplateWorkspace::~TemplateWorkspace()
{
    // The child widgets are deleted later, by the QWidget base. Filters and connections are cut
    // first, so that destroying the document and clearing the tree cannot call handlers of an
    // object that is going away.
    TreeFunctions->removeEventFilter(this);
    TreeFunctions->viewport()->removeEventFilter(this);
    ListName->disconnect(this);
    MSWordOleTemplate->disconnect(this);
    MSWordOleTemplate->DestroyDocument();
    clearTree(TreeFunctions);
}

void TemplateWorkspace::buildLayout()
{
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("WorkspaceSplitter"));
    split->setChildrenCollapsible(false);

    auto* panel = new QWidget(split);
    panel->setObjectName(QStringLiteral("PanelFunctions"));
    auto* bookmarks = new QGroupBox(QStringLiteral("BookMarks"), panel);
    bookmarks->setObjectName(QStringLiteral("GBBookMarks"));
    ListName = new QComboBox(bookmarks);
    ListName->setObjectName(QStringLiteral("ListName"));
    ListName->setEditable(false);
    auto* bookmarksLayout = new QVBoxLayout(bookmarks);
    bookmarksLayout->addWidget(ListName);

    auto* functions = new QGroupBox(QStringLiteral("Functions"), panel);
    functions->setObjectName(QStringLiteral("GBFunctions"));
    TreeFunctions = makeTree("TreeFunctions", functions);
    setTreeImages(TreeFunctions, sameImageWhenSelected(), treePictures());
    auto* functionsLayout = new QVBoxLayout(functions);
    functionsLayout->addWidget(TreeFunctions);

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(bookmarks);
    panelLayout->addWidget(functions, 1);

    MSWordOleTemplate = new wordhost::TMSWordOle(split);
    MSWordOleTemplate->setObjectName(QStringLiteral("MSWordOleTemplate"));
    MSWordOleTemplate->SetBorderStyle(wordhost::TMSWordOle::bsNone);
    MSWordOleTemplate->SetAutoVerbMenu(true);

    layOutSplitPage(this, split, panel, MSWordOleTemplate, {240, 760});

    connect(ListName, &QComboBox::currentIndexChanged, this,
            [this] { runGuarded([this] { ListNameChange(); }); });
    // Key presses arrive at the tree itself but mouse presses at its viewport, so both are
    // watched.
    TreeFunctions->installEventFilter(this);
    TreeFunctions->viewport()->installEventFilter(this);
    // The office's own Save and Close in the shown template do what our commands do.
    connect(MSWordOleTemplate, &wordhost::TMSWordOle::saveRequested, this,
            [this] { runGuarded([this] { m_host.runCommand(Command::Save); }); });
    connect(MSWordOleTemplate, &wordhost::TMSWordOle::closeRequested, this,
            [this] { runGuarded([this] { m_host.runCommand(Command::Close); }); });
}

void TemplateWorkspace::prepareHost()
{
    if (m_hostPrepared)
        return;
    m_host.prepareWordHost(*MSWordOleTemplate);
    // Set after the call has returned: if preparing throws, the next use tries again.
    m_hostPrepared = true;
}

QString TemplateWorkspace::templatePath(const QString& fileName)
{
    // The library asks for paths through here while it works out its images, so the host may be
    // prepared long before a template is opened.
    prepareHost();
    return MSWordOleTemplate->host().ResolvePath(fileName);
}

// ---- opening and leaving ----

void TemplateWorkspace::prepareOpen()
{
    m_host.DragPending = false;
    BookmarksChanged = false;
    m_tiesUnwritten = false;
    // The agreement to lose macros holds for one opened template. Carried over, it would silence
    // the question for a module of the same name in the next one.
    m_droppedMacros.clear();
    BuildTreeFunctions();
}

void TemplateWorkspace::openDocument(const QString& fileName)
{
    prepareHost();
    m_host.waitForOffice();
    try {
        // A row without a file name starts a new template; SaveTemplateFile asks for its file at
        // the first save.
        if (fileName.isEmpty()) {
            MSWordOleTemplate->NewTemplate();
            MSWordOleTemplate->ActivateDocument();
        } else {
            // The check gets the resolved path, the place where the host will look, while
            // LoadFromFile takes the name as stored.
            checkTemplateFile(templatePath(fileName));
            try {
                MSWordOleTemplate->LoadFromFile(fileName);
                MSWordOleTemplate->ActivateDocument();
            } catch (const dv::Error& e) {
                throw dv::Error(QStringLiteral("The template \"%1\" could not be opened: %2")
                                    .arg(shown(fileName), e.message()));
            }
            // Saving a document would write its bytes as they are, without the ties.
            if (MSWordOleTemplate->host().Type() != 1)
                throw dv::Error(
                    QStringLiteral("\"%1\" is not a template that the office can open: it holds a "
                                   "document. Save it as a template (.ott, .dot or .dotx) first.")
                        .arg(shown(fileName)));
        }
        FillListBookMarks();
    } catch (...) {
        // Also reached when loading worked but the type was refused, so the document has to be
        // closed here. The functions tree stays as prepareOpen built it.
        MSWordOleTemplate->CloseDocument();
        MSWordOleTemplate->DestroyDocument();
        ListName->clear();
        throw;
    }
}

void TemplateWorkspace::clear()
{
    // Leaving or refreshing the library comes here with no document open, and after Close it is
    // already destroyed.
    if (MSWordOleTemplate->State() != wordhost::stEmpty) {
        MSWordOleTemplate->CloseDocument();
        MSWordOleTemplate->DestroyDocument();
    }
    {
        // Emptying the list would otherwise fire ListNameChange and mark a function in a tree that
        // is about to be cleared.
        const QSignalBlocker quiet(ListName);
        ListName->clear();
    }
    clearTree(TreeFunctions);
    BookmarksChanged = false;
    m_tiesUnwritten = false;
    m_droppedMacros.clear();
}

// ---- commands ----

bool TemplateWorkspace::running() const
{
    // Relies on the order of the host's state values: a document that is merely loaded does not
    // count as running.
    return MSWordOleTemplate->State() > wordhost::stLoaded;
}

bool TemplateWorkspace::commandEnabled(Command c) const
{
    switch (c) {
    case Command::Close:
    case Command::Save:
    case Command::Refresh:
        return running();
    // Cancel takes back tie changes, not edits in the document, so it depends on the flag and not
    // on the host's state.
    case Command::Cancel:
        return BookmarksChanged;
    default:
        return false;
    }
}

void TemplateWorkspace::runCommand(Command c)
{
    runBranch(this, c,
              {{Command::Close, &TemplateWorkspace::DokCloseCmdExecute},
               {Command::Save, &TemplateWorkspace::DokSaveCmdExecute},
               {Command::Cancel, &TemplateWorkspace::DokCancelCmdExecute},
               {Command::Refresh, &TemplateWorkspace::DokAktualCmdExecute}});
}

void TemplateWorkspace::DokSaveCmdExecute()
{
    m_host.waitForOffice();
    // The ties must reach the host's list before the file is written. If the user then cancels the
    // file dialog, m_tiesUnwritten stays set and Close still asks.
    if (BookmarksChanged)
        StoreBookmarkAssignments();
    SaveTemplateFile();
}

void TemplateWorkspace::DokCloseCmdExecute()
{
    // The middle test covers ties that a Save copied to the host before its file dialog was
    // cancelled: BookmarksChanged is false by then, yet no file holds them.
    if (BookmarksChanged || m_tiesUnwritten || !MSWordOleTemplate->IsSaved()) {
        if (m_host.ask(m_host.text(QStringLiteral("MessageSave")))) {
            m_host.waitForOffice();
            if (BookmarksChanged)
                StoreBookmarkAssignments();
            // The user asked to keep the changes: without a file they would be lost.
            if (!SaveTemplateFile())
                throw dv::Error(QStringLiteral("The template has not been saved and stays open. Save it in "
                                               "a file, or close it and answer No to drop the changes."));
        }
    }
    // Reached after a successful save, with nothing to save, or after the answer No, which drops
    // the changes. A failed save throws before this and leaves the document open.
    MSWordOleTemplate->CloseDocument();
    MSWordOleTemplate->DestroyDocument();
    BookmarksChanged = false;
    m_tiesUnwritten = false;
    m_host.DragPending = false;
    // Comes last because the page shows the library in response; by then the document is gone and
    // the flags are reset.
    Q_EMIT closed();
}

void TemplateWorkspace::DokCancelCmdExecute()
{
    m_host.waitForOffice();
    // Reading the ties again from the host overwrites those changed in the list. Ties that an
    // earlier save already copied to the host survive, so m_tiesUnwritten is left alone.
    FillListBookMarks();
    BookmarksChanged = false;
}

void TemplateWorkspace::DokAktualCmdExecute()
{
    m_host.waitForOffice();
    FillListBookMarks();
}

// ---- the functions tree and the bookmarks ----

void TemplateWorkspace::BuildTreeFunctions()
{
    FunctionTreeCaptions captions;
    captions.fields = m_host.text(QStringLiteral("Fields"));
    captions.queries = m_host.text(QStringLiteral("NameQueries"));
    captions.links = m_host.text(QStringLiteral("NameLinks"));
    captions.all = m_host.text(QStringLiteral("ProfileAll"));
    buildFunctionTree(TreeFunctions, m_host.connection(), captions);
}

void TemplateWorkspace::FillListBookMarks()
{
    ReadBookmarks();
    // ReadBookmarks blocks the list's signals, so the mark in the tree has to be updated by this
    // call.
    ListNameChange();
}

void TemplateWorkspace::ReadBookmarks()
{
    const QSignalBlocker quiet(ListName);
    ListName->clear();
    const StringList& ties = MSWordOleTemplate->BookMarksList();
    for (const QString& name : MSWordOleTemplate->host().Bookmarks()) {
        bool isNumber = false;
        // A tie is kept as name=number, so Address=17 gives key 17. A value that is no number
        // gives 0, which means no tie.
        const qint32 key = ties.value(name).toInt(&isNumber);
        ListName->addItem(name, qint64(isNumber ? key : 0));
    }
    if (ListName->count() > 0)
        ListName->setCurrentIndex(0);
}

qint64 TemplateWorkspace::bookmarkKey(int index) const
{
    // The current index of an empty list is -1; it gets 0 as well, the answer for an untied
    // bookmark.
    if (index < 0 || index >= ListName->count())
        return 0;
    return ListName->itemData(index).toLongLong();
}

void TemplateWorkspace::ListNameChange()
{
    markFunction(TreeFunctions, bookmarkKey(ListName->currentIndex()));
}

void TemplateWorkspace::AssignFunction(QTreeWidgetItem* node)
{
    const int bookmark = ListName->currentIndex();
    if (node && bookmark >= 0) {
        const TTreeDBData* record = dbRecord(node);
        if (record && isAssignableImage(nodeImage(node))) {
            ListName->setItemData(bookmark, qint64(record->ID));
            // Steps on so that bookmarks can be tied one after another: of three, assigning at
            // index 0 selects 1, and assigning at 2 stays there. The signal is blocked because the
            // call at the end updates the mark once for all paths.
            if (bookmark < ListName->count() - 1) {
                const QSignalBlocker quiet(ListName);
                ListName->setCurrentIndex(bookmark + 1);
            }
        } else {
            // The function marked for this bookmark, a folder or a root: the tie goes.
            ListName->setItemData(bookmark, qint64(0));
        }
        // Set for a removed tie too, since that also has to be saved.
        BookmarksChanged = true;
        TreeFunctions->setCurrentItem(node);
    }
    // Marks the function of the bookmark selected now, which after a step is the next bookmark and
    // not the one just tied.
    ListNameChange();
}

bool TemplateWorkspace::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TreeFunctions->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Without Shift the click goes on to the tree and selects as usual.
        if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ShiftModifier)) {
            QTreeWidgetItem* node = TreeFunctions->itemAt(mouse->position().toPoint());
            // Only a node without children takes the click. Returning true then keeps it from the
            // tree, which would otherwise handle it as a selection.
            if (node && recordOf(node) && node->childCount() == 0) {
                runGuarded([&] { AssignFunction(node); });
                return true;
            }
        }
    } else if (watched == TreeFunctions && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            QTreeWidgetItem* node = TreeFunctions->currentItem();
            // Unlike the click, a key also accepts a node with children; if that is not
            // assignable, AssignFunction removes the tie of the selected bookmark.
            if (node && node->isSelected() && recordOf(node)) {
                runGuarded([&] { AssignFunction(node); });
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- saving ----

void TemplateWorkspace::StoreBookmarkAssignments()
{
    BookmarksChanged = false;
    StringList ties;
    for (int i = 0; i < ListName->count(); ++i) {
        const qint64 key = bookmarkKey(i);
        // Untied bookmarks get no line, so a removed tie is simply absent: keys 17, 0 and 4 on A,
        // B and C give A=17 and C=4.
        if (key > 0)
            ties.append(ListName->itemText(i) + u'=' + QString::number(key));
    }
    MSWordOleTemplate->host().SetBookMarksList(ties);
    // From here the host has the ties but no file does; SaveTemplateFile resets this once it has
    // written one.
    m_tiesUnwritten = true;
}

QString TemplateWorkspace::rowFileName() const
{
    const archive::SharedDataset& rows = m_host.dataset();
    // No current row gives the same empty name as a row without a file, and both lead
    // SaveTemplateFile to the file dialog.
    if (!rows.isOpen() || rows.eof())
        return {};
    return rows.field(FileColumn).asString();
}

void TemplateWorkspace::storeFileName(const QString& fileName)
{
    archive::SharedDataset& rows = m_host.dataset();
    if (rows.state() != archive::SharedDataset::Edit)
        rows.edit();
    rows.setFieldValue(FileColumn, fileName);
    rows.post();
}

QString TemplateWorkspace::saveTarget(const QString& fileName)
{
    if (!MSWordOleTemplate->host().IsRunning() || !isWordTemplateName(fileName))
        return fileName;
    QStringList dropped;
    // Modules already agreed to are not asked about again: with A accepted and A and B reported,
    // the question names B alone.
    for (const QString& module : MSWordOleTemplate->host().MacrosDroppedByWordFormat()) {
        if (!m_droppedMacros.contains(module))
            dropped << module;
    }
    if (dropped.isEmpty())
        return fileName;
    const QString beside = odfTemplateBeside(fileName);
    const QString question =
        QStringLiteral(
            "The template holds macros of its own (%1) that a Word template cannot keep: saving it "
            "as \"%2\" would drop them.\n\nSave the template as \"%3\" beside it instead?")
            .arg(dropped.join(QStringLiteral(", ")), QFileInfo(fileName).fileName(),
                 QFileInfo(beside).fileName());
    // Yes changes the target, and SaveTemplateFile then puts the new name into the row. No keeps
    // the Word file and remembers the modules for later saves.
    if (m_host.ask(question))
        return beside;
    m_droppedMacros << dropped;
    return fileName;
}

// Word refuses some bookmark names that the office allows; offered the name the Word file would
// give them, the tied bookmarks keep their ties. Without the renaming the host refuses the Save.
bool TemplateWorkspace::renameForWordFormat(const QString& fileName)
{
    if (!MSWordOleTemplate->host().IsRunning() || !isWordTemplateName(fileName))
        return false;
    const QList<std::pair<QString, QString>> renamed =
        MSWordOleTemplate->host().BookmarksRenamedByWordFormat(fileName);
    QStringList names;
    for (const auto& [name, kept] : renamed) {
        // One bookmark without a possible new name ends the whole offer: no question is asked and
        // nothing is renamed.
        if (kept.isEmpty())
            return false;
        names << QStringLiteral("\"%1\" would become \"%2\"").arg(name, kept);
    }
    if (names.isEmpty())
        return false;
    const QString question =
        QStringLiteral("The Word template \"%1\" cannot keep the names of these tied bookmarks: %2. "
                       "Their ties would then find no bookmark.\n\nRename the bookmarks so and save?")
            .arg(QFileInfo(fileName).fileName(), names.join(QStringLiteral(", ")));
    if (!m_host.ask(question))
        return false;
    // Starts after all pairs were checked and the user agreed, so a refusal leaves the bookmarks
    // untouched.
    for (const auto& [name, kept] : renamed)
        MSWordOleTemplate->host().RenameBookmark(name, kept);
    return true;
}

bool TemplateWorkspace::SaveTemplateFile()
{
    // Kept beside fileName for the comparison at the end: the row is written when the target
    // differs, as after the dialog or when the file beside was chosen.
    const QString stored = rowFileName();
    QString fileName = stored;
    if (fileName.isEmpty()) {
        fileName = Ui::saveFileName(this, QString(), m_host.programFolder(), templateFileFilter());
        if (fileName.isEmpty())
            return false;
        // A typed name of letter becomes letter.ott, while letter.txt keeps its suffix and is
        // refused below.
        if (QFileInfo(fileName).suffix().isEmpty())
            fileName += QStringLiteral(".ott");
        if (!hasTemplateSuffix(fileName))
            throw dv::Error(QStringLiteral("\"%1\" is no name for a template: a template file ends in .ott, "
                                           ".dot or .dotx.")
                                .arg(shown(fileName)));
        // Made absolute by the host's own rule before it is stored, so that the row does not
        // depend on the current folder.
        fileName = QFileInfo(MSWordOleTemplate->host().ResolvePath(fileName)).absoluteFilePath();
    }
    // The macro question comes first, because its answer can replace the Word target, and renaming
    // matters for a Word target alone.
    const QString target = saveTarget(fileName);
    const bool renamed = renameForWordFormat(target);
    MSWordOleTemplate->SaveToFile(target);
    // The list still shows the old names. A later save builds its ties from these texts, so they
    // have to be read again.
    if (renamed)
        FillListBookMarks();
    m_tiesUnwritten = false;
    // The row changes only after the file was written.
    if (target != stored)
        storeFileName(target);
    return true;
}

} // namespace dv
