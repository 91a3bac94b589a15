// The template workspace in the real main window with a headless office: the functions tree, the
// bookmark list and tying bookmarks by Shift-click, Enter and Space, the commands and their rules,
// Refresh after a bookmark was added, Close and leaving the page, and files that are no templates.

#include "workspacefixture.h"

#include <QLoggingCategory>

// Drives the window as a user would and reads the outcome from the bookmark list, the marks in the
// functions tree, the word host and the template file on disk. A tie lives first in the workspace,
// then in the host's list, then in the file, and the tests check how far it has come. They begin
// with openNew, which leaves a template with known bookmarks and ties open; only
// fileThatIsNoTemplate builds its own file, because there the opening has to fail. One fixture
// serves them all, so cleanup must bring the window back to the Templates page with no template
// open.
class TestWorkspace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void functionsTree();
    void commandsWhileEditing();
    void tying_data();
    void tying();
    void templateWithoutBookmarks();
    void storedNonNumberIsDropped();
    void refreshAfterABookmarkWasAdded_data();
    void refreshAfterABookmarkWasAdded();
    void closing_data();
    void closing();
    void leavingThePageCloses_data();
    void leavingThePageCloses();
    void fileThatIsNoTemplate_data();
    void fileThatIsNoTemplate();

private:
    // A template file and its row, opened in the workspace.
    void openNew(const QString& fileName, const QStringList& bookmarks,
                 const QString& tiesByName = QString());

    WorkspaceFixture f;
};

// Qt Test runs this once, before the first test. The filter is set before the workspace starts, so
// that debug and info lines from the start-up are silenced too; warnings still appear.
void TestWorkspace::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false\ndorvalis.*.info=false"));
    f.startWorkspace();
}

// Runs after each test and each data row, also after a failed one, so a template may still be open
// with changes in it. Closing without saving keeps those changes from raising a question in the
// next test.
void TestWorkspace::cleanup()
{
    f.closeWithoutSaving();
    dv::Ui::reset();
    // Page 1 is the Templates page. A test such as leavingThePageCloses may stop while page 0 is
    // shown, and the next openNew needs the library.
    if (f.window->shownPage() != 1)
        QVERIFY(f.run("Templates"));
}

// The file name without its last suffix becomes the caption of the row: "tree.ott" is listed and
// opened as "tree". Leaving out tiesByName gives a null string and so a template without ties;
// otherwise the names are turned into keys first, because a file stores keys. A check that fails
// in here returns from this helper only, and the calling test goes on although it already counts
// as failed.
void TestWorkspace::openNew(const QString& fileName, const QStringList& bookmarks, const QString& tiesByName)
{
    const QString path =
        f.makeTemplate(fileName, bookmarks, tiesByName.isNull() ? QString() : f.tiesWithKeys(tiesByName));
    f.addTemplateRow(QFileInfo(fileName).completeBaseName(), path);
    QVERIFY(f.open(QFileInfo(fileName).completeBaseName()));
    // Boxes are taken out when read, so a later look in the same test finds only what came after
    // the opening.
    QCOMPARE(WorkspaceFixture::takeBoxTexts(), QStringList());
    QVERIFY(f.workspaceShown());
}

