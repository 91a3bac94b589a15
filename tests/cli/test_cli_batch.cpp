// dorvalis-cli batch run as a program on a small archive: the clients of a folder with its
// subfolder or of a filter query, each given a document stored as New stores one, with PDF files;
// a client whose document the archive refuses is listed and the others are made; exit code 2 and a
// message for what the caller got wrong, with nothing stored.

#include "../common/templaterows.h"
#include "../resolver/resolverarchive.h"
#include "clirun.h"
#include "common/dateformats.h"
#include "hosttest.h"
#include "pdftext.h"
#include "wordhost/pdfpool.h"

#include <QDir>
#include <QRegularExpression>
#include <QLoggingCategory>

using namespace hosttest;
using macrotest::FlatDoc;

// Sets up the archive and the templates once, then runs the batch command against them. The tests
// share that archive, and init empties its Documents table before each test function and data row,
// so the counts and lists below start from nothing.
class TestCliBatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void folderWithItsSubfolder();
    void filterQueryWithAPattern();
    void failingClientIsListed();
    void emptyFolderMakesNothing();
    void refused_data();
    void refused();

private:
    Run runCli(const QStringList& args);
    int documentCount() const;
    // The clients that got a document, by name, with their documents' names.
    QStringList madeFor() const;

    HostFixture f;
    std::unique_ptr<ResolverArchive> m_archive;
    QTemporaryDir m_dataHome;
    QHash<QString, QString> m_holes;
    qint64 m_template = 0;
    // Kept from initTestCase because the document names that filterQueryWithAPattern expects
    // contain the client's key.
    qint64 m_brown = 0;
};

void TestCliBatch::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false"));
    QVERIFY(m_dataHome.isValid());
    f.start();
    m_archive = std::make_unique<ResolverArchive>();
    ResolverArchive& a = *m_archive;
    // Folder: Smith, Jones, Sub: Brown; Long: a client of a long name, Short; Outside at the top.
    const qint64 sub = a.addClient(QStringLiteral("Sub"), a.folder, 0);
    m_brown = a.addClient(QStringLiteral("Brown"), sub);
    // Brown gets a surname here, while Short and Outside get none. The letter prints it, and the
    // filter query picks clients by it.
    a.exec("INSERT INTO Person (ID,Surname) VALUES (:ID,:S)", {{"ID", m_brown}, {"S", QStringLiteral("Brown")}});
    const qint64 longFolder = a.addClient(QStringLiteral("Long"), 0, 0);
    a.addClient(QString(200, u'L'), longFolder);
    a.addClient(QStringLiteral("Short"), longFolder);
    a.addClient(QStringLiteral("Outside"), 0);
    const qint64 empty = a.addClient(QStringLiteral("Empty"), 0, 0);
    // The archive holds the name with a leading "$"; --filter finds it without that sign and
    // regardless of case, as "with SURNAME" shows.
    a.addQuery(QStringLiteral("$With surname"), QStringLiteral("SELECT ID FROM Person WHERE Surname<>'' ORDER BY ID"));

    const QString letter =
        f.makeTemplate(QStringLiteral("letter.ott"), FlatDoc().bookmark("Surname", "[surname]", "Dear ", ","),
                       {QStringLiteral("Surname=%1").arg(a.keys.value(QStringLiteral("Surname")))});
    m_template = addTemplateRow(a, QStringLiteral("Letter"), 0, 1, letter);
    const QString locked = f.path(QStringLiteral("locked.ott"));
    QVERIFY(QFile::copy(letter, locked));
    addTemplateRow(a, QStringLiteral("Locked"), 0, 1, locked, 1);
    // This copy lies in the same folder but gets no library row, so it stands for a template that
    // exists and is still refused.
    QVERIFY(QFile::copy(letter, f.path(QStringLiteral("stray.ott"))));
    m_holes = {
        {QStringLiteral("{archive}"), a.path},
        {QStringLiteral("{folder}"), QString::number(a.folder)},
        {QStringLiteral("{long}"), QString::number(longFolder)},
        {QStringLiteral("{empty}"), QString::number(empty)},
        {QStringLiteral("{smith}"), QString::number(a.smith)},
        {QStringLiteral("{dir}"), f.dir.path()},
    };
}

void TestCliBatch::cleanupTestCase()
{
    f.stop();
}

void TestCliBatch::init()
{
    m_archive->execRaw(QStringLiteral("DELETE FROM Documents"));
}

Run TestCliBatch::runCli(const QStringList& args)
{
    return runOfficeCli(args, m_holes, m_dataHome.path(), 300000);
}

int TestCliBatch::documentCount() const
{
    return m_archive->scalar(QStringLiteral("SELECT Count(*) FROM Documents")).toInt();
}

// Ordering by client key makes the list independent of the order in which threads finish. The join
// drops clients without a document and would show a client twice if two were made.
QStringList TestCliBatch::madeFor() const
{
    const archive::RowSet rows = m_archive->db->select(QStringLiteral(
        "SELECT Name,Document_Name FROM Documents,Clients WHERE Documents.ID=Clients.ID ORDER BY Clients.ID"));
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.at(r, 0).toString() + QStringLiteral(": ") + rows.at(r, 1).toString();
    return out;
}

