// dorvalis-cli run as a program on a temporary archive: answers on standard output, and a clear
// message with exit code 2 for what the caller got wrong.

#include "../resolver/resolverarchive.h"
#include "clirun.h"
#include "resolver/params.h"

#include <QFile>
#include <QProcess>

namespace {

Run runCli(const QStringList& args, const QByteArray& input, const QString& inputFile = QString())
{
    QProcess p;
    if (!inputFile.isEmpty())
        p.setStandardInputFile(inputFile);
    p.start(QStringLiteral(DORVALIS_CLI), args);
    if (!p.waitForStarted())
        qFatal("dorvalis-cli did not start");
    if (inputFile.isEmpty()) {
        p.write(input);
        p.closeWriteChannel();
    }
    return finishedRun(p);
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void resolve_data();
    void resolve();
    void badInput_data();
    void badInput();
    void missingArchiveIsCreated();
    void inputThatCannotBeRead();
    void damagedArchive();

private:
    std::unique_ptr<ResolverArchive> m_archive;
    QHash<QString, QString> m_holes;
    QString fill(QString text) const
    {
        for (auto it = m_holes.cbegin(); it != m_holes.cend(); ++it)
            text.replace(it.key(), it.value());
        return text;
    }
};

void TestCli::initTestCase()
{
    // One archive for all cases: the command only reads it.
    m_archive = std::make_unique<ResolverArchive>();
    ResolverArchive& a = *m_archive;
    m_holes = {
        {QStringLiteral("{archive}"), a.path},
        {QStringLiteral("{smith}"), QString::number(a.smith)},
        {QStringLiteral("{jones}"), QString::number(a.jones)},
        {QStringLiteral("{folder}"), QString::number(a.folder)},
        {QStringLiteral("{today}"), resolver::shortDateText(QDate::currentDate())},
        {QStringLiteral("{dir}"), a.dir.path()},
    };
    for (auto it = a.keys.cbegin(); it != a.keys.cend(); ++it)
        m_holes.insert(u'{' + it.key() + u'}', QString::number(it.value()));
    const auto query = [&](const char* hole, const QString& text) {
        m_holes.insert(QLatin1String(hole), QString::number(a.addQuery(QLatin1String(hole), text)));
    };
    query("{Rows}", QStringLiteral("SELECT Col1,Col2 FROM Items WHERE ID=%ID% AND Pos<=2 ORDER BY Pos"));
    query("{Macros}", QStringLiteral("SELECT '%ID_PARENT%','%DATE%','%ID_Profile%' FROM Dummy"));
    m_holes.insert(
        QStringLiteral("{Links}"),
        QString::number(a.addLinkList(QStringLiteral("Links"), QStringLiteral("C:\\a.doc\r\n/b.odt"))));
}

void TestCli::resolve_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");

    const QStringList smith = {"--archive", "{archive}", "resolve", "--client", "{smith}"};
    QTest::newRow("the three kinds") << smith << "Name={Surname}\nT={Rows}\nL={Links}\n"
                                     << "0\tName=Smith\n1\tT=a%TAB%b%CR%c%TAB%d\n2\tL=C:\\\\a.doc;/b.odt\n";
    QTest::newRow("CR LF input, blank lines, a request without answer")
        << smith << "Name={Surname}\r\n\r\nNone=999999\r\nB={Married}\r\n"
        << "0\tName=Smith\n0\tB=True\n";
    QTest::newRow("line breaks in a value are escaped") << smith << "N={Notes}"
                                                        << "0\tN=first\\r\\nsecond\n";
    QTest::newRow("macros without a profile") << smith << "M={Macros}\n"
                                              << "0\tM={folder}%TAB%{today}%TAB%%ID_Profile%\n";
    QTest::newRow("macros with a profile")
        << QStringList{"--archive={archive}", "resolve", "--profile", "0", "--client={smith}"}
        << "M={Macros}\n"
        << "0\tM={folder}%TAB%{today}%TAB%0\n";
    QTest::newRow("a client without values")
        << QStringList{"--archive", "{archive}", "resolve", "--client", "{jones}"} << "Name={Surname}\n"
        << "";
    QTest::newRow("no input") << smith << ""
                              << "";
}

void TestCli::resolve()
{
    QFETCH(QStringList, args);
    QFETCH(QString, input);
    QFETCH(QString, output);
    for (QString& a : args)
        a = fill(a);
    const Run r = runCli(args, fill(input).toUtf8());
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, fill(output));
}

