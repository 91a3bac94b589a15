// The documents tab on the real main window with its office (headless): the tree of a client's
// documents, "New documents", making, closing, renaming, deleting, read-only documents, the filter,
// leaving the tab. One window for all tests; each test works on clients of its own.

#include "documentsfixture.h"

#include "archive/values.h"
#include "common/dateformats.h"

#include <QDate>
#include <QMenu>

using macrotest::FlatDoc;

// Runs the tab's commands for clients of the tests' own and compares the tree, the enabled
// commands, the state of the office host, the boxes shown and the rows in the archive. Documents
// are either put into the archive directly or made through the "New documents" picker, from
// templates that initTestCase makes once for all tests. An open document or a pending new name
// holds the selection and rests the filter, so a test that gets there must end it with Close,
// Save, Cancel or by leaving the tab before the next one uses the window. Answers to questions
// have to be set before the command that asks.
class TestDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void clientWithoutDocuments();
    void documentsHangUnderTheirTemplates();
    void deleting_data();
    void deleting();
    void picker();
    void templateGoneBeforeOk();
    void enterInThePickerMakesTheDocument();
    void newThenClose_data();
    void newThenClose();
    void refusedNameLeavesNothingBehind();
    void renamingAClosedDocument_data();
    void renamingAClosedDocument();
    void readOnlyDocument();
    void filterAfterSelectingFurtherDown();
    void officeOwnSaveAndClose();
    void leavingTheTab_data();
    void leavingTheTab();
    void openDocumentKeepsItsNode();
    void renameByThePopupMenu();
    void bareTemplateFileName();

private:
    qint64 client(const QString& name);

    DocumentsFixture f;
    // Keys of the templates that tests hang documents on. Brief fills a bookmark, so a new
    // document from it counts as changed at once; Locked is read-only; Plain fills nothing, so a
    // new document from it counts as unchanged.
    qint64 m_brief = 0;
    qint64 m_locked = 0;
    qint64 m_plain = 0;
};

void TestDocuments::initTestCase()
{
    f.start();

    // A tie is written as bookmark name, equals sign, key: "Name=" with the key of Surname puts
    // the client's surname at the bookmark Name.
    const QString name = QString::number(f.keys.value(QStringLiteral("Surname")));
    const QString brief =
        f.makeTemplate(QStringLiteral("Brief.ott"),
                       FlatDoc().bookmark("Name", "[name]", "Dear ", ",").paragraph("Body text"),
                       {QStringLiteral("Name=") + name});
    const QString locked = f.makeTemplate(QStringLiteral("Locked.ott"), FlatDoc().paragraph("Locked"));
    const QString plain = f.makeTemplate(QStringLiteral("Plain.ott"), FlatDoc().paragraph("Nothing to fill"));
    //   Letters: Brief, Locked (read-only), Gone (file missing); Forms: Lost (file missing);
    //   Empty (folder); Plain (template at the top).
    const qint64 letters = f.templateRow(QStringLiteral("Letters"), 0, 0);
    m_brief = f.templateRow(QStringLiteral("Brief"), letters, 1, brief);
    m_locked = f.templateRow(QStringLiteral("Locked"), letters, 1, locked, 1);
    // The path is stored but the file is never made. The picker has to leave Gone out, and with
    // Lost, the one template in Forms, that whole folder.
    f.templateRow(QStringLiteral("Gone"), letters, 1, f.path(QStringLiteral("Gone.ott")));
    const qint64 forms = f.templateRow(QStringLiteral("Forms"), 0, 0);
    f.templateRow(QStringLiteral("Lost"), forms, 1, f.path(QStringLiteral("Lost.ott")));
    f.templateRow(QStringLiteral("Empty"), 0, 0);
    m_plain = f.templateRow(QStringLiteral("Plain"), 0, 1, plain);
}

void TestDocuments::init()
{
    // Clients, documents and templates stay in the archive from test to test, which is why the
    // client names have to differ, also between the data rows of one test.
    dv::Ui::reset();
}

// A client of the test's own, with a surname for the Brief template to fill in.
qint64 TestDocuments::client(const QString& name)
{
    // The client "Closing filled, Yes" gets the surname "Surname of Closing filled, Yes", the text
    // newThenClose looks for in the stored bytes.
    return f.addPerson(name, QStringLiteral("Surname of ") + name);
}

void TestDocuments::clientWithoutDocuments()
{
    client(QStringLiteral("Nobody"));
    f.openClient(QStringLiteral("Nobody"));
    // The tree shows a template or folder when a document of this client hangs below it, so it is
    // empty here although the templates exist.
    QCOMPARE(f.shape(), QString());
    QCOMPARE(f.enabledCommands(), QStringList({"DokAktualCmd", "DokNewCmd"}));
    QCOMPARE(f.word()->State(), wordhost::stEmpty);
}

