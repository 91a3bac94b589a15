// dorvalis-cli fill run as a program: a document made from a template for a client of a
// temporary archive, filled as the documents tab fills it, and read back from the file it wrote;
// clear messages and exit code 2 for what the caller got wrong.

#include "../resolver/resolverarchive.h"
#include "cli/cli.h"
#include "clirun.h"
#include "deflatedzip.h"
#include "enginedouble.h"
#include "hosttest.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>

using namespace hosttest;
using macrotest::FlatDoc;

// Fills templates through the program, and in engineDoubleNeedsNoOffice through cli::run in this
// process. initTestCase prepares three templates with the same body: letter.ott, letter.dotx and
// hooked.ott. The tests write their output under names of their own, so that a file left by one
// cannot pass for the result of another.
class TestCliFill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void fillsForTheClient_data();
    void fillsForTheClient();
    void badInput_data();
    void badInput();
    void officeThatCannotStart();
    void fillsWithoutTheOffice();
    void engineDoubleNeedsNoOffice_data();
    void engineDoubleNeedsNoOffice();
    void templateBeyondAnyRealDocument();

private:
    Run runCli(const QStringList& args, const QString& dataHome = {});
    QString fillHoles(QString text) const;

    HostFixture f;
    std::unique_ptr<ResolverArchive> m_archive;
    QTemporaryDir m_dataHome;
    QHash<QString, QString> m_holes;
};

void TestCliFill::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false"));
    QVERIFY(m_dataHome.isValid());
    f.start();
    m_archive = std::make_unique<ResolverArchive>();
    ResolverArchive& a = *m_archive;
    // There is no limit on Pos here, so Smith's three rows a,b and c,d and e,f reach the table
    // that fillsForTheClient compares.
    const qint64 rows = a.addQuery(QStringLiteral("Rows"),
                                   QStringLiteral("SELECT Col1,Col2 FROM Items WHERE ID=%ID% ORDER BY Pos"));
    // Makes a real document of one paragraph and returns its path, which goes into the link list.
    const auto linked = [this](const QString& name, const QString& text) {
        const auto doc = f.office->newDocument();
        doc->appendParagraph(text);
        doc->storeToFile(f.path(name), office::Format::Odt);
        return f.path(name);
    };
    const QString one = linked(QStringLiteral("one.odt"), QStringLiteral("Linked one"));
    const QString two = linked(QStringLiteral("two.odt"), QStringLiteral("Linked two"));
    // The middle path names a file that does not exist. Filling has to pass over it and join the
    // other two, giving "Linked one" and "Linked two" with nothing between.
    const qint64 links = a.addLinkList(
        QStringLiteral("Files"),
        QStringList{one, f.path(QStringLiteral("missing.odt")), two}.join(QStringLiteral("\r\n")));
    // Each tie joins a name in the template to an archive key. City is tied to the key of Surname,
    // so the text field City must come out as Smith.
    const QStringList ties = {QStringLiteral("Surname=%1").arg(a.keys.value(QStringLiteral("Surname"))),
                              QStringLiteral("Items=%1").arg(rows), QStringLiteral("Files=%1").arg(links),
                              QStringLiteral("City=%1").arg(a.keys.value(QStringLiteral("Surname")))};
    const FlatDoc body = FlatDoc()
                             .bookmark("Surname", "[surname]", "Dear ", ",")
                             .bookmark("Items", "[items]")
                             .bookmark("Files", "[files]")
                             .textField("City", "");
    f.makeTemplate(QStringLiteral("letter.ott"), body, ties);
    f.makeTemplate(QStringLiteral("letter.dotx"), body, ties);
    // A hook leaves the document to the office.
    f.makeTemplate(QStringLiteral("hooked.ott"), body, ties,
                   QStringLiteral("Public Sub AfterLinks\nEnd Sub\n"));
    m_holes = {
        {QStringLiteral("{archive}"), a.path},
        {QStringLiteral("{smith}"), QString::number(a.smith)},
        {QStringLiteral("{folder}"), QString::number(a.folder)},
        {QStringLiteral("{dir}"), f.dir.path()},
    };
}

void TestCliFill::cleanupTestCase()
{
    f.stop();
}

QString TestCliFill::fillHoles(QString text) const
{
    for (auto it = m_holes.cbegin(); it != m_holes.cend(); ++it)
        text.replace(it.key(), it.value());
    return text;
}

// The CLI's office keeps its profile under the user's data folder: a temporary one here.
Run TestCliFill::runCli(const QStringList& args, const QString& dataHome)
{
    QProcess p;
    // setProcessEnvironment replaces the child's whole environment, so the copy starts from this
    // process's own and changes the one variable.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty dataHome stands for the shared temporary folder; tests that want the office's start
    // to fail pass a path that cannot serve as a folder.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.isEmpty() ? m_dataHome.path() : dataHome);
    p.setProcessEnvironment(env);
    QStringList filled;
    for (const QString& a : args)
        filled.append(fillHoles(a));
    p.start(QStringLiteral(DORVALIS_CLI), filled);
    if (!p.waitForStarted())
        qFatal("dorvalis-cli did not start");
    p.closeWriteChannel();
    return finishedRun(p, 180000);
}

