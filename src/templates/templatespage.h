#pragma once

#include "pagekit/page.h"

class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace dv {

class TemplateLibrary;
class TemplateWorkspace;

// The Templates page (TabVorlage): the template library (TabNew) and the workspace where a template
// is edited (TabEdit).
class TemplatesPage : public Page
{
    Q_OBJECT
public:
    enum SubPage
    {
        LibraryTab = 0, // TabNew
        EditTab = 1,    // TabEdit
    };

    explicit TemplatesPage(PageHost& host, QWidget* parent = nullptr);

    QString pageName() const override { return QStringLiteral("Templates"); }
    int helpContext() const override { return 2; }
    int subPage() const override;
    void enter() override { InitTemplates(); }
    void leave() override { UninitTemplates(); }

    bool commandEnabled(Command c) override;
    void runCommand(Command c) override;
    QTreeWidget* moveTree() override;
    QString deleteQuestion() const override;
    bool closesOnLeave() override { return subPage() == EditTab; }
    void selectByKey(qint64 key) override;

    void InitTemplates();
    void UninitTemplates();
    // Open on a template of the library (image 2): the template goes to the workspace. When it
    // cannot be opened the library is shown again, as it was, and the error passed on.
    void OpenTemplate(QTreeWidgetItem* node);

    TemplateLibrary* library() const { return m_library; }
    TemplateWorkspace* workspace() const { return m_workspace; }

private:
    void showLibrary();

    QStackedWidget* PageTemplates;
    TemplateLibrary* m_library;
    TemplateWorkspace* m_workspace;
};

} // namespace dv