void TestDocuments::documentsHangUnderTheirTemplates()
{
    const qint64 id = client(QStringLiteral("Holder"));
    const qint64 one = f.addDocument(id, m_brief, QStringLiteral("One"));
    f.addDocument(id, m_brief, QStringLiteral("Two"));
    f.addDocument(id, m_plain, QStringLiteral("Memo"));
    f.addDocument(id, m_locked, QStringLiteral("Held"));
    // Another client's document stays out.
    f.addDocument(f.smith, m_brief, QStringLiteral("Smith's"));
    f.openClient(QStringLiteral("Holder"));
    // Each node is written as caption, slash, number, with its children in brackets. Folders and
    // templates have 1 here, documents 2, and the document of the read-only template 4.
    QCOMPARE(f.shape(), QStringLiteral("Letters/1(Brief/1(One/2,Two/2),Locked/1(Held/4)),Plain/1(Memo/2)"));
    QCOMPARE(f.selected(), QStringLiteral("Letters"));

    f.pick(QStringLiteral("One"));
    // Selecting a node also moves the window's dataset to that document's row; the commands work
    // on the same document the tree shows.
    QCOMPARE(f.window->dataset().field(QStringLiteral("ID_Document")).asInteger(), one);
    QCOMPARE(f.window->statusText(dv::StatusPanel::Document), QStringLiteral("DOCUMENT:One"));
    QCOMPARE(f.enabledCommands(), QStringList({"DokAktualCmd", "DokDelCmd", "DokNewCmd", "DokOpenCmd"}));
    // A folder is no document.
    f.pick(QStringLiteral("Brief"));
    QCOMPARE(f.enabledCommands(), QStringList({"DokAktualCmd", "DokNewCmd"}));

    // The popup menu offers the tab's commands as they stand.
    f.pick(QStringLiteral("Two"));
    QMenu* menu = f.window->popupMenu(QStringLiteral("MenuDokumentTree"));
    Q_EMIT f.tree()->customContextMenuRequested(
        f.tree()->visualItemRect(f.node(QStringLiteral("Two"))).center());
    QVERIFY(menu->isVisible());
    QStringList entries;
    // An enabled entry gets a "+" and a separator becomes "-", so a single comparison covers
    // order, captions and state. Close is the one entry without "+", as nothing is open.
    for (const QAction* a : menu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "+" : ""));
    menu->hide();
    QCOMPARE(entries, QStringList({"&Open document+", "&Close document", "-", "&New document+",
                                   "Rena&me document+", "&Delete document+", "E&xport as PDF...+",
                                   "Ma&ke documents...+", "&Refresh bookmarks+"}));

    // A row without content (never saved) opens to nothing.
    QVERIFY(f.run("DokOpenCmd"));
    QCOMPARE(f.word()->State(), wordhost::stEmpty);
    QVERIFY(!f.word()->FillOnActivate());
    QCOMPARE(f.enabledCommands(), QStringList({"DokAktualCmd", "DokDelCmd", "DokNewCmd", "DokOpenCmd"}));
}

void TestDocuments::deleting_data()
{
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QString>("shape");
    // The names are deleted from left to right and the shape is the tree after the last one. A
    // template node goes with its last document, and a folder with its last template: without One
    // and Two there is no Brief, without Held no Letters.
    QTest::newRow("one of two") << QStringList{"One"}
                                << "Letters/1(Brief/1(Two/2),Locked/1(Held/4)),Plain/1(Memo/2)";
    QTest::newRow("the last of a template")
        << QStringList{"One", "Two"} << "Letters/1(Locked/1(Held/4)),Plain/1(Memo/2)";
    QTest::newRow("the last of a folder") << QStringList{"One", "Two", "Held"} << "Plain/1(Memo/2)";
    QTest::newRow("the last of all") << QStringList{"One", "Two", "Held", "Memo"} << "";
}

void TestDocuments::deleting()
{
    QFETCH(QStringList, deleted);
    QFETCH(QString, shape);
    const QString name = QStringLiteral("Deleting ") + QTest::currentDataTag();
    const qint64 id = client(name);
    // In the order the rows are made below, which is the order of their keys. The names left over
    // can therefore be compared directly with the SELECT sorted by ID_Document at the end.
    QStringList all = {"One", "Two", "Memo", "Held"};
    f.addDocument(id, m_brief, QStringLiteral("One"));
    f.addDocument(id, m_brief, QStringLiteral("Two"));
    f.addDocument(id, m_plain, QStringLiteral("Memo"));
    f.addDocument(id, m_locked, QStringLiteral("Held"));
    f.openClient(name);

    // No keeps it.
    f.pick(deleted.first());
    // The question answered with No must leave the node in place; the same document is then
    // deleted in the first round of the loop.
    dv::Ui::setNextAnswer(QMessageBox::No);
    QVERIFY(f.run("DokDelCmd"));
    QVERIFY(f.node(deleted.first()));
    for (const QString& doc : deleted) {
        // Another document selected first: the one selected now goes.
        for (const QString& other : all) {
            // Takes the first remaining document that is not the one to delete. When Memo goes as
            // the last of all there is no other, and it is simply selected itself.
            if (other != doc) {
                f.pick(other);
                break;
            }
        }
        f.pick(doc);
        dv::Ui::setNextAnswer(QMessageBox::Yes);
        QVERIFY(f.run("DokDelCmd"));
        // The first round finds two texts, as the question answered with No was not taken before;
        // the last one belongs to this deletion.
        QCOMPARE(f.takeBoxTexts().last(), QStringLiteral("Do you really want to delete?"));
        all.removeOne(doc);
    }
    QCOMPARE(f.shape(), shape);
    QStringList left;
    const archive::RowSet rows = f.select(
        QStringLiteral("SELECT Document_Name FROM Documents WHERE ID=%1 ORDER BY ID_Document").arg(id));
    for (int i = 0; i < rows.rowCount(); ++i)
        left << rows.at(i, 0).toString();
    QCOMPARE(left, all);
}

