/*
 * Stacks the template library and the editing workspace as two sub-pages and sends commands to the
 * one shown. Opening goes from a library node through the current row of the host's dataset to the
 * workspace, and the workspace's closed signal brings the library back. That row is shared state:
 * it names the file to open, and a save may write a new name into it.
 */
#include "templates/templatespage.h"

#include "archive/dataset.h"
#include "trees/trees.h"
#include "templates/templatelibrary.h"
#include "templates/templatetree.h"
#include "templates/templateworkspace.h"

#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dv {

TemplatesPage::TemplatesPage(PageHost& host, QWidget* parent) : Page(host, parent)
{
    setObjectName(QStringLiteral("TabVorlage"));
    setWindowTitle(QStringLiteral("Vorlage"));

    PageTemplates = new QStackedWidget(this);
    PageTemplates->setObjectName(QStringLiteral("PageTemplates"));
    m_library = new TemplateLibrary(host);
    m_workspace = new TemplateWorkspace(host);
    // The order of adding fixes the stack indexes, which must match LibraryTab (0) and EditTab
    // (1).
    PageTemplates->addWidget(m_library);
    PageTemplates->addWidget(m_workspace);
    PageTemplates->setCurrentIndex(LibraryTab);
    connect(m_workspace, &TemplateWorkspace::closed, this, [this] { showLibrary(); });
    // The library tells a template's file missing by where the workspace will open it from.
    m_library->setTemplatePathResolver(
        [this](const QString& fileName) { return m_workspace->templatePath(fileName); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageTemplates);
}

int TemplatesPage::subPage() const
{
    return PageTemplates->currentIndex();
}

bool TemplatesPage::commandEnabled(Command c)
{
    if (subPage() == LibraryTab)
        return m_library->commandEnabled(c);
    return m_workspace->commandEnabled(c);
}

void TemplatesPage::runCommand(Command c)
{
    // Open and Refresh have the meanings below only while the library shows; the workspace's
    // Refresh re-reads bookmarks.
    if (subPage() != LibraryTab) {
        m_workspace->runCommand(c);
        return;
    }
    switch (c) {
    case Command::Open:
        OpenTemplate(m_library->selectedNode());
        break;
    case Command::Refresh:
        UninitTemplates();
        InitTemplates();
        break;
    default:
        m_library->runCommand(c);
        break;
    }
}

QString TemplatesPage::deleteQuestion() const
{
    return subPage() == LibraryTab ? m_library->deleteQuestion() : Page::deleteQuestion();
}

QTreeWidget* TemplatesPage::moveTree()
{
    return subPage() == LibraryTab ? m_library->tree() : nullptr;
}

void TemplatesPage::selectByKey(qint64 key)
{
    m_library->selectByKey(key);
}

void TemplatesPage::InitTemplates()
{
    m_library->InitTemplates();
}

void TemplatesPage::UninitTemplates()
{
    // Close has run when the workspace was shown; what it left open is dropped.
    m_workspace->clear();
    m_library->UninitTemplates();
    PageTemplates->setCurrentIndex(LibraryTab);
}

void TemplatesPage::showLibrary()
{
    PageTemplates->setCurrentIndex(LibraryTab);
    if (m_library->tree()->isVisible())
        m_library->tree()->setFocus();
}

void TemplatesPage::OpenTemplate(QTreeWidgetItem* node)
{
    const TTreeData* record = templateRecord(node);
    // Image 2 alone opens: folders (1), missing files (3) and read-only templates (4) are passed
    // over silently.
    if (!record || nodeImage(node) != library::TemplateImageFile)
        return;
    // The library located the template's row when the node was selected; Save relies on it.
    const archive::SharedDataset& rows = host().dataset();
    // With the dataset on another row, the wrong file would open and a save could rename the wrong
    // template.
    if (!rows.isOpen() || rows.eof() || rows.field(QStringLiteral("ID_Template")).asInteger() != record->ID)
        return;
    const QString fileName = rows.field(QStringLiteral("Template_FileName")).asString();
    m_workspace->prepareOpen();
    PageTemplates->setCurrentIndex(EditTab);
    try {
        m_workspace->openDocument(fileName);
    } catch (...) {
        // Needed besides openDocument's own cleanup, which leaves the functions tree filled.
        m_workspace->clear();
        showLibrary();
        throw;
    }
}

} // namespace dv
