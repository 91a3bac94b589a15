/*
 * Shows the tree of folders and templates beside the editors of the selected one, and keeps three
 * things in step: the selected node, the current row of the shared dataset and the editors bound
 * to that row. A selection goes from the node's key through m_rowOfKey to the row, and from there
 * to the editors. A change in an editor goes to the row first and then to the node's caption or
 * image. InitTemplates supplies the dataset and UninitTemplates gives it up; between the two, a
 * row in edit locks the tree, so node and row cannot drift apart.
 */
#include "templates/templatelibrary.h"

#include "archive/catalogue.h"
#include "archive/dataset.h"
#include "pagekit/application.h"
#include "pagekit/archiverows.h"
#include "pagekit/dataaware.h"
#include "pagekit/dialogs.h"
#include "pagekit/images.h"
#include "templates/templatefile.h"
#include "templates/templatetree.h"
#include "trees/movetofolder.h"
#include "trees/treemoves.h"
#include "trees/trees.h"
#include "trees/treeview.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dv {

using namespace library;

namespace {

const QString KeyColumn = QStringLiteral("ID_Template");
const QString FileColumn = QStringLiteral("Template_FileName");

} // namespace

TemplateLibrary::TemplateLibrary(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("TabNew"));
    buildLayout();
}

TemplateLibrary::~TemplateLibrary()
{
    // Nothing of the library may answer while its widgets go.
    for (const QMetaObject::Connection& c : m_watches)
        disconnect(c);
    m_watches.clear();
    // Clearing the tree below can change the current item, which would otherwise start
    // TreeTemplateChange in the middle of the teardown.
    disconnect(TreeTemplate, &QTreeWidget::currentItemChanged, nullptr, nullptr);
    // This drops the connections whose receiver is the library. The links receive the editors'
    // signals themselves, so their connections survive it and they are unbound separately.
    DBEditName->disconnect(this);
    DBEditFileName->disconnect(this);
    DBReadOnly->disconnect(this);
    m_nameLink->unbind();
    m_fileLink->unbind();
    m_readOnlyLink->unbind();
    m_dataset = nullptr;
    clearTree(TreeTemplate);
}