void TestDocuments::picker()
{
    const qint64 id = client(QStringLiteral("Picker"));
    f.openClient(QStringLiteral("Picker"));
    const QString today = dv::dateformats::shortDateText(QDate::currentDate());
    QString pickerShape;
    // The result says whether the picker came up. It has to be checked afterwards, since the
    // checks inside the lambda say nothing if the lambda never runs.
    const bool shown = f.runWithPicker("DokNewCmd", [&](dv::TNeuDoc& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("New documents"));
        QVERIFY(d.minimumWidth() >= 270 && d.minimumHeight() >= 250);
        QVERIFY(d.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
        pickerShape = DocumentsFixture::shapeOf(d.tree());
        // The first node, selected on showing: a folder, so no OK.
        QCOMPARE(d.tree()->currentItem()->text(0), QStringLiteral("Letters"));
        QCOMPARE(d.focusWidget(), d.tree());
        QVERIFY(!d.okButton()->isEnabled());

        // Brief and Locked lie inside a folder, and findItems looks at the top level alone unless
        // MatchRecursive is given.
        const auto select = [&d](const char* caption) {
            d.tree()->setCurrentItem(
                d.tree()->findItems(QLatin1String(caption), Qt::MatchExactly | Qt::MatchRecursive).first());
        };
        select("Brief");
        // The proposed name is the template's caption, " - " and today's date in the program's
        // short form.
        QCOMPARE(d.nameEdit()->text(), QStringLiteral("Brief - ") + today);
        QVERIFY(d.okButton()->isEnabled());
        // A read-only template makes no documents; the name stays as it was.
        select("Locked");
        QVERIFY(!d.okButton()->isEnabled());
        QCOMPARE(d.nameEdit()->text(), QStringLiteral("Brief - ") + today);
        select("Plain");
        QCOMPARE(d.nameEdit()->text(), QStringLiteral("Plain - ") + today);
        QVERIFY(d.okButton()->isEnabled());
        // No name, no OK: the archive would refuse it.
        d.nameEdit()->clear();
        QVERIFY(!d.okButton()->isEnabled());
        QTest::keyClicks(d.nameEdit(), QStringLiteral("x"));
        QVERIFY(d.okButton()->isEnabled());
        // The window has no close button, so leaving by Escape matters: it must reject, and no row
        // may have been made afterwards.
        QTest::keyClick(d.nameEdit(), Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    });
    QVERIFY(shown);
    // Templates without their file are not offered; folders left empty go.
    QCOMPARE(pickerShape, QStringLiteral("Letters/0(Brief/1,Locked/2),Plain/1"));
    QCOMPARE(f.shape(), QString());
    QCOMPARE(f.count(QStringLiteral("Documents"), QStringLiteral("ID=%1").arg(id)), 0);
    QCOMPARE(f.word()->State(), wordhost::stEmpty);
}

// The template's file went between the picker and OK: the row is made, the host stays empty, and
// the fill asked for reaches no later document.
void TestDocuments::templateGoneBeforeOk()
{
    const qint64 id = client(QStringLiteral("Vanishing"));
    const QByteArray storedBytes = f.documentBytes({QStringLiteral("Kept as stored")}, office::Format::Odt);
    f.addStoredDocument(id, m_plain, QStringLiteral("Stored before"), storedBytes);
    const QString file = f.path(QStringLiteral("Vanishing.ott"));
    // The template needs a real file at first, or the picker would not offer it.
    QVERIFY(QFile::copy(f.path(QStringLiteral("Plain.ott")), file));
    f.templateRow(QStringLiteral("Vanishing"), 0, 1, file);
    f.openClient(QStringLiteral("Vanishing"));
    const bool shown = f.runWithPicker("DokNewCmd", [&](dv::TNeuDoc& d) {
        d.tree()->setCurrentItem(d.tree()->findItems(QStringLiteral("Vanishing"), Qt::MatchExactly).first());
        // Removed while the picker is open: the template is already listed and selected, so OK
        // still goes through and the missing file is met when the document is to be made.
        QVERIFY(QFile::remove(file));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    QVERIFY(shown);
    const QString name = dv::TNeuDoc::defaultName(QStringLiteral("Vanishing"));
    QCOMPARE(f.selected(), name);
    QCOMPARE(f.word()->State(), wordhost::stEmpty);
    // New asks the host to fill the document it opens next. As nothing was opened here, a request
    // still set would hit the stored document opened below.
    QVERIFY(!f.word()->FillOnActivate());
    QVERIFY(f.stored("Document_Blob", f.documentKey(name)).isNull());

    f.pick(QStringLiteral("Stored before"));
    QVERIFY(f.run("DokOpenCmd"));
    QVERIFY(f.word()->IsSaved());
    // The stored text has to appear, not something left over from the failed New. trimmed() takes
    // off line ends around the paragraph.
    QCOMPARE(f.word()->DocumentObject()->text().trimmed(), QStringLiteral("Kept as stored"));
    QVERIFY(f.run("DokCloseCmd"));
    QCOMPARE(f.takeBoxTexts(), QStringList());
}

void TestDocuments::enterInThePickerMakesTheDocument()
{
    const qint64 id = client(QStringLiteral("Entering"));
    f.openClient(QStringLiteral("Entering"));
    // No name is typed, so the document gets the picker's proposal, the same text defaultName
    // gives below.
    const bool shown = f.runWithPicker("DokNewCmd", [](dv::TNeuDoc& d) {
        // Enter on a folder does nothing.
        QTest::keyClick(d.tree(), Qt::Key_Return);
        QVERIFY(d.isVisible());
        d.tree()->setCurrentItem(d.tree()->findItems(QStringLiteral("Plain"), Qt::MatchExactly).first());
        QTest::keyClick(d.tree(), Qt::Key_Return);
        QVERIFY(!d.isVisible());
    });
    QVERIFY(shown);
    const QString name = dv::TNeuDoc::defaultName(QStringLiteral("Plain"));
    QCOMPARE(f.shape(), QStringLiteral("Plain/1(%1/2)").arg(name));
    QCOMPARE(f.selected(), name);
    QVERIFY(f.word()->State() >= wordhost::stRunning);
    const archive::RowSet rows = f.select(
        QStringLiteral("SELECT ID_Template,Document_Name,Document_Date FROM Documents WHERE ID=%1").arg(id));
    QCOMPARE(rows.rowCount(), 1);
    QCOMPARE(rows.at(0, 0).toLongLong(), m_plain);
    QCOMPARE(rows.at(0, 1).toString(), name);
    // The archive keeps the date as a day number; it is turned back into a date before the
    // comparison.
    QCOMPARE(archive::fromDayNumber(rows.at(0, 2).toDouble()).date(), QDate::currentDate());
    QVERIFY(f.run("DokCloseCmd"));
}

void TestDocuments::newThenClose_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("kept");
    // "asked" says whether Close puts the question, "kept" whether the new row is still there
    // afterwards. Filling alone counts as a change, so Brief asks although nobody typed. No on a
    // document never saved takes its row away too.
    QTest::newRow("filled, No") << "Brief" << int(QMessageBox::No) << true << false;
    QTest::newRow("filled, Yes") << "Brief" << int(QMessageBox::Yes) << true << true;
    // Nothing filled, nothing typed: nothing to ask, and the row stays without content.
    QTest::newRow("unchanged") << "Plain" << int(QMessageBox::NoButton) << false << true;
}

// Making the document writes its row at once but no content; the bytes arrive with the first save.
// The three data rows follow what Close makes of that: row removed, row with content, row still
// without content.
void TestDocuments::newThenClose()
{
    QFETCH(QString, templ);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, kept);
    const QString name = QStringLiteral("Closing ") + QTest::currentDataTag();
    const qint64 id = client(name);
    // A document of the client already there: it must stay whatever happens to the new one.
    f.addDocument(id, m_plain, QStringLiteral("Older"));
    f.openClient(name);

    const QString made = QStringLiteral("Fresh ") + QTest::currentDataTag();
    QVERIFY(f.newDocument(templ, made));
    QVERIFY(f.word()->State() >= wordhost::stRunning);
    QCOMPARE(f.selected(), made);
    // An unchanged document is the one Close does not ask about, so both follow from the same
    // flag.
    QCOMPARE(f.word()->IsSaved(), !asked);
    const qint64 fresh = f.documentKey(made);
    QVERIFY(fresh > 0);
    QVERIFY(f.stored("Document_Blob", fresh).isNull());
    // Open, the selection stays with it; New, Open and Delete wait until it is closed.
    f.pick(QStringLiteral("Older"));
    QCOMPARE(f.selected(), made);
    QCOMPARE(f.enabledCommands(), QStringList({"DokAktualCmd", "DokCloseCmd", "DokSaveCmd"}));
    QVERIFY(!f.filter()->isEnabled());

    // NoButton marks the row in which no question comes; an answer prepared there would stay
    // unused.
    if (answer != QMessageBox::NoButton)
        dv::Ui::setNextAnswer(QMessageBox::StandardButton(answer));
    QVERIFY(f.run("DokCloseCmd"));
    QCOMPARE(f.takeBoxTexts(), asked ? QStringList{"Save changes?"} : QStringList{});
    QCOMPARE(f.word()->State(), wordhost::stEmpty);
    QVERIFY(f.filter()->isEnabled());
    // Older always counts as one, so 2 means the new row is still there and 1 that it went.
    QCOMPARE(f.count(QStringLiteral("Documents"), QStringLiteral("ID=%1").arg(id)), kept ? 2 : 1);
    QCOMPARE(bool(f.node(made)), kept);
    QVERIFY(f.node(QStringLiteral("Older")));
    if (kept) {
        const QVariant blob = f.stored("Document_Blob", fresh);
        // For "filled, Yes" the bytes are there; for "unchanged" the row stays but its content is
        // null, as nothing was ever saved.
        QCOMPARE(blob.isNull(), !asked);
        if (asked) {
            // markersInOrder writes the bookmark's ends into the text, so the check shows the
            // surname inside the bookmark and not merely somewhere in the letter.
            const QString text = hosttest::markersInOrder(f.body(blob.toByteArray()).text);
            QVERIFY2(text.contains(QStringLiteral("Dear {Name_Start}Surname of %1{Name_End}").arg(name)),
                     qPrintable(text));
        }
    }
}

void TestDocuments::refusedNameLeavesNothingBehind()
{
    const qint64 id = client(QStringLiteral("Refused"));
    const QByteArray stored = f.documentBytes({QStringLiteral("The stored one")}, office::Format::Odt);
    f.addStoredDocument(id, m_plain, QStringLiteral("Stored"), stored);
    f.openClient(QStringLiteral("Refused"));
    // Longer than the archive takes.
    QVERIFY(f.newDocument(QStringLiteral("Brief"), QString(251, u'n')));
    const QStringList boxes = f.takeBoxTexts();
    QCOMPARE(boxes.size(), 1);
    // The one row is the document stored before: the refused one has left neither a row nor, as
    // the shape shows, a node under Brief.
    QCOMPARE(f.count(QStringLiteral("Documents"), QStringLiteral("ID=%1").arg(id)), 1);
    QCOMPARE(f.shape(), QStringLiteral("Plain/1(Stored/2)"));
    QCOMPARE(f.word()->State(), wordhost::stEmpty);

    // The next document opened is itself.
    f.pick(QStringLiteral("Stored"));
    QVERIFY(f.run("DokOpenCmd"));
    QVERIFY(f.word()->State() >= wordhost::stRunning);
    QCOMPARE(f.word()->DocumentObject()->text().trimmed(), QStringLiteral("The stored one"));
    QVERIFY(f.run("DokCloseCmd"));
    QCOMPARE(f.stored("Document_Blob", f.documentKey(QStringLiteral("Stored"))).toByteArray(), stored);
}

void TestDocuments::renamingAClosedDocument_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    // Each row types a text, ends with a command and gives the name that must stand in the tree
    // and in the archive. An empty name is refused, so even Save keeps Original.
    QTest::newRow("saved") << "Renamed"
                           << "DokSaveCmd"
                           << "Renamed";
    QTest::newRow("cancelled") << "Renamed"
                               << "DokCancelCmd"
                               << "Original";
    QTest::newRow("empty refused") << ""
                                   << "DokSaveCmd"
                                   << "Original";
}

