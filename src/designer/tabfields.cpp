// TabFields of the DB page: the editors of a table or field, their change marks, the link boxes,
// New table, New field, Delete, Save and Cancel.

#include "designer/databasepage.h"

#include "archive/catalogue.h"
#include "archive/engine.h"
#include "designer/designwidgets.h"
#include "designer/steps/design.h"
#include "designer/steps/names.h"
#include "designer/steps/step.h"
#include "designer/steps/tables.h"
#include "pagekit/application.h"
#include "trees/treemoves.h"
#include "trees/trees.h"
#include "trees/treeview.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dv {

using namespace designwidgets;

namespace {

// Drops the keys that names may not hold, before they reach the editor.
class NameKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true ends the event here, so the editor does not get the key. Keys that carry no
    // text, such as the arrows, and events other than key presses take the usual way. Pasted text
    // brings no key press for each character, so this filter does not see it; normaliseName goes
    // over the whole text once it is in the editor.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (text.size() == 1 && !design::isNameKey(text.at(0)))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Column c of all rows, top to bottom, as text. The two name makers below pass 1, which holds the
// name in both of their selects.
QStringList column(const archive::RowSet& rows, int c)
{
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.at(r, c).toString();
    return out;
}

// The first entry whose data is the key, or -1 when there is none. The "None" entries of the link
// boxes carry 0, so looking for key 0 finds them.
int comboIndexOfKey(const QComboBox* box, qint64 key)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toLongLong() == key)
            return i;
    return -1;
}

} // namespace

// Each editor is made with its change mark, which TablePropChange reads back from the Tag
// property, so one handler serves them all. The signals are connected last: the values set while
// building mark nothing as changed.
QWidget* DatabasePage::buildTabFields()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabFields"));

    EditTableName = named(new QLineEdit, "EditTableName", MarkTableName);
    GBTableName = group(QStringLiteral("Table"), "GBTableName", EditTableName);

    PanelFieldinfo = new QWidget(tab);
    PanelFieldinfo->setObjectName(QStringLiteral("PanelFieldinfo"));
    EditFieldName = named(new QLineEdit, "EditFieldName", MarkFieldName);
    ComboFieldType = named(new QComboBox, "ComboFieldType", MarkType);
    UpDownSize = named(new QSpinBox, "UpDownSize", MarkSize);
    UpDownSize->setRange(design::kTextSizeMin, design::kTextSizeMax);
    UpDownSize->setValue(1);
    UpDownSize->setGroupSeparatorShown(false);
    // The spin box makes and owns its line edit, so it is looked up as a child and given a name
    // here instead of being created.
    EditFileldSize = UpDownSize->findChild<QLineEdit*>();
    EditFileldSize->setObjectName(QStringLiteral("EditFileldSize"));
    GroupSize = group(QStringLiteral("Size"), "GroupSize", UpDownSize);

    CTableLink = named(new QComboBox, "CTableLink", MarkLinkTable);
    CFieldLink = named(new QComboBox, "CFieldLink", MarkLinkField);
    GroupLink = new QGroupBox(QStringLiteral("Link"));
    GroupLink->setObjectName(QStringLiteral("GroupLink"));
    auto* linkLayout = new QVBoxLayout(GroupLink);
    linkLayout->addWidget(group(QStringLiteral("Table / Query / Link"), nullptr, CTableLink));
    linkLayout->addWidget(group(QStringLiteral("Field"), nullptr, CFieldLink));

    QGroupBox* profiles = buildProfilePanel();

    auto* fieldColumn = new QVBoxLayout;
    fieldColumn->addWidget(group(QStringLiteral("Field"), "GBFieldName", EditFieldName));
    fieldColumn->addWidget(group(QStringLiteral("Type"), "GBFieldType", ComboFieldType));
    fieldColumn->addWidget(GroupSize);
    fieldColumn->addWidget(GroupLink);
    fieldColumn->addStretch(1);
    auto* infoLayout = new QHBoxLayout(PanelFieldinfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->addLayout(fieldColumn, 1);
    infoLayout->addWidget(profiles, 1);

    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(GBTableName);
    layout->addWidget(PanelFieldinfo, 1);
    layout->addStretch(0);
    // Both parts stay hidden until ChangeFields shows what suits the selected node.
    GBTableName->hide();
    PanelFieldinfo->hide();

    auto* keys = new NameKeyFilter(this);
    EditTableName->installEventFilter(keys);
    EditFieldName->installEventFilter(keys);

    // Makes one slot for each editor with the editor captured, because the signals carry a value
    // but not who sent it.
    auto changed = [this](QObject* sender) {
        return [this, sender] { runGuarded([&] { TablePropChange(sender); }); };
    };
    connect(EditTableName, &QLineEdit::textChanged, this, changed(EditTableName));
    connect(EditFieldName, &QLineEdit::textChanged, this, changed(EditFieldName));
    // This signal, like textChanged and valueChanged, also fires when code sets the value. Whoever
    // fills these editors must therefore raise Updating first, or the fill counts as an edit.
    connect(ComboFieldType, &QComboBox::currentIndexChanged, this, changed(ComboFieldType));
    connect(UpDownSize, &QSpinBox::valueChanged, this, changed(UpDownSize));
    // activated fires on a choice by the user and not on setCurrentIndex, so showLink and
    // CTableLinkChange can refill both boxes without coming back here.
    connect(CTableLink, &QComboBox::activated, this, changed(CTableLink));
    connect(CFieldLink, &QComboBox::activated, this, changed(CFieldLink));
    return tab;
}