void TestWorkspace::functionsTree()
{
    openNew(QStringLiteral("tree.ott"), {"A"});
    // Profiles by their stored names (Letters before Zusammen); profile 0 captioned by its label;
    // fields by display order with their titles; queries and links nested, items before folders.
    QCOMPARE(f.functionShape(),
             QStringLiteral("Fields/0(Letters/5(Town/6,Name/6),All/5(Surname/6,City/6)),"
                            "Queries/13(Count/7,Empty/22,Lists/22(Rows/7)),Links/14(Docs/24(Files/8))"));
    // The profile Letters titles the field City as "Town". The record behind the node must carry
    // the key of City, since a tie is made to the field and not to its caption in one profile.
    const dv::TTreeDBData* town = dv::dbRecord(f.function(QStringLiteral("Fields/Letters/Town")));
    QVERIFY(town);
    QCOMPARE(town->ID, f.fn["City"]);
    // Neither the Fields root nor a profile has a record, so there is nothing a bookmark could be
    // tied to. The last row of tying_data relies on this.
    QVERIFY(!dv::recordOf(f.function(QStringLiteral("Fields"))));
    QVERIFY(!dv::recordOf(f.function(QStringLiteral("Fields/Letters"))));
    // Unlike Fields, the roots of queries and links do have records, with negative IDs and Dir 1
    // as for a folder. That is why Space on the root Links can untie a bookmark.
    const dv::TTreeDBData* queries = dv::dbRecord(f.function(QStringLiteral("Queries")));
    QVERIFY(queries);
    QCOMPARE(queries->ID, -2);
    QCOMPARE(queries->ID_Parent, -1);
    QCOMPARE(queries->ID_Table, 1000000);
    QCOMPARE(queries->Dir, 1);
    QCOMPARE(queries->TableName, QStringLiteral("Queries"));
    const dv::TTreeDBData* rows = dv::dbRecord(f.function(QStringLiteral("Queries/Lists/Rows")));
    QVERIFY(rows);
    QCOMPARE(rows->ID, f.fn["Rows"]);
    QCOMPARE(rows->ID_Parent, f.fn["Lists"]);
    // The queries' root and the query Rows share this ID_Table, while a folder of links has
    // 2000000, so the value tells the two branches apart. Dir is 0 for an item and 1 for a folder.
    QCOMPARE(rows->ID_Table, 1000000);
    QCOMPARE(rows->Dir, 0);
    QCOMPARE(rows->Name, QStringLiteral("Rows"));
    const dv::TTreeDBData* docs = dv::dbRecord(f.function(QStringLiteral("Links/Docs")));
    QVERIFY(docs);
    QCOMPARE(docs->ID_Table, 2000000);
    QCOMPARE(docs->Dir, 1);
    QCOMPARE(dv::dbRecord(f.function(QStringLiteral("Links")))->ID, -3);
}

void TestWorkspace::commandsWhileEditing()
{
    openNew(QStringLiteral("commands.ott"), {"A", "B"});
    // The states are ordered, and any state from stRunning upwards counts as an open template.
    QVERIFY(f.wordHost()->State() >= wordhost::stRunning);
    // Cancel is missing here because no tie has changed yet; the Shift-click below must switch it
    // on and leave the other three as they are.
    QCOMPARE(f.enabledCommands(), QStringList({"DokAktualCmd", "DokCloseCmd", "DokSaveCmd"}));
    // The library is out of reach: its tree is hidden, its commands and the moves are off.
    QVERIFY(!f.tree()->isVisible());

    f.shiftClick(QStringLiteral("Fields/All/Surname"));
    QVERIFY(f.workspace()->BookmarksChanged);
    QCOMPARE(f.enabledCommands(), QStringList({"DokAktualCmd", "DokCancelCmd", "DokCloseCmd", "DokSaveCmd"}));

    // Cancel returns to the ties the template holds.
    QVERIFY(f.run("DokCancelCmd"));
    // The Shift-click had tied A to Surname and moved the selection on to B. Cancel has to undo
    // both: A is 0 again and is the current bookmark.
    QCOMPARE(f.listed(), QStringLiteral("A=0,B=0"));
    QVERIFY(!f.workspace()->BookmarksChanged);
    QCOMPARE(f.currentBookmark(), QStringLiteral("A"));
    // With the flag cleared Cancel is off again, and run reports false for a command that cannot
    // be used.
    QVERIFY(!f.run("DokCancelCmd"));

    QVERIFY(f.run("DokCloseCmd"));
    QCOMPARE(WorkspaceFixture::takeBoxTexts(), QStringList());
    QVERIFY(!f.workspaceShown());
    QCOMPARE(f.wordHost()->State(), wordhost::stEmpty);
    QCOMPARE(f.selected(), QStringLiteral("commands"));
    QVERIFY(f.enabledCommands().contains(QStringLiteral("DokOpenCmd")));
}

