// The client tab on the real main window: new clients and folders, the selection and the parameter
// lists, renaming with Save and Cancel, Refresh, the enable rules and the frozen selection.

#include "clienttabfixture.h"

using dv::Command;

// Drives the window through the fixture as a user would, picking nodes, typing keys and running
// commands, then compares what the tree, the parameters, the status bar and the archive's rows say
// afterwards. Qt Test calls init and cleanup around each data row, so no row sees the edits of
// another. The _data functions run outside that pair, while the fixture pointer is null, so their
// rows carry node names and the test bodies look up the keys. Message boxes are answered
// beforehand and collected afterwards through the static dv::Ui, not clicked.
class TestClientTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClientTabFixture> f;

private Q_SLOTS:
    void init()
    {
        // A new fixture per row gives a fresh window and tree. The rows go in before start(),
        // because the window reads them while starting; rows added later need a Refresh, as in
        // refresh().
        f = std::make_unique<ClientTabFixture>();
        f->fillTree();
        f->start();
    }
    // Qt Test calls this after a failed row too. dv::Ui is static and outlives the fixture, so it
    // has to be reset separately, once the window that uses it is gone.
    void cleanup()
    {
        f.reset();
        dv::Ui::reset();
    }

    void startsOnTheRoot()
    {
        QCOMPARE(treetest::outline(*f->tree()), QStringLiteral("\\(Akten(akten1,Meier),Leer,Top)"));
        QCOMPARE(f->selected(), QStringLiteral("\\"));
        // The root is no client, so the start leaves the client panel hidden and sets neither "ID"
        // nor "ID_Profile"; "DATE" is there from the beginning.
        QVERIFY(!f->panel("PanelClient")->isVisible());
        QCOMPARE(f->param("DATE"), resolver::shortDateText(QDate::currentDate()));
        QVERIFY(!f->hasParam("ID"));
        QVERIFY(!f->hasParam("ID_Profile"));
        QCOMPARE(f->dataset().sql(), QString::fromLatin1(archive::SqlSelectClients));
    }

    // New clients are numbered by the first free number after a prefix: "Client" under the root,
    // the folder's own name inside a folder. Folders follow the same scheme with "Folder". The
    // second name depends on the kind: "Client1" is followed by its sibling "Client2", while a
    // second folder lands inside "Folder1" and is called "Folder1" plus 1, so "Folder11".
    void newNodes_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second"); // the same command again, with the first new node selected
        const QString n = QStringLiteral("DokNewCmd");
        // This local name hides the fixture member f, which is null here anyway.
        const QString f = QStringLiteral("DokNeuGroupCmd");
        QTest::newRow("client on the root") << "\\" << n << "\\"
                                            << "Client1"
                                            << "Client2";
        QTest::newRow("folder on the root") << "\\" << f << "\\"
                                            << "Folder1"
                                            << "Folder11";
        QTest::newRow("client beside a client under the root") << "Top" << n << "\\"
                                                               << "Client1"
                                                               << "Client2";
        QTest::newRow("folder beside a client under the root") << "Top" << f << "\\"
                                                               << "Folder1"
                                                               << "Folder11";
        // "akten1" holds number 1 whatever its case.
        QTest::newRow("client in a folder") << "Akten" << n << "Akten"
                                            << "Akten2"
                                            << "Akten3";
        QTest::newRow("folder in a folder") << "Akten" << f << "Akten"
                                            << "Akten2"
                                            << "Akten21";
        QTest::newRow("client beside a client in a folder") << "Meier" << n << "Akten"
                                                            << "Akten2"
                                                            << "Akten3";
        QTest::newRow("folder beside a client in a folder") << "Meier" << f << "Akten"
                                                            << "Akten2"
                                                            << "Akten21";
        QTest::newRow("client in an empty folder") << "Leer" << n << "Leer"
                                                   << "Leer1"
                                                   << "Leer2";
    }

    // Each new node is selected at once: a new client goes beside it the second time, a new folder
    // into it.
    void newNodes()
    {
        QFETCH(QString, selected);
        QFETCH(QString, command);
        QFETCH(QString, parent);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const bool client = command == QLatin1String("DokNewCmd");
        f->pick(selected);
        QString expectedParent = parent;
        // The second pass picks nothing itself: it relies on the first pass having left its new
        // node selected.
        for (const QString& expected : {first, second}) {
            QVERIFY(f->run(qPrintable(command)));
            QTreeWidgetItem* made = dv::treemoves::selectedNode(f->tree());
            QVERIFY(made);
            QCOMPARE(made->text(0), expected);
            QCOMPARE(made->parent()->text(0), expectedParent);
            // A new node is appended, not sorted in. In "Akten" with akten1 and Meier, Akten2 gets
            // index 2 of 3 children.
            QCOMPARE(made->parent()->indexOfChild(made), made->parent()->childCount() - 1);
            const auto* r = dv::clientRecord(made);
            QVERIFY(r);
            QCOMPARE(r->Name, expected);
            QCOMPARE(r->Client, client ? 1 : 0);
            // The parent is compared by key as well as by caption, so a node hung under the right
            // folder but recorded under another one is caught.
            QCOMPARE(r->ID_Parent, dv::clientRecord(made->parent())->ID);
            QCOMPARE(dv::nodeImage(made), client ? 19 : 1);
            // The row is read back with a query of its own, so the node's record and the stored
            // row are checked independently of each other.
            const auto row =
                f->select(QStringLiteral("SELECT ID_Parent,Name,Client FROM Clients WHERE ID=:ID"),
                          {{"ID", qint64(r->ID)}});
            QCOMPARE(row.rowCount(), 1);
            QCOMPARE(row.at(0, 0).toLongLong(), qint64(r->ID_Parent));
            QCOMPARE(row.at(0, 1).toString(), expected);
            QCOMPARE(row.at(0, 2).toInt(), client ? 1 : 0);
            QCOMPARE(f->dbName()->text(), expected);
            QCOMPARE(f->dbId()->text(), QString::number(r->ID));
            // The focus goes to the name edit, so the user can type over the generated name
            // straight away.
            QVERIFY(f->dbName()->hasFocus());
            // A new folder leaves "ID" without a value, since that parameter stands for a selected
            // client; param() then gives an empty string.
            QCOMPARE(f->param("ID"), client ? QString::number(r->ID) : QString());
            QVERIFY(!f->window->Updating);
            // The new folder is now the selection, so the next one goes into it. For "Akten" the
            // first pass makes Akten2, and the second expects Akten21 with the parent Akten2.
            if (!client)
                expectedParent = expected;
        }
    }

    // A refused insert (a name longer than the column) leaves neither a node nor Updating behind.
    void aRefusedNewLeavesNoNode()
    {
        // The name has 250 characters, which the column still takes. A client made in this folder
        // is named after it plus a number, so it needs 251 and the insert is refused.
        const QString longName(250, u'L');
        f->key(longName, 0, 0);
        // The folder was written straight to the archive; Refresh turns it into a node that can be
        // picked.
        QVERIFY(f->run("DokAktualCmd"));
        f->pick(longName);
        // Counted after the Refresh, so the long folder is included. The later comparison catches
        // a leftover node placed under the root instead of in the folder.
        const int before = f->tree()->topLevelItem(0)->childCount();
        // The command counts as run although its insert fails, so the outcome has to be judged by
        // the message box, the nodes and the rows.
        QVERIFY(f->run("DokNewCmd"));
        const auto boxes = dv::Ui::takeShownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(f->node(longName)->childCount(), 0);
        QCOMPARE(f->tree()->topLevelItem(0)->childCount(), before);
        QCOMPARE(f->count(QStringLiteral("Clients"), QStringLiteral("ID_Parent=%1").arg(f->keys[longName])),
                 0);
        QVERIFY(!f->window->Updating);
        // The caption still follows the name.
        f->pick(QStringLiteral("Top"));
        f->typeName(QStringLiteral("Topp"));
        QCOMPARE(f->node(QStringLiteral("Topp")), f->tree()->currentItem());
    }

    // The path matters because "ID_PARENT" outlives the client that set it: Meier and then Leer
    // still gives the key of Akten, while a folder picked first leaves it empty. "ID" goes as soon
    // as a folder or the root is selected.
    void selection_data()
    {
        QTest::addColumn<QStringList>("path"); // selected in this order; the last one is checked
        QTest::addColumn<QString>("id");       // the client whose key "ID" holds, or empty for none
        QTest::addColumn<QString>("idParent"); // the folder whose key "ID_PARENT" holds
        QTest::addColumn<bool>("panelClient");
        QTest::addColumn<bool>("clientParts"); // GProfiles and ClientScroll
        QTest::addColumn<QString>("name");     // DBName
        QTest::newRow("client in a folder") << QStringList{"Meier"} << "Meier"
                                            << "Akten" << true << true << "Meier";
        QTest::newRow("client under the root") << QStringList{"Top"} << "Top"
                                               << "\\" << true << true << "Top";
        QTest::newRow("folder after a client keeps ID_PARENT") << QStringList{"Meier", "Leer"} << ""
                                                               << "Akten" << true << false << "Leer";
        // The root has no row: the cursor, and the hidden name edit, stay on the client.
        QTest::newRow("root after a client keeps ID_PARENT") << QStringList{"Meier", "\\"} << ""
                                                             << "Akten" << false << false << "Meier";
        QTest::newRow("folder first") << QStringList{"Akten"} << ""
                                      << "" << true << false << "Akten";
    }

    void selection()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, id);
        QFETCH(QString, idParent);
        QFETCH(bool, panelClient);
        QFETCH(bool, clientParts);
        QFETCH(QString, name);
        for (const QString& n : path)
            f->pick(n);
        // Turns a name from the data row into the text a parameter should hold: empty stays empty,
        // the root gives "0", other names give their key. A name missing from the keys would also
        // give "0", so a misspelt row looks like the root.
        const auto keyOf = [&](const QString& n) {
            if (n.isEmpty())
                return QString();
            return QString::number(n == QLatin1String("\\") ? 0 : f->keys.value(n));
        };
        // Checked apart from the value, because param() gives an empty string for a missing
        // parameter too.
        QCOMPARE(f->hasParam("ID"), !id.isEmpty());
        QCOMPARE(f->param("ID"), keyOf(id));
        QCOMPARE(f->param("ID_PARENT"), keyOf(idParent));
        QCOMPARE(f->param("DATE"), resolver::shortDateText(QDate::currentDate()));
        QCOMPARE(f->panel("PanelClient")->isVisible(), panelClient);
        QCOMPARE(f->panel("GProfiles")->isVisible(), clientParts);
        QCOMPARE(f->sheet()->isVisible(), clientParts);
        QCOMPARE(f->dbName()->text(), name);
        QCOMPARE(f->status("StatusID"), QStringLiteral("ID:") + keyOf(id));
        // The status bar names clients only. After Meier and then Leer the name edit shows "Leer",
        // but the status bar shows a bare "NAME:".
        QCOMPARE(f->status("StatusName"), QStringLiteral("NAME:") + (id.isEmpty() ? QString() : name));
        QCOMPARE(f->status("StatusMessage"), QStringLiteral("MESSAGE:"));
    }

    void renameThenCancelOrSave_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Save") << true;
    }

    // The caption follows every keystroke; while the name is edited the tree, the profiles and the
    // sheet rest. Cancel brings the old name back everywhere, Save stores the new one.
    void renameThenCancelOrSave()
    {
        QFETCH(bool, save);
        const qint64 meier = f->keys.value(QStringLiteral("Meier"));
        f->pick(QStringLiteral("Meier"));
        // The node pointer is used again after Save or Cancel, which works because neither
        // rebuilds the tree. A rebuild there would leave it dangling.
        QTreeWidgetItem* node = f->node(QStringLiteral("Meier"));
        f->dbName()->setFocus();
        // With the old name selected, the first key replaces it: the captions run "K", "Kü", "Kü%"
        // and so on, without a leftover of "Meier".
        f->dbName()->selectAll();
        QString typed;
        for (const QChar c : QStringLiteral("Kü%|;=n")) {
            // A key with its text, as a keyboard layout delivers it; some have no Latin-1 key code.
            f->typeChar(f->dbName(), c);
            typed += c;
            QCOMPARE(f->dbName()->text(), typed);
            QCOMPARE(node->text(0), typed);
        }
        QCOMPARE(f->dataset().state(), archive::SharedDataset::Edit);
        QVERIFY(!f->panel("PanelGrid")->isEnabled());
        QVERIFY(!f->panel("GProfiles")->isEnabled());
        QVERIFY(!f->sheet()->isEnabled());
        // The group with the name edit has to stay enabled, or the user could not go on typing.
        QVERIFY(f->panel("GBName")->isEnabled());
        // Typing alone writes nothing to the archive; the stored name changes with Save.
        QCOMPARE(f->storedName(meier), QStringLiteral("Meier"));

        QVERIFY(f->run(save ? "DokSaveCmd" : "DokCancelCmd"));
        const QString expected = save ? typed : QStringLiteral("Meier");
        QCOMPARE(node->text(0), expected);
        QCOMPARE(f->dbName()->text(), expected);
        QCOMPARE(f->storedName(meier), expected);
        QCOMPARE(f->dataset().state(), archive::SharedDataset::Browse);
        // The panel's name is passed as the message, so a failure in the loop tells which panel
        // stayed disabled.
        for (const char* p : {"PanelGrid", "GProfiles", "GBName", "PanelClient"})
            QVERIFY2(f->panel(p)->isEnabled(), p);
        QVERIFY(f->sheet()->isEnabled());
        // The enabled states are brought up to date by hand before they are read, as the test does
        // not wait for the window to do it.
        f->window->updateActions();
        QVERIFY(!f->action("DokSaveCmd")->isEnabled());
        QVERIFY(!f->action("DokCancelCmd")->isEnabled());
        // The record keeps the name it was read with: the status bar shows it until the next build.
        QCOMPARE(dv::clientRecord(node)->Name, QStringLiteral("Meier"));
        QCOMPARE(f->status("StatusName"), QStringLiteral("NAME:Meier"));
    }

    // Another program holding the archive: the Save says so, and the edit waits for the next Save.
    void saveWhileTheArchiveIsHeldKeepsTheEdit()
    {
        const qint64 meier = f->keys.value(QStringLiteral("Meier"));
        f->pick(QStringLiteral("Meier"));
        f->typeName(QStringLiteral("Maier"));
        {
            // The limit of 300 is well below the 1500 given to the lock holder, so Save gives up
            // while the lock is still held. The block ends the lock before the second Save.
            BusyLimit limit(300);
            LockHolder other(f->path, 1500);
            // Without a lock really held, Save would succeed and the checks below would fail for
            // the wrong reason.
            QVERIFY(other.held());
            QVERIFY(f->run("DokSaveCmd"));
            const auto boxes = dv::Ui::takeShownBoxes();
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0].text, QStringLiteral("The archive is in use by another program."));
            QCOMPARE(f->dbName()->text(), QStringLiteral("Maier"));
            QCOMPARE(f->dataset().state(), archive::SharedDataset::Edit);
            // The failed Save must also take back a wait cursor, or it would stay on the screen.
            QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        }
        QCOMPARE(f->storedName(meier), QStringLiteral("Meier"));
        // Nothing is typed again: the pending edit alone has to carry "Maier" into the archive.
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(f->storedName(meier), QStringLiteral("Maier"));
        QCOMPARE(f->dataset().state(), archive::SharedDataset::Browse);
    }

    void blankNameIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
    }

    // Save stays disabled; the edit is pending all the same, so nothing may post it: not a move,
    // not another selection, not a new node.
    void blankNameIsRefused()
    {
        QFETCH(QString, name);
        const qint64 meier = f->keys.value(QStringLiteral("Meier"));
        f->pick(QStringLiteral("Meier"));
        f->typeName(name);
        QCOMPARE(f->dbName()->text(), name);
        QCOMPARE(f->dataset().state(), archive::SharedDataset::Edit);
        QVERIFY(!f->window->runCommand(Command::Save));
        // An edit with a usable name leaves just Cancel and Save, as enableRules() shows. With a
        // blank name Save is off, while Refresh, Delete and Open stay on; the New commands and the
        // moves are off because they would post the blank.
        QCOMPARE(f->enabledCommands(),
                 (QStringList{"DokAktualCmd", "DokCancelCmd", "DokDelCmd", "DokOpenCmd"}));
        f->pick(QStringLiteral("Top"));
        // The selection stays on Meier's node, whose caption has followed the edit and is now the
        // blank name.
        QCOMPARE(f->selected(), name);
        QCOMPARE(f->storedName(meier), QStringLiteral("Meier"));
        // The refusal is silent: neither Save nor the attempted selection shows a message.
        QVERIFY(dv::Ui::takeShownBoxes().isEmpty());

        QVERIFY(f->run("DokCancelCmd"));
        QCOMPARE(f->selected(), QStringLiteral("Meier"));
        QCOMPARE(f->dbName()->text(), QStringLiteral("Meier"));
    }

    // Rows made meanwhile by another program appear; the root is selected and "ID" is gone.
    void refresh()
    {
        f->pick(QStringLiteral("Meier"));
        // Writes the row directly to the archive, so the window learns of it through the Refresh
        // and not through one of its own commands.
        const qint64 neu = f->key(QStringLiteral("Neu"), f->keys.value(QStringLiteral("Leer")));
        QVERIFY(f->run("DokAktualCmd"));
        QCOMPARE(treetest::outline(*f->tree()), QStringLiteral("\\(Akten(akten1,Meier),Leer(Neu),Top)"));
        QCOMPARE(f->selected(), QStringLiteral("\\"));
        QVERIFY(!f->hasParam("ID"));
        QCOMPARE(f->status("StatusID"), QStringLiteral("ID:"));
        f->pick(QStringLiteral("Neu"));
        QCOMPARE(f->param("ID"), QString::number(neu));
    }

    void enableRules_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("enabled");
        const QStringList moves = {"DataSetFirst", "DataSetLast", "DataSetNext", "DataSetPrior"};
        // Joins the lists and sorts them, because the comparison with enabledCommands() depends on
        // order. For the root this puts DataSetLast and DataSetNext ahead of the Dok names. Lists
        // written out without it must already be in order.
        auto with = [&](QStringList names, const QStringList& more) {
            names << more;
            names.sort();
            return names;
        };
        // The root stands before the first row, so there is nothing to move back to: Last and Next
        // are offered, First and Prior are not.
        QTest::newRow("root") << "root"
                              << with({"DokAktualCmd", "DokNeuGroupCmd", "DokNewCmd"},
                                      {"DataSetLast", "DataSetNext"});
        // A folder that still has children cannot be deleted, so DokDelCmd is missing here and
        // present for the empty folder below.
        QTest::newRow("folder with children")
            << "Akten" << with({"DokAktualCmd", "DokNeuGroupCmd", "DokNewCmd"}, moves);
        QTest::newRow("empty folder")
            << "Leer" << with({"DokAktualCmd", "DokDelCmd", "DokNeuGroupCmd", "DokNewCmd"}, moves);
        QTest::newRow("client") << "Meier"
                                << with({"DokAktualCmd", "DokDelCmd", "DokNeuGroupCmd", "DokNewCmd",
                                         "DokOpenCmd"},
                                        moves);
        // Top is the last row, the mirror image of the root: the moves forward are off and the
        // moves back are on.
        QTest::newRow("last client") << "Top"
                                     << with({"DokAktualCmd", "DokDelCmd", "DokNeuGroupCmd", "DokNewCmd",
                                              "DokOpenCmd"},
                                             {"DataSetFirst", "DataSetPrior"});
        QTest::newRow("no selection") << "none" << QStringList{"DokAktualCmd"};
        QTest::newRow("name edited") << "edited" << QStringList{"DokCancelCmd", "DokSaveCmd"};
        QTest::newRow("sheet changed") << "sheet" << QStringList{"DokCancelCmd", "DokSaveCmd"};
        QTest::newRow("documents tab") << "documents" << QStringList{"DokAktualCmd"};
    }

    void enableRules()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, enabled);
        if (state == QLatin1String("root")) {
            f->pick(QStringLiteral("\\"));
        } else if (state == QLatin1String("none")) {
            f->tree()->setCurrentItem(nullptr);
        } else if (state == QLatin1String("edited")) {
            f->pick(QStringLiteral("Meier"));
            f->typeName(QStringLiteral("Mayer"));
        } else if (state == QLatin1String("sheet")) {
            f->pick(QStringLiteral("Meier"));
            f->chooseProfile(QStringLiteral("All"));
            // Makes sure there are rows before the first one is taken from the list below.
            QCOMPARE(f->sheet()->rowCount(), 2);
            auto* edit = qobject_cast<QLineEdit*>(f->sheet()->rowsOnScreen().at(0)->valueEditor());
            QVERIFY(edit);
            QTest::keyClicks(edit, QStringLiteral("x"));
            QVERIFY(f->sheet()->SheetModified());
        } else if (state == QLatin1String("documents")) {
            f->pick(QStringLiteral("Meier"));
            QVERIFY(f->run("DokOpenCmd"));
            QCOMPARE(f->pageClients()->currentIndex(), 1);
        } else {
            // The remaining states are simply the names of the nodes to pick.
            f->pick(state);
        }
        QCOMPARE(f->enabledCommands(), enabled);
    }

    // While a name or a sheet value is unsaved the selection stays, by the program too, and the
    // Documents command's reselection or a move cannot change it.
    void frozenSelection_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::newRow("name edited") << false;
        QTest::newRow("sheet value changed") << true;
    }

    void frozenSelection()
    {
        QFETCH(bool, sheet);
        const qint64 meier = f->keys.value(QStringLiteral("Meier"));
        f->pick(QStringLiteral("Meier"));
        if (sheet) {
            f->chooseProfile(QStringLiteral("Kurz"));
            auto* edit = qobject_cast<QLineEdit*>(f->sheet()->rowsOnScreen().at(0)->valueEditor());
            QTest::keyClicks(edit, QStringLiteral("42"));
            // The two kinds of edit lock each other out: a changed sheet value disables the name
            // group, and an edited name disables the sheet. The tree and the profiles are disabled
            // in both cases.
            QVERIFY(!f->panel("GBName")->isEnabled());
            QVERIFY(f->sheet()->isEnabled());
        } else {
            f->typeName(QStringLiteral("Mayer"));
            QVERIFY(f->panel("GBName")->isEnabled());
            QVERIFY(!f->sheet()->isEnabled());
        }
        QVERIFY(!f->panel("PanelGrid")->isEnabled());
        QVERIFY(!f->panel("GProfiles")->isEnabled());

        f->pick(QStringLiteral("Top"));
        // The same node is meant in both cases. Its caption has followed the typed name in one and
        // is untouched in the other.
        QCOMPARE(f->selected(), sheet ? QStringLiteral("Meier") : QStringLiteral("Mayer"));
        // Key 0 is the root. Disabling the tree stops the mouse and keyboard but not a call like
        // this, so the page has to refuse it itself.
        f->window->page(0)->selectByKey(0);
        QCOMPARE(f->param("ID"), QString::number(meier));
        QVERIFY(!f->window->runCommand(Command::Next));
        // The dataset's cursor must hold still as well, or Save would write to another client's
        // row.
        QCOMPARE(f->dataset().field(QStringLiteral("ID")).asInteger(), meier);

        QVERIFY(f->run("DokSaveCmd"));
        for (const char* p : {"PanelGrid", "GProfiles", "GBName"})
            QVERIFY2(f->panel(p)->isEnabled(), p);
        QVERIFY(f->sheet()->isEnabled());
        // The stored value is read from the table behind the edited part: the sheet's 42 is in
        // Person, the name is in the client's own row.
        if (sheet)
            QCOMPARE(f->scalar(QStringLiteral("SELECT Age FROM Person WHERE ID=%1").arg(meier)).toLongLong(),
                     42);
        else
            QCOMPARE(f->storedName(meier), QStringLiteral("Mayer"));
        // The same pick that was refused above works once the edit is saved.
        f->pick(QStringLiteral("Top"));
        QCOMPARE(f->selected(), QStringLiteral("Top"));
        QCOMPARE(f->param("ID"), QString::number(f->keys.value(QStringLiteral("Top"))));
    }

    // The DB page is entered with Updating set; back on the client tab the caption follows again.
    void renamingAfterTheDatabasePage()
    {
        QVERIFY(f->run("DB"));
        QVERIFY(f->run("Documents"));
        QVERIFY(!f->window->Updating);
        f->pick(QStringLiteral("Top"));
        f->typeName(QStringLiteral("Topf"));
        QCOMPARE(f->selected(), QStringLiteral("Topf"));
    }

    void leavingWithAnEditedName_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Yes saves") << int(QMessageBox::Yes) << "Mayer";
        QTest::newRow("No drops") << int(QMessageBox::No) << "Meier";
    }

    void leavingWithAnEditedName()
    {
        QFETCH(int, answer);
        QFETCH(QString, stored);
        f->pick(QStringLiteral("Meier"));
        f->typeName(QStringLiteral("Mayer"));
        // The answer has to be set before the command, because the question comes up while the
        // command runs.
        dv::Ui::setNextAnswer(QMessageBox::StandardButton(answer));
        QVERIFY(f->run("Templates"));
        const auto boxes = dv::Ui::takeShownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Save changes?"));
        QCOMPARE(f->window->shownPage(), 1);
        QCOMPARE(f->storedName(f->keys.value(QStringLiteral("Meier"))), stored);
        // Leaving the page empties the tree, so node pointers taken earlier are no longer valid.
        QCOMPARE(f->tree()->topLevelItemCount(), 0);
        QVERIFY(f->run("Documents"));
        // The tree is read again on return, so it shows what was stored: Mayer after Yes, Meier
        // after No.
        QCOMPARE(treetest::outline(*f->tree()), QStringLiteral("\\(Akten(akten1,%1),Leer,Top)").arg(stored));
        // The edit ended by leaving the page, not by Save or Cancel on it, and this way out has to
        // lift the freeze too.
        for (const char* p : {"PanelGrid", "GProfiles", "GBName"})
            QVERIFY2(f->panel(p)->isEnabled(), p);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output is included at the
// end, where the full class is known.
DV_GUI_TEST_MAIN(TestClientTab)
#include "test_clienttab.moc"