// A new name is first only pending: the tree shows it, DocumentNameChanged is set and the archive
// still has the old one. Save writes it, Cancel drops it, and neither may touch the content, the
// date or other rows.
void TestDocuments::renamingAClosedDocument()
{
    QFETCH(QString, typed);
    QFETCH(QString, command);
    QFETCH(QString, name);
    const QString clientName = QStringLiteral("Renaming ") + QTest::currentDataTag();
    const qint64 id = client(clientName);
    const QByteArray blob("bytes that are never opened here");
    const qint64 doc = f.addStoredDocument(id, m_brief, QStringLiteral("Original"), blob);
    f.addDocument(id, m_brief, QStringLiteral("Other"));
    const qint64 held = f.addDocument(id, m_locked, QStringLiteral("Held"));
    // Read before the rename, as the date must still be the same after it.
    const QVariant date = f.stored("Document_Date", doc);
    f.openClient(clientName);

    // Not on a read-only document.
    f.pick(QStringLiteral("Held"));
    QVERIFY(!f.edit(QStringLiteral("Held")));
    QVERIFY(!f.tab()->DocumentNameChanged);

    f.pick(QStringLiteral("Original"));
    QLineEdit* editor = f.edit(QStringLiteral("Original"));
    QVERIFY(editor);
    editor->selectAll();
    // Typing an empty text sends no key and would leave the selected old name standing, so Delete
    // empties the editor.
    if (typed.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over once the key has been handled.
    QTRY_VERIFY(f.tab()->DocumentNameChanged);
    // With an emptied name the node shows Original again, yet the edit still counts as pending and
    // has to be ended by Save or Cancel.
    QCOMPARE(f.selected(), typed.isEmpty() ? QStringLiteral("Original") : typed);
    // Until Save or Cancel the selection stays, the filter rests, nothing new is made.
    f.pick(QStringLiteral("Other"));
    QCOMPARE(f.selected(), typed.isEmpty() ? QStringLiteral("Original") : typed);
    QVERIFY(!f.filter()->isEnabled());
    // Save and Cancel come in for the pending name, New goes, and Open and Delete stay, since the
    // document itself is not open.
    QCOMPARE(f.enabledCommands(),
             QStringList({"DokAktualCmd", "DokCancelCmd", "DokDelCmd", "DokOpenCmd", "DokSaveCmd"}));

    QVERIFY(f.run(qPrintable(command)));
    QVERIFY(!f.tab()->DocumentNameChanged);
    QCOMPARE(f.selected(), name);
    QCOMPARE(f.stored("Document_Name", doc).toString(), name);
    QCOMPARE(f.stored("Document_Blob", doc).toByteArray(), blob);
    QCOMPARE(f.stored("Document_Date", doc), date);
    QCOMPARE(f.stored("Document_Name", held).toString(), QStringLiteral("Held"));
    QCOMPARE(f.word()->State(), wordhost::stEmpty);
    // Before the command this selection was turned back; that it now holds shows the pending state
    // is over.
    f.pick(QStringLiteral("Other"));
    QCOMPARE(f.selected(), QStringLiteral("Other"));
}

void TestDocuments::readOnlyDocument()
{
    const qint64 id = client(QStringLiteral("Reading"));
    const QByteArray blob = f.documentBytes({QStringLiteral("Locked content")}, office::Format::Odt);
    const qint64 doc = f.addStoredDocument(id, m_locked, QStringLiteral("Held"), blob);
    f.openClient(QStringLiteral("Reading"));
    f.pick(QStringLiteral("Held"));
    QVERIFY(f.run("DokOpenCmd"));
    QVERIFY(f.word()->State() >= wordhost::stRunning);
    QCOMPARE(f.word()->DocumentObject()->text().trimmed(), QStringLiteral("Locked content"));
    // Opened without filling: nothing counts as changed.
    QVERIFY(f.word()->IsSaved());
    // Save is not offered here, unlike for other open documents, which have Close, Save and
    // Refresh.
    QCOMPARE(f.enabledCommands(), QStringList({"DokAktualCmd", "DokCloseCmd"}));

    // Changes the open document as typing would. It counts as unsaved, and still Close must
    // neither ask nor store, because the document is read-only.
    f.word()->DocumentObject()->appendParagraph(QStringLiteral("typed"));
    QVERIFY(!f.word()->IsSaved());
    // The office's own Save does nothing either.
    Q_EMIT f.word()->saveRequested();
    // There is nothing to wait for, as nothing is to happen; the pause gives a save that runs late
    // the time to show up in the check of the bytes below.
    QTest::qWait(50);
    QVERIFY(f.run("DokCloseCmd"));
    QCOMPARE(f.takeBoxTexts(), QStringList());
    QCOMPARE(f.stored("Document_Blob", doc).toByteArray(), blob);
    QCOMPARE(f.word()->State(), wordhost::stEmpty);
}

void TestDocuments::filterAfterSelectingFurtherDown()
{
    const qint64 id = client(QStringLiteral("Filtering"));
    f.addDocument(id, m_brief, QStringLiteral("Alpha x"));
    f.addDocument(id, m_brief, QStringLiteral("Gamma"));
    f.addDocument(id, m_plain, QStringLiteral("Beta x"));
    f.openClient(QStringLiteral("Filtering"));
    // The last node is selected first, so the filter has to rebuild the tree while the selection
    // stands below nodes that will go.
    f.pick(QStringLiteral("Beta x"));
    f.filter()->setFocus();
    // A capital X has to find the names with a small one, "Alpha x" and "Beta x", while Gamma
    // goes. The filter is applied by Return.
    QTest::keyClicks(f.filter(), QStringLiteral("X"));
    QTest::keyClick(f.filter(), Qt::Key_Return);
    QCOMPARE(f.shape(), QStringLiteral("Letters/1(Brief/1(Alpha x/2)),Plain/1(Beta x/2)"));

    f.filter()->clear();
    QTest::keyClicks(f.filter(), QStringLiteral("nowhere"));
    QTest::keyClick(f.filter(), Qt::Key_Return);
    QCOMPARE(f.shape(), QString());
    // No hit is reported in the status bar, without a message box, and leaves the tree empty.
    QVERIFY(f.window->statusText(dv::StatusPanel::Message).endsWith(QStringLiteral("Name not found.")));
    f.filter()->clear();
    // Return on an empty filter brings all three documents back.
    QTest::keyClick(f.filter(), Qt::Key_Return);
    QCOMPARE(f.shape(), QStringLiteral("Letters/1(Brief/1(Alpha x/2,Gamma/2)),Plain/1(Beta x/2)"));
}

// Save and Close chosen in the office's own menus run our commands.
void TestDocuments::officeOwnSaveAndClose()
{
    const qint64 id = client(QStringLiteral("Menus"));
    f.openClient(QStringLiteral("Menus"));
    QVERIFY(f.newDocument(QStringLiteral("Brief"), QStringLiteral("By menu")));
    const qint64 doc = f.documentKey(QStringLiteral("By menu"));
    // The signal stands for the Save entry of the office's menu. The command may run after the
    // emit has come back, so the result is waited for.
    Q_EMIT f.word()->saveRequested();
    QTRY_VERIFY(!f.stored("Document_Blob", doc).isNull());
    QVERIFY(f.word()->IsSaved());
    Q_EMIT f.word()->closeRequested();
    QTRY_COMPARE(f.word()->State(), wordhost::stEmpty);
    // The document was saved just before, so closing it has nothing to ask.
    QCOMPARE(f.takeBoxTexts(), QStringList());
    QCOMPARE(f.count(QStringLiteral("Documents"), QStringLiteral("ID=%1").arg(id)), 1);
}

void TestDocuments::leavingTheTab_data()
{
    QTest::addColumn<bool>("open");     // a filled document is open, else a name is pending
    QTest::addColumn<QString>("leave"); // the command that leaves
    QTest::addColumn<int>("answer");
    QTest::newRow("open, Documents, Yes") << true << "Documents" << int(QMessageBox::Yes);
    QTest::newRow("open, Templates, No") << true << "Templates" << int(QMessageBox::No);
    QTest::newRow("name, Documents, Yes") << false << "Documents" << int(QMessageBox::Yes);
    QTest::newRow("name, Templates, No") << false << "Templates" << int(QMessageBox::No);
}

// Leaving must settle whatever is unfinished, be it an open document or a pending name, with the
// same question. Yes keeps the work, No drops it, and in both cases the tab is really left.
void TestDocuments::leavingTheTab()
{
    QFETCH(bool, open);
    QFETCH(QString, leave);
    QFETCH(int, answer);
    const QString name = QStringLiteral("Leaving ") + QTest::currentDataTag();
    const qint64 id = client(name);
    const qint64 stored = f.addDocument(id, m_plain, QStringLiteral("Kept"));
    f.openClient(name);
    const bool yes = answer == QMessageBox::Yes;
    if (open) {
        QVERIFY(f.newDocument(QStringLiteral("Brief"), QStringLiteral("Letter")));
    } else {
        f.pick(QStringLiteral("Kept"));
        QLineEdit* editor = f.edit(QStringLiteral("Kept"));
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Renamed"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(f.tab()->DocumentNameChanged);
    }
    // Prepared before the command, since the question comes while the command runs.
    dv::Ui::setNextAnswer(QMessageBox::StandardButton(answer));
    QVERIFY(f.run(qPrintable(leave)));
    QCOMPARE(f.takeBoxTexts(), QStringList{"Save changes?"});
    QCOMPARE(f.word()->State(), wordhost::stEmpty);
    if (open) {
        // Kept is one row. Yes adds the new letter and makes 2; No removes the letter's row, as it
        // had never been saved.
        QCOMPARE(f.count(QStringLiteral("Documents"), QStringLiteral("ID=%1").arg(id)), yes ? 2 : 1);
    } else {
        QCOMPARE(f.stored("Document_Name", stored).toString(),
                 yes ? QStringLiteral("Renamed") : QStringLiteral("Kept"));
    }
    if (leave == QLatin1String("Documents")) {
        // Back on the client tab with the same client.
        QCOMPARE(f.window->shownPage(), int(TMainWindow::DocumentsPage));
        QCOMPARE(f.subPage(), 0);
        QCOMPARE(dv::treemoves::selectedNode(f.clients())->text(0), name);
    } else {
        QCOMPARE(f.window->shownPage(), int(TMainWindow::TemplatesPage));
    }
    // The tree is emptied on leaving, so what openClient shows below has been read from the
    // archive again.
    QCOMPARE(f.tree()->topLevelItemCount(), 0);
    // The documents tab opens again as it was stored.
    f.openClient(name);
    if (open) {
        QVERIFY(f.node(QStringLiteral("Kept")));
        QCOMPARE(bool(f.node(QStringLiteral("Letter"))), yes);
    } else {
        QVERIFY(f.node(yes ? QStringLiteral("Renamed") : QStringLiteral("Kept")));
    }
    QVERIFY(!f.tab()->DocumentNameChanged);
}

// The methods defined below belong to the same class; their declarations in it are enough for the
// test's main and for the moc file included here.
DV_DOCUMENTS_TEST_MAIN(TestDocuments)
#include "test_documents.moc"

// Typed text in the open document is never lost without the question: a click beside the nodes
// keeps the document's node selected, and Close asks whatever the tree shows selected.
void TestDocuments::openDocumentKeepsItsNode()
{
    const qint64 id = client(QStringLiteral("Typing"));
    f.addDocument(id, m_plain, QStringLiteral("Older"));
    f.openClient(QStringLiteral("Typing"));
    QVERIFY(f.newDocument(QStringLiteral("Plain"), QStringLiteral("Typed")));
    // Saved first, so that the words added next are the only unsaved change and the question at
    // the end can come from nothing else.
    QVERIFY(f.run("DokSaveCmd"));
    QVERIFY(f.word()->IsSaved());
    f.word()->DocumentObject()->appendParagraph(QStringLiteral("typed words"));
    QVERIFY(!f.word()->IsSaved());

    QWidget* viewport = f.tree()->viewport();
    // A point close to the lower edge, under the last node; the next check makes sure that no node
    // lies there, or the click would test something else.
    const QPoint below(5, viewport->height() - 3);
    QVERIFY(!f.tree()->itemAt(below));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, below);
    QCOMPARE(f.selected(), QStringLiteral("Typed"));
    QCOMPARE(f.enabledCommands(), QStringList({"DokAktualCmd", "DokCloseCmd", "DokSaveCmd"}));

    // However the selection went, Close still asks, and Yes stores what was typed.
    f.tree()->clearSelection();
    QCOMPARE(f.selected(), QStringLiteral("<none>"));
    // The commands follow the open document and not the selection, so they are the same with no
    // node selected.
    QCOMPARE(f.enabledCommands(), QStringList({"DokAktualCmd", "DokCloseCmd", "DokSaveCmd"}));
    dv::Ui::setNextAnswer(QMessageBox::Yes);
    QVERIFY(f.run("DokCloseCmd"));
    QCOMPARE(f.takeBoxTexts(), QStringList{"Save changes?"});
    QCOMPARE(f.word()->State(), wordhost::stEmpty);
    // Found by its name in the archive, as the tree had no selection when Close ran; the bytes
    // must still have gone to this document.
    const QVariant blob = f.stored("Document_Blob", f.documentKey(QStringLiteral("Typed")));
    QVERIFY(f.body(blob.toByteArray()).text.contains(QStringLiteral("typed words")));
}