// Each step is written "action:argument", with a bookmark name after pick and a path in the
// functions tree after the others. The columns after the steps give the whole list, the current
// bookmark, the marked nodes and the changed flag once all steps are done.
void TestWorkspace::tying_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<bool>("changed");

    // The template has the bookmarks A, B and C; B is tied to the query Count.
    QTest::newRow("the list marks the selected bookmark's function")
        << QStringList{"pick:B"} << "A=0,B=Count,C=0"
        << "B" << QStringList{"Queries/Count"} << false;
    // After A is tied the selection goes to B, so the mark sits on B's query Count and not on the
    // field just clicked.
    QTest::newRow("shift-click ties and moves on")
        << QStringList{"pick:A", "shift:Fields/All/Surname"} << "A=Surname,B=Count,C=0"
        << "B" << QStringList{"Queries/Count"} << true;
    // C has no successor, so the selection stays and the mark shows the function that was just
    // tied.
    QTest::newRow("on the last bookmark the list stays and marks")
        << QStringList{"pick:C", "shift:Links/Docs/Files"} << "A=0,B=Count,C=Files"
        << "C" << QStringList{"Links/Docs/Files"} << true;
    // "Name" under Letters and "Surname" under All are the same field. The second pick returns to
    // A, and both nodes are marked because the mark goes by the field's key.
    QTest::newRow("a field is marked under every profile")
        << QStringList{"pick:A", "shift:Fields/Letters/Name", "pick:A"} << "A=Surname,B=Count,C=0"
        << "A" << QStringList{"Fields/Letters/Name", "Fields/All/Surname"} << true;
    // Untying does not move on: B stays current although C follows it.
    QTest::newRow("shift-click on the marked function unties")
        << QStringList{"pick:B", "shift:Queries/Count"} << "A=0,B=0,C=0"
        << "B" << QStringList{} << true;
    QTest::newRow("enter on a field ties")
        << QStringList{"pick:A", "enter:Fields/Letters/Town"} << "A=City,B=Count,C=0"
        << "B" << QStringList{"Queries/Count"} << true;
    QTest::newRow("space on a query ties")
        << QStringList{"pick:C", "space:Queries/Lists/Rows"} << "A=0,B=Count,C=Rows"
        << "C" << QStringList{"Queries/Lists/Rows"} << true;
    // Enter and Space on a folder untie whether or not it holds queries. Shift-click is stricter,
    // as the two rows on folders below show: it unties on the folder Empty but leaves the tie
    // alone on Lists.
    QTest::newRow("enter on a folder with queries unties")
        << QStringList{"pick:B", "enter:Queries/Lists"} << "A=0,B=0,C=0"
        << "B" << QStringList{} << true;
    QTest::newRow("space on a root unties") << QStringList{"pick:B", "space:Links"} << "A=0,B=0,C=0"
                                            << "B" << QStringList{} << true;
    QTest::newRow("shift-click on a folder with queries does nothing")
        << QStringList{"pick:B", "shift:Queries/Lists"} << "A=0,B=Count,C=0"
        << "B" << QStringList{"Queries/Count"} << false;
    QTest::newRow("shift-click on an empty folder unties")
        << QStringList{"pick:B", "shift:Queries/Empty"} << "A=0,B=0,C=0"
        << "B" << QStringList{} << true;
    // Three steps in a row without any effect: the tie to Count, the selection, the mark and the
    // flag must all survive them.
    QTest::newRow("profiles and the fields root have no record")
        << QStringList{"pick:B", "enter:Fields/Letters", "space:Fields", "shift:Fields/Letters"}
        << "A=0,B=Count,C=0"
        << "B" << QStringList{"Queries/Count"} << false;
}

void TestWorkspace::tying()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, listed);
    QFETCH(QString, current);
    QFETCH(QStringList, marked);
    QFETCH(bool, changed);

    openNew(QStringLiteral("tying.ott"), {"A", "B", "C"}, QStringLiteral("B=Count"));
    QCOMPARE(f.listed(), QStringLiteral("A=0,B=Count,C=0"));
    // Opening selects the first bookmark. A has no tie, so no function is marked until a step
    // picks B.
    QCOMPARE(f.currentBookmark(), QStringLiteral("A"));
    QCOMPARE(f.marked(), QStringList());
    // Only the first colon separates: "shift:Fields/All/Surname" gives "shift" and
    // "Fields/All/Surname". The action has to be one of the four words below for the step to do
    // anything.
    for (const QString& step : steps) {
        const QString what = step.section(u':', 0, 0);
        const QString arg = step.section(u':', 1);
        if (what == QLatin1String("pick"))
            f.selectBookmark(arg);
        else if (what == QLatin1String("shift"))
            f.shiftClick(arg);
        else if (what == QLatin1String("enter"))
            f.pressOn(arg, Qt::Key_Return);
        else if (what == QLatin1String("space"))
            f.pressOn(arg, Qt::Key_Space);
    }
    QCOMPARE(WorkspaceFixture::takeBoxTexts(), QStringList());
    QCOMPARE(f.listed(), listed);
    QCOMPARE(f.currentBookmark(), current);
    QCOMPARE(f.marked(), marked);
    QCOMPARE(f.workspace()->BookmarksChanged, changed);
    // Nothing reaches the host's list before Save.
    QCOMPARE(f.wordHost()->BookMarksList().lines(),
             f.tiesWithKeys(QStringLiteral("B=Count")).split(u';', Qt::SkipEmptyParts));
}