// The order of fieldTypes() must be that of FieldKind: ChangeFields uses the kind's number as the
// box index, and ApplyFieldChanges turns the index back into a kind. Clearing and filling the box
// move its index, hence the raised Updating.
void DatabasePage::fillTypeBox()
{
    QScopedValueRollback<bool> updating(host().Updating, true);
    ComboFieldType->clear();
    for (const design::FieldTypeInfo& t : design::fieldTypes())
        ComboFieldType->addItem(QString::fromLatin1(t.shown));
}

// The size is first brought into the box's range, so a record that holds 0 for a type without a
// size still gives a valid value. The group can be edited for text fields alone.
void DatabasePage::showSize(int size, bool text)
{
    UpDownSize->setValue(qBound(design::kTextSizeMin, size, design::kTextSizeMax));
    GroupSize->setEnabled(text);
}

// ---- showing a node ----

void DatabasePage::loadField(QTreeWidgetItem* node, TTreeDBData& record)
{
    // The type, size and link are read once per node, at its first showing. NewField sets Loaded
    // itself, since its field has no row to find yet. When one of the errors below is thrown
    // Loaded stays false, and the next showing tries again.
    if (record.Loaded)
        return;
    const design::Design d = design::readDesign(host().connection());
    const design::FieldInfo* f = d.field(record.ID);
    if (!f)
        throw dv::Error(QStringLiteral("The field %1 is no longer in the archive.").arg(node->text(0)));
    // Must come before the column is read: a field can be listed in the design while its table
    // lacks the column.
    if (!f->hasColumn)
        throw dv::Error(
            QStringLiteral("The table %1 has no column %2 for its field.").arg(f->tableName, f->name));
    record.FieldType = f->column.type;
    record.FieldSize = f->column.size;
    record.ID_FieldLink = qint32(f->link);
    record.Loaded = true;
}

