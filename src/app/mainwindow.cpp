/*
 * Builds the main window from the command tables and acts as the host that its four pages work
 * through. Triggered actions and popup items pass through trigger(), which guards against errors;
 * shared commands then go to runCommand(), which asks the shown page whether the command is
 * allowed before carrying it out. A page switch leaves the old page first, which may close or
 * save, and then enters the new one. The window also owns the archive connection, the value
 * resolver and the office, which is created on first use. Command states are refreshed whenever
 * the event loop goes idle.
 */
#include "app/mainwindow.h"
#include "common/datafolder.h"

#include "app/about.h"
#include "app/commands.h"
#include "app/startup.h"
#include "archive/archive.h"
#include "archive/backup.h"
#include "archive/busywait.h"
#include "archive/dataset.h"
#include "clients/documentspage.h"
#include "designer/databasepage.h"
#include "pagekit/application.h"
#include "pagekit/dialogs.h"
#include "pagekit/images.h"
#include "pagekit/language.h"
#include "templates/templatespage.h"
#include "trees/treemoves.h"
#include "utils/utilspage.h"
#include "wordhost/hostfiles.h"
#include "wordhost/office/office.h"
#include "wordhost/ui/mswordole.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

using dv::Command;

namespace {

// Indexes other than the first three give the utilities page, so callers must keep to 0 to 3.
dv::Page* makeStandardPage(int index, dv::PageHost& host)
{
    switch (index) {
    case TMainWindow::DocumentsPage:
        return new dv::DocumentsPage(host);
    case TMainWindow::TemplatesPage:
        return new dv::TemplatesPage(host);
    case TMainWindow::DBPage:
        return new dv::DatabasePage(host);
    default:
        return new dv::UtilsPage(host);
    }
}

// The three arrays run in parallel and are indexed like m_statusPanels. The colon in each caption
// matters: withCaption() and resetStatusBar() cut the text there to keep the caption.
constexpr int statusWidths[4] = {250, 70, 200, 50};
const char* const statusTexts[4] = {"MESSAGE:", "ID:", "NAME:", "DOCUMENT:"};
const char* const statusNames[4] = {"StatusMessage", "StatusID", "StatusName", "StatusDocument"};

} // namespace

TMainWindow::TMainWindow(const QString& programFile, const PageFactory& pages)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Dorvalis"));
    setWindowIcon(dv::images::programIcon());
    setMinimumSize(800, 580);
    resize(960, 660);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    // The order counts: menus, toolbar and popup menus look up actions that buildActions() has
    // made, and the pages come last because they are given this window as their host.
    buildHiddenLabels();
    buildActions();
    buildMenus();
    buildToolBar();
    buildPopupMenus();
    buildStatusBar();
    buildPages(pages);

    // aboutToBlock comes when the event loop has nothing left to do, so command states follow
    // changes in the pages without the pages having to report them.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TMainWindow::updateActions);
    archive::setBusyWaitObserver(&dv::followArchiveWait);
    // From here on updateActions() does its work; earlier calls return at once.
    m_routing = true;

    // An error here is shown and the window still comes up, without the archive; every later
    // operation on the archive then fails with the same message.
    dv::runGuarded([&] { FormCreate(programFile); });
}

TMainWindow::~TMainWindow()
{
    // Without this an idle moment during the teardown could call updateActions() while the pages
    // are going away.
    disconnect(QAbstractEventDispatcher::instance(), nullptr, this, nullptr);
    // Leaving the shown page can fail, for instance while saving; the guard keeps such an error
    // from escaping the destructor.
    dv::runGuarded([&] { FormDestroy(); });
    archive::setBusyWaitObserver({});
    m_routing = false;
    // The pages go before the archive objects they may hold on to.
    delete MainPage;
    // With a null MainPage shownPage() returns -1, and page() then returns null instead of a
    // deleted page.
    MainPage = nullptr;
    m_pages = {};
    // The archive file alone is then the whole archive, also while another program keeps it open.
    if (ADOConnection)
        archive::checkpoint(*ADOConnection);
}

