// The library's commands: their enable rules, New template, New folder, Delete, Save and Cancel.

#include "templates/templatelibrary.h"

#include "archive/catalogue.h"
#include "archive/dataset.h"
#include "archive/keys.h"
#include "archive/query.h"
#include "common/error.h"
#include "pagekit/archiverows.h"
#include "pagekit/commandbranches.h"
#include "templates/templatefile.h"
#include "templates/templatetree.h"
#include "trees/treedrag.h"
#include "trees/trees.h"
#include "trees/treeview.h"
#include <QScopedValueRollback>

#include <QLineEdit>
#include <QTreeWidget>

namespace dv {

using namespace library;

bool TemplateLibrary::commandEnabled(Command c) const
{
    QTreeWidgetItem* node = selectedNode();
    switch (c) {
    case Command::New:
    case Command::NewFolder:
        // Not while a row is edited: the new node reloads the rows, which would drop the edit and
        // leave a caption that no row holds.
        return templateRecord(node) && !editing();
    case Command::Open:
        return hasTwoNodes(TreeTemplate) && nodeImage(node) == TemplateImageFile && !editing();
    case Command::Delete:
        return node && nodeImage(node) != RootImage && node->childCount() == 0 && !editing();
    case Command::Save:
    case Command::Cancel:
        return editing();
    case Command::Refresh:
        return !editing();
    default:
        return false;
    }
}

void TemplateLibrary::runCommand(Command c)
{
    runBranch(this, c,
              {{Command::New, &TemplateLibrary::NeueNodeTemplate},
               {Command::NewFolder, &TemplateLibrary::NeueNodeFolder},
               {Command::Delete, &TemplateLibrary::DeleteTemplate},
               {Command::Save, &TemplateLibrary::DokSaveCmdExecute},
               {Command::Cancel, &TemplateLibrary::DokCancelCmdExecute}});
}

void TemplateLibrary::NeueNodeTemplate()
{
    makeNode(true);
}

void TemplateLibrary::NeueNodeFolder()
{
    makeNode(false);
}

void TemplateLibrary::makeNode(bool templ)
{
    QTreeWidgetItem* selected = selectedNode();
    if (!templateRecord(selected) || !m_dataset)
        return;
    TreeNode* node = nullptr;
    {
        QScopedValueRollback<bool> updating(m_host.Updating, true);
        const qint64 key = archive::NextKey(m_host.connection(), QStringLiteral("ID_Template"));

        // The root and a folder take the new node; a template hands it to its own folder.
        QTreeWidgetItem* folder = isTemplateNode(selected) ? selected->parent() : selected;
        const TTreeData* folderRecord = templateRecord(folder);
        const qint64 idParent = folderRecord ? folderRecord->ID : 0;
        QTreeWidgetItem* under = folder ? folder : TreeTemplate->invisibleRootItem();
        const QString base =
            nodeImage(folder) == RootImage || !folder
                ? m_host.text(templ ? QStringLiteral("NewTemplateName") : QStringLiteral("NewFolderName"))
                : folder->text(0);
        const QString name = MakeUniqueChildName(under, base);

        archive::Command& insert = m_host.command();
        insert.setSql(QString::fromLatin1(archive::SqlInsertTemplate));
        insert.params().clear();
        insert.setParam(QStringLiteral("ID_Template"), key);
        insert.setParam(QStringLiteral("ID_Parent"), idParent);
        insert.setParam(QStringLiteral("Template_Name"), name);
        insert.setParam(QStringLiteral("Template_FileName"), QVariant()); // NULL: no file yet
        insert.setParam(QStringLiteral("Template_ReadOnly"), 0);
        insert.setParam(QStringLiteral("Template"), templ ? 1 : 0);
        // The row first, then the node: a refused insert leaves no node that names nothing.
        insert.execute();

        TTreeData record;
        record.ID = qint32(key);
        record.ID_Parent = qint32(idParent);
        record.Name = name;
        record.Template = templ ? 1 : 0;
        record.ReadOnly = 0;
        node = new TreeNode(name, makeRecord(std::move(record)));
        setNodeImage(TreeTemplate, node, templ ? TemplateImageFile : FolderImage);
        under->addChild(node);
        openTemplates();
    }
    selectAndShow(TreeTemplate, node);
    // The user types the name next: the whole proposal is selected, so typing replaces it.
    DBEditName->setFocus();
    DBEditName->selectAll();
}

namespace {

// The documents that the archive's relation deletes with a template, and the clients they belong to.
const char* const SqlCountTemplateDocuments = "SELECT Count(0) AS Documents, Count(DISTINCT ID) AS Clients "
                                              "FROM Documents WHERE ID_Template=:ID_Template";

QString countOf(qint64 n, const char* one, const char* many)
{
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
}

} // namespace

QString TemplateLibrary::deleteQuestion() const
{
    const QString plain = m_host.text(QStringLiteral("MessageDelete"));
    QTreeWidgetItem* node = selectedNode();
    const TTreeData* record = templateRecord(node);
    if (!record || !isTemplateNode(node))
        return plain;
    archive::Query count(m_host.connection());
    count.setSql(QString::fromLatin1(SqlCountTemplateDocuments));
    count.setParam(QStringLiteral("ID_Template"), qint64(record->ID));
    count.open();
    const qint64 documents = count.eof() ? 0 : count.field(QStringLiteral("Documents")).asInteger();
    if (documents == 0)
        return plain;
    const qint64 clients = count.field(QStringLiteral("Clients")).asInteger();
    // "Do you really want to delete?" goes on before its question mark.
    QString question = plain;
    if (question.endsWith(u'?'))
        question.chop(1);
    return question + QStringLiteral(" the template \"%1\" and its %2 of %3?")
                          .arg(node->text(0), countOf(documents, "document", "documents"),
                               countOf(clients, "client", "clients"));
}

void TemplateLibrary::DeleteTemplate()
{
    QTreeWidgetItem* node = selectedNode();
    const TTreeData* record = templateRecord(node);
    if (!record || !m_dataset || nodeImage(node) == RootImage)
        return;
    // The selected node's own key: when its row was not found (deleted meanwhile by another copy of
    // the program) the current row is another one, and that one must not go. The archive's relation
    // takes the template's documents, of every client, with it.
    executeForKey(m_host.command(), archive::SqlDeleteTemplate, QStringLiteral("ID_Template"), record->ID);
    openTemplates();
    delete node;
}

void TemplateLibrary::moveTemplate(QTreeWidgetItem* dragNode, QTreeWidgetItem* dropNode)
{
    if (!m_dataset || editing())
        return;
    moveAndWrite(TreeTemplate, dragNode, dropNode,
                 {m_host.command(), archive::SqlMoveTemplate,
                  [this] {
                      openTemplates();
                      BuildTreeTemplate();
                  },
                  [this] { openTemplates(); }, [this](QTreeWidgetItem* node) { TreeTemplateChange(node); }});
}

void TemplateLibrary::DokSaveCmdExecute()
{
    if (!editing())
        return;
    // The engine refuses an empty name too, in its own words; the user reads these.
    if (DBEditName->text().isEmpty())
        throw dv::Error(QStringLiteral("The name must not be empty."));
    // A file name given by hand or kept from the dialog is checked as the dialog's choice is: the row
    // stays in edit, so it can be corrected or cancelled.
    const QString fileName = DBEditFileName->text();
    if (selectedTemplateOfRow() && !fileName.isEmpty() && fileName != m_fileNameBeforeEdit)
        checkTemplateFile(m_templatePath ? m_templatePath(fileName) : fileName);
    m_dataset->post();
}

void TemplateLibrary::DokCancelCmdExecute()
{
    if (editing())
        m_dataset->cancel();
}

} // namespace dv
