/*
 * Lets the user pick a template from a tree and name the document to be made from it. buildPicker
 * fills the tree from archive rows, choosing a template proposes a name, and changes of node or
 * name go through updateOk, which keeps its verdict in the enabled state of OK. Double click,
 * Enter and chosenTemplate consult that same state, so the button and the tree cannot disagree on
 * what may be accepted. Nodes handed out belong to the tree and are gone after the next
 * buildPicker.
 */
#include "clients/neudoc.h"

#include "batch/batch.h"
#include "pagekit/images.h"
#include "trees/treeview.h"
#include "archive/query.h"
#include "trees/trees.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dv {

namespace {

// The picker's six pictures: folder, template, read-only template, then the same marked.
QList<QIcon> pickerPictures()
{
    QList<QIcon> pictures;
    // The order of this loop gives the PickerImage values: shared picture 1 lands at 0
    // (FolderImage), 2 at 1 (TemplateImage) and 4 at 2 (ReadOnlyTemplateImage).
    for (int image : {1, 2, 4})
        pictures << images::tree(image);
    for (int image : {1, 2, 4})
        pictures << images::tree(SelectedImagesTrees[image]);
    return pictures;
}

} // namespace

TNeuDoc::TNeuDoc(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("NeuDoc"));
    setWindowTitle(QStringLiteral("New documents"));
    setMinimumSize(270, 250);
    resize(320, 380);
    setSizeGripEnabled(true);

    NeuTreeDoc = makeTree("NeuTreeDoc", this);
    NeuTreeDoc->setAllColumnsShowFocus(true);
    setTreeImages(NeuTreeDoc, SelectedImagesNeuDoc, pickerPictures());
    EDocName = new QLineEdit(this);
    EDocName->setObjectName(QStringLiteral("EDocName"));
    BOk = new QPushButton(QStringLiteral("&OK"), this);
    BOk->setObjectName(QStringLiteral("BOk"));
    BCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BCancel->setObjectName(QStringLiteral("BCancel"));
    // Enter closes the dialog from the tree only.
    for (QPushButton* b : {BOk, BCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    BOk->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BOk);
    buttons->addWidget(BCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NeuTreeDoc, 1);
    layout->addWidget(EDocName);
    layout->addLayout(buttons);

    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(NeuTreeDoc, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { NeuTreeDocChange(node); });
    connect(NeuTreeDoc, &QTreeWidget::itemDoubleClicked, this, [this] { acceptIfEnabled(); });
    runOnEnter(NeuTreeDoc, [this] { acceptIfEnabled(); });
    connect(EDocName, &QLineEdit::textChanged, this, [this] { updateOk(); });
}

TNeuDoc::~TNeuDoc()
{
    // Clearing the tree can move the current item, which would run NeuTreeDocChange in the middle
    // of destruction, so the connections go first.
    disconnect(NeuTreeDoc, nullptr, this, nullptr);
    clearTree(NeuTreeDoc);
}

void TNeuDoc::buildPicker(archive::Query& rows, const TemplatePathResolver& resolvePath)
{
    const TemplateRowColumns columns(rows);
    TreeRowGroups groups = readTreeRows(rows, [&](const archive::Query& row) -> std::optional<TreeRow> {
        TTreeData d = columns.read(row);
        int image = FolderImage;
        // A row with Template 0 is a folder and needs no file; returning nullopt for a template
        // drops its row.
        if (d.Template != 0) {
            if (!templateFileExists(d.FileName, resolvePath))
                return std::nullopt;
            image = d.ReadOnly == 1 ? ReadOnlyTemplateImage : TemplateImage;
        }
        return TreeRow{makeRecord(std::move(d)), image};
    });
    RepaintSuspender suspend(NeuTreeDoc);
    // The rows are all read by now, so an exception while reading leaves the former picker
    // standing.
    clearTree(NeuTreeDoc);
    BuildTreeFromRows(NeuTreeDoc, groups, 0);
    // Needed for more than looks: isChoosable tests for a leaf, and a folder left without children
    // would pass as a template.
    PruneEmptyFolders(NeuTreeDoc, FolderImage);
    if (!isEmpty())
        NeuTreeDoc->setCurrentItem(NeuTreeDoc->topLevelItem(0));
    NeuTreeDoc->expandAll();
}

bool TNeuDoc::isEmpty() const
{
    return NeuTreeDoc->topLevelItemCount() == 0;
}

bool TNeuDoc::isChoosable(const QTreeWidgetItem* node)
{
    return node && node->childCount() == 0 && nodeImage(node) != ReadOnlyTemplateImage;
}

QTreeWidgetItem* TNeuDoc::chosenTemplate() const
{
    QTreeWidgetItem* node = NeuTreeDoc->currentItem();
    return BOk->isEnabled() && isChoosable(node) ? node : nullptr;
}

const TTreeData* TNeuDoc::chosenRecord() const
{
    return templateRecord(chosenTemplate());
}

QString TNeuDoc::documentName() const
{
    return EDocName->text();
}

QString TNeuDoc::defaultName(const QString& caption)
{
    return batch::defaultDocumentName(caption);
}

void TNeuDoc::NeuTreeDocChange(QTreeWidgetItem* node)
{
    // Picking another template overwrites a typed name; picking a folder leaves it.
    if (isChoosable(node))
        EDocName->setText(defaultName(node->text(0)));
    // setText emits textChanged only when the text differs, and not at all for a folder, so OK is
    // brought up to date here too.
    updateOk();
}

// OK needs a name as well: the archive refuses an empty one, and the document made for a refused
// row would be left in the host.
void TNeuDoc::updateOk()
{
    BOk->setEnabled(isChoosable(NeuTreeDoc->currentItem()) && !EDocName->text().isEmpty());
}

void TNeuDoc::acceptIfEnabled()
{
    updateOk();
    if (BOk->isEnabled())
        accept();
}

void TNeuDoc::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts at the first top-level node, wherever the last one ended.
    if (!isEmpty())
        NeuTreeDoc->setCurrentItem(NeuTreeDoc->topLevelItem(0));
    NeuTreeDoc->setFocus();
}

} // namespace dv