void TemplateLibrary::buildLayout()
{
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("TemplateSplitter"));
    // Neither side can be dragged down to nothing, so the tree and the editors both stay
    // reachable.
    split->setChildrenCollapsible(false);

    PanelTreeTemplate = new QWidget(split);
    PanelTreeTemplate->setObjectName(QStringLiteral("PanelTreeTemplate"));
    TreeTemplate = makeTree("TreeTemplate", PanelTreeTemplate);
    TreeTemplate->setProperty("Tag", 1);
    setTreeImages(TreeTemplate, SelectedImagesTrees, treePictures());
    ETemplateFilter = new QLineEdit(PanelTreeTemplate);
    ETemplateFilter->setObjectName(QStringLiteral("ETemplateFilter"));
    ETemplateFilter->setProperty("Tag", 2);
    layOutTreePanel(PanelTreeTemplate, TreeTemplate, ETemplateFilter);

    PanelNode = new QWidget(split);
    PanelNode->setObjectName(QStringLiteral("PanelTemplateNode"));
    GBNodeName = new QGroupBox(QStringLiteral("Name"), PanelNode);
    GBNodeName->setObjectName(QStringLiteral("GBNodeName"));
    DBEditName = new QLineEdit(GBNodeName);
    DBEditName->setObjectName(QStringLiteral("DBEditName"));
    auto* nameLayout = new QHBoxLayout(GBNodeName);
    nameLayout->addWidget(DBEditName, 1);

    GBNodeFileName = new QGroupBox(QStringLiteral("Template"), PanelNode);
    GBNodeFileName->setObjectName(QStringLiteral("GBNodeFileName"));
    DBEditFileName = new QLineEdit(GBNodeFileName);
    DBEditFileName->setObjectName(QStringLiteral("DBEditFileName"));
    BOpenDialog = new QToolButton(GBNodeFileName);
    BOpenDialog->setObjectName(QStringLiteral("BOpenDialog"));
    BOpenDialog->setText(QStringLiteral("..."));
    auto* fileLayout = new QHBoxLayout(GBNodeFileName);
    fileLayout->addWidget(DBEditFileName, 1);
    fileLayout->addWidget(BOpenDialog);

    DBReadOnly = new QCheckBox(QStringLiteral("Read only"), PanelNode);
    DBReadOnly->setObjectName(QStringLiteral("DBReadOnly"));

    auto* nodeLayout = new QVBoxLayout(PanelNode);
    nodeLayout->setContentsMargins(4, 0, 4, 0);
    nodeLayout->addWidget(GBNodeName);
    nodeLayout->addWidget(GBNodeFileName);
    nodeLayout->addWidget(DBReadOnly);
    nodeLayout->addStretch(1);

    layOutSplitPage(this, split, PanelTreeTemplate, PanelNode);

    // The links must be made before the connections further down. DataCheck and DBReadOnlyClick
    // both listen to clicked, and Qt calls them in the order they were connected, so the row has
    // the new flag before the image is worked out.
    m_nameLink = new DataEdit(DBEditName, QStringLiteral("Template_Name"));
    m_fileLink = new DataEdit(DBEditFileName, FileColumn);
    m_readOnlyLink = new DataCheck(DBReadOnly, QStringLiteral("Template_ReadOnly"));
    hideEditors();

    m_filter = new TreeFilterControl(ETemplateFilter, TreeTemplate, [this] { BuildTreeTemplate(); });
    m_filter->setNotFoundReport([this] { reportNotFound(m_host); });

    attachPopup(TreeTemplate, m_host, QStringLiteral("MenuTemplateTree"));
    m_drag = attachMoves(
        m_host, this, TreeTemplate, QStringLiteral("MenuTemplateTree"), [this] { return editing(); },
        [this](QTreeWidgetItem* node, QTreeWidgetItem* folder) { moveTemplate(node, folder); });
    runOnEnterAndDoubleClick(TreeTemplate,
                             [this] { runGuarded([this] { m_host.runCommand(Command::Open); }); });
    watchSelection(
        TreeTemplate, [this] { return !TreeTemplateChanging(); },
        [this](QTreeWidgetItem* node) { runGuarded([&] { TreeTemplateChange(node); }); });
    // The data-aware controls wrote their change before these run.
    connect(DBEditName, &QLineEdit::textChanged, this,
            [this] { runGuarded([this] { DBEditNameChange(); }); });
    // textChanged also comes when a link's refresh() loads another row, so the image follows then
    // too. The link itself listens to textEdited, which comes from the user's input alone, so
    // loading a row writes nothing back.
    connect(DBEditFileName, &QLineEdit::textChanged, this,
            [this] { runGuarded([this] { DBEditFileNameChange(); }); });
    connect(DBReadOnly, &QCheckBox::clicked, this, [this] { runGuarded([this] { DBReadOnlyClick(); }); });
    connect(BOpenDialog, &QToolButton::clicked, this, [this] { runGuarded([this] { BOpenDialogClick(); }); });
}

// ---- entering and leaving ----

