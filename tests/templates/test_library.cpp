// The template library on the real main window: the tree and its images, new folders and templates
// with their names, Delete with its rules and the documents that go with a template, the selection,
// the enable rules, the moves, Refresh, Open and leaving the page.

#include "libraryfixture.h"

using dv::Command;

// Drives the template library through the real main window and compares the tree, the editors, the
// commands' enabled states and the rows in the archive. Before a test function or data row runs,
// init builds a new archive, fills it and opens the window on the Templates page; cleanup takes
// that down, so no test sees another's changes. A test picks a node by its caption, runs a command
// by name, then looks at the node's record, the shared dataset's cursor and the tables. Functions
// ending in _data supply the rows for the function of the same name. Answers to message boxes are
// set before the command that asks.
class TestLibrary : public QObject
{
    Q_OBJECT

    std::unique_ptr<LibraryFixture> f;

private Q_SLOTS:
    // A failed check in start() returns only from start(), but it marks the test as failed, and Qt
    // Test then skips the test function instead of running it on a half-open window.
    void init()
    {
        // The rows must be in the archive before start() opens the window, because the tree
        // checked by builtTree is the one built on opening, without a Refresh.
        f = std::make_unique<LibraryFixture>();
        f->fillLibrary();
        f->start();
    }
    void cleanup()
    {
        // The window goes before dv::Ui is reset, so whatever its destruction leaves in dv::Ui is
        // covered by the reset as well.
        f.reset();
        dv::Ui::reset();
    }

    // A Template value other than 1 is a folder; a NULL file name, like an existing file, gives 2.
    void builtTree()
    {
        // The number after the slash is the node's image. Gone gets 3 because its file is missing,
        // and Locked gets 4 although its file exists, so read-only wins over an existing file.
        QCOMPARE(f->shape(), QStringLiteral("Templates/0(Letters/1(Brief/2,LETTERS1/1,Gone/3,Locked/4),"
                                            "Empty/1,Odd/1,Blank/2)"));
        QCOMPARE(f->selected(), QStringLiteral("Templates"));
        QTreeWidgetItem* root = f->tree()->topLevelItem(0);
        QVERIFY(root->isExpanded());
        QCOMPARE(dv::nodeSelectedImage(root), 0);
        // The table is indexed by the plain image. newNodes checks two of its entries as numbers:
        // image 1 gives 21 and image 2 gives 16.
        for (const char* name : {"Letters", "Brief", "Gone", "Locked", "Odd", "Blank"}) {
            QTreeWidgetItem* n = f->node(QLatin1String(name));
            QCOMPARE(dv::nodeSelectedImage(n), dv::SelectedImagesTrees[dv::nodeImage(n)]);
        }
        // The record keeps the stored 2 even though the node is drawn as a folder with image 1;
        // the value is not normalised to 0.
        const auto* odd = dv::templateRecord(f->node(QStringLiteral("Odd")));
        QCOMPARE(odd->Template, 2);
        const auto* locked = dv::templateRecord(f->node(QStringLiteral("Locked")));
        // Record keys are 32 bits wide while the fixture's keys are qint64, and QCOMPARE wants the
        // same type on both sides, hence the casts.
        QCOMPARE(locked->ID, qint32(f->keys.value(QStringLiteral("Locked"))));
        QCOMPARE(locked->ID_Parent, qint32(f->keys.value(QStringLiteral("Letters"))));
        QCOMPARE(locked->ReadOnly, 1);
        QCOMPARE(locked->FileName, f->file(QStringLiteral("Locked.dot")));
        QCOMPARE(root->data(0, Qt::DisplayRole).toString(), QStringLiteral("Templates"));
        QCOMPARE(f->dataset().sql(), QString::fromLatin1(archive::SqlSelectTemplates));
        // The root has no row to edit, so the name group, the file group and the read-only box are
        // hidden while it is selected.
        for (const char* p : {"GBNodeName", "GBNodeFileName", "DBReadOnly"})
            QVERIFY2(!f->panel(p)->isVisible(), p);
        QVERIFY(f->tree()->hasFocus());
        QCOMPARE(f->tree()->property("Tag").toInt(), 1);
        QCOMPARE(f->filter()->property("Tag").toInt(), 2);
    }