// Works out the paths, then opens the archive and enters the documents page. For a program file
// /opt/app/tool.bin, BasePath is /opt/app/tool and ProgramFolder is /opt/app/ with its closing
// slash. A failure to open is kept in m_startError and thrown on.
void TMainWindow::FormCreate(const QString& programFile)
{
    const QFileInfo program(programFile);
    BasePath = program.absolutePath() + u'/' + program.completeBaseName();
    ProgramFolder = program.absolutePath() + u'/';
    const dv::ArchivePlace place = dv::archivePlace(programFile);
    ArchivePath = place.path;
    HelpFile = dv::helpFileFor(BasePath, dv::languageId(QLocale()));
    AppTitle = windowTitle();
    dv::setApplicationTitle(AppTitle);
    ConnectionString = archive::connectionStringFor(ArchivePath);

    // The value resolver keeps a connection of its own to the same archive; it opens it on first use.
    DB2List = std::make_unique<resolver::TDB2List>();
    Params.attach(*DB2List);
    DB2List->SetConnectionString(ConnectionString);

    try {
        // The file must exist before it is opened, and the dataset and the command both work on
        // the opened connection.
        archive::createIfMissing(ArchivePath);
        ADOConnection = archive::open(ArchivePath);
        ADOQuery = std::make_unique<archive::SharedDataset>(*ADOConnection);
        ADOCommand = std::make_unique<archive::Command>(*ADOConnection);
    } catch (const dv::Error& e) {
        // A notice about the archive's place is joined to the error, so the user gets one message
        // with both. When opening succeeds the notice is shown by itself further down.
        if (place.notice.isEmpty()) {
            m_startError = e.message();
            throw;
        }
        m_startError = place.notice + QStringLiteral("\n\n") + e.message();
        throw archive::DbError(m_startError);
    }
    if (!place.notice.isEmpty())
        dv::Ui::showError(this, AppTitle, place.notice);
    // Reached only with an open archive. After a failure the documents page is visible but has not
    // been entered.
    enterPage(DocumentsPage);
}

void TMainWindow::FormClose()
{
    // Does nothing if the shown page does not allow Close at the moment.
    runCommand(Command::Close);
}

void TMainWindow::FormDestroy()
{
    // The page is left first, while the resolver, its parameters and the archive still exist,
    // because leaving may save or close.
    if (m_routing)
        leaveShownPage();
    DB2List.reset(); // closes its own connection
    Params.ParamsBefore.clear();
    Params.ParamsAfter.clear();
}

// ---- the office ----

namespace {

// Whether the office can open windows here: a display it can reach with its X11 backend, and a GUI
// that is on screen (the offscreen and minimal platforms of tests and scripts are not).
bool officeHasWindows()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    // A Wayland session that also runs an X server sets DISPLAY and passes this test.
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

// The panel's caption ("MESSAGE:") followed by text.
QString withCaption(const QString& panelText, const QString& text)
{
    // Cuts at the first colon, so colons in the old message do no harm: "MESSAGE:Error: x" with
    // the text "Done" gives "MESSAGE:Done". No space is added, and a panel text without a colon is
    // replaced entirely.
    const int colon = panelText.indexOf(u':');
    return (colon < 0 ? QString() : panelText.left(colon + 1)) + text;
}

} // namespace

// Creates the office object on first use and keeps it for the window's life. Whether it runs
// headless is decided at that moment and not looked at again. Starting it is the task of
// launchOffice() and waitForOffice().
office::Office& TMainWindow::officeInstance()
{
    if (!m_office) {
        office::OfficeOptions options;
        options.dataDir = dv::userDataFolder();
        options.headless = !officeHasWindows();
        m_office = std::make_unique<office::Office>(options);
    }
    return *m_office;
}

void TMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window can be shown more than once; the flag keeps the launch to the first time.
    if (m_officeLaunched || !m_startOfficeWhenShown)
        return;
    m_officeLaunched = true;
    // After the window is drawn: the office boots while the user looks at the clients.
    // A failure here only shows in the status bar; the first document command reports it in full.
    QTimer::singleShot(0, this, &TMainWindow::launchOffice);
}

