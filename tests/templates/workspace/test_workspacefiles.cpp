// The template workspace writing template files, in the real main window with a headless office:
// the first Save of a template without a file, the ties read back from the saved file and a
// document made from it by dorvalis-cli fill, and macros that a Word format cannot keep.

#include "workspacefixture.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>

// Takes templates through opening, tying and saving, and then loads the saved file anew, so that
// the checks rest on the file and not on what the window shows. Answers and file names for the
// dialogs are queued before the command that needs them, and the boxes shown are taken afterwards
// and compared with what was expected. One test goes a step further and has a separate process
// fill the saved template. The tests on real files work on copies in the fixture's folder and are
// skipped when the originals are absent.
class TestWorkspaceFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void firstSaveOfANewTemplate_data();
    void firstSaveOfANewTemplate();
    void newTemplateKeptOpenWhenNotSaved();
    void tiesReachTheDocument_data();
    void tiesReachTheDocument();
    void realMacrosAWordFormatCannotKeep_data();
    void realMacrosAWordFormatCannotKeep();
    void realBookmarkAddedInTheOfficeSurvivesSave_data();
    void realBookmarkAddedInTheOfficeSurvivesSave();

private:
    void addGreeting();

    WorkspaceFixture f;
    // Data folder for the command line program alone, so that it neither reads nor changes the
    // data of the user who runs the tests. It is removed together with this object.
    QTemporaryDir m_cliDataHome;
};

void TestWorkspaceFiles::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false\ndorvalis.*.info=false"));
    QVERIFY(m_cliDataHome.isValid());
    f.startWorkspace();
}

void TestWorkspaceFiles::cleanup()
{
    f.closeWithoutSaving();
    dv::Ui::reset();
}

// What the office's Insert > Bookmark does in the shown template, then Refresh.
void TestWorkspaceFiles::addGreeting()
{
    f.wordHost()->DocumentObject()->appendBookmark(QStringLiteral("Greeting"), QStringLiteral("Hello"));
    // In a template that had no bookmarks Greeting is now the only entry and is current, so
    // callers can Shift-click a function at once without selecting it.
    QVERIFY(f.run("DokAktualCmd"));
}

// "written" names the file expected on disk and is empty when the Save must not produce one. A
// name without a suffix gets ".ott" added, a foreign suffix is refused with a message, and a
// cancelled dialog ends without any box.
void TestWorkspaceFiles::firstSaveOfANewTemplate_data()
{
    QTest::addColumn<QString>("chosen"); // given to the save dialog; empty: cancelled
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("error");
    QTest::newRow("a name without suffix is an ODF template") << "neu1"
                                                              << "neu1.ott"
                                                              << "";
    QTest::newRow("a Word 2007 template") << "neu2.dotx"
                                          << "neu2.dotx"
                                          << "";
    QTest::newRow("a Word 97 template") << "neu3.dot"
                                        << "neu3.dot"
                                        << "";
    QTest::newRow("no name of a template") << "neu4.txt"
                                           << ""
                                           << "is no name for a template";
    QTest::newRow("the dialog cancelled") << ""
                                          << ""
                                          << "";
}

