// Pages, page commands, the routing of shared commands, the questions on leaving and deleting, and the
// tree moves, on the real main window.

#include "shelltest.h"

#include "trees/treemoves.h"

#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <memory>

using dv::Command;

// Drives a real TMainWindow on a fresh workspace and checks which commands are enabled, where they
// lead and what they ask. A test begins with start or startWithDouble, brings the actions up to
// date through updateActions or idle, then acts by key, action or runCommand. Results are read
// from the window, from the log of the PageDouble and from the boxes dv::Ui recorded. Afterwards
// cleanup takes the window down and fails the test on a box that no queued answer was meant for.
// The metatype declared here lets dv::Command be a test data column.
Q_DECLARE_METATYPE(dv::Command)

class TestRouting : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Workspace> m_ws;
    std::unique_ptr<TMainWindow> m_window;
    // Set by the page factory while the window is being built and never deleted here. It must not
    // be used once the window is gone, so cleanup sets it back to null.
    PageDouble* m_double = nullptr;

    // The workspace is made first because the window takes its program path from it. The dv::Ui
    // reset comes last, so that the test begins from a fresh state and not from one the start-up
    // left.
    void start(const TMainWindow::PageFactory& pages = {})
    {
        m_ws = std::make_unique<Workspace>();
        m_window = std::make_unique<TMainWindow>(m_ws->programFile(), pages);
        QVERIFY2(m_window->startError().isEmpty(), qPrintable(m_window->startError()));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        dv::Ui::reset();
    }

    // The factory gives the double for this index alone and null for the others. The check makes
    // sure that the window really asked for a page at index, since the tests use m_double without
    // looking again.
    void startWithDouble(int index)
    {
        start(withDouble(index, &m_double));
        QVERIFY(m_double);
    }

    // Finds the action by its object name. An unknown name gives null, which the callers do not
    // check, so the names here must match those of the window exactly.
    QAction* action(const char* name) { return m_window->findChild<QAction*>(QLatin1String(name)); }

    // Shows a page as the user does, by its command.
    void showPage(int index)
    {
        // The order is that of the page indices: showPage(2) triggers "DB".
        static const char* const commands[] = {"Documents", "Templates", "DB", "Utils"};
        if (m_window->shownPage() != index) {
            // QAction::trigger does nothing on a disabled action, so the enabled states must be
            // current before it is called.
            m_window->updateActions();
            action(commands[index])->trigger();
        }
        QCOMPARE(m_window->shownPage(), index);
    }

    QStackedWidget* subPages(const char* name)
    {
        return m_window->findChild<QStackedWidget*>(QLatin1String(name));
    }

    // Lets the loop block once, which is when the idle update runs.
    static void idle()
    {
        QEventLoop loop;
        // The delay gives the loop time to run out of events and block. A timer of 0 could end the
        // loop before it ever did.
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }

    static QTreeWidgetItem* node(QTreeWidget* tree, const QString& name)
    {
        // MatchRecursive is needed to reach nodes below the top level, and MatchExactly keeps "A"
        // from finding "A1". With equal names the first match would win; the names in fillTree are
        // all different.
        const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // R; A with A1, A2; B with B1 holding B1a. A and B are collapsed.
    static void fillTree(QTreeWidget* tree)
    {
        // The order of creation is the order the moves follow: R, A, A1, A2, B, B1, B1a.
        auto* r = new QTreeWidgetItem(tree, {"R"});
        auto* a = new QTreeWidgetItem(r, {"A"});
        new QTreeWidgetItem(a, {"A1"});
        new QTreeWidgetItem(a, {"A2"});
        auto* b = new QTreeWidgetItem(r, {"B"});
        auto* b1 = new QTreeWidgetItem(b, {"B1"});
        new QTreeWidgetItem(b1, {"B1a"});
        // New items start collapsed, so opening R alone leaves A, B and B1 closed.
        r->setExpanded(true);
    }

private Q_SLOTS:
    void cleanup()
    {
        // Must come before the window is destroyed: a double that still offers Save could bring up
        // the save question on closing.
        if (m_double)
            m_double->enabled.clear(); // nothing left to offer for saving when the window goes
        m_window.reset();
        m_ws.reset();
        m_double = nullptr;
        // Taken after the window is gone, so a box raised while it closes is seen too. Boxes a
        // test has already taken itself are no longer in the list.
        const auto boxes = dv::Ui::takeShownBoxes();
        for (const dv::Ui::ShownBox& box : boxes)
            QVERIFY2(!box.answeredByDefault, qPrintable(QStringLiteral("unexpected box: ") + box.text));
    }

    void enabledCommands_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("sub");
        QTest::addColumn<QStringList>("enabled");
        const QStringList always = {"About", "BackupCmd", "HelpCmd", "Quit"};
        // Takes the list by value, adds the commands common to the rows and sorts, because
        // enabledActions returns sorted names. {"Documents", "DB", "Utils"} becomes About,
        // BackupCmd, DB, Documents, HelpCmd, Quit, Utils.
        auto with = [&](QStringList names) {
            names << always;
            names.sort();
            return names;
        };
        // With the root selected the client tab offers New, New folder and Refresh.
        QTest::newRow("Documents, client tab")
            << 0 << "PageClients" << 0
            << with({"Templates", "DB", "Utils", "DokNewCmd", "DokNeuGroupCmd", "DokAktualCmd"});
        // No documents and no templates: Refresh bookmarks only.
        QTest::newRow("Documents, documents tab")
            << 0 << "PageClients" << 1 << with({"Documents", "Templates", "DB", "Utils", "DokAktualCmd"});
        // The library likewise, with its root selected.
        QTest::newRow("Templates, library")
            << 1 << "PageTemplates" << 0
            << with({"Documents", "DB", "Utils", "DokNewCmd", "DokNeuGroupCmd", "DokAktualCmd"});
        // Neither Templates row lists "Templates": its command is off on its own page whichever
        // sub-page is up. "Documents" differs, being on while the documents tab is shown, since it
        // leads back to the client tab.
        QTest::newRow("Templates, editing")
            << 1 << "PageTemplates" << 1 << with({"Documents", "DB", "Utils"});
        // The designer's three roots with the tables root selected: New table, Refresh and the moves down.
        QTest::newRow("DB, tables") << 2 << "PageDB" << 0
                                    << with({"Documents", "Templates", "Utils", "DokNeuGroupCmd",
                                             "DokAktualCmd", "DataSetNext", "DataSetLast"});
        for (int sub : {0, 1, 2}) {
            QTest::addRow("Utils, sub-page %d", sub)
                << 3 << "PageUtils" << sub << with({"Documents", "Templates", "DB"});
        }
    }

    // A fresh archive: the client tree and the template library hold their roots alone; the other pages
    // are not built yet.
    void enabledCommands()
    {
        QFETCH(int, page);
        QFETCH(QString, control);
        QFETCH(int, sub);
        QFETCH(QStringList, enabled);
        start();
        showPage(page);
        // No idle update is needed after the switch, as enabledActions calls updateActions itself
        // before it reads the states.
        subPages(qPrintable(control))->setCurrentIndex(sub);
        QCOMPARE(enabledActions(*m_window), enabled);
    }

    void pageKeys_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("caption");
        QTest::newRow("F3 from Documents") << 0 << int(Qt::Key_F3) << 1 << "Dorvalis - Templates";
        QTest::newRow("F4 from Templates") << 1 << int(Qt::Key_F4) << 2 << "Dorvalis - &Database";
        // The caption is compared character by character, so the ampersand belongs to the expected
        // title.
        QTest::newRow("F5 from DB") << 2 << int(Qt::Key_F5) << 3 << "Dorvalis - Utilis";
        QTest::newRow("F2 from Utils") << 3 << int(Qt::Key_F2) << 0 << "Dorvalis - Documents";
        QTest::newRow("F3 from Utils") << 3 << int(Qt::Key_F3) << 1 << "Dorvalis - Templates";
        QTest::newRow("F2 on the client tab") << 0 << int(Qt::Key_F2) << 0 << "Dorvalis - Documents";
        QTest::newRow("F4 on DB") << 2 << int(Qt::Key_F4) << 2 << "Dorvalis - &Database";
    }

    void pageKeys()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, shown);
        QFETCH(QString, caption);
        start();
        showPage(from);
        // The shortcut of a disabled action does not fire, so the actions have to follow the page
        // just shown before the key is sent.
        idle();
        QTest::keyClick(m_window.get(), Qt::Key(key));
        QCOMPARE(m_window->shownPage(), shown);
        QCOMPARE(m_window->windowTitle(), caption);
    }

    // The page command of the page shown does nothing: the page is not left and entered again.
    void utilsCommandOnItsPage()
    {
        startWithDouble(3);
        showPage(3);
        idle();
        QVERIFY(!action("Utils")->isEnabled());
        // Drops what showing the page logged. Had the key left and entered the page again, "leave"
        // and "enter" would now stand in the log.
        m_double->log.clear();
        QTest::keyClick(m_window.get(), Qt::Key_F5);
        QCOMPARE(m_double->log, QStringList());
        QCOMPARE(m_window->shownPage(), 3);
    }

    void documentsCommand_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("rootSelected");
        QTest::newRow("documents tab, no client") << 0 << "" << true;
        // A valid number that matches no client clears the selection, while an empty ID or one
        // that is no number, such as "x1", falls back to the root. From another page the ID plays
        // no part, so "17" selects the root there.
        QTest::newRow("documents tab, client not in the tree") << 0 << "17" << false;
        QTest::newRow("documents tab, ID not a number") << 0 << "x1" << true;
        QTest::newRow("Templates page, ID ignored") << 1 << "17" << true;
        QTest::newRow("Utils page") << 3 << "" << true;
    }

    void documentsCommand()
    {
        QFETCH(int, from);
        QFETCH(QString, id);
        QFETCH(bool, rootSelected);
        start();
        showPage(from);
        if (from == 0)
            subPages("PageClients")->setCurrentIndex(1);
        // Set before the command is triggered, because the command reads the ID when it runs.
        m_window->paramsBefore().setValue(QStringLiteral("ID"), id);
        m_window->updateActions();
        QVERIFY(action("Documents")->isEnabled());
        action("Documents")->trigger();

        QCOMPARE(m_window->shownPage(), 0);
        QCOMPARE(subPages("PageClients")->currentIndex(), 0);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Dorvalis - Documents"));
        QVERIFY(!action("DokSaveCmd")->isEnabled());
        auto* tree = m_window->findChild<QTreeWidget*>(QStringLiteral("TreeClients"));
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("\\"));
        QTreeWidgetItem* selected = dv::treemoves::selectedNode(tree);
        if (rootSelected)
            QCOMPARE(selected, tree->topLevelItem(0));
        else
            QCOMPARE(selected, nullptr);
    }

    void documentsImage()
    {
        start();
        m_window->updateActions();
        // The picture depends on the sub-page, 26 on the client tab and 22 on the documents tab,
        // and is read after updateActions each time.
        QCOMPARE(action("Documents")->property("imageIndex").toInt(), 26);
        subPages("PageClients")->setCurrentIndex(1);
        m_window->updateActions();
        QCOMPARE(action("Documents")->property("imageIndex").toInt(), 22);
    }

    void leaving_data()
    {
        QTest::addColumn<bool>("saveEnabled");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("asked");
        QTest::newRow("Save enabled, Yes")
            << true << false << int(QMessageBox::Yes) << QStringList{"run Save", "leave"} << true;
        QTest::newRow("Save enabled, No")
            << true << false << int(QMessageBox::No) << QStringList{"run Cancel", "leave"} << true;
        // An answer of 0 stands for no question: it is never queued, because asked is false in the
        // same row.
        QTest::newRow("nothing pending") << false << false << 0 << QStringList{"leave"} << false;
        // Save is enabled here as well, yet no question comes: closesOnLeave takes precedence and
        // Close runs in place of Save or Cancel.
        QTest::newRow("document open: Close instead")
            << true << true << 0 << QStringList{"run Close", "leave"} << false;
    }

    // The switch goes on whatever the answer; there is no staying on the page.
    void leaving()
    {
        QFETCH(bool, saveEnabled);
        QFETCH(bool, closes);
        QFETCH(int, answer);
        QFETCH(QStringList, log);
        QFETCH(bool, asked);
        startWithDouble(1);
        showPage(1);
        m_double->log.clear();
        m_double->closes = closes;
        // Cancel and Close are enabled in each row, so the log shows which one the window chose
        // and not which one was available. Save alone varies, since it decides whether there is
        // something to ask about.
        m_double->enabled = {Command::Cancel, Command::Close};
        if (saveEnabled)
            m_double->enabled << Command::Save;
        // Queued before the key is pressed, since the question is asked and answered within that
        // key press.
        if (asked)
            dv::Ui::setNextAnswer(QMessageBox::StandardButton(answer));
        m_window->updateActions();
        QTest::keyClick(m_window.get(), Qt::Key_F4);

        // The comparison covers the order too: the pending work is saved, cancelled or closed
        // before the page is left.
        QCOMPARE(m_double->log, log);
        QCOMPARE(m_window->shownPage(), 2);
        const auto boxes = dv::Ui::takeShownBoxes();
        QCOMPARE(boxes.size(), asked ? 1 : 0);
        if (asked) {
            // The title joins the application title with what the double returns from pageName.
            QCOMPARE(boxes[0].title, QStringLiteral("Dorvalis - Double"));
            QCOMPARE(boxes[0].text, QStringLiteral("Save changes?"));
            QCOMPARE(boxes[0].icon, QMessageBox::Question);
            QCOMPARE(boxes[0].buttons.size(), 2);
        }
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("fromPopup");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ran");
        QTest::newRow("shortcut, Yes") << false << int(QMessageBox::Yes) << true;
        QTest::newRow("shortcut, No") << false << int(QMessageBox::No) << false;
        QTest::newRow("popup menu, Yes") << true << int(QMessageBox::Yes) << true;
        QTest::newRow("popup menu, No") << true << int(QMessageBox::No) << false;
    }

    void deleteAsksFirst()
    {
        QFETCH(bool, fromPopup);
        QFETCH(int, answer);
        QFETCH(bool, ran);
        startWithDouble(1);
        showPage(1);
        m_double->log.clear();
        m_double->enabled = {Command::Delete};
        // One update serves both ways in: it enables the shortcut's action and the item of the
        // popup menu.
        m_window->updateActions();
        dv::Ui::setNextAnswer(QMessageBox::StandardButton(answer));
        if (fromPopup) {
            QMenu* menu = m_window->popupMenu(QStringLiteral("MenuTemplateTree"));
            // A popup item is named after its menu and its command, joined by an underscore.
            auto* item = menu->findChild<QAction*>(QStringLiteral("MenuTemplateTree_DokDelCmd"));
            QVERIFY(item);
            QCOMPARE(item->text(), QStringLiteral("&Delete"));
            QVERIFY(item->isEnabled());
            item->trigger();
        } else {
            QTest::keyClick(m_window.get(), Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        }
        const auto boxes = dv::Ui::takeShownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Dorvalis - Double"));
        QCOMPARE(boxes[0].text, QStringLiteral("Do you really want to delete?"));
        // After No the log is empty, so the page never hears of the command.
        QCOMPARE(m_double->log, ran ? QStringList{"run Delete"} : QStringList());
    }

    // A command run from code evaluates its rule first; the idle update follows the page's state.
    void rulesFirstAndIdle()
    {
        startWithDouble(1);
        showPage(1);
        m_double->log.clear();
        // The double has nothing enabled yet, so the call returns false and the page's own
        // runCommand is not reached.
        QVERIFY(!m_window->runCommand(Command::Save));
        QCOMPARE(m_double->log, QStringList());

        m_double->enabled = {Command::Save, Command::New};
        // No updateActions here on purpose: the blocking loop alone must bring the main actions
        // and the popup items up to date.
        idle();
        QVERIFY(action("DokSaveCmd")->isEnabled());
        QVERIFY(action("DokNewCmd")->isEnabled());
        QVERIFY(m_window->popupMenu(QStringLiteral("MenuTemplateTree"))
                    ->findChild<QAction*>(QStringLiteral("MenuTemplateTree_DokNewCmd"))
                    ->isEnabled());
        QVERIFY(m_window->runCommand(Command::Save));
        QCOMPARE(m_double->log, QStringList{"run Save"});

        m_double->enabled.clear();
        idle();
        QVERIFY(!action("DokSaveCmd")->isEnabled());
    }

    void treeMoves_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("to");
        // The moves go through the tree in depth-first order, whether nodes are open or not. Prior
        // from B gives A2, the last node below its sibling A. Next from A2, which has no child and
        // no later sibling, climbs to A and goes on to B.
        QTest::newRow("First from A2") << "A2" << Command::First << "R";
        QTest::newRow("Prior from A2") << "A2" << Command::Prior << "A1";
        QTest::newRow("Prior from A1 to its parent") << "A1" << Command::Prior << "A";
        QTest::newRow("Prior from B into collapsed A") << "B" << Command::Prior << "A2";
        QTest::newRow("Next from collapsed A") << "A" << Command::Next << "A1";
        QTest::newRow("Next from A2 up and over") << "A2" << Command::Next << "B";
        QTest::newRow("Last from A") << "A" << Command::Last << "B1a";
        QTest::newRow("Next from R") << "R" << Command::Next << "A";
    }

    void treeMoves()
    {
        QFETCH(QString, from);
        QFETCH(Command, command);
        QFETCH(QString, to);
        startWithDouble(1);
        showPage(1);
        fillTree(m_double->tree);
        m_double->tree->setCurrentItem(node(m_double->tree, from));
        // Created after the starting node is selected, so that this first selection is not
        // counted.
        QSignalSpy changes(m_double->tree, &QTreeWidget::currentItemChanged);
        // The double's enabled set is empty, yet the move runs: its rule comes from the tree that
        // moveTree returns and not from commandEnabled.
        QVERIFY(m_window->runCommand(command));
        QCOMPARE(dv::treemoves::selectedNode(m_double->tree)->text(0), to);
        // One change means that the selection went straight to its target; stepping through the
        // nodes between, as from A to B1a, would give more.
        QCOMPARE(changes.size(), 1);
    }

    void treeMoveRules_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QStringList>("enabled");
        // In alphabetical order, as enabledActions sorts its names.
        const QStringList all = {"DataSetFirst", "DataSetLast", "DataSetNext", "DataSetPrior"};
        QTest::newRow("first node") << "R" << false << QStringList{"DataSetLast", "DataSetNext"};
        QTest::newRow("last node, collapsed away")
            << "B1a" << false << QStringList{"DataSetFirst", "DataSetPrior"};
        QTest::newRow("inside") << "A1" << false << all;
        QTest::newRow("nothing selected") << "" << false << QStringList();
        // While Save is enabled no move is offered, even from a node in the middle, so the
        // selection cannot leave unsaved changes behind.
        QTest::newRow("Save enabled") << "A1" << true << QStringList();
    }

    void treeMoveRules()
    {
        QFETCH(QString, selected);
        QFETCH(bool, pending);
        QFETCH(QStringList, enabled);
        startWithDouble(1);
        showPage(1);
        fillTree(m_double->tree);
        node(m_double->tree, "B")->setExpanded(false);
        if (selected.isEmpty())
            m_double->tree->setCurrentItem(nullptr);
        else
            m_double->tree->setCurrentItem(node(m_double->tree, selected));
        if (pending)
            m_double->enabled << Command::Save;
        QStringList moves;
        // Other commands, such as About, are enabled too, so only the names of the moves are kept.
        for (const QString& name : enabledActions(*m_window)) {
            if (name.startsWith(QLatin1String("DataSet")))
                moves << name;
        }
        QCOMPARE(moves, enabled);
    }

    // The Documents page routes the moves to TreeClients on its client tab.
    void treeMovesOnTheClientTree()
    {
        start();
        auto* tree = m_window->findChild<QTreeWidget*>(QStringLiteral("TreeClients"));
        QTreeWidgetItem* root = tree->topLevelItem(0);
        new QTreeWidgetItem(root, {"Folder1"});
        new QTreeWidgetItem(root, {"Client1"});
        QCOMPARE(dv::treemoves::selectedNode(tree), root);
        // The children were added straight to the widget, so the move actions learn of them only
        // through this update.
        m_window->updateActions();
        QVERIFY(action("DataSetLast")->isEnabled());
        action("DataSetLast")->trigger();
        QCOMPARE(dv::treemoves::selectedNode(tree)->text(0), QStringLiteral("Client1"));
        m_window->updateActions();
        // Client1 is the last node, with nothing after it but the root and Folder1 before it.
        QVERIFY(!action("DataSetNext")->isEnabled());
        QVERIFY(action("DataSetFirst")->isEnabled());
    }

    void statusBar()
    {
        start();
        QStringList texts;
        QList<int> widths;
        for (const char* name : {"StatusMessage", "StatusID", "StatusName", "StatusDocument"}) {
            auto* panel = m_window->findChild<QLabel*>(QLatin1String(name));
            texts << panel->text();
            // The widths are those of the laid-out window, which start has already shown.
            widths << panel->width();
        }
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(texts, (QStringList{"MESSAGE:", "ID:", "NAME:", "DOCUMENT:"}));
        QCOMPARE(widths.mid(0, 3), (QList<int>{250, 70, 200}));
        // The last panel has only a lower bound, while the three before it must have their exact
        // widths.
        QVERIFY(widths[3] >= 50);
        m_window->setStatusText(dv::StatusPanel::Id, QStringLiteral("ID:17"));
        // The value holds a second colon, yet the reset must bring back the bare label "NAME:".
        m_window->setStatusText(dv::StatusPanel::Name, QStringLiteral("NAME:Miller: Anna"));
        m_window->resetStatusBar();
        QCOMPARE(m_window->statusText(dv::StatusPanel::Id), QStringLiteral("ID:"));
        QCOMPARE(m_window->statusText(dv::StatusPanel::Name), QStringLiteral("NAME:"));
    }
};

// This main switches dv::Ui to non-interactive before the tests run, so the questions on leaving
// and deleting take queued answers and do not wait for a user.
DV_GUI_TEST_MAIN(TestRouting)
#include "test_routing.moc"
