// dorvalis-cli pdf run as a program: a stored document of a temporary archive written as a PDF file
// that says what the document says; exit code 2 with a message for what the caller got wrong, 1 for
// a stored document the office cannot read.

#include "../common/templaterows.h"
#include "../resolver/resolverarchive.h"
#include "clirun.h"
#include "hosttest.h"
#include "pdftext.h"

#include <QLoggingCategory>

using namespace hosttest;

// Runs the command line program on a temporary archive and compares exit code, standard output and
// standard error with what the caller should see. initTestCase() stores three documents, one good,
// one scrambled and one never saved, and files their keys and the paths in m_holes under names in
// braces. The tests write arguments and expected messages with these names, since the real keys
// and folders are known only at run time. The archive and the office are shared by all tests and
// data rows, so a test must leave the stored documents as they were.
class TestCliPdf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void writesThePdf();
    void refused_data();
    void refused();

private:
    Run runCli(const QStringList& args);

    HostFixture f;
    std::unique_ptr<ResolverArchive> m_archive;
    QTemporaryDir m_dataHome;
    QHash<QString, QString> m_holes;
};

void TestCliPdf::initTestCase()
{
    // The rules hold for this test process, not for the program it starts.
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false"));
    QVERIFY(m_dataHome.isValid());
    f.start();
    m_archive = std::make_unique<ResolverArchive>();
    ResolverArchive& a = *m_archive;
    const qint64 templ = a.addTemplate(QStringLiteral("Letter"));
    // Adds a document and returns its key as text, ready for an argument or a message. A null blob
    // skips the update, so the row stays as addDocument() made it; an empty but non-null array
    // would be written.
    const auto stored = [&](const QString& name, const QByteArray& blob) {
        const qint64 id = a.addDocument(a.smith, templ, name);
        if (!blob.isNull())
            a.exec("UPDATE Documents SET Document_Blob=:B WHERE ID_Document=:D", {{"B", blob}, {"D", id}});
        return QString::number(id);
    };
    const auto doc = f.office->newDocument();
    doc->appendParagraph(QStringLiteral("Dear Mr Smith,"));
    doc->appendParagraph(QStringLiteral("the parcel has arrived."));
    // The elements of a braced list are evaluated in order, so the documents are added as Letter,
    // Scrambled, Unsaved.
    m_holes = {
        {QStringLiteral("{archive}"), a.path},
        {QStringLiteral("{dir}"), f.dir.path()},
        {QStringLiteral("{letter}"), stored(QStringLiteral("Letter"), doc->storeToBytes(office::Format::Odt))},
        {QStringLiteral("{scrambled}"), stored(QStringLiteral("Scrambled"), QByteArray("not a document"))},
        {QStringLiteral("{unsaved}"), stored(QStringLiteral("Unsaved"), QByteArray())},
    };
}

void TestCliPdf::cleanupTestCase()
{
    f.stop();
}

// Takes the arguments with their names in braces and hands m_holes along with them.
Run TestCliPdf::runCli(const QStringList& args)
{
    return runOfficeCli(args, m_holes, m_dataHome.path(), 180000);
}

void TestCliPdf::writesThePdf()
{
    PDFTEST_NEED_READER();
    const QString out = f.path(QStringLiteral("letter.pdf"));
    const Run r = runCli({"--archive", "{archive}", "pdf", "--document", "{letter}", "--out", out});
    // Compared before the exit code, so that a failing run reports its message and not just a
    // number.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    const QByteArray pdf = officetest::readFile(out);
    QCOMPARE(r.out, QStringLiteral("%1\t%2 bytes\n").arg(out).arg(pdf.size()));
    QVERIFY(pdf.startsWith("%PDF-"));
    // The two paragraphs were stored separately; the text read from the PDF joins them with one
    // space.
    QCOMPARE(pdftest::text(pdf), QStringLiteral("Dear Mr Smith, the parcel has arrived."));
}

void TestCliPdf::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QStringList pdf = {"--archive", "{archive}", "pdf"};
    QTest::newRow("no such document") << pdf + QStringList{"--document", "4242", "--out", "{dir}/x.pdf"} << 2
                                      << "dorvalis-cli: No document has the key 4242.\n";
    QTest::newRow("key not a number") << pdf + QStringList{"--document", "one", "--out", "{dir}/x.pdf"} << 2
                                      << "dorvalis-cli: Bad document key \"one\": a decimal integer is expected.\n";
    QTest::newRow("no output") << pdf + QStringList{"--document", "{letter}"} << 2
                               << "dorvalis-cli: The option --out is missing.\n";
    // Nothing creates the folder "no", and the message names that folder, not the file.
    QTest::newRow("output folder missing")
        << pdf + QStringList{"--document", "{letter}", "--out", "{dir}/no/x.pdf"} << 2
        << "dorvalis-cli: The folder of the output {dir}/no does not exist.\n";
    QTest::newRow("output is a folder") << pdf + QStringList{"--document", "{letter}", "--out", "{dir}"} << 2
                                        << "dorvalis-cli: The output {dir} is a folder, not a file.\n";
    QTest::newRow("never saved") << pdf + QStringList{"--document", "{unsaved}", "--out", "{dir}/x.pdf"} << 2
                                 << "dorvalis-cli: The document {unsaved} (\"Unsaved\") was never saved: it "
                                    "holds nothing to export.\n";
    // The one row with exit code 1: the caller named a valid document, but its content cannot be
    // read. The message has no line end because it is just the beginning of what is printed.
    QTest::newRow("scrambled") << pdf + QStringList{"--document", "{scrambled}", "--out", "{dir}/x.pdf"} << 1
                               << "dorvalis-cli: The document {scrambled} (\"Scrambled\") cannot be exported: The "
                                  "stored document is no document of the word processor";
}

void TestCliPdf::refused()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // The arguments keep their holes for runCli(); the message is compared here and must be filled
    // first.
    message = fillHoles(message, m_holes);
    const Run r = runCli(args);
    // A prefix is enough, which leaves room for details after the scrambled document's message.
    QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out, QString());
    // The successful export writes letter.pdf, so it cannot be mistaken for the output of a
    // refused run.
    QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("x.pdf"))));
}

QTEST_GUILESS_MAIN(TestCliPdf)
#include "test_cli_pdf.moc"
