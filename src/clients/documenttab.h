#pragma once

// The documents tab (TabDokument) of the Documents page: the documents of one client in the tree
// TreeDocument, hung under their templates and template folders, with the filter EDocFilter; on
// the right the word processor host MSWordOle, which shows the open document. The tab makes,
// opens, saves, closes, renames, deletes and refills documents, and answers the host's requests
// for fill values through the value resolver.

#include "pagekit/page.h"
#include "common/stringlist.h"

#include <QHash>
#include <QWidget>

class QAction;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace archive {
class SharedDataset;
}
namespace wordhost {
class TMSWordOle;
class WordHost;
} // namespace wordhost

namespace dv {

class TreeFilterControl;
struct TTreeData;

class DocumentTab : public QWidget
{
    Q_OBJECT
public:
    // Node images of the documents tree.
    enum Image
    {
        FolderImage = 1, // template folders and templates alike
        DocumentImage = 2,
        ReadOnlyDocumentImage = 4,
    };

    explicit DocumentTab(PageHost& host, QWidget* parent = nullptr);
    ~DocumentTab() override;

    // Opens the tab for the client of ParamsBefore: the template count, the client's documents in
    // the main dataset, the tree.
    void InitWordDocuments();
    // Empties the tree.
    void UninitWordDocuments();
    // Leaving the page: the tree goes, and whatever the host still holds is discarded (the main
    // window has closed the open document, asking as needed, before).
    void leave();
    void BuildTreeDocuments();

    bool commandEnabled(Command c) const;
    void runCommand(Command c);

    // A document is open: the host's State is above stLoaded.
    bool documentOpen() const;
    // Something waits for Save or Cancel, or a document is open: the selection stays put.
    bool editPending() const;

    // The branches of the shared commands.
    void DokNewCmdExecute();
    void DokOpenCmdExecute();
    void DokCloseCmdExecute();
    void DokSaveCmdExecute();
    void DokCancelCmdExecute();
    void DokAktualCmdExecute();
    // Runs "New documents" and makes the document's row and node; false when nothing was made.
    bool NewDocument();
    void SaveDocumentContent();
    void DeleteDocument();
    // The tab's own commands beside the shared ones, in its popup menu: "Export as PDF..." for the
    // selected document, "Make documents..." for many clients at once.
    bool pdfEnabled() const;
    bool batchEnabled() const;
    void ExportPdfClick();
    void MakeDocumentsClick();
    QAction* pdfAction() const { return m_pdfAction; }
    QAction* batchAction() const { return m_batchAction; }

    // Handlers.
    void TreeDocumentChange(QTreeWidgetItem* node);
    bool TreeDocumentEditing(QTreeWidgetItem* node) const;
    // The popup menu's "Rename document": starts editing the selected document's caption in place.
    void RenameDocumentClick();
    void TreeDocumentEdited(QTreeWidgetItem* node, const QString& text);
    void MSWordOleGetBookMarks(wordhost::WordHost* Sender, const StringList& Source, StringList& Dest);

    QTreeWidget* tree() const { return TreeDocument; }
    wordhost::TMSWordOle* word() const { return MSWordOle; }

    // The archive holds at least one template (read when the tab opens).
    bool HasTemplates = false;
    // A document's caption was edited and the new name is not saved yet.
    bool DocumentNameChanged = false;

private:
    void buildLayout();
    void addRenameEntry();
    void addBatchCommand();
    void addTabCommand(QAction* action, bool (DocumentTab::*enabled)() const, void (DocumentTab::*execute)());
    void prepareHost();
    void openDocuments();
    bool selectionFrozen() const;
    void updateFrozen();
    bool datasetEditing() const;
    QTreeWidgetItem* selectedNode() const;
    // The node that Save, Close and Refresh bookmarks act on: while a document is open, its own
    // node, whatever the tree shows selected; otherwise the selected node.
    QTreeWidgetItem* commandNode() const;
    // The node of the document with that key, or null.
    QTreeWidgetItem* documentNode(qint64 key) const;
    // The record of a document node; null for any other node.
    static TTreeData* documentRecord(QTreeWidgetItem* node);
    // Makes the node's row the current row; an error when the archive no longer holds it.
    void moveToDocumentRow(const TTreeData& record);
    // The documents tree's node of the picker's template, copied with its missing ancestors.
    QTreeWidgetItem* templateNodeFor(QTreeWidgetItem* pickerNode);
    void selectNode(QTreeWidgetItem* node);
    void deleteDocumentNode(QTreeWidgetItem* node);
    void setDocumentPanel(const QString& name);
    // The owner's answer for the ties: the client's values from the resolver.
    StringList resolveTies(const StringList& ties);
    // A new document from the template filled by the engine into the host (bytes only; the office
    // shows them on activation). False when the office is to make it.
    bool newByEngine(const QString& templateFileName);
    // Refresh bookmarks of the selected stored document that is not open: its stored bytes filled
    // again by the engine. False when the engine leaves it alone.
    bool refillStoredByEngine();

    PageHost& m_host;
    // The main dataset while the tab holds the documents statement; null otherwise.
    archive::SharedDataset* m_dataset = nullptr;
    QHash<qint64, int> m_rowOfDocument;
    // The document whose content the host holds (its ID_Document), 0 when it holds none of ours.
    qint64 m_hostDocument = 0;
    bool m_hostPrepared = false;
    // The new document the host holds was filled by the engine; what it wrote is still unsaved.
    bool m_newByEngine = false;
    bool m_newFilled = false;
    bool m_treeChanging = false;

    QTreeWidget* TreeDocument = nullptr;
    QLineEdit* EDocFilter = nullptr;
    TreeFilterControl* m_filter = nullptr;
    QWidget* PanelWord = nullptr;
    QAction* m_pdfAction = nullptr;
    // Where the last PDF went.
    QString m_pdfFolder;
    QAction* m_batchAction = nullptr;
    wordhost::TMSWordOle* MSWordOle = nullptr;
};

} // namespace dv
