// "Make documents..." on the documents tab: the template and name chosen as in "New documents", the
// clients of the shown client's folder (with its subfolders) or of a filter query, PDF files into
// a folder chosen by the file dialog; the documents stored as New stores them, and Cancel keeping
// the documents stored so far, each whole.

#include "documentsfixture.h"
#include "pdftext.h"

#include "clients/batchdoc.h"
#include "common/dateformats.h"
#include "wordhost/pdfpool.h"

#include <QComboBox>
#include <QMenu>
#include <QProgressDialog>
#include <QRegularExpression>

using macrotest::FlatDoc;

// Runs the batch dialog from the popup menu of the document tree and checks the outcome in three
// places: the Documents rows, the closing message and, for one test, the PDF folder. The template,
// clients and filter are made once, while init empties Documents and opens Smith again before each
// test, so the expected counts start from zero. The tests hand makeDocuments a function that works
// the modal dialog; control comes back when the dialog and the batch behind it are done. The
// archive in f is shared, so clients a test adds stay in it.
class TestDocumentBatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void commandInThePopup();
    void folderWithItsSubfolder();
    void filterQuery();
    void cancelKeepsWholeDocuments();

private:
    // Runs "Make documents..." from the popup menu; act gets the dialog once it is shown and
    // should accept it. False when the dialog never showed.
    bool makeDocuments(const std::function<void(dv::TBatchDoc&)>& act);
    // Looked up anew at each call, null when the menu has no such action; commandInThePopup checks
    // that it is found.
    QAction* batchEntry() const;
    QStringList madeFor() const;

    DocumentsFixture f;
    // The ID_Template of Brief, which madeFor puts in brackets after each document name.
    qint64 m_brief = 0;
    qint64 m_brown = 0;
    QString m_name;
};

void TestDocumentBatch::initTestCase()
{
    f.start();
    // The tie joins the bookmark Name to the key of the Surname field, so "[name]" gives way to
    // the client's surname: Smith gets "Dear Smith," and then "Body text".
    const QString brief = f.makeTemplate(
        QStringLiteral("Brief.ott"), FlatDoc().bookmark("Name", "[name]", "Dear ", ",").paragraph("Body text"),
        {QStringLiteral("Name=%1").arg(f.keys.value(QStringLiteral("Surname")))});
    const qint64 letters = f.templateRow(QStringLiteral("Letters"), 0, 0);
    m_brief = f.templateRow(QStringLiteral("Brief"), letters, 1, brief);
    // Folder: Smith, Jones, Sub: Brown; Outside at the top.
    const qint64 sub = f.addClient(QStringLiteral("Sub"), f.folder, 0);
    // Brown sits one level deeper than Smith and Jones, so a batch that left out subfolders would
    // make two documents instead of three.
    m_brown = f.addPerson(QStringLiteral("Brown"), QStringLiteral("Brown"), sub);
    // With parent 0 this client is in no folder; a batch that took in every client would make four
    // documents.
    f.addPerson(QStringLiteral("Outside"), QStringLiteral("Outside"), 0);
    f.addQuery(QStringLiteral("$Browns"), QStringLiteral("SELECT ID FROM Person WHERE Surname='Brown'"));
    // The name expected when nothing is typed: the template's caption, " - " and today's short
    // date.
    m_name = QStringLiteral("Brief - ") + dv::dateformats::shortDateText(QDate::currentDate());
}

void TestDocumentBatch::init()
{
    dv::Ui::reset();
    // The rows go before the client is opened, so that its tab starts without documents of the
    // test before.
    f.execRaw(QStringLiteral("DELETE FROM Documents"));
    f.openClient(QStringLiteral("Smith"));
}

QAction* TestDocumentBatch::batchEntry() const
{
    for (QAction* a : f.window->popupMenu(QStringLiteral("MenuDokumentTree"))->actions())
        if (a->objectName() == QLatin1String("DokBatchCmd"))
            return a;
    return nullptr;
}