void TestCliFill::fillsForTheClient_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("outName");
    QTest::addColumn<office::Format>("format");
    QTest::newRow("ott") << "letter.ott"
                         << "smith.odt" << office::Format::Odt;
    QTest::newRow("dotx") << "letter.dotx"
                          << "smith.docx" << office::Format::Docx;
}

void TestCliFill::fillsForTheClient()
{
    QFETCH(QString, templateName);
    QFETCH(QString, outName);
    QFETCH(office::Format, format);
    const QString out = f.path(outName);
    const Run r = runCli({"--archive", "{archive}", "fill", "--client", "{smith}", "--template",
                          f.path(templateName), "--out", out});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    // The line begins with path, tab, suffix, tab. What follows the second tab is not compared.
    QVERIFY2(r.out.startsWith(out + u'\t' + office::suffix(format) + u'\t'), qPrintable(r.out));

    const QByteArray stored = officetest::readFile(out);
    // The format is taken from reopening the bytes, so a file that merely has the right suffix
    // does not pass.
    QCOMPARE(office::formatFromFilter(f.reopen(stored)->filterName()), format);
    const macrotest::Body body = f.body(stored);
    const QString text = markersInOrder(body.text);
    QVERIFY2(text.contains(QStringLiteral("Dear {Surname_Start}Smith{Surname_End}")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("{Files_Start}Linked one\nLinked two{Files_End}")),
             qPrintable(text));
    QCOMPARE(body.tables.size(), 1);
    QCOMPARE(body.tables[0].rows, QStringList({"a|b", "c|d", "e|f"}));
    const auto doc = f.reopen(stored);
    // A text field holds its answer as a field result, so it is looked up through the form fields
    // and not in the body text.
    QCOMPARE(doc->formFields().at(doc->formFieldIndex(QStringLiteral("City"))).result,
             QStringLiteral("Smith"));
}

void TestCliFill::badInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QStringList fill = {"--archive", "{archive}", "fill"};
    QTest::newRow("missing template") << fill + QStringList{"--client",          "{smith}", "--template",
                                                            "{dir}/nowhere.ott", "--out",   "{dir}/x.odt"}
                                      << "dorvalis-cli: The template {dir}/nowhere.ott does not exist.\n";
    QTest::newRow("no such client") << fill + QStringList{"--client",         "4242",  "--template",
                                                          "{dir}/letter.ott", "--out", "{dir}/x.odt"}
                                    << "dorvalis-cli: There is no client with the key 4242.\n";
    QTest::newRow("a folder is no client")
        << fill +
               QStringList{"--client", "{folder}", "--template", "{dir}/letter.ott", "--out", "{dir}/x.odt"}
        << "dorvalis-cli: The key {folder} names a folder (Folder), not a client.\n";
    QTest::newRow("client not a number")
        << fill + QStringList{"--client", "x", "--template", "{dir}/letter.ott", "--out", "{dir}/x.odt"}
        << "dorvalis-cli: Bad client key \"x\": a decimal integer is expected.\n";
    QTest::newRow("no output") << fill + QStringList{"--client", "{smith}", "--template", "{dir}/letter.ott"}
                               << "dorvalis-cli: The option --out is missing.\n";
    QTest::newRow("output folder missing")
        << fill +
               QStringList{"--client", "{smith}", "--template", "{dir}/letter.ott", "--out", "{dir}/no/x.odt"}
        << "dorvalis-cli: The folder of the output {dir}/no does not exist.\n";
}

void TestCliFill::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run r = runCli(args);
    QCOMPARE(r.err, fillHoles(message));
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QString());
    // The rows whose output folder exists name x.odt in it. Nothing clears that folder between
    // rows, so a file written by one row would make the later ones fail too.
    QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("x.odt"))));
}

void TestCliFill::officeThatCannotStart()
{
    // The user's data folder cannot hold the office's profile: a file stands where it would go.
    const QString blocked = f.path(QStringLiteral("blocked"));
    QFile file(blocked);
    // An empty ordinary file is enough: no folder can be created below a path that is a file.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString out = f.path(QStringLiteral("never.odt"));
    // The hooked template matters here: letter.ott may be filled by the engine without an office,
    // and the run would then succeed, as fillsWithoutTheOffice expects.
    const Run r = runCli({"--archive", "{archive}", "fill", "--client", "{smith}", "--template",
                          f.path(QStringLiteral("hooked.ott")), "--out", out},
                         blocked);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.startsWith(QStringLiteral("dorvalis-cli: The office could not be started: ")),
             qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(out));
}