void TestCliBatch::folderWithItsSubfolder()
{
    const QString pdfs = f.path(QStringLiteral("pdf"));
    // --pdf does not create its folder: refused_data expects a missing one to be refused, so it is
    // made first.
    QVERIFY(QDir().mkpath(pdfs));
    const Run r = runCli({"--archive", "{archive}", "batch", "--template", f.path(QStringLiteral("letter.ott")),
                          "--folder", "{folder}", "--pdf", pdfs});
    // Smith and Jones lie in the folder itself, Brown in its subfolder Sub, which makes 3.
    QCOMPARE(r.out, QStringLiteral("3 documents made, 0 failed.\n"));
    QCOMPARE(r.exitCode, 0);
    const QStringList progress = r.err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(progress.first(), QStringLiteral("dorvalis-cli: 0 of 3"));
    QCOMPARE(progress.last(), QStringLiteral("dorvalis-cli: 3 of 3"));
    // Documents made on several threads may finish together: the lines between count up and say
    // the time left.
    static const QRegularExpression between(QStringLiteral("^dorvalis-cli: [12] of 3, [0-9:]+ left$"));
    QVERIFY2(progress.size() >= 2, qPrintable(r.err));
    // The loop covers the indexes 1 to size - 2: for four lines the second and third, for two
    // lines none.
    for (qsizetype i = 1; i + 1 < progress.size(); ++i)
        QVERIFY2(between.match(progress[i]).hasMatch(), qPrintable(r.err));

    // Without --name a document is called after the template's library name and today's date, not
    // after the file letter.ott.
    const QString name = QStringLiteral("Letter - ") + dv::dateformats::shortDateText(QDate::currentDate());
    QCOMPARE(madeFor(), QStringList({"Smith: " + name, "Jones: " + name, "Brown: " + name}));
    // Every column as New writes it: the same statement with the same values gives the same row.
    ResolverArchive& a = *m_archive;
    // The reference row is added after madeFor was compared, since it would show up there as a
    // second document for Smith. The queries below leave it out by its key.
    const qint64 reference = a.addDocument(a.smith, m_template, name);
    a.exec("UPDATE Documents SET Document_Date=:D WHERE ID_Document=:K", {{"D", QDate::currentDate()}, {"K", reference}});
    // typeof compares how the date is stored as well as its value, so a date kept as another type
    // does not pass for equal.
    const QString columns = QStringLiteral("ID_Template,Document_Name,Document_Date,typeof(Document_Date)");
    const archive::RowSet made = a.db->select(
        QStringLiteral("SELECT %1 FROM Documents WHERE ID=%2 AND ID_Document<>%3").arg(columns).arg(a.smith).arg(reference));
    const archive::RowSet byNew =
        a.db->select(QStringLiteral("SELECT %1 FROM Documents WHERE ID_Document=%2").arg(columns).arg(reference));
    QCOMPARE(made.rowCount(), 1);
    for (int c = 0; c < 4; ++c)
        QCOMPARE(made.at(0, c), byNew.at(0, c));

    const QByteArray smithDocument =
        a.scalar(QStringLiteral("SELECT Document_Blob FROM Documents WHERE ID=%1 AND ID_Document<>%2").arg(a.smith).arg(reference))
            .toByteArray();
    // The bookmark must still enclose the name after filling; markersInOrder writes its ends into
    // the text as {Surname_Start} and {Surname_End}.
    QVERIFY(markersInOrder(f.body(smithDocument).text).contains(QStringLiteral("Dear {Surname_Start}Smith{Surname_End},")));

    const auto pdf = [&](const QString& client) { return wordhost::pdfFileName(client + " - " + name); };
    // entryList sorts by name, hence Brown, Jones, Smith here against the key order of madeFor.
    // Comparing the full list also rules out leftover files.
    QCOMPARE(QDir(pdfs).entryList(QDir::Files, QDir::Name),
             QStringList({pdf(QStringLiteral("Brown")), pdf(QStringLiteral("Jones")), pdf(QStringLiteral("Smith"))}));
    // The last checks read text out of the PDF files and need a reader for it, so they come after
    // the ones that do not.
    PDFTEST_NEED_READER();
    QCOMPARE(pdftest::text(officetest::readFile(QDir(pdfs).filePath(pdf(QStringLiteral("Smith"))))),
             QStringLiteral("Dear Smith,"));
    QCOMPARE(pdftest::text(officetest::readFile(QDir(pdfs).filePath(pdf(QStringLiteral("Brown"))))),
             QStringLiteral("Dear Brown,"));
}

