#pragma once

// The template library (TabNew) of the Templates page: the tree of template folders and templates
// with its filter on the left; on the right the selected node's name, and for a template its file
// and its read-only flag, all bound to the shared dataset. The library holds the tree's commands.

#include "pagekit/page.h"
#include "templates/templaterows.h"

#include <QHash>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace archive {
class SharedDataset;
}

namespace dv {

class TreeDrag;
class TreeFilterControl;

class DataCheck;
class DataEdit;

class TemplateLibrary : public QWidget
{
    Q_OBJECT
public:
    explicit TemplateLibrary(PageHost& host, QWidget* parent = nullptr);
    ~TemplateLibrary() override;

    // Entering and leaving the page, as far as the library goes. The main window has offered to
    // save before leaving.
    void InitTemplates();
    void UninitTemplates();

    // The library's enable rules of the shared commands (not the tree moves), and the branches of
    // those that act on the library alone. Open and Refresh are the page's.
    bool commandEnabled(Command c) const;
    void runCommand(Command c);

    QTreeWidget* tree() const { return TreeTemplate; }
    // Where the office host looks for a template file: whether a template's file exists is
    // answered there. Without one, a name is taken as it stands.
    void setTemplatePathResolver(TemplatePathResolver resolvePath)
    {
        m_templatePath = std::move(resolvePath);
    }
    // The selected node, or null.
    QTreeWidgetItem* selectedNode() const;
    void selectByKey(qint64 key);

    // Operations and handlers.
    void BuildTreeTemplate();
    void TreeTemplateChange(QTreeWidgetItem* node);
    // The selection may move only while Save is disabled.
    bool TreeTemplateChanging() const;
    void DBEditNameChange();
    void DBEditFileNameChange();
    void DBReadOnlyClick();
    void BOpenDialogClick();
    void NeueNodeTemplate();
    void NeueNodeFolder();
    // Delete's question: for a template with documents it names the template and how many documents
    // of how many clients go with it.
    QString deleteQuestion() const;
    void DeleteTemplate();
    void DokSaveCmdExecute();
    void DokCancelCmdExecute();
    // Moves a template or folder below another folder (or the root), in the tree and the archive.
    void moveTemplate(QTreeWidgetItem* dragNode, QTreeWidgetItem* dropNode);

private:
    void buildLayout();
    void openTemplates();
    void hideEditors();
    void makeNode(bool templ);
    void datasetStateChanged();
    // The selected template when the dataset's current row is its row; null otherwise.
    QTreeWidgetItem* selectedTemplateOfRow() const;
    bool currentRowIs(qint64 key) const;
    // The image of the selected template from what the editors show now.
    void followEditors();
    bool editing() const;

    PageHost& m_host;
    // The shared dataset while the library holds the templates statement; null otherwise.
    archive::SharedDataset* m_dataset = nullptr;
    // Row of each template key in the shared dataset, rebuilt whenever it is opened.
    QHash<qint64, int> m_rowOfKey;
    QList<QMetaObject::Connection> m_watches;
    TemplatePathResolver m_templatePath;
    // The file name of the row as it was when its edit began.
    QString m_fileNameBeforeEdit;

    QWidget* PanelTreeTemplate = nullptr;
    QTreeWidget* TreeTemplate = nullptr;
    QLineEdit* ETemplateFilter = nullptr;
    TreeFilterControl* m_filter = nullptr;
    TreeDrag* m_drag = nullptr;
    QWidget* PanelNode = nullptr;
    QGroupBox* GBNodeName = nullptr;
    QLineEdit* DBEditName = nullptr;
    QGroupBox* GBNodeFileName = nullptr;
    QLineEdit* DBEditFileName = nullptr;
    QToolButton* BOpenDialog = nullptr;
    QCheckBox* DBReadOnly = nullptr;
    DataEdit* m_nameLink = nullptr;
    DataEdit* m_fileLink = nullptr;
    DataCheck* m_readOnlyLink = nullptr;
};

} // namespace dv