void TestCli::badInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");

    const QStringList archive = {"--archive", "{archive}", "resolve"};
    QTest::newRow("client key not a number")
        << archive + QStringList{"--client", "12a"} << "Name=1"
        << "dorvalis-cli: Bad client key \"12a\": a decimal integer is expected.\n";
    QTest::newRow("no such client") << archive + QStringList{"--client", "4242"} << "Name=1"
                                    << "dorvalis-cli: There is no client with the key 4242.\n";
    QTest::newRow("a folder is no client")
        << archive + QStringList{"--client", "{folder}"} << "Name=1"
        << "dorvalis-cli: The key {folder} names a folder (Folder), not a client.\n";
    QTest::newRow("no such profile") << archive + QStringList{"--client", "{smith}", "--profile", "77"}
                                     << "Name=1"
                                     << "dorvalis-cli: There is no profile with the key 77.\n";
    QTest::newRow("client missing") << archive << "Name=1"
                                    << "dorvalis-cli: The option --client is missing.\n";
    QTest::newRow("missing archive folder")
        << QStringList{"--archive", "{dir}/nowhere/a.db", "resolve", "--client", "1"} << "Name=1"
        << "dorvalis-cli: The folder of the archive {dir}/nowhere does not exist.\n";
    QTest::newRow("archive path is a folder")
        << QStringList{"--archive", "{dir}", "resolve", "--client", "1"} << "Name=1"
        << "dorvalis-cli: The archive path {dir} is a folder, not a file.\n";
    QTest::newRow("no archive") << QStringList{"resolve", "--client", "1"} << ""
                                << "dorvalis-cli: The option --archive PATH is missing.\n";
    QTest::newRow("a line that is not name=key")
        << archive + QStringList{"--client", "{smith}"} << "Name={Surname}\nSurname\n"
        << "dorvalis-cli: Line 2 of standard input is not name=key: Surname\n";
    QTest::newRow("a line without a name") << archive + QStringList{"--client", "{smith}"} << "=5\n"
                                           << "dorvalis-cli: Line 1 of standard input is not name=key: =5\n";
    QTest::newRow("unknown option") << archive + QStringList{"--client", "{smith}", "--verbose", "1"} << ""
                                    << "dorvalis-cli: Unknown option: --verbose\n";
    QTest::newRow("option without value") << archive + QStringList{"--client"} << ""
                                          << "dorvalis-cli: The option --client needs a value.\n";
}

void TestCli::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, input);
    QFETCH(QString, message);
    for (QString& a : args)
        a = fill(a);
    const Run r = runCli(args, fill(input).toUtf8());
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, fill(message));
}

void TestCli::missingArchiveIsCreated()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("New.db"));
    const Run r = runCli({"--archive", path, "resolve", "--client", "1"}, "Name=1\n");
    // A fresh archive has no client yet; the file is there and is a whole archive.
    QCOMPARE(r.err, QStringLiteral("dorvalis-cli: There is no client with the key 1.\n"));
    QCOMPARE(r.exitCode, 2);
    QVERIFY(QFile::exists(path));
    auto db = archive::open(path);
    QCOMPARE(db->select(QString::fromLatin1(archive::SqlSelectProfiles)).rowCount(), 1);
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.new-*")}, QDir::Files), QStringList{});

    // An unknown command is refused before anything is written.
    const QString other = dir.filePath(QStringLiteral("Other.db"));
    const Run u = runCli({"--archive", other, "frobnicate"}, "");
    QCOMPARE(u.exitCode, 2);
    QVERIFY(
        u.err.startsWith(QStringLiteral("dorvalis-cli: Unknown command: frobnicate\nusage: dorvalis-cli")));
    QVERIFY(!QFile::exists(other));
}

void TestCli::inputThatCannotBeRead()
{
    const QStringList args = {"--archive", m_archive->path, "resolve", "--client", fill("{smith}")};
    const Run notText = runCli(args, QByteArray("Name=1\xff\xfe\n"));
    QCOMPARE(notText.exitCode, 2);
    QCOMPARE(notText.err, QStringLiteral("dorvalis-cli: Standard input is not UTF-8 text.\n"));

    const Run folder = runCli(args, QByteArray(), m_archive->dir.path());
    QCOMPARE(folder.exitCode, 2);
    QVERIFY2(folder.err.startsWith(QStringLiteral("dorvalis-cli: Standard input cannot be read")),
             qPrintable(folder.err));
    QCOMPARE(folder.out, QString());
}

void TestCli::damagedArchive()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Damaged.db"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    const Run r = runCli({"--archive", path, "resolve", "--client", "1"}, "Name=1\n");
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("dorvalis-cli: ")) && r.err.size() > 20, qPrintable(r.err));
    QCOMPARE(r.out, QString());
    // The file is left as it was.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray(4096, 'x'));
}

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