    // An empty fileName stands for an empty file editor; otherwise the name is completed to its
    // path in the archive's temporary folder before the comparison.
    void selection_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fileParts"); // the file group and the read-only box
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("folder") << "Letters" << false << "" << false;
        QTest::newRow("Template 2 is a folder") << "Odd" << false << "" << false;
        QTest::newRow("template") << "Brief" << true << "Brief.ott" << false;
        QTest::newRow("missing file") << "Gone" << true << "Gone.ott" << false;
        QTest::newRow("read-only") << "Locked" << true << "Locked.dot" << true;
        QTest::newRow("no file") << "Blank" << true << "" << false;
    }

    // Picking a node must move the dataset to that node's row and show only the editors that suit
    // it: a folder has a name, a template also a file and the read-only box.
    void selection()
    {
        QFETCH(QString, name);
        QFETCH(bool, fileParts);
        QFETCH(QString, fileName);
        QFETCH(bool, readOnly);
        f->pick(name);
        QVERIFY(f->panel("GBNodeName")->isVisible());
        QCOMPARE(f->panel("GBNodeFileName")->isVisible(), fileParts);
        QCOMPARE(f->readOnlyBox()->isVisible(), fileParts);
        QCOMPARE(f->nameEdit()->text(), name);
        QCOMPARE(f->fileEdit()->text(), fileName.isEmpty() ? QString() : f->file(fileName));
        QCOMPARE(f->readOnlyBox()->isChecked(), readOnly);
        // The editors and the dataset have to agree on the row, since a cursor left on another one
        // would send later edits there.
        QCOMPARE(f->dataset().field(QStringLiteral("ID_Template")).asInteger(), f->keys.value(name));
        // Filling the editors from code must not count as typing; otherwise merely selecting a
        // node would put the dataset into its Edit state.
        QVERIFY(!f->editing());
        // Back on the root every editor hides.
        f->pick(QStringLiteral("Templates"));
        for (const char* p : {"GBNodeName", "GBNodeFileName", "DBReadOnly"})
            QVERIFY2(!f->panel(p)->isVisible(), p);
    }

    // A selected folder takes the new node itself, a selected template passes it to its own
    // folder. The name is the folder's caption plus a number, for templates and folders alike, so
    // Letters gives Letters2 while LETTERS1 is there, and Empty gives Empty1. Only in the root
    // does the kind decide: Folder1 or Document1.
    void newNodes_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("templ"); // New, else New folder
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("name");
        QTest::newRow("folder in the root") << "Templates" << false << "Templates"
                                            << "Folder1";
        QTest::newRow("template in the root") << "Templates" << true << "Templates"
                                              << "Document1";
        QTest::newRow("folder beside a template of the root") << "Blank" << false << "Templates"
                                                              << "Folder1";
        QTest::newRow("template beside a template of the root") << "Blank" << true << "Templates"
                                                                << "Document1";
        // LETTERS1 holds number 1 whatever its case.
        QTest::newRow("folder in a folder") << "Letters" << false << "Letters"
                                            << "Letters2";
        QTest::newRow("template in a folder") << "Letters" << true << "Letters"
                                              << "Letters2";
        QTest::newRow("folder beside a template") << "Brief" << false << "Letters"
                                                  << "Letters2";
        QTest::newRow("template beside a template") << "Brief" << true << "Letters"
                                                    << "Letters2";
        QTest::newRow("beside a template whose file is missing") << "Gone" << true << "Letters"
                                                                 << "Letters2";
        QTest::newRow("beside a read-only template") << "Locked" << false << "Letters"
                                                     << "Letters2";
        QTest::newRow("in an empty folder") << "Empty" << true << "Empty"
                                            << "Empty1";
        QTest::newRow("in a row of Template 2") << "Odd" << false << "Odd"
                                                << "Odd1";
    }

    // The new node is the folder's last child, selected, with its row stored: no file (NULL), not
    // read-only; the name editor has the focus.
    void newNodes()
    {
        QFETCH(QString, selected);
        QFETCH(bool, templ);
        QFETCH(QString, parent);
        QFETCH(QString, name);
        f->pick(selected);
        // Sequence holds the last key drawn, so the next row gets that value plus one. It has to
        // be read before the command runs, because the command draws the key.
        const qint64 expectedKey =
            f->scalar(QStringLiteral("SELECT ID_Template FROM Sequence")).toLongLong() + 1;
        QVERIFY(f->run(templ ? "DokNewCmd" : "DokNeuGroupCmd"));
        // The command selects what it made, so the selected node is the new one.
        QTreeWidgetItem* made = dv::treemoves::selectedNode(f->tree());
        QVERIFY(made);
        QCOMPARE(made->text(0), name);
        QCOMPARE(made->parent()->text(0), parent);
        // Indexes start at 0, so the last child sits at childCount() - 1; the new node is appended
        // and not sorted in by name.
        QCOMPARE(made->parent()->indexOfChild(made), made->parent()->childCount() - 1);
        QCOMPARE(dv::nodeImage(made), templ ? 2 : 1);
        QCOMPARE(dv::nodeSelectedImage(made), templ ? 16 : 21);
        const auto* r = dv::templateRecord(made);
        QVERIFY(r);
        QCOMPARE(qint64(r->ID), expectedKey);
        // For the rows with parent Templates this reads the root's record, so the root node must
        // carry a record too, although it has no row in the table.
        QCOMPARE(r->ID_Parent, dv::templateRecord(made->parent())->ID);
        QCOMPARE(r->Template, templ ? 1 : 0);
        QCOMPARE(r->ReadOnly, 0);
        // IS NULL is evaluated by the database and arrives as column 4, which tells a NULL file
        // name from an empty string; the file editor shows both as empty text.
        const auto stored =
            f->select(QStringLiteral("SELECT ID_Parent,Template_Name,Template_ReadOnly,Template,"
                                     "Template_FileName IS NULL FROM Templates "
                                     "WHERE ID_Template=:ID"),
                      {{"ID", expectedKey}});
        QCOMPARE(stored.rowCount(), 1);
        QCOMPARE(stored.at(0, 0).toLongLong(), qint64(r->ID_Parent));
        QCOMPARE(stored.at(0, 1).toString(), name);
        QCOMPARE(stored.at(0, 2).toInt(), 0);
        QCOMPARE(stored.at(0, 3).toInt(), templ ? 1 : 0);
        QVERIFY(stored.at(0, 4).toInt() != 0); // NULL
        QCOMPARE(f->nameEdit()->text(), name);
        QVERIFY(f->nameEdit()->hasFocus());
        QVERIFY(f->panel("GBNodeName")->isVisible());
        QCOMPARE(f->panel("GBNodeFileName")->isVisible(), templ);
        QCOMPARE(f->readOnlyBox()->isVisible(), templ);
        QCOMPARE(f->fileEdit()->text(), QString());
        // The insert is complete at this point: the row is stored and the dataset is back out of
        // its Edit state without a Save.
        QVERIFY(!f->editing());
        QVERIFY(!f->window->Updating);
        // The caption follows the name at once.
        LibraryFixture::type(f->nameEdit(), QStringLiteral("Renamed"));
        QCOMPARE(made->text(0), QStringLiteral("Renamed"));
        // Until this command the new name is only in the editor and the caption; the row is read
        // back afterwards to see that it arrived.
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(f->stored(QStringLiteral("Template_Name"), expectedKey).toString(),
                 QStringLiteral("Renamed"));
    }

    // New folder on the root three times (the root selected again each time), then New; a new folder
    // receives the next one itself.
    void namesFromTheRoot()
    {
        QStringList made;
        for (int i = 0; i < 3; ++i) {
            // A new folder becomes the selection, so without this pick the second one would land
            // inside the first and be called Folder11.
            f->pick(QStringLiteral("Templates"));
            QVERIFY(f->run("DokNeuGroupCmd"));
            made << f->selected();
        }
        f->pick(QStringLiteral("Templates"));
        QVERIFY(f->run("DokNewCmd"));
        made << f->selected();
        QCOMPARE(made, (QStringList{"Folder1", "Folder2", "Folder3", "Document1"}));
        // The two commands run without a pick between them: New folder makes Folder21 in Folder2
        // and selects it, so New then puts the template Folder211 inside Folder21.
        f->pick(QStringLiteral("Folder2"));
        QVERIFY(f->run("DokNeuGroupCmd"));
        QVERIFY(f->run("DokNewCmd"));
        QCOMPARE(treetest::outline(*f->tree()),
                 QStringLiteral("Templates(Letters(Brief,LETTERS1,Gone,Locked),Empty,Odd,Blank,Folder1,"
                                "Folder2(Folder21(Folder211)),Folder3,Document1)"));
        // The rows say the same after a rebuild from the archive.
        QVERIFY(f->run("DokAktualCmd"));
        QCOMPARE(treetest::outline(*f->tree()),
                 QStringLiteral("Templates(Letters(Brief,LETTERS1,Gone,Locked),Empty,Odd,Blank,Folder1,"
                                "Folder2(Folder21(Folder211)),Folder3,Document1)"));
    }

    // A refused insert leaves neither a node nor Updating behind; the key drawn is spent.
    void aRefusedNewLeavesNoNode()
    {
        // The long row is written straight to the table, past the window, so the tree knows it
        // only after the Refresh that follows. The new template's name would be these 250
        // characters plus the digit 1.
        f->row(QString(250, u'L'), 0, 0);
        QVERIFY(f->run("DokAktualCmd"));
        f->pick(QString(250, u'L'));
        QVERIFY(f->run("DokNewCmd")); // the name would be 251 characters long
        const auto boxes = dv::Ui::takeShownBoxes();
        QCOMPARE(boxes.size(), 1);
        // The failure is reported in exactly one critical box, and run() still returns true
        // because the command was carried out.
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(f->node(QString(250, u'L'))->childCount(), 0);
        QVERIFY(!f->window->Updating);
        // Shows that the window still works after the refusal: a typed name must reach the caption
        // of another node.
        f->pick(QStringLiteral("Brief"));
        LibraryFixture::type(f->nameEdit(), QStringLiteral("Briefe"));
        QCOMPARE(f->selected(), QStringLiteral("Briefe"));
    }

    // The question names the template and counts its documents only if there are some, so Gone and
    // Locked get the plain text. Documents and clients take singular or plural by number: Brief
    // has 2 of 2, Blank 1 of 1. For disabled rows the question is not used, as the test returns
    // before asking.
    void deleteRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("question");
        const QString plain = QStringLiteral("Do you really want to delete?");
        QTest::newRow("root") << "Templates" << false << plain;
        QTest::newRow("folder with children") << "Letters" << false << plain;
        QTest::newRow("empty folder") << "Empty" << true << plain;
        QTest::newRow("Template 2 row") << "Odd" << true << plain;
        // The documents that go with a template are counted in the question.
        QTest::newRow("template")
            << "Brief" << true
            << "Do you really want to delete the template \"Brief\" and its 2 documents of "
               "2 clients?";
        QTest::newRow("missing file") << "Gone" << true << plain;
        QTest::newRow("read-only") << "Locked" << true << plain;
        QTest::newRow("no file")
            << "Blank" << true
            << "Do you really want to delete the template \"Blank\" and its 1 document of 1 "
               "client?";
    }

    // Delete asks first; No keeps everything, Yes takes the row and the node.
    void deleteRules()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        QFETCH(QString, question);
        f->pick(name);
        // The action's state is read directly below, so it is first brought in line with the node
        // just picked.
        f->window->updateActions();
        QCOMPARE(f->action("DokDelCmd")->isEnabled(), enabled);
        if (!enabled)
            return;
        const qint64 key = f->keys.value(name);
        // The answer must be in place before the command, because the box is answered while the
        // command is running.
        dv::Ui::setNextAnswer(QMessageBox::No);
        QVERIFY(f->run("DokDelCmd"));
        // Taking the texts also empties the list, so the same comparison after Yes sees only the
        // second question.
        QCOMPARE(f->takeBoxTexts(), QStringList{question});
        QVERIFY(f->node(name));
        QCOMPARE(f->count(QStringLiteral("Templates"), QStringLiteral("ID_Template=%1").arg(key)), 1);

        dv::Ui::setNextAnswer(QMessageBox::Yes);
        QVERIFY(f->run("DokDelCmd"));
        QCOMPARE(f->takeBoxTexts(), QStringList{question});
        QVERIFY(!f->node(name));
        QCOMPARE(f->count(QStringLiteral("Templates"), QStringLiteral("ID_Template=%1").arg(key)), 0);
        // fillLibrary stores 8 rows in Templates, and exactly one may go: a delete that took a
        // neighbour along would leave fewer than 7.
        QCOMPARE(f->count(QStringLiteral("Templates")), 8 - 1);
        // The selection went on to another node, whose row the editors show.
        QTreeWidgetItem* now = dv::treemoves::selectedNode(f->tree());
        QVERIFY(now);
        // Image 0 is the root, whose name editor is hidden, so the text is compared only when the
        // selection moved to a node with a row.
        if (dv::nodeImage(now) > 0)
            QCOMPARE(f->nameEdit()->text(), now->text(0));
    }

    // The relation takes the template's documents of every client; other documents stay.
    void deletingATemplateDeletesItsDocuments()
    {
        const qint64 brief = f->keys.value(QStringLiteral("Brief"));
        // Checks the starting point, one document each for Anna and Bert, so that the 0 after the
        // delete means something.
        QCOMPARE(f->count(QStringLiteral("Documents"), QStringLiteral("ID_Template=%1").arg(brief)), 2);
        f->pick(QStringLiteral("Brief"));
        dv::Ui::setNextAnswer(QMessageBox::Yes);
        QVERIFY(f->run("DokDelCmd"));
        QCOMPARE(f->count(QStringLiteral("Documents"), QStringLiteral("ID_Template=%1").arg(brief)), 0);
        // Of the three documents from fillLibrary two belonged to Brief, which leaves the one made
        // from Blank.
        QCOMPARE(f->count(QStringLiteral("Documents")), 1);
        QCOMPARE(f->scalar(QStringLiteral("SELECT Document_Name FROM Documents")).toString(),
                 QStringLiteral("Blank Anna"));
        // The delete goes from template to documents and no further: the clients of the deleted
        // documents remain.
        QCOMPARE(f->count(QStringLiteral("Clients")), 2);
    }

    // A row deleted meanwhile by another program: its node stays until the next build, and its editors
    // hide. Deleting the node must not take the row that the cursor happens to be on.
    void deletingANodeWhoseRowIsGone()
    {
        const qint64 blank = f->keys.value(QStringLiteral("Blank"));
        // Run directly on the archive, so neither the tree nor the window's loaded rows learn of
        // it yet.
        f->exec(archive::SqlDeleteTemplate, {{"ID_Template", blank}});
        f->pick(QStringLiteral("Brief"));
        QVERIFY(f->run("DokNewCmd")); // reloads the rows, not the tree
        // The new node is Letters2, beside Brief. Its key is kept because the cursor is left on
        // this row.
        const qint64 made = dv::templateRecord(dv::treemoves::selectedNode(f->tree()))->ID;
        f->pick(QStringLiteral("Blank"));
        QCOMPARE(f->selected(), QStringLiteral("Blank"));
        QVERIFY(!f->panel("GBNodeName")->isVisible());
        // Blank has no row to move to, so the cursor still stands on Letters2. A delete that went
        // by the cursor instead of the node's own key would remove that row.
        QCOMPARE(f->dataset().field(QStringLiteral("ID_Template")).asInteger(), made);
        dv::Ui::setNextAnswer(QMessageBox::Yes);
        QVERIFY(f->run("DokDelCmd"));
        QVERIFY(!f->node(QStringLiteral("Blank")));
        // The stale node is gone, while the row under the cursor and its node have survived.
        QCOMPARE(f->count(QStringLiteral("Templates"), QStringLiteral("ID_Template=%1").arg(made)), 1);
        QVERIFY(f->node(QStringLiteral("Letters2")));
    }

    // Expected lists are complete: a command missing from a list must be disabled. Open is there
    // only for Brief and Blank, the two nodes with image 2. The root, as first node, lacks First
    // and Prior; Blank, as last node, lacks Last and Next.
    void enableRules_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("enabled");
        const QStringList moves = {"DataSetFirst", "DataSetLast", "DataSetNext", "DataSetPrior"};
        // Takes the names by value, so the shared lists stay unchanged, and sorts the result,
        // since the comparison depends on order. The lists written out without it are already in
        // alphabetical order.
        auto with = [&](QStringList names, const QStringList& more) {
            names << more;
            names.sort();
            return names;
        };
        const QStringList make = {"DokAktualCmd", "DokNeuGroupCmd", "DokNewCmd"};
        QTest::newRow("root") << "Templates" << with(make, {"DataSetLast", "DataSetNext"});
        QTest::newRow("folder with children") << "Letters" << with(make, moves);
        QTest::newRow("empty folder") << "Empty" << with(make, moves + QStringList{"DokDelCmd"});
        QTest::newRow("template") << "Brief" << with(make, moves + QStringList{"DokDelCmd", "DokOpenCmd"});
        QTest::newRow("missing file") << "Gone" << with(make, moves + QStringList{"DokDelCmd"});
        QTest::newRow("read-only") << "Locked" << with(make, moves + QStringList{"DokDelCmd"});
        QTest::newRow("last node, no file")
            << "Blank" << with(make, {"DataSetFirst", "DataSetPrior", "DokDelCmd", "DokOpenCmd"});
        QTest::newRow("no selection") << "none" << QStringList{"DokAktualCmd"};
        // While a name is being edited only Save and Cancel remain, so the selection can't be
        // moved by command and no node made or deleted before the edit is settled.
        QTest::newRow("name edited") << "edited" << QStringList{"DokCancelCmd", "DokSaveCmd"};
        QTest::newRow("editing sub-page")
            << "TabEdit" << QStringList{"DokAktualCmd", "DokCloseCmd", "DokSaveCmd"};
    }

    // Three states are set up by hand; any other value is the caption of a node to pick.
    void enableRules()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, enabled);
        if (state == QLatin1String("none")) {
            f->tree()->setCurrentItem(nullptr);
        } else if (state == QLatin1String("edited")) {
            f->pick(QStringLiteral("Brief"));
            LibraryFixture::type(f->nameEdit(), QStringLiteral("Briefe"));
        } else if (state == QLatin1String("TabEdit")) {
            f->pick(QStringLiteral("Brief"));
            QVERIFY(f->run("DokOpenCmd"));
            QCOMPARE(f->pageTemplates()->currentIndex(), 1);
        } else {
            f->pick(state);
        }
        QCOMPARE(f->enabledCommands(), enabled);
    }

    // Only a template with image 2 opens, by the command, Enter or a double-click; it goes to the
    // workspace, which a page switch leaves.
    void open_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("opens");
        // Crosses the four ways of opening with five nodes, 20 rows in all, so that no way gets
        // round the rule the command follows.
        for (const char* how : {"command", "Enter", "double-click", "popup"}) {
            QTest::addRow("template, %s", how) << "Brief" << how << true;
            QTest::addRow("no file, %s", how) << "Blank" << how << true;
            QTest::addRow("missing file, %s", how) << "Gone" << how << false;
            QTest::addRow("read-only, %s", how) << "Locked" << how << false;
            QTest::addRow("folder, %s", how) << "Letters" << how << false;
        }
    }

    void open()
    {
        QFETCH(QString, name);
        QFETCH(QString, how);
        QFETCH(bool, opens);
        f->pick(name);
        // A disabled QAction ignores trigger(), so the command and popup cases rely on the states
        // matching the node just picked.
        f->window->updateActions();
        if (how == QLatin1String("command")) {
            f->action("DokOpenCmd")->trigger();
        } else if (how == QLatin1String("Enter")) {
            f->tree()->setFocus();
            QTest::keyClick(f->tree(), Qt::Key_Return);
        } else if (how == QLatin1String("double-click")) {
            QTreeWidgetItem* n = f->node(name);
            // visualItemRect gives viewport coordinates, which is why the clicks are sent to the
            // viewport and not to the tree itself.
            const QRect r = f->tree()->visualItemRect(n);
            // A double-click as the window system delivers it: press, release, then the double click.
            QTest::mouseClick(f->tree()->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(f->tree()->viewport(), Qt::LeftButton, {}, r.center());
        } else {
            // The popup has its own action, named after the menu and the command, and it must obey
            // the same rule as the main one.
            QMenu* menu = f->window->popupMenu(QStringLiteral("MenuTemplateTree"));
            menu->findChild<QAction*>(QStringLiteral("MenuTemplateTree_DokOpenCmd"))->trigger();
        }
        // Index 1 is the workspace and 0 the library. A refused open changes neither the page nor
        // the selection.
        QCOMPARE(f->pageTemplates()->currentIndex(), opens ? 1 : 0);
        QCOMPARE(f->selected(), name);
        if (!opens)
            return;
        QCOMPARE(f->pageTemplates()->currentWidget()->objectName(), QStringLiteral("TabEdit"));
        // In the workspace the page offers no tree to move in, which fits the enable rules, where
        // the editing sub-page has no DataSet commands.
        QCOMPARE(f->window->page(1)->moveTree(), nullptr);
        // Going to another page and back closes the workspace and builds the library afresh, so
        // the root is selected and not the template that was open.
        QVERIFY(f->run("Documents"));
        QVERIFY(f->run("Templates"));
        QCOMPARE(f->pageTemplates()->currentIndex(), 0);
        QCOMPARE(f->selected(), QStringLiteral("Templates"));
    }

    // Moves select as the mouse does: the editors follow.
    void moves()
    {
        // Starts from the root, which is selected on opening. Next goes into children before
        // siblings: Templates, Letters, Brief.
        QVERIFY(f->run("DataSetNext"));
        QCOMPARE(f->selected(), QStringLiteral("Letters"));
        QCOMPARE(f->nameEdit()->text(), QStringLiteral("Letters"));
        QVERIFY(f->run("DataSetNext"));
        QCOMPARE(f->selected(), QStringLiteral("Brief"));
        QVERIFY(f->panel("GBNodeFileName")->isVisible());
        QVERIFY(f->run("DataSetLast"));
        QCOMPARE(f->selected(), QStringLiteral("Blank"));
        QCOMPARE(f->nameEdit()->text(), QStringLiteral("Blank"));
        // At either end run() returns false, since the command is disabled there; the selection
        // doesn't wrap round.
        QVERIFY(!f->run("DataSetNext"));
        QVERIFY(f->run("DataSetPrior"));
        QCOMPARE(f->selected(), QStringLiteral("Odd"));
        QVERIFY(!f->panel("GBNodeFileName")->isVisible());
        QVERIFY(f->run("DataSetFirst"));
        QCOMPARE(f->selected(), QStringLiteral("Templates"));
        QVERIFY(!f->run("DataSetPrior"));
    }

    // Rows made meanwhile by another program appear; files that appeared change the image.
    void refresh()
    {
        // The pick shows that Refresh does not keep the selection: afterwards the root is
        // selected, as after the first build.
        f->pick(QStringLiteral("Gone"));
        f->row(QStringLiteral("Neu"), f->keys.value(QStringLiteral("Empty")), 1);
        // The bytes are no template of any kind, yet the image changes from 3 to 2, because it
        // depends only on the file being there.
        f->writeFile(QStringLiteral("Gone.ott"), "now here");
        QVERIFY(f->run("DokAktualCmd"));
        QCOMPARE(f->shape(), QStringLiteral("Templates/0(Letters/1(Brief/2,LETTERS1/1,Gone/2,Locked/4),"
                                            "Empty/1(Neu/2),Odd/1,Blank/2)"));
        QCOMPARE(f->selected(), QStringLiteral("Templates"));
        // The dataset must have been reloaded together with the tree, or the editor would find no
        // row for the new node.
        f->pick(QStringLiteral("Neu"));
        QCOMPARE(f->nameEdit()->text(), QStringLiteral("Neu"));
    }

    void leavingWithAnEditedName_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Yes saves") << int(QMessageBox::Yes) << "Briefe";
        QTest::newRow("No drops") << int(QMessageBox::No) << "Brief";
    }

    // Changing the page with an unsaved name asks first. Both answers let the change go on and
    // differ only in what the row holds afterwards.
    void leavingWithAnEditedName()
    {
        QFETCH(int, answer);
        QFETCH(QString, stored);
        f->pick(QStringLiteral("Brief"));
        LibraryFixture::type(f->nameEdit(), QStringLiteral("Briefe"));
        dv::Ui::setNextAnswer(QMessageBox::StandardButton(answer));
        QVERIFY(f->run("Documents"));
        QCOMPARE(f->takeBoxTexts(), QStringList{"Save changes?"});
        QCOMPARE(f->window->shownPage(), 0);
        QCOMPARE(
            f->stored(QStringLiteral("Template_Name"), f->keys.value(QStringLiteral("Brief"))).toString(),
            stored);
        // Leaving empties the tree, without even a root, so the nodes found below come from a new
        // build and show the stored name.
        QCOMPARE(f->tree()->topLevelItemCount(), 0);
        QVERIFY(f->run("Templates"));
        QVERIFY(f->node(stored));
        QVERIFY(f->panel("PanelTreeTemplate")->isEnabled());
        // The query must be the templates' one again after the visit to the Documents page.
        QCOMPARE(f->dataset().sql(), QString::fromLatin1(archive::SqlSelectTemplates));
    }
};

// The include after this line brings in the moc output, needed because the Q_OBJECT class is
// defined in a .cpp; without it the program would not link.
DV_GUI_TEST_MAIN(TestLibrary)
#include "test_library.moc"