void TestWorkspaceFiles::firstSaveOfANewTemplate()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QString, error);
    // Twelve characters of the row's tag keep the captions apart: "a Word 97 template" gives "New
    // a Word 97 te". A further row needs a tag that differs within its first twelve characters.
    const QString name = QStringLiteral("New ") + QString::fromLatin1(QTest::currentDataTag()).left(12);
    // The null value means that the template has no file yet. It opens empty, and the first Save
    // has to ask for a name.
    const qint64 id = f.addTemplateRow(name, QVariant());
    QVERIFY(f.open(name));
    QCOMPARE(WorkspaceFixture::takeBoxTexts(), QStringList());
    QVERIFY(f.workspaceShown());
    QCOMPARE(f.wordHost()->State(), wordhost::stRunning);
    QCOMPARE(f.listName()->count(), 0);
    addGreeting();
    QCOMPARE(f.listed(), QStringLiteral("Greeting=0"));
    f.shiftClick(QStringLiteral("Fields/All/Surname"));

    // With no name queued the save dialog counts as cancelled.
    if (!chosen.isEmpty())
        dv::Ui::setNextFileName(f.file(chosen));
    QVERIFY(f.run("DokSaveCmd"));
    const QStringList boxes = WorkspaceFixture::takeBoxTexts();
    if (error.isEmpty()) {
        QCOMPARE(boxes, QStringList());
    } else {
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(error), qPrintable(boxes[0]));
    }
    QVERIFY(f.workspaceShown());
    QVERIFY(!f.editing());
    // Whether refused or cancelled, the row must still have no file name and no file may be left
    // under the chosen one. The workspace stays open, so the user can try again.
    if (written.isEmpty()) {
        QVERIFY(f.stored(QStringLiteral("Template_FileName"), id).isNull());
        if (!chosen.isEmpty())
            QVERIFY(!QFileInfo::exists(f.file(chosen)));
        return;
    }
    const QString path = f.file(written);
    QCOMPARE(f.stored(QStringLiteral("Template_FileName"), id).toString(), path);
    QCOMPARE(f.tiesByName(f.storedTies(path)), QStringLiteral("Greeting=Surname"));
    QCOMPARE(f.office().loadFile(path)->type(), 1);

    // Closing asks nothing more; the library shows the template with its file, and opening it again
    // shows the tie.
    QVERIFY(f.run("DokCloseCmd"));
    // Save has written both the text and the tie, so nothing is left to ask about.
    QCOMPARE(WorkspaceFixture::takeBoxTexts(), QStringList());
    QVERIFY(!f.workspaceShown());
    QCOMPARE(f.image(name), 2);
    QCOMPARE(dv::templateRecord(f.node(name))->FileName, path);
    QCOMPARE(f.fileEdit()->text(), path);
    QVERIFY(f.open(name));
    QCOMPARE(f.listed(), QStringLiteral("Greeting=Surname"));
}

// Close on a template without a file needs two answers, Yes and a file name, and only the first is
// queued here. The missing name must stop the closing, since going on would lose the bookmark and
// its tie.
void TestWorkspaceFiles::newTemplateKeptOpenWhenNotSaved()
{
    const qint64 id = f.addTemplateRow(QStringLiteral("Unsaved"), QVariant());
    QVERIFY(f.open(QStringLiteral("Unsaved")));
    addGreeting();
    f.shiftClick(QStringLiteral("Fields/All/City"));
    // Yes to "Save changes?", then the file dialog is cancelled: nothing is lost.
    dv::Ui::setNextAnswer(QMessageBox::Yes);
    QVERIFY(f.run("DokCloseCmd"));
    const QStringList boxes = WorkspaceFixture::takeBoxTexts();
    // The order counts: first the question, then the message that the template stays open.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0], QStringLiteral("Save changes?"));
    QVERIFY2(boxes[1].contains(QStringLiteral("has not been saved and stays open")), qPrintable(boxes[1]));
    QVERIFY(f.workspaceShown());
    QVERIFY(f.wordHost()->State() >= wordhost::stRunning);
    QCOMPARE(f.listed(), QStringLiteral("Greeting=City"));
    QVERIFY(f.stored(QStringLiteral("Template_FileName"), id).isNull());

    // The next Save writes the ties that Close copied.
    dv::Ui::setNextFileName(f.file(QStringLiteral("unsaved.ott")));
    QVERIFY(f.run("DokSaveCmd"));
    QCOMPARE(f.tiesByName(f.storedTies(f.file(QStringLiteral("unsaved.ott")))),
             QStringLiteral("Greeting=City"));
}