// With an empty list the index is -1 and there is no bookmark to tie. A click and a key press must
// then both pass without a mark, without setting the flag and without enabling Cancel.
void TestWorkspace::templateWithoutBookmarks()
{
    openNew(QStringLiteral("plain.ott"), {});
    QCOMPARE(f.listName()->count(), 0);
    QCOMPARE(f.listName()->currentIndex(), -1);
    f.shiftClick(QStringLiteral("Fields/All/Surname"));
    f.pressOn(QStringLiteral("Queries/Count"), Qt::Key_Return);
    QVERIFY(!f.workspace()->BookmarksChanged);
    QCOMPARE(f.marked(), QStringList());
    QCOMPARE(f.enabledCommands(), QStringList({"DokAktualCmd", "DokCloseCmd", "DokSaveCmd"}));
}

// A stored value that is no number is shown as 0 but stays in the file until a tie really changes.
// Then the lines are written anew from the list, where B is 0, and bookmarks without a tie get no
// line.
void TestWorkspace::storedNonNumberIsDropped()
{
    openNew(QStringLiteral("nonnumber.ott"), {"A", "B", "C"}, QStringLiteral("A=Surname;B=xyz"));
    const QString path = f.file(QStringLiteral("nonnumber.ott"));
    QCOMPARE(f.listed(), QStringLiteral("A=Surname,B=0,C=0"));
    f.selectBookmark(QStringLiteral("B"));
    QCOMPARE(f.marked(), QStringList());

    // A save without a change of a tie leaves the stored lines as they are.
    QVERIFY(f.run("DokSaveCmd"));
    QCOMPARE(f.tiesByName(f.storedTies(path)), QStringLiteral("A=Surname;B=xyz"));

    // Tying C sets the flag, so this Save rebuilds the lines: "A=Surname;B=xyz" becomes
    // "A=Surname;C=City".
    f.selectBookmark(QStringLiteral("C"));
    f.shiftClick(QStringLiteral("Fields/All/City"));
    QVERIFY(f.run("DokSaveCmd"));
    QCOMPARE(WorkspaceFixture::takeBoxTexts(), QStringList());
    QVERIFY(!f.workspace()->BookmarksChanged);
    QCOMPARE(f.tiesByName(f.storedTies(path)), QStringLiteral("A=Surname;C=City"));
    QCOMPARE(f.listed(), QStringLiteral("A=Surname,B=0,C=City"));
}

// Refresh takes the ties from what was last saved. B=City therefore survives only in the first
// row; in the second B falls back to 0. The added bookmark is listed without a tie in both.
void TestWorkspace::refreshAfterABookmarkWasAdded_data()
{
    QTest::addColumn<bool>("saveFirst");
    QTest::addColumn<QString>("listed");
    QTest::newRow("the tie was saved") << true << "A=Surname,B=City,New=0";
    QTest::newRow("the tie was not saved") << false << "A=Surname,B=0,New=0";
}

