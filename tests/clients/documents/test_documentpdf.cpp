// "Export as PDF..." on the documents tab: the selected stored document as a PDF file named in the
// file dialog, its default name the document's; refused for documents with nothing stored or that
// the office cannot read, with nothing written.

#include "documentsfixture.h"
#include "pdftext.h"

#include <QFileDialog>
#include <QMenu>

using macrotest::FlatDoc;

// Exports documents of one client through the popup menu and checks the file, the dialog and the
// message boxes. initTestCase makes three documents: one with real office bytes, one with bytes
// that are no office file, one with no content. Tests go through exportFromPopup, which selects
// the node, opens the menu on it and triggers the entry, and then read what was shown and what
// lies in the folder. Window, archive and folder are shared, so a test that opens a document has
// to close it again. The rows of writesTheChosenFile need their order: the second checks the
// folder the first one left.
class TestDocumentPdf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void enabledForAStoredDocument();
    void writesTheChosenFile_data();
    void writesTheChosenFile();
    void cancelledWritesNothing();
    void refused_data();
    void refused();

private:
    QAction* pdfEntry() const;
    // The popup menu's entry chosen on the node, as the user chooses it.
    void exportFromPopup(const QString& caption);

    DocumentsFixture f;
    qint64 m_client = 0;
    qint64 m_plain = 0;
};

void TestDocumentPdf::initTestCase()
{
    f.start();
    const QString plain = f.makeTemplate(QStringLiteral("Plain.ott"), FlatDoc().paragraph("Nothing to fill"));
    const qint64 letters = f.templateRow(QStringLiteral("Letters"), 0, 0);
    m_plain = f.templateRow(QStringLiteral("Plain"), letters, 1, plain);
    m_client = f.addPerson(QStringLiteral("Exported"), QStringLiteral("Exported"), f.folder);
    // The slash cannot stand in a file name; writesTheChosenFile expects it as an underscore in
    // the proposed name. The bytes are Docx although the template is ODF.
    f.addStoredDocument(m_client, m_plain, QStringLiteral("Offer 3/2026"),
                        f.documentBytes({QStringLiteral("Our offer for you"), QStringLiteral("Kind regards")},
                                        office::Format::Docx));
    // It has content, so the file dialog is still shown; the refusal comes when the office fails
    // to read the bytes.
    f.addStoredDocument(m_client, m_plain, QStringLiteral("Scrambled"), QByteArray("no office file in here"));
    f.addDocument(m_client, m_plain, QStringLiteral("Never saved"));
}

void TestDocumentPdf::init()
{
    dv::Ui::reset();
    // Taken and dropped, so that the counts of 0 or 1 compared in the tests cover their own export
    // alone.
    dv::Ui::takeShownFileDialogs();
    f.openClient(QStringLiteral("Exported"));
}

QAction* TestDocumentPdf::pdfEntry() const
{
    for (QAction* a : f.window->popupMenu(QStringLiteral("MenuDokumentTree"))->actions())
        if (a->objectName() == QLatin1String("DokPdfCmd"))
            return a;
    return nullptr;
}

void TestDocumentPdf::exportFromPopup(const QString& caption)
{
    QMenu* menu = f.window->popupMenu(QStringLiteral("MenuDokumentTree"));
    f.pick(caption);
    Q_EMIT f.tree()->customContextMenuRequested(f.tree()->visualItemRect(f.node(caption)).center());
    QVERIFY(menu->isVisible());
    QVERIFY(pdfEntry()->isEnabled());
    // trigger() does not close a menu, so without this it would stay up behind the file dialog.
    menu->hide();
    pdfEntry()->trigger();
}

void TestDocumentPdf::enabledForAStoredDocument()
{
    QAction* entry = pdfEntry();
    QVERIFY(entry);
    QMenu* menu = f.window->popupMenu(QStringLiteral("MenuDokumentTree"));
    const auto popUp = [&](const QString& caption) {
        f.pick(caption);
        Q_EMIT f.tree()->customContextMenuRequested(f.tree()->visualItemRect(f.node(caption)).center());
        const bool enabled = menu->isVisible() && entry->isEnabled();
        // Hidden whatever the result, so that the next call's isVisible() cannot be true from the
        // call before.
        menu->hide();
        return enabled;
    };
    QVERIFY(!popUp(QStringLiteral("Letters")));
    QVERIFY(popUp(QStringLiteral("Offer 3/2026")));
    // Not while a document is open, as Delete.
    QVERIFY(f.run("DokOpenCmd"));
    QVERIFY(f.word()->State() > wordhost::stLoaded);
    Q_EMIT f.tree()->customContextMenuRequested(f.tree()->visualItemRect(f.node(QStringLiteral("Offer 3/2026"))).center());
    QVERIFY(!entry->isEnabled());
    menu->hide();
    // The window is shared: left open, the document would keep the entry disabled for the tests
    // that follow.
    QVERIFY(f.run("DokCloseCmd"));
}