// Each template format is paired with the document format of the same family, because the ties are
// stored in different ways and the filling has to find them in each.
void TestWorkspaceFiles::tiesReachTheDocument_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("outName");
    QTest::newRow("ODF template") << "letter.ott"
                                  << "anna.odt";
    QTest::newRow("Word 2007 template") << "letter.dotx"
                                        << "anna.docx";
    QTest::newRow("Word 97 template") << "letter.dot"
                                      << "anna.doc";
}

void TestWorkspaceFiles::tiesReachTheDocument()
{
    QFETCH(QString, templateName);
    QFETCH(QString, outName);
    // Four bookmarks, of which the last is never tied; it shows that filling leaves such a place
    // alone.
    const QString path = f.makeTemplate(templateName, {"Surname", "Where", "Rows", "Untied"});
    const QString name = QStringLiteral("Letter ") + QFileInfo(templateName).suffix();
    f.addTemplateRow(name, path);
    QVERIFY(f.open(name));
    QCOMPARE(f.listed(), QStringLiteral("Surname=0,Where=0,Rows=0,Untied=0"));
    // No bookmark is picked between the clicks, because each one moves the selection on: Surname,
    // Where and Rows are tied in turn and Untied ends up current. Town is the title of the field
    // City in the profile Letters, hence Where=City.
    f.shiftClick(QStringLiteral("Fields/All/Surname"));
    f.shiftClick(QStringLiteral("Fields/Letters/Town"));
    f.shiftClick(QStringLiteral("Queries/Lists/Rows"));
    QCOMPARE(f.listed(), QStringLiteral("Surname=Surname,Where=City,Rows=Rows,Untied=0"));
    QVERIFY(f.run("DokSaveCmd"));
    QVERIFY(f.run("DokCloseCmd"));
    QCOMPARE(WorkspaceFixture::takeBoxTexts(), QStringList());

    // ODF keeps them as the Basic function, the Word formats as the document property.
    QCOMPARE(f.tiesByName(f.storedTies(path)), QStringLiteral("Surname=Surname;Where=City;Rows=Rows"));

    const QString out = f.file(outName);
    // A process of its own sees only the archive and the template on disk, so a tie that existed
    // merely in the window could not reach the document.
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is passed on unchanged; only the data folder is replaced.
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_cliDataHome.path());
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(DORVALIS_CLI),
              {"--archive", f.path, "fill", "--client", QString::number(f.keys["Anna"]), "--template", path,
               "--out", out});
    QVERIFY(cli.waitForStarted());
    // Up to three minutes, since the default of waitForFinished is 30 seconds.
    QVERIFY(cli.waitForFinished(180000));
    // Read before the check, so that a failure reports what the program itself said.
    const QByteArray err = cli.readAllStandardError();
    QVERIFY2(cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0, err.constData());

    // The filled places, each marked by the macro template; the untied bookmark keeps its text.
    const auto doc = f.office().loadFile(out);
    const QString text = doc->text();
    // Where and Rows both give Lyon, one through the field City and the other through the query,
    // so the label in front of each value is needed to tell the two places apart.
    for (const char* filled : {"Surname: Smith", "Where: Lyon", "Rows: Lyon", "Untied: [Untied]"})
        QVERIFY2(text.contains(QLatin1String(filled)), qPrintable(text));
    QVERIFY2(doc->hasBookmark(QStringLiteral("Surname_Start")), qPrintable(doc->bookmarks().join(u',')));
    QVERIFY(doc->hasBookmark(QStringLiteral("Untied")));
}

