// The design changed from outside: another instance of the program, or dorvalis-cli, changed the
// archive's design while the DB page showed it. Save, Delete and showing a node find that out
// from the design's stamp; the page is then read again, the pending edit is put back where its
// table, field, query or folder is still there, and a message says what was kept and what not.

#include "designer/databasepage.h"

#include "designer/steps/design.h"
#include "designer/steps/tables.h"
#include "pagekit/application.h"
#include "trees/trees.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace dv {

namespace {

// The key a node is found by again: a table's ID_Table, every other node's ID.
qint64 nodeKey(QTreeWidgetItem* node)
{
    const TTreeDBData* record = dbRecord(node);
    if (!record)
        return 0;
    return nodeImage(node) == DatabasePage::TableImage ? record->ID_Table : record->ID;
}

QTreeWidgetItem* findNode(QTreeWidget* tree, int image, qint64 key)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (nodeImage(*it) == image && nodeKey(*it) == key)
            return *it;
    return nullptr;
}

} // namespace

void DatabasePage::rememberDesign()
{
    m_designStamp = design::designStamp(host().connection());
}

bool DatabasePage::designChangedOutside()
{
    return !m_designStamp.isEmpty() && design::designStamp(host().connection()) != m_designStamp;
}

void DatabasePage::checkDesign()
{
    if (designChangedOutside())
        reloadAfterDesignChange();
}

void DatabasePage::reloadAfterDesignChange()
{
    // What is pending: only the selected node can hold edits, the selection stays while they do.
    QTreeWidgetItem* node = selectedNode();
    const TTreeDBData* record = dbRecord(node);
    const bool pending = anythingPending() && record;
    const bool newTable = NewTablePending, newItem = NewItemPending, newFolder = NewFolderPending;
    const bool isNew = newTable || newItem || newFolder;
    const int image = nodeImage(node);
    const qint64 key = nodeKey(node);
    const int parentImage = nodeImage(node ? node->parent() : nullptr);
    const qint64 parentKey = nodeKey(node ? node->parent() : nullptr);
    const QString caption = node ? node->text(0) : QString();
    const std::array<bool, 12> marks = ChangedProps;
    const QString tableName = EditTableName->text();
    const QString fieldName = EditFieldName->text();
    const int type = ComboFieldType->currentIndex();
    const int size = UpDownSize->value();
    const qint64 link = CFieldLink->currentData().toLongLong();
    const bool queries = subPage() == QueriesTab;
    FunctionEditors& e = editorsOf(queries);
    const QString functionName = e.name->text();
    const QString functionText = e.text->toPlainText();

    PropsChanged = NewTablePending = NewItemPending = NewFolderPending = false;
    ChangedProps.fill(false);
    BuildTreeDB();

    QString message =
        QStringLiteral("The design of the archive was changed by another program. The DB page has "
                       "been read again as the archive has it now.");
    if (!pending) {
        if (QTreeWidgetItem* again = findNode(TreeDB, image, key))
            selectNode(again);
        throw dv::Error(message);
    }
    const QString what = isNew ? QStringLiteral("the new %1 \"%2\"")
                                     .arg(image == TableImage   ? QStringLiteral("table")
                                          : image == FieldImage ? QStringLiteral("field")
                                          : newFolder           ? QStringLiteral("folder")
                                          : queries             ? QStringLiteral("query")
                                                                : QStringLiteral("link list"),
                                          image == TableImage   ? tableName
                                          : image == FieldImage ? fieldName
                                                                : functionName)
                               : QStringLiteral("\"%1\"").arg(caption);

    // The node again: the same one, or for a new node its table or folder with a new child.
    QTreeWidgetItem* again = nullptr;
    if (newTable) {
        NewTable();
        again = selectedNode();
    } else if (isNew) {
        if (QTreeWidgetItem* parent = findNode(TreeDB, parentImage, parentKey)) {
            selectNode(parent);
            if (image == FieldImage)
                NewField();
            else
                NewFunction(newFolder);
            again = selectedNode();
        }
    } else {
        again = findNode(TreeDB, image, key);
        if (again)
            selectNode(again);
    }
    if (!again || nodeImage(again) != image) {
        throw dv::Error(message +
                        QStringLiteral(" Your changes to %1 could not be kept: its %2 is no longer in the "
                                       "archive.")
                            .arg(what, isNew ? QStringLiteral("place") : QStringLiteral("item")));
    }

    // The editors as they were, marked as they were.
    QStringList lost;
    {
        QScopedValueRollback<bool> updating(host().Updating, true);
        if (image == TableImage || image == FieldImage) {
            if (marks[MarkTableName] || newTable)
                EditTableName->setText(tableName);
            if (image == FieldImage) {
                if (marks[MarkFieldName] || newItem)
                    EditFieldName->setText(fieldName);
                if (marks[MarkType] || marks[MarkSize] || newItem) {
                    ComboFieldType->setCurrentIndex(type);
                    showSize(size, type == int(design::FieldKind::Text));
                }
                if (marks[MarkLinkTable] || marks[MarkLinkField]) {
                    showLink(link);
                    if (CFieldLink->currentData().toLongLong() != link)
                        lost << QStringLiteral("the field it takes its choices from is gone");
                }
                if (marks[MarkProfiles])
                    lost << QStringLiteral("its profile ticks are as the archive has them");
            }
        } else {
            if (marks[size_t(e.nameMark)] || isNew)
                e.name->setText(functionName);
            if (marks[size_t(e.nameMark + 1)] || isNew)
                e.text->setPlainText(functionText);
        }
    }
    ChangedProps = marks;
    ChangedProps[MarkProfiles] = false;
    PropsChanged = std::find(ChangedProps.begin(), ChangedProps.end(), true) != ChangedProps.end();
    message += QStringLiteral(" Your changes to %1 are kept: check them and press Save again.").arg(what);
    if (!lost.isEmpty())
        message += QStringLiteral(" Not all of them: %1.").arg(lost.join(QStringLiteral("; ")));
    throw dv::Error(message);
}

} // namespace dv