// Calls itself again every 100 ms while the profile is being prepared, so the window stays usable
// in the meantime. An error ends the repetition.
void TMainWindow::launchOffice()
{
    try {
        office::Office& office = officeInstance();
        office.launch();
        // The first start on a new data folder prepares the office's profile in the background.
        if (office.isPreparing())
            QTimer::singleShot(100, this, &TMainWindow::launchOffice);
    } catch (const dv::Error& e) {
        setStatusText(dv::StatusPanel::Message,
                      withCaption(statusText(dv::StatusPanel::Message), e.message()));
        // Remembered exactly as the panel shows it, caption included, so that waitForOffice() can
        // tell whether this message is still the one on display.
        m_officeNotice = statusText(dv::StatusPanel::Message);
    }
}

// Blocks until the office is running. If starting it throws, the cursor and the old status text
// are restored, the exception goes on to the caller and m_officeNotice is kept.
void TMainWindow::waitForOffice()
{
    office::Office& office = officeInstance();
    if (!office.isRunning()) {
        const QString before = statusText(dv::StatusPanel::Message);
        setStatusText(dv::StatusPanel::Message,
                      withCaption(before, tr("The office is starting, please wait...")));
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The message is drawn before the wait begins.
        statusBar()->repaint();
        // Its destructor runs at the end of the block, also when ensureRunning() throws. The old
        // text is thus back in the panel before it is compared with m_officeNotice below; an
        // outdated notice is recognised there and cut down to its caption.
        struct Restore
        {
            TMainWindow* w;
            QString text;
            ~Restore()
            {
                QGuiApplication::restoreOverrideCursor();
                w->setStatusText(dv::StatusPanel::Message, text);
            }
        } restore{this, before};
        office.ensureRunning();
    }
    // An office runs: what the status bar said of the one before is over.
    if (!m_officeNotice.isEmpty() && statusText(dv::StatusPanel::Message) == m_officeNotice)
        setStatusText(dv::StatusPanel::Message, withCaption(m_officeNotice, QString()));
    m_officeNotice.clear();
}

// Gives a document host the shared office, its folders and its template name, and routes its
// messages to the status bar and its errors to a message box. Both connections have this window as
// context, so they end with it.
void TMainWindow::prepareWordHost(wordhost::TMSWordOle& host)
{
    host.setOffice(&officeInstance());
    host.host().setProgramDir(ProgramFolder);
    host.host().setDataDir(dv::userDataFolder());
    host.SetDotFileName(QStringLiteral("Folvane.ott"));
    host.setShowMode(wordhost::TMSWordOle::showModeFor(QGuiApplication::platformName(), officeHasWindows()));
    connect(&host.host(), &wordhost::WordHost::statusMessage, this, [this](const QString& text) {
        setStatusText(dv::StatusPanel::Message, withCaption(statusText(dv::StatusPanel::Message), text));
        // Said while no office runs, it is about the office's end.
        if (!officeInstance().isRunning())
            m_officeNotice = statusText(dv::StatusPanel::Message);
    });
    connect(&host, &wordhost::TMSWordOle::errorOccurred, this,
            [](const QString& message) { dv::showErrorMessage(message); });
    if (!host.host().macroTemplateNotice().isEmpty())
        setStatusText(dv::StatusPanel::Message,
                      withCaption(statusText(dv::StatusPanel::Message), host.host().macroTemplateNotice()));
}

// The window closes even when closing the document fails: the error is handled in the guard and
// the event is accepted afterwards.
void TMainWindow::closeEvent(QCloseEvent* event)
{
    dv::runGuarded([&] { FormClose(); });
    event->accept();
}

// ---- building the window ----

void TMainWindow::buildHiddenLabels()
{
    // The labels are never seen; they serve as a store of texts that text() reads by object name.
    for (const dv::HiddenText& t : dv::hiddenTexts()) {
        auto* label = new QLabel(QString::fromUtf8(t.text), this);
        label->setObjectName(QLatin1String(t.name));
        label->hide();
        m_hiddenLabels.insert(label->objectName(), label);
    }
}