void TestWorkspace::refreshAfterABookmarkWasAdded()
{
    QFETCH(bool, saveFirst);
    QFETCH(QString, listed);
    openNew(QStringLiteral("refresh.ott"), {"A", "B"}, QStringLiteral("A=Surname"));
    f.selectBookmark(QStringLiteral("B"));
    f.shiftClick(QStringLiteral("Fields/All/City"));
    if (saveFirst)
        QVERIFY(f.run("DokSaveCmd"));
    // What the office's Insert > Bookmark does in the shown template.
    f.wordHost()->DocumentObject()->appendBookmark(QStringLiteral("New"), QStringLiteral("new text"));

    QVERIFY(f.run("DokAktualCmd"));
    QCOMPARE(f.listed(), listed);
    // B was current before; Refresh starts again at the first bookmark, whose field Surname is
    // then marked under both profiles.
    QCOMPARE(f.currentBookmark(), QStringLiteral("A"));
    QCOMPARE(f.marked(), QStringList({"Fields/Letters/Name", "Fields/All/Surname"}));
    // Refresh leaves the flag as it was.
    QCOMPARE(f.workspace()->BookmarksChanged, !saveFirst);
}

// The word in "change" tells closing what to alter before Close. NoButton means that no question
// is expected and no answer is prepared. Typed text alone raises the question too, but leaves the
// stored ties as they were.
void TestWorkspace::closing_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("stored");

    QTest::newRow("nothing changed") << "none" << QMessageBox::NoButton << false << "A=Surname";
    QTest::newRow("a tie, answered No") << "tie" << QMessageBox::No << true << "A=Surname";
    QTest::newRow("a tie, answered Yes") << "tie" << QMessageBox::Yes << true << "A=Surname;B=City";
    QTest::newRow("text typed, answered No") << "text" << QMessageBox::No << true << "A=Surname";
    QTest::newRow("text typed, answered Yes") << "text" << QMessageBox::Yes << true << "A=Surname";
    // Save stored the ties in the host's list, the dialog was cancelled: they are not in the file yet.
    QTest::newRow("ties copied but not written")
        << "copied" << QMessageBox::Yes << true << "A=Surname;B=City";
}

void TestWorkspace::closing()
{
    QFETCH(QString, change);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, asked);
    QFETCH(QString, stored);

    openNew(QStringLiteral("closing.ott"), {"A", "B"}, QStringLiteral("A=Surname"));
    const QString path = f.file(QStringLiteral("closing.ott"));
    // The bytes before any change, so that after No, or with no question at all, the file can be
    // shown to be untouched and not merely equal in its ties.
    const QByteArray before = officetest::readFile(path);
    if (change == QLatin1String("tie") || change == QLatin1String("copied")) {
        f.selectBookmark(QStringLiteral("B"));
        f.shiftClick(QStringLiteral("Fields/All/City"));
    }
    // Puts the ties into the host's list without writing the file. Close must still ask, and Yes
    // must bring them into the file.
    if (change == QLatin1String("copied"))
        f.workspace()->StoreBookmarkAssignments();
    if (change == QLatin1String("text")) {
        f.wordHost()->DocumentObject()->appendParagraph(QStringLiteral("typed"));
        // The host may notice the typed text only while events are processed, so the check is
        // repeated for a while instead of made once.
        QTRY_VERIFY(!f.wordHost()->IsSaved());
    }
    if (answer != QMessageBox::NoButton)
        dv::Ui::setNextAnswer(answer);
    QVERIFY(f.run("DokCloseCmd"));
    const QList<dv::Ui::ShownBox> boxes = dv::Ui::takeShownBoxes();
    QCOMPARE(boxes.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(boxes[0].text, QStringLiteral("Save changes?"));
        QCOMPARE(boxes[0].title, f.window->windowTitle());
    }
    QVERIFY(!f.workspaceShown());
    QCOMPARE(f.wordHost()->State(), wordhost::stEmpty);
    // The host's list is emptied as well, or the ties of this template could turn up in the next
    // one.
    QCOMPARE(f.wordHost()->BookMarksList().count(), 0);
    if (answer != QMessageBox::Yes)
        QCOMPARE(officetest::readFile(path), before);
    QCOMPARE(f.tiesByName(f.storedTies(path)), stored);
    // The ties cannot show whether the text was saved, so the file is loaded again and searched
    // for the typed word.
    if (change == QLatin1String("text") && answer == QMessageBox::Yes) {
        const auto saved = f.office().loadFile(path);
        QVERIFY(saved->text().contains(QStringLiteral("typed")));
    }
}

void TestWorkspace::leavingThePageCloses_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("stored");
    QTest::newRow("No") << QMessageBox::No << "A=Surname";
    QTest::newRow("Yes") << QMessageBox::Yes << "A=Surname;B=City";
}

