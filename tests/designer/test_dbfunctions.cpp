// The DB page on the real main window, TabQueries and TabLinks: what each node shows, the enable
// rules, New and New folder with their names, Save of each kind read back from the archive, a
// refused Save kept for correcting, Cancel, Delete, the help list and the file browser.

#include "../common/dragevents.h"
#include "dbpagefixture.h"

#include <QFileSystemModel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>

using dv::Command;

// Drives queries and link lists of the designer tree by picking nodes, running commands by name
// and typing into the edits, then compares the widgets, the tree and the rows read back by SQL.
// The fixture pointer is the one state the tests share, and it is renewed around each row, so the
// captions and keys in the data tables are those of a newly opened page. A usual test picks a
// node, edits, saves and looks the result up under the item's key. Answers to dialogs have to be
// queued before the command that opens them, because the command runs the dialog to its end.
class TestDbFunctions : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbPageFixture> f;

    QLineEdit* queryName() const { return f->child<QLineEdit>("EditQueryName"); }
    QPlainTextEdit* querySql() const { return f->child<QPlainTextEdit>("QuerySQL"); }
    QLineEdit* linkName() const { return f->child<QLineEdit>("EditLinkName"); }
    QPlainTextEdit* linksList() const { return f->child<QPlainTextEdit>("LinksList"); }
    QListWidget* help() const { return f->child<QListWidget>("ListHelp"); }

    // The key replaces %1 of the statement. The text is read as Latin-1, which is enough as the
    // statements passed here are plain ASCII.
    QVariant stored(const char* sql, qint64 key) { return f->scalar(QString::fromLatin1(sql).arg(key)); }
    // Finds an item by its name in Fields, which holds the names of queries and folders alike. A
    // result that does not convert to a number comes back as 0, so the tests for a saved name ask
    // for a key above 0.
    qint64 keyOf(const QString& name)
    {
        return f->scalar(QStringLiteral("SELECT ID_Field FROM Fields WHERE Field_Name='%1'").arg(name))
            .toLongLong();
    }