// Makes one action for each table row. Rows with a shared command all lead to runCommand(); the
// others are connected by name below, with or without a rule that must hold.
void TMainWindow::buildActions()
{
    for (const dv::CommandEntry& entry : dv::commandTable()) {
        auto* a = new QAction(QString::fromUtf8(entry.caption), this);
        a->setObjectName(QLatin1String(entry.name));
        a->setProperty("category", QLatin1String(entry.category));
        a->setProperty("imageIndex", entry.image);
        if (*entry.hint)
            a->setToolTip(QString::fromUtf8(entry.hint));
        if (entry.image >= 0)
            a->setIcon(dv::images::action(entry.image));
        if (*entry.key)
            a->setShortcut(QKeySequence(QLatin1String(entry.key)));
        // Belonging to the window makes the shortcut work even for an action that is in no menu or
        // toolbar.
        addAction(a);
        m_actions.insert(a->objectName(), a);
        if (entry.shared) {
            const Command c = *entry.shared;
            // The popup menus and updateActions() use these slots without a null check, so each
            // Command needs a row in the table.
            m_shared[int(c)] = a;
            if (!dv::isTreeMove(c))
                a->setEnabled(false);
            connect(a, &QAction::triggered, this, [this, c] { trigger([this, c] { runCommand(c); }); });
        }
    }
    // The rule is asked again when the action is triggered, because the enabled state dates from
    // the last refresh and may be out of date.
    auto on = [this](const char* name, auto update, auto execute) {
        connect(m_actions.value(QLatin1String(name)), &QAction::triggered, this, [this, update, execute] {
            trigger([this, update, execute] {
                if ((this->*update)())
                    (this->*execute)();
            });
        });
    };
    on("Documents", &TMainWindow::DocumentsUpdate, &TMainWindow::DocumentsExecute);
    on("Templates", &TMainWindow::TemplatesUpdate, &TMainWindow::TemplatesExecute);
    on("DB", &TMainWindow::DBUpdate, &TMainWindow::DBExecute);
    on("Utils", &TMainWindow::UtilsUpdate, &TMainWindow::UtilsExecute);
    // For actions without a rule; updateActions() leaves their enabled state alone.
    auto always = [this](const char* name, void (TMainWindow::*execute)()) {
        connect(m_actions.value(QLatin1String(name)), &QAction::triggered, this,
                [this, execute] { trigger([this, execute] { (this->*execute)(); }); });
    };
    always("BackupCmd", &TMainWindow::BackupExecute);
    always("Quit", &TMainWindow::QuitExecute);
    always("About", &TMainWindow::AboutExecute);
    always("HelpCmd", &TMainWindow::HelpCmdExecute);
}

void TMainWindow::buildMenus()
{
    QMenu* work = menuBar()->addMenu(QStringLiteral("Work"));
    work->setObjectName(QStringLiteral("Work"));
    for (const char* name : {"Documents", "Templates", "DB", "Utils"})
        work->addAction(m_actions.value(QLatin1String(name)));
    work->addSeparator();
    work->addAction(m_actions.value(QStringLiteral("BackupCmd")));
    work->addSeparator();
    work->addAction(m_actions.value(QStringLiteral("Quit")));
    work->addSeparator();
    work->addAction(m_actions.value(QStringLiteral("HelpCmd")));
    work->addAction(m_actions.value(QStringLiteral("About")));
    // Refreshes the states just before the menu appears, so it does not open with old ones.
    connect(work, &QMenu::aboutToShow, this, &TMainWindow::updateActions);
}

void TMainWindow::buildToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("ToolBar"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Each inner list is one block of buttons with a separator between blocks. The names must
    // match commandTable(), since an unknown name looks up a null action.
    const QList<QList<const char*>> groups = {
        {"Documents", "Templates", "DB", "Utils"},
        {"DataSetFirst", "DataSetPrior", "DataSetNext", "DataSetLast"},
        {"DokNeuGroupCmd", "DokNewCmd", "DokOpenCmd", "DokCloseCmd", "DokDelCmd", "DokSaveCmd",
         "DokCancelCmd", "DokAktualCmd"},
        {"HelpCmd"},
    };
    for (int g = 0; g < groups.size(); ++g) {
        if (g > 0)
            bar->addSeparator();
        for (const char* name : groups[g])
            bar->addAction(m_actions.value(QLatin1String(name)));
    }
}

