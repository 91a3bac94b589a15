#include "templates/templatespage.h"

#include "templates/templatelibrary.h"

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
    TabEdit = new QWidget;
    TabEdit->setObjectName(QStringLiteral("TabEdit"));
    PageTemplates->addWidget(m_library);
    PageTemplates->addWidget(TabEdit);
    PageTemplates->setCurrentIndex(LibraryTab);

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
    return false;
}

void TemplatesPage::runCommand(Command c)
{
    if (subPage() != LibraryTab)
        return;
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
    m_library->UninitTemplates();
    PageTemplates->setCurrentIndex(LibraryTab);
}

void TemplatesPage::OpenTemplate(QTreeWidgetItem* node)
{
    if (!node)
        return;
    PageTemplates->setCurrentIndex(EditTab);
}

} // namespace dv
