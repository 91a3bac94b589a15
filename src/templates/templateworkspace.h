#pragma once

// The template workspace (TabEdit) of the Templates page: the template of the library's current
// row in the office, its bookmarks in ListName, and the functions tree TreeFunctions in which the
// user ties the selected bookmark to a field, a stored query or a link list. The ties go into the
// template when it is saved.

#include "pagekit/page.h"

#include <QStringList>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace wordhost {
class TMSWordOle;
}

namespace dv {

class TemplateWorkspace : public QWidget
{
    Q_OBJECT
public:
    explicit TemplateWorkspace(PageHost& host, QWidget* parent = nullptr);
    ~TemplateWorkspace() override;

    // Opening runs in two steps around showing the sub-page: prepareOpen clears the flags and
    // builds the functions tree; openDocument loads the file named (a new template when empty),
    // activates it and lists its bookmarks. When openDocument fails the workspace holds nothing.
    void prepareOpen();
    void openDocument(const QString& fileName);

    // The workspace's enable rules and branches of the shared commands.
    bool commandEnabled(Command c) const;
    void runCommand(Command c);

    // Leaving the page: the document (if Close left one) is discarded, the list and the tree emptied.
    void clear();

    // Operations and handlers.
    void BuildTreeFunctions();
    void FillListBookMarks();
    void ReadBookmarks();
    void ListNameChange();
    void AssignFunction(QTreeWidgetItem* node);
    void StoreBookmarkAssignments();
    // False when the user cancelled the file dialog and nothing was written.
    bool SaveTemplateFile();
    void DokSaveCmdExecute();
    void DokCloseCmdExecute();
    void DokCancelCmdExecute();
    void DokAktualCmdExecute();

    // Set by an assignment, cleared by opening, Save and Cancel.
    bool BookmarksChanged = false;

    wordhost::TMSWordOle* wordHost() const { return MSWordOleTemplate; }
    // Where the workspace's host looks for the template file stored under that name.
    QString templatePath(const QString& fileName);
    QComboBox* bookmarkList() const { return ListName; }
    QTreeWidget* functionTree() const { return TreeFunctions; }
    // The key tied to the bookmark at the list's position; 0 when none.
    qint64 bookmarkKey(int index) const;

Q_SIGNALS:
    // Close has closed the document: the page shows the library again.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void prepareHost();
    bool running() const;
    // The file the template is saved in next, after asking about macros a Word format would drop.
    QString saveTarget(const QString& fileName);
    // Whether tied bookmarks were renamed, as the user agreed, for the Word format of the file.
    bool renameForWordFormat(const QString& fileName);
    void storeFileName(const QString& fileName);
    QString rowFileName() const;

    PageHost& m_host;
    bool m_hostPrepared = false;
    // Ties copied into the host's list and not yet written to a file.
    bool m_tiesUnwritten = false;
    // Macro modules the user agreed to lose by saving in a Word format.
    QStringList m_droppedMacros;

    QComboBox* ListName = nullptr;
    QTreeWidget* TreeFunctions = nullptr;
    wordhost::TMSWordOle* MSWordOleTemplate = nullptr;
};

} // namespace dv