bool TestDocumentBatch::makeDocuments(const std::function<void(dv::TBatchDoc&)>& act)
{
    QMenu* menu = f.window->popupMenu(QStringLiteral("MenuDokumentTree"));
    // The menu is not popped up here, so its signal is emitted by hand; the entry's enabled state
    // is read only after that.
    Q_EMIT menu->aboutToShow();
    if (!batchEntry()->isEnabled())
        return false;
    // runWithPicker accepts any TNeuDoc, so the cast picks out the batch dialog. With another
    // dialog act is not called and the dialog is rejected, yet the result is still true; the tests
    // therefore also check what was made.
    return f.runWithPicker([this] { batchEntry()->trigger(); }, [&](dv::TNeuDoc& picker) {
        if (auto* dialog = qobject_cast<dv::TBatchDoc*>(&picker))
            act(*dialog);
    });
}

QStringList TestDocumentBatch::madeFor() const
{
    // Documents.ID holds the client's key, the document's own being ID_Document, so this join
    // gives one line for each document. Sorting by client key makes the order independent of the
    // order in which documents were stored.
    const archive::RowSet rows = f.db->select(QStringLiteral(
        "SELECT Name,Document_Name,ID_Template FROM Documents,Clients WHERE Documents.ID=Clients.ID "
        "ORDER BY Clients.ID"));
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << QStringLiteral("%1: %2 (%3)").arg(rows.at(r, 0).toString(), rows.at(r, 1).toString(),
                                                  rows.at(r, 2).toString());
    return out;
}

void TestDocumentBatch::commandInThePopup()
{
    QVERIFY(batchEntry());
    QCOMPARE(batchEntry()->text(), QStringLiteral("Ma&ke documents..."));
    // As New: not while a document is open.
    QVERIFY(f.newDocument(QStringLiteral("Brief")));
    Q_EMIT f.window->popupMenu(QStringLiteral("MenuDokumentTree"))->aboutToShow();
    QVERIFY(!batchEntry()->isEnabled());
    // Set before the command runs, because closing the new, unsaved document asks a question that
    // is answered without a user.
    dv::Ui::setNextAnswer(QMessageBox::No);
    QVERIFY(f.run("DokCloseCmd"));
    Q_EMIT f.window->popupMenu(QStringLiteral("MenuDokumentTree"))->aboutToShow();
    QVERIFY(batchEntry()->isEnabled());
}

void TestDocumentBatch::folderWithItsSubfolder()
{
    const QString pdfs = f.path(QStringLiteral("pdf"));
    QVERIFY(QDir().mkpath(pdfs));
    // A QCOMPARE that fails in here leaves only this function; runWithPicker then rejects the
    // dialog, which is still open.
    QVERIFY(makeDocuments([&](dv::TBatchDoc& d) {
        QCOMPARE(d.clientsBox()->itemText(0), QStringLiteral("Folder \"Folder\" and its subfolders"));
        QCOMPARE(d.clientsBox()->itemText(1), QStringLiteral("Filter Browns"));
        d.tree()->setCurrentItem(f.findNode(d.tree(), QStringLiteral("Brief")));
        // The name "New documents" proposes.
        QCOMPARE(d.nameEdit()->text(), m_name);
        // The folder has to be waiting before Browse is clicked, as the file dialog is answered
        // from it during the click.
        dv::Ui::setNextFileName(pdfs);
        QTest::mouseClick(d.browseButton(), Qt::LeftButton);
        QCOMPARE(d.pdfFolderEdit()->text(), QDir::toNativeSeparators(pdfs));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    }));
    QCOMPARE(f.takeBoxTexts(), QStringList{"3 documents made, 0 failed."});
    const QString brief = QString::number(m_brief);
    // Brown comes last because he was added after Smith and Jones.
    QCOMPARE(madeFor(), QStringList({"Smith: " + m_name + " (" + brief + ")", "Jones: " + m_name + " (" + brief + ")",
                                     "Brown: " + m_name + " (" + brief + ")"}));
    // The client shown has its new document in the tree, stored whole.
    QVERIFY(f.node(m_name));
    QVERIFY(hosttest::markersInOrder(
                f.body(f.scalar(QStringLiteral("SELECT Document_Blob FROM Documents WHERE ID=%1").arg(m_brown)).toByteArray())
                    .text)
                .contains(QStringLiteral("Dear {Name_Start}Brown{Name_End},")));
    QCOMPARE(QDir(pdfs).entryList(QDir::Files).size(), 3);
    PDFTEST_NEED_READER();
    // The expected text is the template's "Dear ", the surname, the comma and the second
    // paragraph, read from the PDF named after client and document.
    QCOMPARE(pdftest::text(officetest::readFile(QDir(pdfs).filePath(wordhost::pdfFileName("Smith - " + m_name)))),
             QStringLiteral("Dear Smith, Body text"));
}

