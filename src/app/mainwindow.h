#pragma once

#include "pagekit/page.h"
#include "resolver/DB2List.h"
#include "resolver/params.h"

#include <QCoreApplication>
#include <QHash>
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>

class QLabel;
class QStackedWidget;

namespace office {
class Office;
} // namespace office
namespace archive {
class Connection;
class SharedDataset;
class Command;
} // namespace archive

// TMainWindow: the one main window. It owns the archive connection and the objects on it, the action
// list, the four pages, and routes every shared command to the page shown.
class TMainWindow : public QMainWindow, public dv::PageHost
{
    Q_OBJECT
public:
    enum PageIndex
    {
        DocumentsPage = 0,
        TemplatesPage = 1,
        DBPage = 2,
        UtilsPage = 3,
    };

    // Makes the page of an index; where it gives none (or there is no factory), the program's own page.
    using PageFactory = std::function<dv::Page*(int index, dv::PageHost& host)>;

    // programFile names the workspace files (BasePath); FormCreate runs here.
    explicit TMainWindow(const QString& programFile = QCoreApplication::applicationFilePath(),
                         const PageFactory& pages = {});
    ~TMainWindow() override;

    const QString& basePath() const { return BasePath; }
    const QString& archivePath() const { return ArchivePath; }
    const QString& helpFile() const { return HelpFile; }
    const QString& connectionString() const { return ConnectionString; }
    // The error that kept FormCreate from opening the archive; "" when it is open.
    const QString& startError() const { return m_startError; }

    int shownPage() const;
    dv::Page* page(int index) const;

    // The page commands and their enable rules.
    void DocumentsExecute();
    bool DocumentsUpdate() const;
    void TemplatesExecute();
    bool TemplatesUpdate() const;
    void DBExecute();
    bool DBUpdate() const;
    void UtilsExecute();
    bool UtilsUpdate() const;
    // Asks for a file and writes a copy of the archive there, consistent while the archive is in use.
    void BackupExecute();
    void QuitExecute();
    void HelpCmdExecute();
    void AboutExecute();

    // What the idle time does: every enable rule recomputed, the Documents image chosen.
    void updateActions();

    // dv::PageHost
    archive::Connection& connection() override;
    archive::SharedDataset& dataset() override;
    archive::Command& command() override;
    resolver::ResolverParams& params() override { return Params; }
    dv::StringList& paramsBefore() override { return Params.ParamsBefore; }
    dv::StringList& paramsAfter() override { return Params.ParamsAfter; }
    resolver::TDB2List& valueResolver() override { return *DB2List; }
    QString text(const QString& label) const override;
    QString appTitle() const override { return AppTitle; }
    QString programFolder() const override { return ProgramFolder; }
    bool ask(const QString& question) override;
    bool commandEnabled(dv::Command c) override;
    bool runCommand(dv::Command c) override;
    QAction* action(dv::Command c) override;
    QMenu* popupMenu(const QString& name) override;
    QString statusText(dv::StatusPanel panel) const override;
    void setStatusText(dv::StatusPanel panel, const QString& text) override;
    void resetStatusBar() override;
    void prepareWordHost(wordhost::TMSWordOle& host) override;
    void waitForOffice() override;

    // The program's one office, made on first use (not started by that).
    office::Office& officeInstance();
    // Starts the office in the background (again, while its profile is being prepared).
    void launchOffice();
    // The program starts the office in the background when the window is first shown, so that the
    // first document command does not wait for it (off by default: tests make many windows).
    void setStartOfficeWhenShown(bool start) { m_startOfficeWhenShown = start; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // The first show starts the office in the background.
    void showEvent(QShowEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void buildPopupMenus();
    void buildHiddenLabels();
    void buildPages(const PageFactory& pages);

    void FormCreate(const QString& programFile);
    void FormClose();
    void FormDestroy();

    // The shared commands' execute handler (DokNewCmdExecute, DataSetFirstExecute, ...), by command.
    void commandExecute(dv::Command c);
    void leaveShownPage();
    void enterPage(int index);
    void switchToPage(int index);
    void trigger(const std::function<void()>& handler);

    QString AppTitle;
    QString BasePath;
    QString ArchivePath;
    QString ProgramFolder;
    QString HelpFile;
    QString ConnectionString;
    QString m_startError;

    // Declared in this order so that they go in the reverse one: the command and the dataset before
    // the connection they run on.
    std::unique_ptr<archive::Connection> ADOConnection;
    std::unique_ptr<archive::SharedDataset> ADOQuery;
    std::unique_ptr<archive::Command> ADOCommand;
    // ParamsBefore and ParamsAfter, and the owner's answers to the resolver's parameter questions.
    resolver::ResolverParams Params;
    std::unique_ptr<resolver::TDB2List> DB2List;

    // Goes after the pages (the destructor deletes them first), whose hosts hold its documents.
    std::unique_ptr<office::Office> m_office;
    bool m_officeLaunched = false;
    // What the status bar said while no office ran (its end, a failed start); it goes once one runs.
    QString m_officeNotice;
    bool m_startOfficeWhenShown = false;

    QStackedWidget* MainPage = nullptr;
    std::array<dv::Page*, 4> m_pages{};
    std::array<QAction*, dv::CommandCount> m_shared{};
    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_popups;
    QHash<QString, QLabel*> m_hiddenLabels;
    std::array<QLabel*, 4> m_statusPanels{};
    bool m_routing = false; // pages exist and the idle update may ask them
};