void TemplateLibrary::InitTemplates()
{
    m_host.DragPending = false;
    m_dataset = &m_host.dataset();
    // The rows are opened before the links are bound, so the links meet the templates' columns.
    // The watches are connected later still, so this first opening does not run their handlers.
    openTemplates();
    m_nameLink->bind(m_dataset);
    m_fileLink->bind(m_dataset);
    m_readOnlyLink->bind(m_dataset);
    m_watches << connect(m_dataset, &archive::SharedDataset::stateChanged, this,
                         [this] { datasetStateChanged(); });
    // Remembers the file name so that Save can leave an untouched one unchecked: a template whose
    // file has since become unreadable can still be renamed. Without the column or a current row
    // the remembered name is empty.
    m_watches << connect(m_dataset, &archive::SharedDataset::beforeEdit, this, [this] {
        const int c = m_dataset->fieldIndex(FileColumn);
        m_fileNameBeforeEdit = c < 0 || m_dataset->eof() ? QString() : m_dataset->field(c).asString();
    });
    // After the controls have shown the row: a cancelled edit brings back the image of the old file
    // name and read-only flag, as the controls show them again.
    m_watches << connect(m_dataset, &archive::SharedDataset::dataChanged, this, [this] { followEditors(); });
    // Save posts the row without rebuilding the tree, so the node's record takes over the saved
    // values here. For a folder selectedTemplateOfRow gives null and nothing is copied.
    m_watches << connect(m_dataset, &archive::SharedDataset::afterPost, this, [this] {
        if (TTreeData* record = templateRecord(selectedTemplateOfRow())) {
            record->FileName = DBEditFileName->text();
            record->ReadOnly = DBReadOnly->isChecked() ? 1 : 0;
        }
    });
    BuildTreeTemplate();
    if (TreeTemplate->isVisible())
        TreeTemplate->setFocus();
}

// The watches go first, so closing the dataset cannot call back into the editors. That also
// silences datasetStateChanged, which is why the tree panel has to be enabled by hand at the end.
void TemplateLibrary::UninitTemplates()
{
    for (const QMetaObject::Connection& c : m_watches)
        disconnect(c);
    m_watches.clear();
    // The main window has asked already; what is still unsaved now is dropped.
    if (m_dataset)
        m_dataset->close();
    m_nameLink->unbind();
    m_fileLink->unbind();
    m_readOnlyLink->unbind();
    // Null before the tree is cleared: the selection is still watched here, and TreeTemplateChange
    // returns at once when there is no dataset.
    m_dataset = nullptr;
    m_rowOfKey.clear();
    clearTree(TreeTemplate);
    hideEditors();
    // A page is always entered whole, whatever was frozen when it was left.
    PanelTreeTemplate->setEnabled(true);
}

// Needs a dataset, and has to run after every insert, delete or move in the archive, because row
// numbers shift: once an earlier row is deleted, the key that was in row 3 is in row 2. With an
// outdated m_rowOfKey, selecting a node would put another template's row into the editors. The
// cursor is put back after the rows have been read for their keys.
void TemplateLibrary::openTemplates()
{
    openForUpdate(*m_dataset, archive::SqlSelectTemplates, QStringLiteral("Templates"));
    const int saved = m_dataset->recNo();
    m_rowOfKey = rowsByKey(*m_dataset, KeyColumn);
    m_dataset->moveTo(saved);
}

// ---- the tree ----

void TemplateLibrary::BuildTreeTemplate()
{
    // The filter control holds this method as its callback, so it may be called while the page is
    // not entered and there are no rows to build from.
    if (!m_dataset || !m_dataset->isOpen())
        return;
    // A message of an earlier filter no longer holds for the tree built now.
    m_host.resetStatusBar();
    const int saved = m_dataset->recNo();
    buildTemplateTree(TreeTemplate, *m_dataset, m_host.text(QStringLiteral("TemplatesName")), m_templatePath);
    // The build read the rows to their end; the controls show the row the cursor was on.
    m_dataset->moveTo(saved);
    m_nameLink->refresh();
    m_fileLink->refresh();
    m_readOnlyLink->refresh();
}

QTreeWidgetItem* TemplateLibrary::selectedNode() const
{
    return treemoves::selectedNode(TreeTemplate);
}

void TemplateLibrary::selectByKey(qint64 key)
{
    selectAndShow(TreeTemplate, FindNodeByKey(TreeTemplate, key));
}

// False without a dataset, so the enable rules can ask at any time. New nodes do not pass through
// a dataset state of their own, since makeNode inserts them with a separate command.
bool TemplateLibrary::editing() const
{
    return m_dataset && m_dataset->state() == archive::SharedDataset::Edit;
}