private Q_SLOTS:
    // QtTest runs this before each test function and each data row, and cleanup() after it. The
    // rows count on that: the new query in saves() expects Top right under the root, although the
    // first row of movedByDragging() moves it into Reports.
    void init() { openDbPage(f); }
    void cleanup() { closeDbPage(f); }

    void movedByDragging_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a query into a folder") << "Top"
                                               << "Reports" << true;
        QTest::newRow("a query to the top") << "Count"
                                            << "Queries" << true;
        // Letters belongs to the tree of links, so a folder of the queries has to turn it away.
        QTest::newRow("a link list onto a query folder") << "Letters"
                                                         << "Reports" << false;
        // Count is a query and no folder, so it cannot take a child.
        QTest::newRow("a query onto a query") << "Top"
                                              << "Count" << false;
        // A folder dropped on itself would become its own parent and lose its way to the root.
        QTest::newRow("a folder into itself") << "Reports"
                                              << "Reports" << false;
    }

    // Queries and link lists move between the folders of their own tree, one UPDATE of the place.
    void movedByDragging()
    {
        QFETCH(QString, node);
        QFETCH(QString, onto);
        QFETCH(bool, taken);
        // The parent of a node is kept in the table of its own tree, so the statement reads Links
        // for Letters and Queries for the other nodes.
        const QString place =
            QStringLiteral("SELECT ID_Parent FROM %1 WHERE ID_Field=%2")
                .arg(node == QLatin1String("Letters") ? QStringLiteral("Links") : QStringLiteral("Queries"))
                .arg(f->keys.value(node));
        // Both places are noted before the drag, since a refused drop has to leave the archive and
        // the tree alike as they were.
        const QVariant before = f->scalar(place);
        const QString folderBefore = f->node(node)->parent()->text(0);
        f->pick(node);
        QCOMPARE(dragtest::dragAndDrop(f->tree(), f->node(node), f->node(onto)), taken);
        if (!taken) {
            QCOMPARE(f->scalar(place), before);
            QCOMPARE(f->node(node)->parent()->text(0), folderBefore);
            return;
        }
        // The queries root is written as -2 in ID_Parent, not as a key of the fixture. Count
        // dragged to Queries has to store -2, Top dragged to Reports the key of Reports.
        const qint64 parent = onto == QLatin1String("Queries") ? -2 : f->keys.value(onto);
        QCOMPARE(f->scalar(place).toLongLong(), parent);
        QCOMPARE(f->node(node)->parent()->text(0), onto);
        QCOMPARE(f->selected(), node);
    }

    // The keyboard's way: the popup's entry offers the folders of the node's own tree.
    void movedToAFolderByTheMenu()
    {
        f->pick(QStringLiteral("Top"));
        QAction* entry = f->action("MenuDBTree_MoveToFolder");
        // The menu is not opened in the test, so its signal is emitted by hand before the state of
        // the entry is checked, here and again after the pick of Tables.
        f->window->findChild<QMenu*>(QStringLiteral("MenuDBTree"))->aboutToShow();
        QVERIFY(entry->isEnabled());
        dv::Ui::setNextAnswer(QMessageBox::Ok); // the first folder offered: the top of the queries
        entry->trigger();
        // One dialog with this name shows that the entry asked for a folder and did not move the
        // node straight away.
        const auto shown = dv::Ui::takeShownDialogs();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].name, QStringLiteral("MoveToFolder"));
        f->pick(QStringLiteral("Tables"));
        f->window->findChild<QMenu*>(QStringLiteral("MenuDBTree"))->aboutToShow();
        QVERIFY(!entry->isEnabled()); // a root is never moved
    }

    // Goes from a query to a folder, a root and a link list. The folder shows its name with the
    // text group hidden, and the root leaves the name empty although its node has a caption.
    void nodeIsShown()
    {
        f->pick(QStringLiteral("Count"));
        QCOMPARE(queryName()->text(), QStringLiteral("Count"));
        QCOMPARE(querySql()->toPlainText(), QStringLiteral("SELECT Count(0) FROM CLIENTS"));
        QVERIFY(f->widget("GBQuery")->isVisible());
        f->pick(QStringLiteral("Reports"));
        QCOMPARE(queryName()->text(), QStringLiteral("Reports"));
        QVERIFY(!f->widget("GBQuery")->isVisible());
        f->pick(QStringLiteral("Queries"));
        QCOMPARE(queryName()->text(), QString());
        f->pick(QStringLiteral("Letters"));
        QCOMPARE(linkName()->text(), QStringLiteral("Letters"));
        QCOMPARE(linksList()->toPlainText(), QStringLiteral("a.txt"));
        QVERIFY(f->widget("GBLinks")->isVisible());
        // Filling the edits for a newly selected node must not count as an edit, or Save would be
        // offered after a mere click.
        QCOMPARE(f->enabledCommands().contains("DokSaveCmd"), false);
    }

    // The enabled commands are compared as whole lists, so a command that is on by mistake fails
    // the row just as a missing one does.
    void enableRules_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("enabled");
        const QStringList moves = {"DataSetFirst", "DataSetLast", "DataSetNext", "DataSetPrior"};
        // Adds the moves and sorts the list. With last set, Last and Next are left out: Letters
        // gets DataSetFirst, DataSetPrior, DokAktualCmd, DokDelCmd, DokNeuGroupCmd, DokNewCmd.
        auto with = [&](QStringList names, bool last = false) {
            for (const QString& m : moves)
                if (!(last && (m == "DataSetLast" || m == "DataSetNext")))
                    names << m;
            names.sort();
            return names;
        };
        // A pending edit leaves just Cancel and Save: the moves, refresh, New and Delete stay off
        // until it is settled.
        const QStringList pending = {"DokCancelCmd", "DokSaveCmd"};
        QTest::newRow("queries root") << "Queries"
                                      << "" << with({"DokAktualCmd", "DokNeuGroupCmd", "DokNewCmd"});
        QTest::newRow("query") << "Top"
                               << "" << with({"DokAktualCmd", "DokDelCmd", "DokNeuGroupCmd", "DokNewCmd"});
        // Reports holds Count, so Delete is not in its list. deletes() shows that the folder can
        // go once it is empty.
        QTest::newRow("folder with children") << "Reports"
                                              << "" << with({"DokAktualCmd", "DokNeuGroupCmd", "DokNewCmd"});
        // Letters is the last node of the tree, so there is nothing to move on to.
        QTest::newRow("link list") << "Letters"
                                   << ""
                                   << with({"DokAktualCmd", "DokDelCmd", "DokNeuGroupCmd", "DokNewCmd"},
                                           true);
        QTest::newRow("query name edited") << "Top"
                                           << "name" << pending;
        QTest::newRow("query text edited") << "Top"
                                           << "text" << pending;
        QTest::newRow("link text edited") << "Letters"
                                          << "text" << pending;
    }

    void enableRules()
    {
        QFETCH(QString, node);
        QFETCH(QString, edit);
        QFETCH(QStringList, enabled);
        f->pick(node);
        // Index 1 is the sub-page of the queries. The other row with an edit is a link list, which
        // has a name and a text edit of its own.
        const bool queries = f->pageDB()->currentIndex() == 1;
        if (edit == "name")
            DbPageFixture::type(queries ? queryName() : linkName(), "Other");
        else if (edit == "text")
            QTest::keyClicks(queries ? querySql() : linksList(), "x");
        QCOMPARE(f->enabledCommands(), enabled);
        // The pending edit holds the selection, so the click on Tables is ignored. That the
        // caption still reads as before also shows that typing a name does not rename the tree
        // node ahead of Save.
        if (!edit.isEmpty()) {
            f->pick(QStringLiteral("Tables"));
            QCOMPARE(f->selected(), node);
        }
    }

    // A new query is named after the folder it goes into, with a number not yet taken. From the
    // root this gives Queries1, and as each one is saved before the next, Queries2 and Queries3
    // follow. With Count selected the folder is its parent, so the name is Reports1.
    void newNames()
    {
        f->pick(QStringLiteral("Queries"));
        for (const char* name : {"Queries1", "Queries2", "Queries3"}) {
            QVERIFY(f->run("DokNewCmd"));
            QCOMPARE(f->selected(), QLatin1String(name));
            QVERIFY(queryName()->hasFocus());
            QVERIFY(f->run("DokSaveCmd"));
            // run() returns true for a refused Save too, as refusedSaveIsKept() shows, so the
            // empty list of messages is what proves that this one went through.
            QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList());
        }
        QVERIFY(keyOf(QStringLiteral("Queries3")) > 0);
        f->pick(QStringLiteral("Count"));
        QVERIFY(f->run("DokNewCmd"));
        QCOMPARE(f->selected(), QStringLiteral("Reports1"));
        QCOMPARE(f->selected(), f->node(QStringLiteral("Reports1"))->text(0));
        QCOMPARE(f->node(QStringLiteral("Reports1"))->parent()->text(0), QStringLiteral("Reports"));
        QVERIFY(f->run("DokCancelCmd"));
        // Cancel removes the unsaved node and selects the folder that held it, not Count, from
        // which New was started.
        QCOMPARE(f->selected(), QStringLiteral("Reports"));
        QVERIFY(!f->node(QStringLiteral("Reports1")));
        QCOMPARE(f->enabledCommands().contains("DokSaveCmd"), false);
    }

    void saves_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("new query, empty text") << "new query";
        QTest::newRow("new folder in a folder") << "new folder";
        QTest::newRow("new link folder") << "new link folder";
        QTest::newRow("rename query") << "rename";
        QTest::newRow("query text") << "text";
        QTest::newRow("link text") << "link text";
    }

    // Each kind prepares its edit, then one Save serves them all, and the result is read by SQL.
    // The two folder kinds keep the proposed name, so they also cover a new item saved without
    // typing.
    void saves()
    {
        QFETCH(QString, kind);
        if (kind == "new query") {
            f->pick(QStringLiteral("Top"));
            QVERIFY(f->run("DokNewCmd"));
            DbPageFixture::type(queryName(), "Fresh");
        } else if (kind == "new folder") {
            // Count lies in Reports, so the new folder goes in beside it and takes its name from
            // Reports.
            f->pick(QStringLiteral("Count"));
            QVERIFY(f->run("DokNeuGroupCmd"));
            QCOMPARE(f->selected(), QStringLiteral("Reports1"));
        } else if (kind == "new link folder") {
            f->pick(QStringLiteral("Letters"));
            QVERIFY(f->run("DokNeuGroupCmd"));
            QCOMPARE(f->selected(), QStringLiteral("Links1"));
        } else if (kind == "rename") {
            f->pick(QStringLiteral("Top"));
            DbPageFixture::type(queryName(), "Summit");
        } else if (kind == "text") {
            f->pick(QStringLiteral("Count"));
            // The old text is selected first so that the keys replace it instead of being added to
            // it.
            querySql()->selectAll();
            QTest::keyClicks(querySql(), "SELECT 2");
        } else if (kind == "link text") {
            f->pick(QStringLiteral("Letters"));
            linksList()->selectAll();
            QTest::keyClicks(linksList(), "b.txt");
        }
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList());
        QCOMPARE(f->enabledCommands().contains("DokSaveCmd"), false);
        if (kind == "new query") {
            const qint64 key = keyOf(QStringLiteral("Fresh"));
            // A null by itself would not tell an empty text from a row that was not written. The
            // count of 1 that follows settles it: the row is there and its text is null.
            QVERIFY(stored("SELECT Query FROM Queries_SQL WHERE ID_Field=%1", key).isNull());
            QCOMPARE(stored("SELECT Count(0) FROM Queries_SQL WHERE ID_Field=%1", key).toInt(), 1);
            QCOMPARE(stored("SELECT ID_Parent FROM Queries WHERE ID_Field=%1", key).toLongLong(), qint64(-2));
            // The node made by New has to take over the key given at Save, or later edits would
            // miss its row. The record's ID has 32 bits, so the key is narrowed for the
            // comparison.
            QCOMPARE(dv::dbRecord(f->node(QStringLiteral("Fresh")))->ID, qint32(key));
        } else if (kind == "new folder") {
            const qint64 key = keyOf(QStringLiteral("Reports1"));
            QCOMPARE(stored("SELECT ID_Parent FROM Queries WHERE ID_Field=%1", key).toLongLong(),
                     f->keys[QStringLiteral("Reports")]);
            QCOMPARE(stored("SELECT Dir FROM Queries WHERE ID_Field=%1", key).toInt(), 1);
        } else if (kind == "new link folder") {
            const qint64 key = keyOf(QStringLiteral("Links1"));
            // The links root is written as -3 in ID_Parent, where the queries root is -2.
            QCOMPARE(stored("SELECT ID_Parent FROM Links WHERE ID_Field=%1", key).toLongLong(), qint64(-3));
        } else if (kind == "rename") {
            QCOMPARE(stored("SELECT Field_Name FROM Fields WHERE ID_Field=%1", f->keys[QStringLiteral("Top")])
                         .toString(),
                     QStringLiteral("Summit"));
            QCOMPARE(f->selected(), QStringLiteral("Summit"));
        } else if (kind == "text") {
            QCOMPARE(
                stored("SELECT Query FROM Queries_SQL WHERE ID_Field=%1", f->keys[QStringLiteral("Count")])
                    .toString(),
                QStringLiteral("SELECT 2"));
        } else if (kind == "link text") {
            QCOMPARE(
                stored("SELECT Link FROM Links_List WHERE ID_Field=%1", f->keys[QStringLiteral("Letters")])
                    .toString(),
                QStringLiteral("b.txt"));
        }
        // A rebuild shows what was saved.
        const QStringList nodes = f->nodes();
        QVERIFY(f->run("DokAktualCmd"));
        QCOMPARE(f->nodes(), nodes);
    }

    // A name the step refuses: the error is shown, the archive keeps its rows, the page its edit.
    void refusedSaveIsKept()
    {
        // The sorted names are joined into one string, so an added, lost or changed name shows as
        // a difference.
        const QString before =
            f->column(QStringLiteral("SELECT Field_Name FROM Fields ORDER BY 1")).join(u',');
        f->pick(QStringLiteral("Reports"));
        QVERIFY(f->run("DokNewCmd"));
        DbPageFixture::type(queryName(), QString());
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(DbPageFixture::takeBoxTexts().size(), 1);
        QCOMPARE(f->column(QStringLiteral("SELECT Field_Name FROM Fields ORDER BY 1")).join(u','), before);
        QCOMPARE(f->enabledCommands(), (QStringList{"DokCancelCmd", "DokSaveCmd"}));
        // The node keeps its proposed caption although the name edit is empty, so the refused text
        // has not reached the tree.
        QCOMPARE(f->selected(), QStringLiteral("Reports1"));
        // The same pending query is corrected and saved, without a second New.
        DbPageFixture::type(queryName(), "Monthly");
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList());
        QVERIFY(keyOf(QStringLiteral("Monthly")) > 0);
        QCOMPARE(f->selected(), QStringLiteral("Monthly"));
    }

    // Name and text wait as one pending change, so a single Cancel has to undo both. A new folder
    // has no stored state to go back to: its node is removed and the root is selected again.
    void cancelRestores()
    {
        f->pick(QStringLiteral("Count"));
        DbPageFixture::type(queryName(), "Other");
        QTest::keyClicks(querySql(), " WHERE 1");
        QVERIFY(f->run("DokCancelCmd"));
        QCOMPARE(queryName()->text(), QStringLiteral("Count"));
        QCOMPARE(querySql()->toPlainText(), QStringLiteral("SELECT Count(0) FROM CLIENTS"));
        QCOMPARE(f->selected(), QStringLiteral("Count"));
        f->pick(QStringLiteral("Links"));
        QVERIFY(f->run("DokNeuGroupCmd"));
        QVERIFY(f->run("DokCancelCmd"));
        QCOMPARE(f->selected(), QStringLiteral("Links"));
        QVERIFY(!f->node(QStringLiteral("Links1")));
        QCOMPARE(f->enabledCommands().contains("DokCancelCmd"), false);
    }

    // Deleting Count moves the selection up to Reports, and the second Delete acts on that without
    // a pick in between. The answer is queued anew for the second question.
    void deletes()
    {
        f->pick(QStringLiteral("Count"));
        dv::Ui::setNextAnswer(QMessageBox::Yes);
        QVERIFY(f->run("DokDelCmd"));
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList{"Do you really want to delete?"});
        QCOMPARE(f->selected(), QStringLiteral("Reports"));
        // The text of a query sits in a table of its own, so that row has to go along with the
        // query.
        QCOMPARE(
            stored("SELECT Count(0) FROM Queries_SQL WHERE ID_Field=%1", f->keys[QStringLiteral("Count")])
                .toInt(),
            0);
        // Now empty, the folder can go too.
        dv::Ui::setNextAnswer(QMessageBox::Yes);
        QVERIFY(f->run("DokDelCmd"));
        QVERIFY(!f->node(QStringLiteral("Reports")));
        QCOMPARE(stored("SELECT Count(0) FROM Fields WHERE ID_Field=%1", f->keys[QStringLiteral("Reports")])
                     .toInt(),
                 0);
    }

    void helpList()
    {
        // The entries are addressed by index below, so the count and a few texts pin down their
        // order first.
        QCOMPARE(help()->count(), 31);
        QCOMPARE(help()->item(0)->text(), QStringLiteral("SELECT"));
        QCOMPARE(help()->item(7)->text(),
                 QStringLiteral("SELECT \" \" FROM DUMMY UNION SELECT FROM ,CLIENTS WHERE CLIENTS.ID=.ID AND "
                                "CLIENTS.ID_PARENT=%ID_PARENT%"));
        QCOMPARE(help()->item(8)->text(), QStringLiteral("SELECT ID FROM    WHERE "));
        QCOMPARE(help()->item(11)->text(), QStringLiteral("%ID%"));
        QCOMPARE(help()->item(30)->text(), QStringLiteral("<="));

        f->pick(QStringLiteral("Count"));
        querySql()->setPlainText(QStringLiteral("SELECT 1\nFROM x"));
        QTextCursor caret = querySql()->textCursor();
        // The first line with its break takes 9 characters, so position 12 lies between FRO and M.
        // textCursor() returns a copy, which is why it has to be set back to move the caret.
        caret.setPosition(9 + 3);
        querySql()->setTextCursor(caret);
        help()->setCurrentRow(11);
        emit help()->itemDoubleClicked(help()->item(11));
        QCOMPARE(querySql()->toPlainText(), QStringLiteral("SELECT 1\nFRO %ID% M x"));
        // Enter in the list does the same.
        help()->setFocus();
        help()->setCurrentRow(1);
        QTest::keyClick(help(), Qt::Key_Return);
        // The caret was left behind the first insertion. An entry brings a blank on either side,
        // so the blank after %ID% and the one before FROM now stand next to each other.
        QCOMPARE(querySql()->toPlainText(), QStringLiteral("SELECT 1\nFRO %ID%  FROM M x"));
        QCOMPARE(f->enabledCommands(), (QStringList{"DokCancelCmd", "DokSaveCmd"}));
    }

    void fileBrowserAddsAPathOnce()
    {
        QFile file(f->dir.filePath(QStringLiteral("Letter.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        f->pick(QStringLiteral("Letters"));
        QCOMPARE(f->child<QLineEdit>("EditFileName")->text(), QStringLiteral("*.*"));
        auto* page = static_cast<dv::DatabasePage*>(f->window->page(2));
        page->showLinkFolder(f->dir.path());
        auto* list = f->child<QListView>("FList");
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        QVERIFY(model);
        // QFileSystemModel reads a folder in the background, so the file may turn up late. The
        // index is taken after the wait, when the model knows the file and the list has rows.
        QTRY_VERIFY(model->index(file.fileName()).isValid() && model->rowCount(list->rootIndex()) > 0);
        const QModelIndex index = model->index(file.fileName());
        list->setCurrentIndex(index);
        // The second double click has to find the path in the text and leave it alone.
        for (int i = 0; i < 2; ++i)
            emit list->doubleClicked(index);
        QCOMPARE(linksList()->toPlainText(), QStringLiteral("a.txt\n") + file.fileName());
        // Enter adds nothing more either: the path is there.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(linksList()->toPlainText().count(file.fileName()), 1);
        QVERIFY(f->run("DokSaveCmd"));
        // The list is stored as one value of Link with line breaks between the paths, not as a row
        // for each path.
        QCOMPARE(stored("SELECT Link FROM Links_List WHERE ID_Field=%1", f->keys[QStringLiteral("Letters")])
                     .toString(),
                 QStringLiteral("a.txt\n") + file.fileName());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc code has to be included here, after
// the definition.
DV_GUI_TEST_MAIN(TestDbFunctions)
#include "test_dbfunctions.moc"