void TestCliBatch::filterQueryWithAPattern()
{
    // Jones has no surname and gets no document. In the pattern %name% becomes the client's name
    // and %ID% its key; failingClientIsListed writes %NAME% for the same macro, so case does not
    // matter.
    const Run r = runCli({"--archive", "{archive}", "batch", "--template", f.path(QStringLiteral("letter.ott")),
                          "--filter", "with SURNAME", "--name", "For %name% (%ID%)"});
    QCOMPARE(r.out, QStringLiteral("2 documents made, 0 failed.\n"));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(madeFor(), QStringList({QStringLiteral("Smith: For Smith (%1)").arg(m_archive->smith),
                                     QStringLiteral("Brown: For Brown (%1)").arg(m_brown)}));
}

void TestCliBatch::failingClientIsListed()
{
    // "Letter to " has 10 characters, so the document names come to 10 + 200 + 60 = 270 for the
    // long client and 10 + 5 + 60 = 75 for Short. The archive refuses the first and takes the
    // second.
    const Run r = runCli({"--archive", "{archive}", "batch", "--template", f.path(QStringLiteral("letter.ott")),
                          "--folder", "{long}", "--name", "Letter to %NAME%" + QString(60, u'!')});
    // One failed client turns the exit code to 1, while the document for the other is kept, as the
    // last check shows.
    QCOMPARE(r.exitCode, 1);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("1 documents made, 1 failed:"));
    QVERIFY2(lines[1].startsWith(QString(200, u'L') + QStringLiteral(": ")), qPrintable(lines[1]));
    QCOMPARE(madeFor(), QStringList({QStringLiteral("Short: Letter to Short") + QString(60, u'!')}));
}

void TestCliBatch::emptyFolderMakesNothing()
{
    const QString pdfs = f.path(QStringLiteral("nothing"));
    QVERIFY(QDir().mkpath(pdfs));
    const Run r = runCli({"--archive", "{archive}", "batch", "--template", f.path(QStringLiteral("letter.ott")),
                          "--folder", "{empty}", "--pdf", pdfs});
    // Having no clients is not an error: the exit code is 0, and the PDF folder stays empty.
    QCOMPARE(r.out, QStringLiteral("0 documents made, 0 failed.\n"));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(documentCount(), 0);
    QVERIFY(QDir(pdfs).isEmpty());
}

void TestCliBatch::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QStringList batch = {"--archive", "{archive}", "batch", "--template", "{dir}/letter.ott"};
    QTest::newRow("no template") << QStringList{"--archive", "{archive}", "batch", "--folder", "{folder}"}
                                 << "The option --template is missing.";
    QTest::newRow("template missing")
        << QStringList{"--archive", "{archive}", "batch", "--template", "{dir}/nowhere.ott", "--folder", "{folder}"}
        << "The template {dir}/nowhere.ott does not exist.";
    QTest::newRow("template not in the library")
        << QStringList{"--archive", "{archive}", "batch", "--template", "{dir}/stray.ott", "--folder", "{folder}"}
        << "The template {dir}/stray.ott is not in the archive's template library.";
    // The message gives the library name Locked, not the path, so the library row is read before
    // the refusal.
    QTest::newRow("read-only template")
        << QStringList{"--archive", "{archive}", "batch", "--template", "{dir}/locked.ott", "--folder", "{folder}"}
        << "The template \"Locked\" is read-only: no documents are made from it.";
    QTest::newRow("neither folder nor filter") << batch << "Give either --folder ID or --filter NAME.";
    // The two options exclude each other; giving both brings the same message as giving neither.
    QTest::newRow("both") << batch + QStringList{"--folder", "{folder}", "--filter", "With surname"}
                          << "Give either --folder ID or --filter NAME.";
    QTest::newRow("no such folder") << batch + QStringList{"--folder", "4242"}
                                    << "There is no folder with the key 4242.";
    QTest::newRow("a client is no folder") << batch + QStringList{"--folder", "{smith}"}
                                           << "The key {smith} names a client (Smith), not a folder.";
    QTest::newRow("folder not a number") << batch + QStringList{"--folder", "top"}
                                         << "Bad folder key \"top\": a decimal integer is expected.";
    QTest::newRow("no such filter") << batch + QStringList{"--filter", "Nobody"}
                                    << "There is no filter query named \"Nobody\".";
    // A name of blanks counts as empty.
    QTest::newRow("empty name") << batch + QStringList{"--folder", "{folder}", "--name", " "}
                                << "The option --name is empty.";
    QTest::newRow("PDF folder missing") << batch + QStringList{"--folder", "{folder}", "--pdf", "{dir}/no"}
                                        << "The PDF folder {dir}/no does not exist.";
}

void TestCliBatch::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    message = fillHoles(message, m_holes);
    const Run r = runCli(args);
    // Comparing all of standard error shows that not even a first progress line was printed before
    // the refusal.
    QCOMPARE(r.err, QStringLiteral("dorvalis-cli: ") + message + u'\n');
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QString());
    // The count can be compared with 0 because init emptied the table before this row.
    QCOMPARE(documentCount(), 0);
}

QTEST_GUILESS_MAIN(TestCliBatch)
#include "test_cli_batch.moc"