bool TemplateLibrary::TreeTemplateChanging() const
{
    return !editing();
}

void TemplateLibrary::hideEditors()
{
    GBNodeName->hide();
    GBNodeFileName->hide();
    DBReadOnly->hide();
}

void TemplateLibrary::TreeTemplateChange(QTreeWidgetItem* node)
{
    const TTreeData* record = templateRecord(node);
    if (!record || !m_dataset || !m_dataset->isOpen())
        return;
    // Hidden before the row is looked up: when the key has no row, the method ends with no editors
    // showing, rather than with those of the row selected before.
    hideEditors();
    const auto row = m_rowOfKey.constFind(record->ID);
    if (row == m_rowOfKey.constEnd())
        return;
    m_dataset->moveToRow(*row);
    const int image = nodeImage(node);
    // Relies on the order of the image numbers: root lowest, then folder, then the template
    // images. The root shows no editor, a folder its name only, a template all three.
    GBNodeName->setVisible(image > RootImage);
    GBNodeFileName->setVisible(image > FolderImage);
    DBReadOnly->setVisible(image > FolderImage);
}

// ---- the editors ----

bool TemplateLibrary::currentRowIs(qint64 key) const
{
    if (!m_dataset || !m_dataset->isOpen() || m_dataset->eof())
        return false;
    return m_dataset->field(KeyColumn).asInteger() == key;
}

// Selection and cursor can differ: when TreeTemplateChange finds no row for a node, the cursor
// stays on the former one. Asking here first keeps that row's values off the selected node, and a
// file chosen for the node out of that row.
QTreeWidgetItem* TemplateLibrary::selectedTemplateOfRow() const
{
    QTreeWidgetItem* node = selectedNode();
    const TTreeData* record = templateRecord(node);
    return record && isTemplateNode(node) && currentRowIs(record->ID) ? node : nullptr;
}

// Folders have captions too, so this tests the row directly instead of using
// selectedTemplateOfRow. While makeNode reopens the rows, Updating is set: the editor may then
// show another row's name although the old node is still selected.
void TemplateLibrary::DBEditNameChange()
{
    if (m_host.Updating)
        return;
    QTreeWidgetItem* node = selectedNode();
    const TTreeData* record = templateRecord(node);
    if (record && currentRowIs(record->ID) && node->text(0) != DBEditName->text())
        node->setText(0, DBEditName->text());
}

// Runs on typing, on a click and on every data change, so it sets the image only when it differs.
// It reads the editors and not the node's record, which keeps the saved values until the next
// post.
void TemplateLibrary::followEditors()
{
    QTreeWidgetItem* node = selectedTemplateOfRow();
    if (!node)
        return;
    const int image = templateImage(DBEditFileName->text(), DBReadOnly->isChecked(), m_templatePath);
    if (nodeImage(node) != image)
        setNodeImage(TreeTemplate, node, image);
}

void TemplateLibrary::DBEditFileNameChange()
{
    followEditors();
}

void TemplateLibrary::DBReadOnlyClick()
{
    if (DBReadOnly->isVisible())
        followEditors();
}

void TemplateLibrary::BOpenDialogClick()
{
    // Asked before the dialog opens, so that a folder or a node without its row does not get as
    // far as choosing a file.
    if (!selectedTemplateOfRow())
        return;
    const QString fileName = Ui::openFileName(this, QString(), m_host.programFolder(), templateFileFilter());
    if (fileName.isEmpty())
        return;
    // A file the office cannot open as a template is refused before the row changes.
    checkTemplateFile(fileName);
    m_dataset->setFieldValue(FileColumn, fileName);
}

void TemplateLibrary::datasetStateChanged()
{
    // Disabling the whole panel locks the filter along with the tree, since a new filter would
    // rebuild the nodes in the middle of an edit. Post and cancel end the edit state, and the
    // panel opens again.
    PanelTreeTemplate->setEnabled(!editing());
}

} // namespace dv