// Fills the page from the node's record. Updating is up throughout, so the setText and
// setCurrentIndex calls do not reach the change marks; the rollback lowers it again even if
// loadField throws.
void DatabasePage::ChangeFields(QTreeWidgetItem* node)
{
    PageDB->setCurrentIndex(FieldsTab);
    QScopedValueRollback<bool> updating(host().Updating, true);
    const int image = nodeImage(node);
    TTreeDBData* record = dbRecord(node);
    GBTableName->setVisible(image > 4);
    // For a field the table's name is shown but locked; a rename starts from the table's own node.
    EditTableName->setEnabled(image == TableImage);
    if (record && image > 4)
        EditTableName->setText(record->TableName);
    PanelFieldinfo->setVisible(image == FieldImage);
    if (record && image == FieldImage) {
        EditFieldName->setText(record->Name);
        // Has to run before the type, size and link are used below, as they are blank in the
        // record until then.
        loadField(node, *record);
        const std::optional<design::FieldKind> kind = design::fieldKindOf(record->FieldType);
        // A column type without a matching kind leaves the box empty at -1. ApplyFieldChanges then
        // sees no kind and leaves the column's type alone.
        ComboFieldType->setCurrentIndex(kind ? int(*kind) : -1);
        showSize(record->FieldSize, kind == design::FieldKind::Text);
        showLink(record->ID_FieldLink);
    }
    // -1 stands for "no field", for tables and for nodes without a record.
    BuildListProfiles(record && image == FieldImage ? record->ID : -1);
}

// ---- the link boxes ----

void DatabasePage::fillTableLinks()
{
    CTableLink->clear();
    CTableLink->addItem(host().text(QStringLiteral("NameNone")), qint64(0));
    const archive::RowSet tables =
        host().connection().select(QString::fromLatin1(archive::SqlSelectUserTables));
    for (int t = 0; t < tables.rowCount(); ++t)
        CTableLink->addItem(tables.at(t, 1).toString(), tables.at(t, 0).toLongLong());
    // Queries and link lists are offered like tables, under fixed keys. fillFieldLinks passes such
    // a key to the same select as a real table's, so they need no case of their own.
    CTableLink->addItem(host().text(QStringLiteral("NameQuery")), design::kQueryTable);
    CTableLink->addItem(host().text(QStringLiteral("NameLink")), design::kLinksTable);
}

void DatabasePage::fillFieldLinks(qint64 table)
{
    CFieldLink->clear();
    CFieldLink->addItem(host().text(QStringLiteral("NameNone")), qint64(0));
    if (table == 0)
        return;
    archive::ParamList p;
    p.set(QStringLiteral("ID_Table"), table);
    const archive::RowSet fields =
        host().connection().select(QString::fromLatin1(archive::SqlSelectTableFields), p);
    for (int f = 0; f < fields.rowCount(); ++f)
        CFieldLink->addItem(fields.at(f, 1).toString(), fields.at(f, 0).toLongLong());
}

// The link target's table and the target itself; "None" in both when there is no target.
void DatabasePage::showLink(qint64 target)
{
    fillTableLinks();
    qint64 table = 0;
    if (target != 0) {
        const archive::RowSet rows = host().connection().select(
            QStringLiteral("SELECT ID_Table FROM Fields WHERE ID_Field=%1").arg(target));
        if (rows.rowCount() > 0)
            table = rows.at(0, 0).toLongLong();
    }
    fillFieldLinks(table);
    const int field = comboIndexOfKey(CFieldLink, target);
    // Reached for target 0, for a target whose row is gone and for one that its table does not
    // list. The field box may hold a table's fields by now, so it is filled again with "None"
    // alone.
    if (table == 0 || field < 0) {
        CTableLink->setCurrentIndex(0);
        fillFieldLinks(0);
        CFieldLink->setCurrentIndex(0);
        return;
    }
    CTableLink->setCurrentIndex(qMax(0, comboIndexOfKey(CTableLink, table)));
    CFieldLink->setCurrentIndex(field);
}

// A field of the former table means nothing in the new one, so the choice falls back to "None".
// Until a field is picked the link reads as 0, and a Save at that point clears it.
void DatabasePage::CTableLinkChange()
{
    fillFieldLinks(CTableLink->currentData().toLongLong());
    CFieldLink->setCurrentIndex(0);
}