// The popup menu's Rename starts the same in-place edit as a second click, on a document that may
// be renamed only.
void TestDocuments::renameByThePopupMenu()
{
    const qint64 id = client(QStringLiteral("Popup renaming"));
    const qint64 doc = f.addDocument(id, m_brief, QStringLiteral("Original"));
    f.addDocument(id, m_locked, QStringLiteral("Held"));
    f.openClient(QStringLiteral("Popup renaming"));
    QMenu* menu = f.window->popupMenu(QStringLiteral("MenuDokumentTree"));
    // Looked up by object name, which does not depend on the caption. Null means the menu has no
    // such entry, and the test ends there.
    QAction* rename = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("MenuDokumentTree_Rename"))
            rename = a;
    QVERIFY(rename);
    const auto popUp = [&](const QString& caption) {
        f.pick(caption);
        Q_EMIT f.tree()->customContextMenuRequested(f.tree()->visualItemRect(f.node(caption)).center());
        QVERIFY(menu->isVisible());
    };
    // An in-place edit puts its line edit on the tree as the node's index widget; null therefore
    // means that no edit is running on the node.
    const auto editorOf = [&](const QString& caption) {
        QTreeWidgetItem* n = f.node(caption);
        return qobject_cast<QLineEdit*>(f.tree()->indexWidget(f.tree()->indexFromItem(n)));
    };

    popUp(QStringLiteral("Held"));
    QVERIFY(!rename->isEnabled());
    menu->hide();
    // Triggering a disabled action does nothing, so no editor may appear on the read-only
    // document.
    rename->trigger();
    QVERIFY(!editorOf(QStringLiteral("Held")));

    popUp(QStringLiteral("Original"));
    QVERIFY(rename->isEnabled());
    rename->trigger();
    menu->hide();
    QLineEdit* editor = editorOf(QStringLiteral("Original"));
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("By the menu"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(f.tab()->DocumentNameChanged);
    // The edit started from the menu leaves the same pending name as a direct one, so it needs
    // Save to reach the archive.
    QVERIFY(f.run("DokSaveCmd"));
    QCOMPARE(f.stored("Document_Name", doc).toString(), QStringLiteral("By the menu"));
}