// A template the engine fills makes its document where no office can start at all (its profile
// folder is blocked): no office was needed.
void TestCliFill::fillsWithoutTheOffice()
{
    const QString letter = f.path(QStringLiteral("letter.ott"));
    // Asks the real engine first, so that the case is skipped and not failed where it does not
    // take this template.
    if (!enginetest::realEngineFills(officetest::readFile(letter), letter))
        QSKIP("The built-in fill engine does not fill OpenDocument templates yet.");
    const QString blocked = f.path(QStringLiteral("blocked-too"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString out = f.path(QStringLiteral("engine.odt"));
    // letter.ott is given together with the blocked data home, so a run that turned to the office
    // would fail as in officeThatCannotStart.
    const Run r =
        runCli({"--archive", "{archive}", "fill", "--client", "{smith}", "--template", letter, "--out", out},
               blocked);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    const QString text = markersInOrder(f.body(officetest::readFile(out)).text);
    QVERIFY2(text.contains(QStringLiteral("Dear {Surname_Start}Smith{Surname_End}")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("{Files_Start}Linked one\nLinked two{Files_End}")),
             qPrintable(text));
}

// The same in this process with a test double of the engine, while the engine cannot fill yet: the
// double's bytes are written, the owner's answer reached it, and no office could have started.
void TestCliFill::engineDoubleNeedsNoOffice_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("outName");
    QTest::newRow("ott") << "letter.ott"
                         << "double.odt";
    QTest::newRow("dotx") << "letter.dotx"
                          << "double.docx";
}

void TestCliFill::engineDoubleNeedsNoOffice()
{
    QFETCH(QString, templateName);
    QFETCH(QString, outName);
    const auto recorder = std::make_shared<enginetest::Recorder>();
    // The double ignores the answers and returns fixed bytes that are no document at all. If the
    // same bytes are in the output file, they came from the double and were written unchanged.
    recorder->result = [](const fill::Answers&) { return QByteArray("made by the double"); };
    const auto guard = enginetest::useDouble(recorder);
    const QString blocked = f.path(QStringLiteral("blocked-in-process"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // cli::run works in this process, so the variable is set here and not in a child's
    // environment.
    qputenv("XDG_DATA_HOME", blocked.toUtf8());
    // The guard puts the old value back on leaving the function, also when a failed QCOMPARE
    // returns early; otherwise code that runs later in this process would see the blocked path.
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });

    const QString out = f.path(outName);
    // The three buffers take the place of standard input, output and error. They must be opened
    // before the call, since a closed QBuffer can be neither read nor written.
    QBuffer in, output, errors;
    in.open(QIODevice::ReadOnly);
    output.open(QIODevice::WriteOnly);
    errors.open(QIODevice::WriteOnly);
    // There is no runCli on this path to fill the holes, so fillHoles is called on the arguments
    // that have them.
    const int code = cli::run({"--archive", fillHoles("{archive}"), "fill", "--client", fillHoles("{smith}"),
                               "--template", f.path(templateName), "--out", out},
                              in, output, errors);
    QCOMPARE(QString::fromUtf8(errors.data()), QString());
    QCOMPARE(code, 0);
    QCOMPARE(officetest::readFile(out), QByteArray("made by the double"));
    QCOMPARE(recorder->callCount(), 1);
    // The dump has to begin with the Surname bookmark, which shows that Smith's value was fetched
    // from the archive before the engine was called.
    QVERIFY2(enginetest::dump(recorder->calls.first().answers)
                 .startsWith(QStringLiteral("bookmark Surname=Smith")),
             qPrintable(enginetest::dump(recorder->calls.first().answers)));
}

// A few hundred KiB that unpack to more than any real document: refused before the office works on
// it, nothing written.
void TestCliFill::templateBeyondAnyRealDocument()
{
    const QString bomb = f.path(QStringLiteral("bomb.ott"));
    QFile file(bomb);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 5 << 20 is 5,242,880, and 101 times that is 529,530,880, just past the 500 MB named in the
    // message.
    file.write(deflatedzip::odtOfZeros(5 << 20, 101));
    file.close();
    // The shift binds tighter than the comparison, so this reads size < (2 << 20), that is below
    // 2,097,152 bytes. It makes sure that the packed file is small, so the refusal cannot rest on
    // its size on disk.
    QVERIFY(file.size() < 2 << 20);
    const QString out = f.path(QStringLiteral("bomb.odt"));
    QElapsedTimer timer;
    timer.start();
    const Run r =
        runCli({"--archive", "{archive}", "fill", "--client", "{smith}", "--template", bomb, "--out", out});
    // A refusal that takes a minute or longer counts as a failure; the time covers the whole run
    // of the program.
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    // arg() replaces both %1 with the path, as the message names the template twice.
    QCOMPARE(r.err, QStringLiteral("dorvalis-cli: No document can be made from %1: The template \"%1\" is "
                                   "refused: its content unpacks to more than 500 MB, which no real document "
                                   "holds.\n")
                        .arg(bomb));
    QCOMPARE(r.exitCode, 2);
    QVERIFY(!QFileInfo::exists(out));
}

QTEST_GUILESS_MAIN(TestCliFill)
#include "test_cli_fill.moc"
