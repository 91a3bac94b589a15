#pragma once

#include "common/stringlist.h"

#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QTreeWidget;

namespace resolver {
class TDB2List;
class ResolverParams;
} // namespace resolver

namespace wordhost {
class TMSWordOle;
} // namespace wordhost
namespace archive {
class Connection;
class SharedDataset;
class Command;
} // namespace archive

namespace dv {

// The shared commands of the one action list: each runs the branch of the page shown.
enum class Command
{
    NewFolder, // DokNeuGroupCmd
    New,       // DokNewCmd
    Open,      // DokOpenCmd
    Close,     // DokCloseCmd
    Delete,    // DokDelCmd
    Save,      // DokSaveCmd
    Cancel,    // DokCancelCmd
    Refresh,   // DokAktualCmd
    First,     // DataSetFirst
    Prior,     // DataSetPrior
    Next,      // DataSetNext
    Last,      // DataSetLast
};
inline constexpr int CommandCount = 12;
inline bool isTreeMove(Command c)
{
    return c >= Command::First;
}

// The status bar's panels, in order: "MESSAGE:", "ID:", "NAME:", "DOCUMENT:".
enum class StatusPanel
{
    Message,
    Id,
    Name,
    Document,
};

// What the main window offers its pages: the shared archive objects, the parameter lists, the hidden
// texts, the questions, the commands, the popup menus and the status bar.
class PageHost
{
public:
    virtual ~PageHost() = default;

    // The main window's connection and the objects on it. Throw the start-up error when the archive
    // could not be opened.
    virtual archive::Connection& connection() = 0;
    virtual archive::SharedDataset& dataset() = 0;
    virtual archive::Command& command() = 0;

    // ParamsBefore and ParamsAfter (name=value, matched without regard to case), with the steps
    // that set them for a selected client, and the value resolver that asks for them.
    virtual resolver::ResolverParams& params() = 0;
    virtual StringList& paramsBefore() = 0;
    virtual StringList& paramsAfter() = 0;
    virtual resolver::TDB2List& valueResolver() = 0;

    // The caption of the main window's hidden label of that name (MessageSave, NameClients, ...).
    virtual QString text(const QString& label) const = 0;
    virtual QString appTitle() const = 0;
    virtual QString programFolder() const = 0;

    // A Yes/No question owned by the main window, titled with its current caption. True for Yes.
    virtual bool ask(const QString& question) = 0;

    // A shared command's enable rule on the page shown, and running it as from code: the rule first,
    // and nothing when it gives disabled. True when it ran.
    virtual bool commandEnabled(Command c) = 0;
    virtual bool runCommand(Command c) = 0;
    virtual QAction* action(Command c) = 0;

    // MenuClientTree, MenuDokumentTree, MenuTemplateTree, MenuDBTree.
    virtual QMenu* popupMenu(const QString& name) = 0;

    virtual QString statusText(StatusPanel panel) const = 0;
    virtual void setStatusText(StatusPanel panel, const QString& text) = 0;
    // Cuts every panel's text after its first ":".
    virtual void resetStatusBar() = 0;

    // Gives a page's word processor host what every host of the window shares: the program's one
    // office, the program and data folders, the macro template, the status bar for its notices, and
    // showing documents in place where the window system allows it (else in the office's own window,
    // or hidden where there is no window system).
    virtual void prepareWordHost(wordhost::TMSWordOle& host) = 0;
    // Call before a document command that needs the office: returns once it answers. While it is
    // still starting, the cursor is busy and the status bar says so. Throws dv::Error when it cannot
    // be started.
    virtual void waitForOffice() = 0;

    // Set while the program itself moves rows or creates nodes, so that editors' change handlers
    // keep still.
    bool Updating = false;
    // A tree drag has started and not yet been dropped or cancelled.
    bool DragPending = false;
};

// One of the four pages of MainPage. The widget is the page's tab sheet; its sub-pages are a page control
// with hidden tabs. The main window routes every shared command to the page shown and never looks inside.
class Page : public QWidget
{
    Q_OBJECT
public:
    explicit Page(PageHost& host, QWidget* parent = nullptr) : QWidget(parent), m_host(host) {}

    // The window caption while the page is shown is AppTitle + " - " + this.
    virtual QString pageName() const = 0;
    virtual int helpContext() const = 0;
    virtual int subPage() const = 0;

    // Init…: loads the page's statement and builds its trees.
    virtual void enter() = 0;
    // Uninit…: empties the page and shows its first sub-page. The main window has already offered to
    // save (or closed the open document) before it calls this.
    virtual void leave() = 0;

    // The enable rule and the action of a shared command other than the tree moves, for the sub-page
    // shown. The default is the routing matrix's "never".
    virtual bool commandEnabled(Command c) { return false; }
    virtual void runCommand(Command c) {}

    // The question Delete asks on the sub-page shown before it runs: by default "Do you really want to
    // delete?" (MessageDelete).
    virtual QString deleteQuestion() const { return m_host.text(QStringLiteral("MessageDelete")); }

    // The tree that First, Prior, Next and Last move in on the sub-page shown; none disables them.
    virtual QTreeWidget* moveTree() { return nullptr; }
    // The moves are disabled while an edit is pending: by default while Save is enabled.
    virtual bool editPending() { return commandEnabled(Command::Save); }
    // A document is held on the sub-page shown: leaving the page runs Close, which asks its own question,
    // instead of offering to save.
    virtual bool closesOnLeave() { return false; }

    // Selects the node of the page's tree whose record key is key; none leaves the tree without a
    // selection. The Documents command reselects the client it came from with this.
    virtual void selectByKey(qint64 key) {}

protected:
    PageHost& host() const { return m_host; }

private:
    PageHost& m_host;
};

} // namespace dv