// A template stored by its bare file name is looked for in the program's folder, in the picker as in
// the library: the folder the program was started in does not count.
void TestDocuments::bareTemplateFileName()
{
    // Both checks are needed for the test to mean anything: the file lies in the fixture's folder
    // and not in the current one, so a document that opens must have come from the first.
    QVERIFY(QFile::exists(f.path(QStringLiteral("Plain.ott"))));
    QVERIFY(!QFile::exists(QStringLiteral("Plain.ott")));
    const qint64 bare = f.templateRow(QStringLiteral("Bare"), 0, 1, QStringLiteral("Plain.ott"));
    client(QStringLiteral("Bare client"));
    f.openClient(QStringLiteral("Bare client"));
    QVERIFY(f.newDocument(QStringLiteral("Bare"), QStringLiteral("From a bare name")));
    QVERIFY(f.word()->State() >= wordhost::stRunning);
    QCOMPARE(f.word()->DocumentObject()->text().trimmed(), QStringLiteral("Nothing to fill"));
    QVERIFY(f.run("DokCloseCmd"));

    // The library has to find the file under the same bare name, so the node's picture is compared
    // there too.
    QVERIFY(f.run("Templates"));
    auto* library = f.child<QTreeWidget>("TreeTemplate");
    QCOMPARE(dv::nodeImage(DocumentsFixture::findNode(library, QStringLiteral("Bare"))), 2);
    QVERIFY(f.run("Documents"));
    // The template's file exists, so the picker would go on offering Bare to later tests; its row
    // is taken out again.
    f.exec(archive::SqlDeleteTemplate, {{"ID_Template", bare}});
}