// "None" as the field means no link at all, so the table box follows it back to "None".
void DatabasePage::CFieldLinkChange()
{
    if (CFieldLink->currentData().toLongLong() == 0) {
        CTableLink->setCurrentIndex(0);
        fillFieldLinks(0);
        CFieldLink->setCurrentIndex(0);
    }
}

// ---- marking changes ----

void DatabasePage::normaliseName(QLineEdit* edit)
{
    const QString text = edit->text();
    const QString normal = design::normalisedName(text);
    if (normal == text)
        return;
    const int caret = edit->cursorPosition();
    edit->setText(normal);
    edit->setCursorPosition(caret);
    edit->deselect();
}

// The one entry for edits by the user. Updating is checked first and then raised, because the
// cases below set other editors whose signals come straight back here; those inner calls return at
// once.
void DatabasePage::TablePropChange(QObject* sender)
{
    if (host().Updating)
        return;
    QScopedValueRollback<bool> updating(host().Updating, true);
    const int tag = sender->property("Tag").toInt();
    ChangedProps[size_t(tag)] = true;
    switch (tag) {
    case MarkTableName:
    case MarkFieldName:
        normaliseName(static_cast<QLineEdit*>(sender));
        break;
    case MarkType: {
        // A new type starts with its own size: kTextSizeNew for text, 1 with the box locked for
        // the others. The inner change of the spin box is ignored, so the size mark is set by
        // hand.
        const bool text = ComboFieldType->currentIndex() == int(design::FieldKind::Text);
        showSize(text ? design::kTextSizeNew : 1, text);
        ChangedProps[MarkSize] = true;
        break;
    }
    case MarkLinkTable:
        CTableLinkChange();
        // Save looks at the field's mark alone, and a new table has just reset the field.
        ChangedProps[MarkLinkField] = true;
        break;
    case MarkLinkField:
        CFieldLinkChange();
        break;
    default:
        break;
    }
    PropsChanged = true;
}

// ---- New table, New field ----

QString DatabasePage::MakeUniqueTableName(const QString& base)
{
    const archive::RowSet tables =
        host().connection().select(QString::fromLatin1(archive::SqlSelectUserTables));
    return uniqueName(base, column(tables, 1));
}

// Looks at the names stored in the archive, so a node that is not saved yet does not count. The
// query and link pages call this too, with their fixed table keys.
QString DatabasePage::MakeUniqueFieldName(qint64 table, const QString& base)
{
    archive::ParamList p;
    p.set(QStringLiteral("ID_Table"), table);
    const archive::RowSet fields =
        host().connection().select(QString::fromLatin1(archive::SqlSelectTableFields), p);
    return uniqueName(base, column(fields, 1));
}

// The new table's key is drawn by the step that makes it, at Save.
void DatabasePage::NewTable()
{
    QTreeWidgetItem* root = treemoves::firstNode(TreeDB);
    if (!root)
        return;
    selectNode(root);
    // Kept apart from the record, which is moved from in the same call that needs the name as
    // caption.
    const QString name = MakeUniqueTableName(QStringLiteral("Table"));
    TTreeDBData record;
    record.TableName = name;
    auto* node = new TreeNode(name, makeRecord(std::move(record)));
    setNodeImage(TreeDB, node, TableImage);
    root->addChild(node);
    selectNode(node);
    // Raised after the node is selected, since a pending item can hold the selection. Until Save
    // the table exists in the tree alone.
    NewTablePending = true;
    EditTableName->setFocus();
}