void TestDocumentBatch::filterQuery()
{
    QVERIFY(makeDocuments([&](dv::TBatchDoc& d) {
        d.clientsBox()->setCurrentIndex(1);
        d.tree()->setCurrentItem(f.findNode(d.tree(), QStringLiteral("Brief")));
        // Typed after the template is picked, since picking puts the proposed name in this field.
        // %NAME% becomes the client's name, giving "For Brown".
        d.nameEdit()->setText(QStringLiteral("For %NAME%"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    }));
    // The query finds one client; the message keeps the same wording for a count of one.
    QCOMPARE(f.takeBoxTexts(), QStringList{"1 documents made, 0 failed."});
    QCOMPARE(madeFor(), QStringList({QStringLiteral("Brown: For Brown (%1)").arg(m_brief)}));
}

void TestDocumentBatch::cancelKeepsWholeDocuments()
{
    // Enough clients that the batch is still running when Cancel comes.
    constexpr int count = 300;
    const qint64 many = f.addClient(QStringLiteral("Many"), 0, 0);
    for (int i = 1; i <= count; ++i)
        f.addPerson(QStringLiteral("Many %1").arg(i), QStringLiteral("Many%1").arg(i), many);
    // The batch takes the folder of the client shown, so this moves it from Smith's folder to
    // Many.
    f.openClient(QStringLiteral("Many 1"));
    // Cancel as soon as the first document is stored.
    QTimer watch;
    // The progress dialog exists only while the command runs, so it is sought by object name at
    // each tick. Waiting for a value of 1 guarantees a document made before the cancel.
    QObject::connect(&watch, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(w);
            if (progress && progress->objectName() == QLatin1String("BatchProgress") && progress->isVisible() &&
                progress->value() >= 1)
                progress->cancel();
        }
    });
    // Started before makeDocuments, which does not return until the batch has ended; the ticks
    // arrive in between.
    watch.start(5);
    QVERIFY(makeDocuments([&](dv::TBatchDoc& d) {
        d.tree()->setCurrentItem(f.findNode(d.tree(), QStringLiteral("Brief")));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    }));
    watch.stop();
    const QStringList boxes = f.takeBoxTexts();
    QCOMPARE(boxes.size(), 1);
    static const QRegularExpression cancelled(QStringLiteral("^Cancelled\\. ([0-9]+) documents made, 0 failed\\.$"));
    const QRegularExpressionMatch said = cancelled.match(boxes.first());
    QVERIFY2(said.hasMatch(), qPrintable(boxes.first()));
    const int made = said.captured(1).toInt();
    // 0 would mean that the cancel came before any document, 300 that it came too late to stop
    // anything.
    QVERIFY2(made >= 1 && made < count, qPrintable(boxes.first()));
    // Every stored document is whole and its own client's, whatever order the threads kept.
    const archive::RowSet rows = f.db->select(QStringLiteral(
        "SELECT Surname,Document_Blob FROM Documents,Person WHERE Documents.ID=Person.ID"));
    // The count in the message must match the stored rows, so no document is stored without being
    // counted.
    QCOMPARE(rows.rowCount(), made);
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString surname = rows.at(r, 0).toString();
        // The end marker right after the surname keeps Many1 from matching the text of Many12.
        QVERIFY2(hosttest::markersInOrder(f.body(rows.at(r, 1).toByteArray()).text)
                     .contains(QStringLiteral("Dear {Name_Start}%1{Name_End},").arg(surname)),
                 qPrintable(surname));
    }
}

DV_DOCUMENTS_TEST_MAIN(TestDocumentBatch)
#include "test_documentbatch.moc"