// Each item gets an action of its own, because its caption differs from the shared action's. It
// borrows the icon and follows the enabled state of the shared action.
void TMainWindow::buildPopupMenus()
{
    for (const dv::PopupEntry& entry : dv::popupTable()) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QLatin1String(entry.name));
        for (const dv::PopupItem& item : entry.items) {
            if (!item.caption) {
                menu->addSeparator();
                continue;
            }
            QAction* shared = m_shared[int(item.command)];
            QAction* entry = menu->addAction(shared->icon(), QString::fromUtf8(item.caption));
            // The name joins menu and action: the "New &table" item becomes
            // MenuDBTree_DokNeuGroupCmd.
            entry->setObjectName(menu->objectName() + u'_' + shared->objectName());
            entry->setEnabled(shared->isEnabled());
            // updateActions() sets only the shared action; this signal carries the new state to
            // the item.
            connect(shared, &QAction::changed, entry,
                    [entry, shared] { entry->setEnabled(shared->isEnabled()); });
            const Command c = item.command;
            connect(entry, &QAction::triggered, this, [this, c] { trigger([this, c] { runCommand(c); }); });
        }
        connect(menu, &QMenu::aboutToShow, this, &TMainWindow::updateActions);
        m_popups.insert(menu->objectName(), menu);
    }
}

void TMainWindow::buildStatusBar()
{
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    setStatusBar(bar);
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(QLatin1String(statusTexts[i]), bar);
        panel->setObjectName(QLatin1String(statusNames[i]));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Messages can contain file names or angle brackets, which automatic detection could take
        // for rich text.
        panel->setTextFormat(Qt::PlainText);
        // The last panel reaches to the right edge, as the old status bar's last panel did.
        const bool last = i == 3;
        if (last)
            panel->setMinimumWidth(statusWidths[i]);
        else
            panel->setFixedWidth(statusWidths[i]);
        bar->addWidget(panel, last ? 1 : 0);
        m_statusPanels[i] = panel;
    }
}

// A page's place in m_pages, its index in the stack and its enum value are the same number, which
// shownPage() and page() rely on. The factory may be empty or return null for a page; the standard
// page is used then. The stack takes ownership of the pages.
void TMainWindow::buildPages(const PageFactory& pages)
{
    MainPage = new QStackedWidget(this);
    MainPage->setObjectName(QStringLiteral("MainPage"));
    setCentralWidget(MainPage);
    for (int i = 0; i < 4; ++i) {
        m_pages[i] = pages ? pages(i, *this) : nullptr;
        if (!m_pages[i])
            m_pages[i] = makeStandardPage(i, *this);
        MainPage->addWidget(m_pages[i]);
    }
    MainPage->setCurrentIndex(DocumentsPage);
}

// ---- pages ----

int TMainWindow::shownPage() const
{
    return MainPage ? MainPage->currentIndex() : -1;
}

dv::Page* TMainWindow::page(int index) const
{
    return index >= 0 && index < 4 ? m_pages[index] : nullptr;
}

// A page that closes on leaving gets the Close command. On other pages unsaved changes, known by
// Save being enabled, are saved or cancelled as the user answers. An exception here stops the
// caller before it enters the next page, so the present one stays shown.
void TMainWindow::leaveShownPage()
{
    dv::Page* p = page(shownPage());
    if (p->closesOnLeave()) {
        runCommand(Command::Close);
    } else if (commandEnabled(Command::Save)) {
        if (ask(text(QStringLiteral("MessageSave"))))
            runCommand(Command::Save);
        else
            runCommand(Command::Cancel);
    }
    p->leave();
}

void TMainWindow::enterPage(int index)
{
    // The index changes before enter() runs, so commands and rules used while entering already
    // refer to the new page.
    MainPage->setCurrentIndex(index);
    setWindowTitle(AppTitle + QStringLiteral(" - ") + page(index)->pageName());
    page(index)->enter();
}