// Only Basic added in the office raises the question. Yes saves an ODF template beside the Word
// file, under a numbered name if the plain one is taken: with hooks2.ott present it becomes
// "hooks2 (2).ott". No saves the Word file without that Basic.
void TestWorkspaceFiles::realMacrosAWordFormatCannotKeep_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("officeBasic"); // the user added a Basic module in the office
    QTest::addColumn<bool>("occupied");    // a file <base>.ott is there already
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("savedIn"); // empty: no question asked

    QTest::newRow("Word macros of the template are kept")
        << "startup" << false << false << QMessageBox::NoButton << "";
    QTest::newRow("office Basic, saved beside as ODF")
        << "hooks1" << true << false << QMessageBox::Yes << "hooks1.ott";
    QTest::newRow("office Basic, beside a file of that name")
        << "hooks2" << true << true << QMessageBox::Yes << "hooks2 (2).ott";
    QTest::newRow("office Basic, dropped as the user chose")
        << "hooks3" << true << false << QMessageBox::No << "hooks3.dot";
}

void TestWorkspaceFiles::realMacrosAWordFormatCannotKeep()
{
    QFETCH(QString, base);
    QFETCH(bool, officeBasic);
    QFETCH(bool, occupied);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, savedIn);

    const QString dot = f.file(base + QStringLiteral(".dot"));
    if (officeBasic) {
        f.makeTemplate(base + QStringLiteral(".dot"), {"A"});
    } else {
        // The row without office Basic needs a template with Word macros of its own, which the
        // generated ones do not have.
        const QString real = officetest::fixture(QStringLiteral("revuesorg_startup.dot"));
        if (!QFileInfo::exists(real))
            QSKIP("the real-world fixtures are not here");
        QVERIFY(QFile::copy(real, dot));
        // QFile::copy takes over the permissions of the source. If the fixture is read-only, its
        // copy would be too, and Save could not write it.
        QVERIFY(QFile::setPermissions(dot, QFile::ReadOwner | QFile::WriteOwner));
    }
    // Content that is no template at all, so that any overwriting is noticed when the bytes are
    // compared at the end.
    if (occupied)
        f.writeFile(base + QStringLiteral(".ott"), "another template");
    const QByteArray before = officetest::readFile(dot);
    const qint64 id = f.addTemplateRow(base, dot);
    QVERIFY(f.open(base));
    QCOMPARE(WorkspaceFixture::takeBoxTexts(), QStringList());
    const QString wordMacros =
        f.wordHost()->DocumentObject()->basicModules(QStringLiteral("Normal")).join(u',');
    // Checks the starting point in both directions: the real template must have macros in the
    // library Normal, and the generated one must have none. Otherwise the comparison after saving
    // would prove nothing.
    QCOMPARE(wordMacros.isEmpty(), officeBasic);
    // The module goes into the library Standard, as the question's "(Standard.Hooks)" shows. The
    // real template gets a bookmark instead, to have something to tie.
    if (officeBasic)
        f.wordHost()->DocumentObject()->setBasicModule(QStringLiteral("Hooks"),
                                                       QStringLiteral("Sub AfterBookMarks()\nEnd Sub\n"));
    else
        addGreeting();
    // Ties the current bookmark, which is A in a generated template and Greeting in the real one.
    f.shiftClick(QStringLiteral("Fields/All/City"));

    if (answer != QMessageBox::NoButton)
        dv::Ui::setNextAnswer(answer);
    QVERIFY(f.run("DokSaveCmd"));
    const QStringList boxes = WorkspaceFixture::takeBoxTexts();
    const QString target = f.file(savedIn.isEmpty() ? base + QStringLiteral(".dot") : savedIn);
    if (savedIn.isEmpty()) {
        QCOMPARE(boxes, QStringList());
    } else {
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(QStringLiteral("(Standard.Hooks)")), qPrintable(boxes[0]));
        QVERIFY2(boxes[0].contains(QStringLiteral("\"%1.dot\"").arg(base)), qPrintable(boxes[0]));
        // Compared with "occupied" and not simply required: the numbered name must be in the
        // question when the plain one is taken, and must not be there otherwise.
        QVERIFY2(boxes[0].contains(QStringLiteral("\"%1 (2).ott\"").arg(base)) == occupied,
                 qPrintable(boxes[0]));
    }
    // When saved beside, the row has to follow to the new file, or the next opening would show the
    // old Word template without the tie.
    QCOMPARE(f.stored(QStringLiteral("Template_FileName"), id).toString(), target);
    const QString tied =
        QStringLiteral("%1=City").arg(officeBasic ? QStringLiteral("A") : QStringLiteral("Greeting"));
    QCOMPARE(f.tiesByName(f.storedTies(target)), tied);
    const auto saved = f.office().loadFile(target, WorkspaceFixture::trusted());
    const bool beside = target.endsWith(QLatin1String(".ott"));
    if (beside) {
        // The Word file stays as it was; the ODF template carries the user's Basic.
        QCOMPARE(officetest::readFile(dot), before);
        QVERIFY(saved->basicModules().contains(QStringLiteral("Hooks")));
        if (occupied)
            QCOMPARE(officetest::readFile(f.file(base + QStringLiteral(".ott"))),
                     QByteArray("another template"));
    } else {
        // After a Save into the Word file there must be no ODF file beside it. The user's module
        // is gone, as chosen, while the Word macros in Normal are the same as before.
        QVERIFY(!QFileInfo::exists(f.file(base + QStringLiteral(".ott"))));
        QVERIFY(!saved->basicModules().contains(QStringLiteral("Hooks")));
        QCOMPARE(saved->basicModules(QStringLiteral("Normal")).join(u','), wordMacros);
    }

    // One question per template opened: the next Save goes where the first went.
    QVERIFY(f.run("DokSaveCmd"));
    QCOMPARE(WorkspaceFixture::takeBoxTexts(), QStringList());
    // The second Save must neither ask again nor create another numbered file; it writes to the
    // target that the row already names.
    QCOMPARE(f.stored(QStringLiteral("Template_FileName"), id).toString(), target);
}

