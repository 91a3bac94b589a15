// PDF files from the host and from the pool of offices: what the document says is what the PDF
// says; bytes that are no document are refused with a message naming them, and nothing is written.

#include "hosttest.h"
#include "pdftext.h"

#include "wordhost/pdfpool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>

using namespace hosttest;
using macrotest::FlatDoc;

// Checks PDF export on two routes that share one office, started by the fixture f before the first
// test and stopped after the last. In the first, document() has that office make the bytes, a
// fresh host loads them and the exported PDF is compared as extracted text. In the second, jobs of
// bytes, target path and label are queued in a PdfPool with its own processes, and waitForAll()
// must return before results, failures or files are looked at. The refusal cases check the start
// of the error message and that the office is still running.
class TestHostPdf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void heldDocumentAsPdf_data();
    void heldDocumentAsPdf();
    void runningDocumentAsItStands();
    void refused_data();
    void refused();
    void fileNames_data();
    void fileNames();
    void poolWritesEveryDocument();
    void poolOfficeThatCannotStart();

private:
    QByteArray document(const QStringList& paragraphs, office::Format format) const;

    HostFixture f;
};

void TestHostPdf::initTestCase()
{
    // Info and critical messages of these categories still come through.
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false\ndorvalis.*.warning=false"));
    f.start();
}

void TestHostPdf::cleanupTestCase()
{
    f.stop();
}

// Needs f.start() to have run, because the shared office builds the document, one appended
// paragraph per string. The data functions may call it too, since Qt Test runs them after
// initTestCase().
QByteArray TestHostPdf::document(const QStringList& paragraphs, office::Format format) const
{
    const auto doc = f.office->newDocument();
    for (const QString& p : paragraphs)
        doc->appendParagraph(p);
    return doc->storeToBytes(format);
}

void TestHostPdf::heldDocumentAsPdf_data()
{
    QTest::addColumn<office::Format>("format");
    QTest::newRow("odt") << office::Format::Odt;
    QTest::newRow("docx") << office::Format::Docx;
    QTest::newRow("doc") << office::Format::Doc;
}

void TestHostPdf::heldDocumentAsPdf()
{
    PDFTEST_NEED_READER();
    QFETCH(office::Format, format);
    const auto host = f.host();
    // Characters outside ASCII are here so that an encoding lost on the way into the PDF shows up
    // as a text difference.
    const QByteArray stored = document({QStringLiteral("Dear Mrs Smith,"), QStringLiteral("Größe 12 €")}, format);
    host->LoadFromBytes(stored);
    const QByteArray pdf = host->ExportPdf();
    QVERIFY(pdf.startsWith("%PDF-"));
    // The two paragraphs come back from the PDF reader joined by a single space.
    QCOMPARE(pdftest::text(pdf), QStringLiteral("Dear Mrs Smith, Größe 12 €"));
    // Exporting neither opens the document in the host nor changes what it holds.
    QCOMPARE(host->State(), wordhost::stLoaded);
    // The bytes must be the loaded ones exactly, so a document with equal content but stored anew
    // with other bytes would fail.
    QCOMPARE(host->SaveToBytes(), stored);
}

void TestHostPdf::runningDocumentAsItStands()
{
    PDFTEST_NEED_READER();
    const auto host = f.host();
    host->LoadFromBytes(document({QStringLiteral("Stored text")}, office::Format::Odt));
    host->ActivateDocument();
    QVERIFY(host->IsRunning());
    // This goes straight to the running document, so the bytes the host loaded do not contain it.
    // Finding it in the PDF proves that the export takes the live document.
    host->DocumentObject()->appendParagraph(QStringLiteral("Typed, not saved"));
    QCOMPARE(pdftest::text(host->ExportPdf()), QStringLiteral("Stored text Typed, not saved"));
    QVERIFY(host->IsRunning());
    // An export is not a save: the typed paragraph must still count as unsaved.
    QVERIFY(!host->IsSaved());
}

void TestHostPdf::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // Empty bytes make refused() skip the load, so this row exports from a host that was never
    // given a document.
    QTest::newRow("empty host") << QByteArray() << "There is no document to export as PDF.";
    QTest::newRow("no document") << QByteArray("Just some words, no office file at all.\n")
                                 << "The stored document is no document of the word processor";
    // An ODF package is a zip file with its directory at the end. Half of it still begins like a
    // package but can no longer be listed, which is a different failure from plain words.
    QByteArray cut = document({QStringLiteral("Cut short")}, office::Format::Odt);
    cut.truncate(cut.size() / 2);
    QTest::newRow("damaged package") << cut << "The stored document";
}