void TMainWindow::switchToPage(int index)
{
    leaveShownPage();
    // Set before enterPage(), so the flag is already up while the database page is entered.
    if (index == DBPage)
        Updating = true;
    enterPage(index);
}

// Also used from within the documents page, where the current ID is read before leaving, as
// leaving may change the parameters. The same record is then selected again. From another page, or
// when ID is missing or not a number, the key is 0.
void TMainWindow::DocumentsExecute()
{
    qint64 key = 0;
    if (shownPage() == DocumentsPage) {
        bool ok = false;
        key = Params.ParamsBefore.value(QStringLiteral("ID")).toLongLong(&ok);
        if (!ok)
            key = 0;
    }
    leaveShownPage();
    enterPage(DocumentsPage);
    action(Command::Save)->setEnabled(false);
    page(DocumentsPage)->selectByKey(key);
}

// Disabled only on the documents page's sub-page 0. On its other sub-page the action stays enabled
// and enters the page again.
bool TMainWindow::DocumentsUpdate() const
{
    return !(shownPage() == DocumentsPage && page(DocumentsPage)->subPage() == 0);
}

void TMainWindow::TemplatesExecute()
{
    switchToPage(TemplatesPage);
}
bool TMainWindow::TemplatesUpdate() const
{
    return shownPage() != TemplatesPage;
}
void TMainWindow::DBExecute()
{
    switchToPage(DBPage);
}
bool TMainWindow::DBUpdate() const
{
    return shownPage() != DBPage;
}
void TMainWindow::UtilsExecute()
{
    switchToPage(UtilsPage);
}
bool TMainWindow::UtilsUpdate() const
{
    return shownPage() != UtilsPage;
}

// An empty target means the user cancelled. The copy is made from the archive's path, and the
// status text is reached only if the backup did not throw.
void TMainWindow::BackupExecute()
{
    const QString target =
        dv::Ui::saveFileName(this, tr("Back up archive"), QFileInfo(ArchivePath).absolutePath(),
                             tr("Archive (*.db);;All files (*)"));
    if (target.isEmpty())
        return;
    archive::backup(ArchivePath, target);
    setStatusText(dv::StatusPanel::Message,
                  withCaption(statusText(dv::StatusPanel::Message),
                              tr("The archive was backed up to %1.").arg(QDir::toNativeSeparators(target))));
}

void TMainWindow::QuitExecute()
{
    // Goes through closeEvent(), so the document is closed just as with the window's own close
    // button.
    close();
}

void TMainWindow::HelpCmdExecute()
{
    // The old help system reported a missing file itself; a browser would show nothing useful.
    if (!QFileInfo::exists(HelpFile))
        throw dv::Error(
            QStringLiteral("The help file \"%1\" is missing.").arg(QDir::toNativeSeparators(HelpFile)));
    // The fragment takes the browser to the shown page's topic: help context 5 opens the file at
    // #context-5.
    QUrl url = QUrl::fromLocalFile(HelpFile);
    url.setFragment(QStringLiteral("context-%1").arg(page(shownPage())->helpContext()));
    // The desktop says no more than that nothing took the file: there is no program for it.
    if (!dv::Ui::openUrl(url))
        throw dv::Error(QStringLiteral("No program to show the help file \"%1\" was found.")
                            .arg(QDir::toNativeSeparators(HelpFile)));
}

void TMainWindow::AboutExecute()
{
    TAboutBox box(this);
    dv::Ui::execDialog(box);
}