// Each row gives the name as typed and the name expected in the saved file. A plain name passes in
// all three formats and a space is no trouble for ODF. For the two Word formats the user is asked
// first, and No makes the Save fail with "kept" left empty.
void TestWorkspaceFiles::realBookmarkAddedInTheOfficeSurvivesSave_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("bookmark");                   // as the user named it in Insert > Bookmark
    QTest::addColumn<QMessageBox::StandardButton>("answer"); // NoButton: no question asked
    QTest::addColumn<QString>("kept");                       // the name in the saved file; empty: refused
    const auto none = QMessageBox::NoButton;
    for (const char* fixture : {"textTestTemplate.ott", "test.dotx", "revuesorg_startup.dot"})
        QTest::addRow("%s", fixture) << fixture << "Added" << none << "Added";
    QTest::newRow("ott keeps a space") << "textTestTemplate.ott"
                                       << "Bookmark 1" << none << "Bookmark 1";
    // The Word export would rename these; the tie goes with the name Word keeps.
    for (const char* fixture : {"test.dotx", "revuesorg_startup.dot"})
        QTest::addRow("%s renames a space", fixture)
            << fixture << "Bookmark 1" << QMessageBox::Yes << "Bookmark_1";
    // The limit is 40 characters, so only the final "s" of this name is cut off.
    QTest::newRow("dot renames 41 characters")
        << "revuesorg_startup.dot"
        << "Place_of_the_contract_for_the_new_clients" << QMessageBox::Yes
        << "Place_of_the_contract_for_the_new_client";
    QTest::newRow("dot refuses when not renamed") << "revuesorg_startup.dot"
                                                  << "Bookmark 1" << QMessageBox::No << "";
}