void DatabasePage::NewField()
{
    QTreeWidgetItem* table = selectedNode();
    // With a field selected, the new one becomes its sibling under the same table.
    if (nodeImage(table) == FieldImage)
        table = table->parent();
    const TTreeDBData* tableRecord = dbRecord(table);
    if (!tableRecord || nodeImage(table) != TableImage)
        return;
    TTreeDBData record;
    record.TableName = tableRecord->TableName;
    record.ID_Table = tableRecord->ID_Table;
    record.Name = MakeUniqueFieldName(tableRecord->ID_Table, QStringLiteral("Field"));
    record.FieldType = design::fieldType(design::FieldKind::Text).reported;
    record.FieldSize = design::kTextSizeNew;
    // Keeps loadField from looking for a row that Save has yet to make.
    record.Loaded = true;
    auto* node = new TreeNode(record.Name, makeRecord(record));
    setNodeImage(TreeDB, node, FieldImage);
    table->addChild(node);
    table->setExpanded(true);
    selectNode(node);
    NewItemPending = true;
    EditFieldName->setFocus();
}

// ---- Delete ----

void DatabasePage::DeleteTableOrField()
{
    QTreeWidgetItem* node = selectedNode();
    const TTreeDBData* record = dbRecord(node);
    if (!record)
        return;
    archive::Connection& db = host().connection();
    if (nodeImage(node) == TableImage)
        design::dropTable(db, record->ID_Table);
    else if (nodeImage(node) == FieldImage)
        design::dropField(db, record->ID);
    else
        return;
    QTreeWidgetItem* parent = node->parent();
    delete node;
    selectNode(parent);
}

// ---- Save ----

void DatabasePage::clearMarks(int from, int to)
{
    for (int m = from; m <= to; ++m)
        ChangedProps[size_t(m)] = false;
}

// Reads the editors, works out which edits count, writes them in one step, and then brings the
// record and the tree in line. An exception from the step skips that last part, so the marks stay
// set and the edits can be saved again. The pending flags and PropsChanged are not lowered here.
void DatabasePage::ApplyFieldChanges()
{
    QTreeWidgetItem* node = selectedNode();
    TTreeDBData* record = dbRecord(node);
    if (!record)
        return;
    const int image = nodeImage(node);
    archive::Connection& db = host().connection();
    const QString tableName = EditTableName->text();
    const QString fieldName = EditFieldName->text();
    const int typeIndex = ComboFieldType->currentIndex();
    const std::optional<design::FieldKind> kind =
        typeIndex >= 0 ? std::optional(design::FieldKind(typeIndex)) : std::nullopt;
    const bool text = kind == design::FieldKind::Text;
    const int size = UpDownSize->value();
    const qint64 link = CFieldLink->currentData().toLongLong();

    // A new table gets its name from addTable, so it needs no rename. An empty or unchanged name
    // is no rename either.
    const bool renameTable = !NewTablePending && ChangedProps[MarkTableName] && !tableName.isEmpty() &&
                             tableName != record->TableName;
    design::FieldChange change;
    if (image == FieldImage && !ChangedProps[MarkTableName]) {
        if (!NewItemPending && ChangedProps[MarkFieldName] && !fieldName.isEmpty() &&
            fieldName != record->Name)
            change.name = fieldName;
        // For a new field addField takes the name, type and size. For an existing one a new size
        // alone also sends the type: a text field taken from 20 to 40 gives type Text and size 40,
        // and the step runs with Rebuilds::Yes.
        if (!NewItemPending && (ChangedProps[MarkType] || ChangedProps[MarkSize]) && kind) {
            change.type = kind;
            if (text)
                change.size = size;
        }
        // Applies to new fields as well, because addField is given no link; changeField sets it
        // right after, in the same step.
        if (ChangedProps[MarkLinkField])
            change.link = link;
    }
    const bool fieldChanged = change.name || change.type || change.link;
    const bool profiles = image == FieldImage && ChangedProps[MarkProfiles];
    qint64 newKey = 0;
    QHash<int, qint64> addedProfiles;
    const design::Rebuilds rebuilds =
        renameTable || change.type ? design::Rebuilds::Yes : design::Rebuilds::No;
    design::runStep(db, rebuilds, [&] {
        if (NewTablePending && image == TableImage) {
            newKey = design::addTable(db, tableName);
        } else if (NewItemPending && image == FieldImage) {
            newKey = design::addField(db, record->ID_Table, fieldName, kind.value_or(design::FieldKind::Text),
                                      text ? std::optional(size) : std::nullopt);
        }
        if (renameTable)
            design::renameTable(db, record->ID_Table, tableName);
        // A field made in this step is known by its new key, as the record gets it after the step
        // has succeeded.
        const qint64 field = newKey && image == FieldImage ? newKey : record->ID;
        if (fieldChanged)
            design::changeField(db, field, change);
        if (profiles)
            addedProfiles = applyProfiles(field);
    });

    // The archive holds the edits: the records follow.
    QScopedValueRollback<bool> updating(host().Updating, true);
    if (NewTablePending && image == TableImage) {
        record->ID_Table = qint32(newKey);
        record->TableName = tableName;
        node->setText(0, tableName);
    } else if (NewItemPending && image == FieldImage) {
        record->ID = qint32(newKey);
        record->Name = fieldName;
        node->setText(0, fieldName);
    }
    // An emptied name was not saved, so the editor shows the stored one again.
    if (ChangedProps[MarkTableName] && tableName.isEmpty())
        EditTableName->setText(record->TableName);
    if (renameTable) {
        record->TableName = tableName;
        node->setText(0, tableName);
        // Each field's record holds a copy of its table's name, which would go stale.
        for (int i = 0; i < node->childCount(); ++i)
            if (TTreeDBData* child = dbRecord(node->child(i)))
                child->TableName = tableName;
    }
    if (image == FieldImage) {
        if (ChangedProps[MarkFieldName] && fieldName.isEmpty())
            EditFieldName->setText(record->Name);
        if (change.name) {
            record->Name = *change.name;
            node->setText(0, record->Name);
        }
        if (kind && (NewItemPending || change.type)) {
            // The record gets the type code that fieldKindOf understands, as if read from the
            // archive, and size 0 for types without one.
            record->FieldType = design::fieldType(*kind).reported;
            record->FieldSize = text ? size : 0;
            if (!text)
                UpDownSize->setValue(1);
        }
        if (change.link)
            record->ID_FieldLink = qint32(*change.link);
        if (profiles)
            profilesSaved(addedProfiles);
    }
    clearMarks(MarkTableName, 7);
}