void TestHostPdf::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const auto host = f.host();
    // Load and export both stand inside the try, so the refusal may come from either. QFAIL throws
    // no dv::Error, so a missing refusal cannot pass for the expected one.
    try {
        if (!bytes.isEmpty())
            host->LoadFromBytes(bytes);
        host->ExportPdf();
        QFAIL("no error");
    } catch (const dv::Error& e) {
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
    }
    // The office lives on for the next document.
    QVERIFY(f.office->isRunning());
}

void TestHostPdf::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "Letter to Smith"
                           << "Letter to Smith.pdf";
    // The C++ literal a\\b is the name a\b; slash and backslash each become an underscore.
    QTest::newRow("slashes") << "Offer 3/2026 a\\b"
                             << "Offer 3_2026 a_b.pdf";
    // Each forbidden sign gets its own underscore and runs are not merged: the closing quote, bar
    // and star after yes give three.
    QTest::newRow("signs") << "What? <now>: \"yes\"|*"
                           << "What_ _now__ _yes___.pdf";
    // A name of blanks only leaves nothing to call the file, so the fallback name is used.
    QTest::newRow("empty") << "  "
                           << "Document.pdf";
    QTest::newRow("dots") << ".."
                          << "Document.pdf";
}

void TestHostPdf::fileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(wordhost::pdfFileName(name), file);
}

void TestHostPdf::poolWritesEveryDocument()
{
    PDFTEST_NEED_READER();
    const QString out = f.path(QStringLiteral("pool"));
    QVERIFY(QDir().mkpath(out));
    wordhost::PdfPoolOptions options;
    options.dataDir = f.path(QStringLiteral("data"));
    options.processes = 2;
    wordhost::PdfPool pool(options);
    QCOMPARE(pool.processes(), 2);
    // Eight documents for two processes, so jobs have to wait their turn or share an office.
    const int count = 8;
    for (int i = 0; i < count; ++i) {
        // The shared office makes these bytes; the pool's own offices only turn them into PDF. The
        // number is in both text and file name, so a result written to another job's path is
        // noticed below.
        pool.add(document({QStringLiteral("Document number %1").arg(i)}, office::Format::Odt),
                 QDir(out).filePath(QStringLiteral("%1.pdf").arg(i)), QStringLiteral("Document %1").arg(i));
    }
    // The label given here opens the failure message checked below. The bad job stands last in the
    // queue, and its failure must not reduce the count of written files.
    pool.add(QByteArray("no document"), QDir(out).filePath(QStringLiteral("broken.pdf")),
             QStringLiteral("The document \"Broken\""));
    // The counts, the failure list and the files are final only after this returns.
    pool.waitForAll();
    QCOMPARE(pool.pending(), 0);
    QCOMPARE(pool.written(), count);
    const QList<wordhost::PdfPool::Failure> failures = pool.failures();
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures[0].path, QDir(out).filePath(QStringLiteral("broken.pdf")));
    QVERIFY2(failures[0].message.startsWith(QStringLiteral("The document \"Broken\" cannot be read by the office")),
             qPrintable(failures[0].message));
    // A failed job must leave no file at its target path, not even an empty one.
    QVERIFY(!QFileInfo::exists(failures[0].path));
    for (int i = 0; i < count; ++i) {
        const QByteArray pdf = officetest::readFile(QDir(out).filePath(QStringLiteral("%1.pdf").arg(i)));
        QVERIFY(pdf.startsWith("%PDF-"));
        QCOMPARE(pdftest::text(pdf), QStringLiteral("Document number %1").arg(i));
    }
}

void TestHostPdf::poolOfficeThatCannotStart()
{
    wordhost::PdfPoolOptions options;
    options.dataDir = f.path(QStringLiteral("data"));
    options.processes = 1;
    // One millisecond is far too short for an office to come up, which forces the start failure.
    options.startTimeout = std::chrono::milliseconds(1);
    wordhost::PdfPool pool(options);
    // These bytes are no document either, but the message expected below is about the start, so
    // the job must fail before its content matters.
    pool.add(QByteArray("anything"), f.path(QStringLiteral("never.pdf")), QStringLiteral("The document \"Never\""));
    // Must return although no office ever comes up: the waiting job has to end as a failure, not
    // stay pending.
    pool.waitForAll();
    QCOMPARE(pool.written(), 0);
    const QList<wordhost::PdfPool::Failure> failures = pool.failures();
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures[0].message.startsWith(QStringLiteral("The document \"Never\": The office could not be started")),
             qPrintable(failures[0].message));
}

QTEST_GUILESS_MAIN(TestHostPdf)
#include "test_hostpdf.moc"