// A bookmark inserted at the cursor in the shown template, as the office's Insert > Bookmark does,
// tied and saved: the saved file has it with its tie, or the Save is refused before anything is
// written.
void TestWorkspaceFiles::realBookmarkAddedInTheOfficeSurvivesSave()
{
    QFETCH(QString, fixture);
    QFETCH(QString, bookmark);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, kept);
    const QString real = officetest::fixture(fixture);
    if (!QFileInfo::exists(real))
        QSKIP("the real-world fixtures are not here");
    // The tag in the name gives each row a copy of its own although several share a fixture. Only
    // the last suffix of the fixture is added, as in "added test.dotx renames a space.dotx".
    const QString base = QStringLiteral("added ") + QTest::currentDataTag();
    const QString path = f.file(base + u'.' + QFileInfo(fixture).suffix());
    QVERIFY(QFile::copy(real, path));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray before = officetest::readFile(path);
    f.addTemplateRow(base, path);
    QVERIFY(f.open(base));
    office::Document& doc = *f.wordHost()->DocumentObject();
    // A short macro does the inserting, because the bookmark has to go in at the view cursor and
    // not at the end of the text as appendBookmark would be named for.
    doc.setBasicModule(
        QStringLiteral("Insert"),
        QStringLiteral("Sub Bookmark(sName As String)\n"
                       "    Dim oCursor, oMark\n"
                       "    oCursor = ThisComponent.getCurrentController().getViewCursor()\n"
                       "    oMark = ThisComponent.createInstance(\"com.sun.star.text.Bookmark\")\n"
                       "    oMark.setName(sName)\n"
                       "    oCursor.getText().insertTextContent(oCursor, oMark, False)\n"
                       "End Sub\n"));
    doc.callMacro(QStringLiteral("Insert.Bookmark"), {bookmark});
    // The helper module must be gone before Save. Left in a Word template it would count as Basic
    // the user added and bring up the question about macros, which would use up the queued answer.
    doc.removeBasicModule(QStringLiteral("Insert"));
    QVERIFY(f.run("DokAktualCmd"));
    // Until the Save the list shows the name as the user typed it, spaces included. The template
    // may hold other bookmarks, so the new one is selected explicitly.
    f.selectBookmark(bookmark);
    f.shiftClick(QStringLiteral("Fields/All/City"));
    if (answer != QMessageBox::NoButton)
        dv::Ui::setNextAnswer(answer);
    QVERIFY(f.run("DokSaveCmd"));
    const QStringList boxes = WorkspaceFixture::takeBoxTexts();
    // Only %1 is filled here; %2 stays in the text until the later arg(kept) replaces it, giving
    // "Bookmark 1" would become "Bookmark_1" with both names in quotes.
    const QString renamed = QStringLiteral("\"%1\" would become \"%2\"").arg(bookmark);
    // After No there are two boxes, the question and then the refusal naming the bookmark. The
    // file must be the same byte for byte and the workspace must stay open, so that the user can
    // choose another name.
    if (kept.isEmpty()) {
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes[1].contains(QStringLiteral("\"%1\" (it would become").arg(bookmark)) &&
                     boxes[1].contains(QStringLiteral("has not been saved")),
                 qPrintable(boxes[1]));
        QCOMPARE(officetest::readFile(path), before);
        QVERIFY(f.workspaceShown());
        return;
    }
    if (answer == QMessageBox::NoButton) {
        QCOMPARE(boxes, QStringList());
    } else {
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(renamed.arg(kept)), qPrintable(boxes[0]));
    }
    // After an accepted renaming the list in the window must carry the new name too, or it would
    // no longer match the bookmark in the file.
    QVERIFY2(f.listed().contains(kept + QStringLiteral("=City")), qPrintable(f.listed()));
    const auto saved = f.office().loadFile(path, WorkspaceFixture::trusted());
    QVERIFY2(saved->hasBookmark(kept), qPrintable(saved->bookmarks().join(u',')));
    // Compares the whole stored list: the tie is there once, under the kept name, and no line
    // remains under the typed one.
    QCOMPARE(f.tiesByName(f.storedTies(path)), kept + QStringLiteral("=City"));
}

DV_WORKSPACE_TEST_MAIN(TestWorkspaceFiles)
#include "test_workspacefiles.moc"