// Runs at each idle moment and before a menu opens, so it has to be quick and must not show
// messages.
void TMainWindow::updateActions()
{
    if (!m_routing)
        return;
    const int shown = shownPage();
    QAction* documents = m_actions.value(QStringLiteral("Documents"));
    documents->setEnabled(DocumentsUpdate());
    const int image = shown == DocumentsPage && page(DocumentsPage)->subPage() == 1 ? 22 : 26;
    // The icon is set only when it differs. Setting it makes the toolbar redraw, and doing that at
    // each idle moment would keep waking the event loop.
    if (documents->property("imageIndex").toInt() != image) {
        documents->setProperty("imageIndex", image);
        documents->setIcon(dv::images::action(image));
    }
    m_actions.value(QStringLiteral("Templates"))->setEnabled(TemplatesUpdate());
    m_actions.value(QStringLiteral("DB"))->setEnabled(DBUpdate());
    m_actions.value(QStringLiteral("Utils"))->setEnabled(UtilsUpdate());
    for (int i = 0; i < dv::CommandCount; ++i) {
        bool on = false;
        try {
            on = commandEnabled(Command(i));
        } catch (const std::exception&) {
            // A rule reads state the pages keep; one that fails leaves its command disabled rather
            // than raising a message at every idle moment.
        }
        m_shared[i]->setEnabled(on);
    }
}

// ---- shared commands ----

bool TMainWindow::commandEnabled(Command c)
{
    dv::Page* p = page(shownPage());
    if (!p)
        return false;
    if (dv::isTreeMove(c)) {
        QTreeWidget* tree = p->moveTree();
        return tree && !p->editPending() && dv::treemoves::canMove(tree, c);
    }
    return p->commandEnabled(c);
}

// True means that the command was allowed and passed on, not that it had an effect: a deletion the
// user declines also returns true.
bool TMainWindow::runCommand(Command c)
{
    if (!commandEnabled(c))
        return false;
    commandExecute(c);
    return true;
}

// Expects that runCommand() has checked the command; for tree moves that check also ensures the
// tree is not null. Delete asks first, and a no ends it before the page hears of it.
void TMainWindow::commandExecute(Command c)
{
    dv::Page* p = page(shownPage());
    if (c == Command::Delete && !ask(p->deleteQuestion()))
        return;
    if (c == Command::Open)
        DragPending = false;
    if (dv::isTreeMove(c))
        dv::treemoves::move(p->moveTree(), c);
    else
        p->runCommand(c);
}

// Action handlers run through here because Qt does not support exceptions that leave a slot and
// pass through its event loop.
void TMainWindow::trigger(const std::function<void()>& handler)
{
    dv::runGuarded(handler);
}

// ---- what the pages use ----

archive::Connection& TMainWindow::connection()
{
    // After a failed start this repeats the message from FormCreate(), so the user learns the real
    // reason at each attempt.
    if (!ADOConnection)
        throw archive::DbError(m_startError.isEmpty() ? QStringLiteral("The archive is not open.")
                                                      : m_startError);
    return *ADOConnection;
}

archive::SharedDataset& TMainWindow::dataset()
{
    // Called for its check alone: it throws when the archive is not open, before the null pointer
    // would be used.
    connection();
    return *ADOQuery;
}

archive::Command& TMainWindow::command()
{
    connection();
    return *ADOCommand;
}

QString TMainWindow::text(const QString& label) const
{
    const QLabel* l = m_hiddenLabels.value(label);
    if (!l)
        throw dv::Error(QStringLiteral("The main window has no text named %1.").arg(label));
    return l->text();
}

bool TMainWindow::ask(const QString& question)
{
    return dv::Ui::askYesNo(this, windowTitle(), question);
}

QAction* TMainWindow::action(Command c)
{
    return m_shared[int(c)];
}

QMenu* TMainWindow::popupMenu(const QString& name)
{
    // Null for a name that is not in popupTable().
    return m_popups.value(name);
}

QString TMainWindow::statusText(dv::StatusPanel panel) const
{
    return m_statusPanels[int(panel)]->text();
}

void TMainWindow::setStatusText(dv::StatusPanel panel, const QString& text)
{
    m_statusPanels[int(panel)]->setText(text);
}

// Drops what follows the first colon, so "ID:12" becomes "ID:". A panel without a colon keeps its
// text.
void TMainWindow::resetStatusBar()
{
    for (QLabel* panel : m_statusPanels) {
        const QString t = panel->text();
        const int colon = t.indexOf(u':');
        if (colon >= 0)
            panel->setText(t.left(colon + 1));
    }
}