// Going to another page follows the same rules as Close: it asks about the changed tie, and only
// Yes writes it. Afterwards the bookmark list and the functions tree are empty, and coming back
// shows the library rather than the workspace.
void TestWorkspace::leavingThePageCloses()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, stored);
    openNew(QStringLiteral("leaving.ott"), {"A", "B"}, QStringLiteral("A=Surname"));
    f.selectBookmark(QStringLiteral("B"));
    f.shiftClick(QStringLiteral("Fields/All/City"));
    dv::Ui::setNextAnswer(answer);
    QVERIFY(f.run("Documents"));
    QCOMPARE(WorkspaceFixture::takeBoxTexts(), QStringList({"Save changes?"}));
    QCOMPARE(f.window->shownPage(), 0);
    QCOMPARE(f.wordHost()->State(), wordhost::stEmpty);
    QCOMPARE(f.listName()->count(), 0);
    QCOMPARE(f.functions()->topLevelItemCount(), 0);
    QCOMPARE(f.tiesByName(f.storedTies(f.file(QStringLiteral("leaving.ott")))), stored);

    QVERIFY(f.run("Templates"));
    QVERIFY(!f.workspaceShown());
    QVERIFY(f.node(QStringLiteral("leaving")));
}

// The suffix promises a template but the content is something else, so these rows show that the
// content is examined. An ODF document is a zip package, which is why the last row is refused as a
// Word 97-2003 file before it matters whether it is a template.
void TestWorkspace::fileThatIsNoTemplate_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("a document named as a template")
        << "document.ott"
        << "odt"
        << "is not a template that the office can open: it holds a document";
    QTest::newRow("a Word document named as a template")
        << "worddocument.dotx"
        << "docx"
        << "is not a template that the office can open: it holds a document";
    QTest::newRow("a damaged package") << "damaged.ott"
                                       << "damaged"
                                       << "could not be opened";
    QTest::newRow("a package named as a Word 97 template")
        << "zipped.dot"
        << "odt"
        << "is not a template that the office can open: it is not a Word 97-2003 file";
}

void TestWorkspace::fileThatIsNoTemplate()
{
    QFETCH(QString, fileName);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString path = f.file(fileName);
    if (kind == QLatin1String("damaged")) {
        // Begins like a zip package and goes on with 3000 bytes that make no archive, so it fails
        // on opening and not because of its kind.
        f.writeFile(fileName, QByteArray("PK\x03\x04", 4) + QByteArray(3000, 'x'));
    } else {
        const auto doc = f.office().newDocument();
        doc->appendBookmark(QStringLiteral("A"), QStringLiteral("a"));
        // The format follows the column "kind" while the path keeps the template's suffix; this
        // mismatch is what the test is about.
        doc->storeToFile(path, kind == QLatin1String("odt") ? office::Format::Odt : office::Format::Docx);
    }
    const QString name = QFileInfo(fileName).completeBaseName();
    const qint64 id = f.addTemplateRow(name, path);
    const QString shapeBefore = f.shape();
    // True here means only that the command could be run. The refusal shows in the box and in the
    // state checked below.
    QVERIFY(f.open(name));

    const QStringList boxes = WorkspaceFixture::takeBoxTexts();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].contains(message), qPrintable(boxes[0]));
    QVERIFY2(boxes[0].contains(QDir::toNativeSeparators(path)), qPrintable(boxes[0]));
    // The library as it was.
    QVERIFY(!f.workspaceShown());
    QCOMPARE(f.wordHost()->State(), wordhost::stEmpty);
    QCOMPARE(f.listName()->count(), 0);
    // A refused opening must leave the tree, the selection and the stored file name alone, and
    // Open must stay available for another try.
    QCOMPARE(f.shape(), shapeBefore);
    QCOMPARE(f.selected(), name);
    QCOMPARE(f.stored(QStringLiteral("Template_FileName"), id).toString(), path);
    QVERIFY(!f.editing());
    QVERIFY(f.enabledCommands().contains(QStringLiteral("DokOpenCmd")));
}

// The class with Q_OBJECT is defined in a .cpp file, so the output of moc is included below, and
// its name has to follow the name of this file.
DV_WORKSPACE_TEST_MAIN(TestWorkspace)
#include "test_workspace.moc"