void TestDocumentPdf::writesTheChosenFile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("with suffix") << "offer.pdf"
                                 << "offer.pdf";
    // Both rows end in offer.pdf: the typed "offer" has to get the suffix added.
    QTest::newRow("without suffix") << "offer"
                                    << "offer.pdf";
}

void TestDocumentPdf::writesTheChosenFile()
{
    PDFTEST_NEED_READER();
    QFETCH(QString, typed);
    QFETCH(QString, written);
    // The first row leaves offer.pdf behind; without the removal the second could pass on that old
    // file.
    QFile::remove(f.path(written));
    dv::Ui::setNextFileName(f.path(typed));
    // The name the dialog proposes, read while it is shown.
    QString proposed;
    // trigger() comes back after the dialog has gone, so its proposed name is read by a timer that
    // fires inside the dialog's event loop. "fileNameEdit" is the name field of Qt's own dialog; a
    // native one has no such child.
    QTimer peek;
    QObject::connect(&peek, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
                proposed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        }
    });
    peek.start(0);
    exportFromPopup(QStringLiteral("Offer 3/2026"));
    peek.stop();
    QCOMPARE(f.takeBoxTexts(), QStringList());
    QCOMPARE(proposed, QStringLiteral("Offer 3_2026.pdf"));
    const QList<dv::Ui::ShownFileDialog> shown = dv::Ui::takeShownFileDialogs();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].caption, QStringLiteral("Export as PDF"));
    // The second export starts where the first went.
    if (QTest::currentDataTag() == QLatin1String("without suffix"))
        QCOMPARE(shown[0].folder, f.dir.path());
    const QByteArray pdf = officetest::readFile(f.path(written));
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(pdftest::text(pdf), QStringLiteral("Our offer for you Kind regards"));
    // The tab stays as it was: nothing open, the document still selected.
    QCOMPARE(f.word()->State(), wordhost::stEmpty);
    QCOMPARE(f.selected(), QStringLiteral("Offer 3/2026"));
}

void TestDocumentPdf::cancelledWritesNothing()
{
    // No file name is set beforehand, which makes the dialog end as cancelled. The whole folder is
    // compared, so a file under any name would show.
    const QStringList before = QDir(f.dir.path()).entryList(QDir::Files);
    exportFromPopup(QStringLiteral("Offer 3/2026"));
    QCOMPARE(dv::Ui::takeShownFileDialogs().size(), 1);
    QCOMPARE(f.takeBoxTexts(), QStringList());
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), before);
}

void TestDocumentPdf::refused_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("asked");
    QTest::newRow("scrambled") << "Scrambled"
                               << "The document \"Scrambled\" cannot be exported as PDF: The stored document is "
                                  "no document of the word processor"
                               << true;
    // Missing content is noticed before the user is asked for a file, hence no dialog in this row.
    QTest::newRow("never saved") << "Never saved"
                                 << "The document \"Never saved\" has not been saved yet: there is nothing to export."
                                 << false;
}

void TestDocumentPdf::refused()
{
    QFETCH(QString, document);
    QFETCH(QString, message);
    QFETCH(bool, asked);
    const QString out = f.path(QStringLiteral("refused.pdf"));
    // A name is ready in both rows, so a missing file means a refusal and not a cancelled dialog.
    dv::Ui::setNextFileName(out);
    exportFromPopup(document);
    QCOMPARE(dv::Ui::takeShownFileDialogs().size(), asked ? 1 : 0);
    const QString shown = f.takeOneBoxText();
    // The beginning is compared, as the message may go on after the expected words.
    QVERIFY2(shown.startsWith(message), qPrintable(shown));
    QVERIFY(!QFileInfo::exists(out));
    dv::Ui::reset();
}

DV_DOCUMENTS_TEST_MAIN(TestDocumentPdf)
#include "test_documentpdf.moc"