// ---- Cancel ----

void DatabasePage::CancelFieldChanges()
{
    QTreeWidgetItem* node = selectedNode();
    TTreeDBData* record = dbRecord(node);
    {
        QScopedValueRollback<bool> updating(host().Updating, true);
        if (record) {
            if (ChangedProps[MarkTableName])
                EditTableName->setText(record->TableName);
            if (ChangedProps[MarkFieldName])
                EditFieldName->setText(record->Name);
            // Type and size go back together: a new type resets the size, and the type decides
            // whether the size can be edited.
            if (ChangedProps[MarkType] || ChangedProps[MarkSize]) {
                const std::optional<design::FieldKind> kind = design::fieldKindOf(record->FieldType);
                ComboFieldType->setCurrentIndex(kind ? int(*kind) : -1);
                showSize(record->FieldSize, kind == design::FieldKind::Text);
            }
            if (ChangedProps[MarkProfiles])
                cancelProfiles();
            if (ChangedProps[MarkLinkTable] || ChangedProps[MarkLinkField])
                showLink(record->ID_FieldLink);
        }
        clearMarks(MarkTableName, 7);
    }
    // Runs after the block above has ended, so Updating is back to its former value when the
    // deletion moves the selection. A pending node has no row, so nothing is undone in the
    // archive.
    if ((NewTablePending || NewItemPending) && node) {
        // Nothing pending may hold the selection while the node goes.
        NewTablePending = NewItemPending = PropsChanged = false;
        delete node;
    }
}

} // namespace dv
