// dorvalis-cli run as a program on a temporary archive: answers on standard output, and a clear
// message with exit code 2 for what the caller got wrong.

#include "../resolver/resolverarchive.h"
#include "clirun.h"
#include "resolver/params.h"

#include <QFile>
#include <QProcess>

namespace {

// Starts the program, feeds its standard input and hands the process to finishedRun, whose Run
// carries the exit code and both output texts. A non-empty inputFile takes the place of input,
// which is then ignored.
Run runCli(const QStringList& args, const QByteArray& input, const QString& inputFile = QString())
{
    QProcess p;
    if (!inputFile.isEmpty())
        p.setStandardInputFile(inputFile);
    p.start(QStringLiteral(DORVALIS_CLI), args);
    // qFatal ends the whole test program. QVERIFY cannot stand here, because it leaves the
    // function with a bare return and this one must return a Run.
    if (!p.waitForStarted())
        qFatal("dorvalis-cli did not start");
    if (inputFile.isEmpty()) {
        p.write(input);
        // Closing the channel gives the child its end of input. Without it a command that reads
        // standard input to the end would wait for more.
        p.closeWriteChannel();
    }
    return finishedRun(p);
}

} // namespace

// Drives the program from outside, as a shell would. resolve and badInput share the archive made
// in initTestCase; the cases that create, damage or change an archive take a temporary folder of
// their own. Test rows are written with holes such as {smith}, because the keys are known only
// once the archive exists.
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
    void design_data();
    void design();
    void designShowAndFailures();

private:
    std::unique_ptr<ResolverArchive> m_archive;
    QHash<QString, QString> m_holes;
    // Replaces each known hole wherever it occurs and leaves other text alone, so a misspelt hole
    // reaches the program as it stands. Macros such as %ID% pass through, since they have no
    // braces. The hash has no fixed order, so a value must not itself contain a hole.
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
    // %ID% is left for the program to replace with the client's key. Pos<=2 keeps two rows, a,b
    // and c,d for Smith, which is why the expected answer has one %CR% between two pairs joined by
    // %TAB%.
    query("{Rows}", QStringLiteral("SELECT Col1,Col2 FROM Items WHERE ID=%ID% AND Pos<=2 ORDER BY Pos"));
    // Selecting macros as quoted constants makes the answer show what each one was replaced with.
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
    // An answer line is a digit for the kind, a tab, then name=value: 0 for a field, 1 for a
    // query, 2 for a link list.
    QTest::newRow("the three kinds") << smith << "Name={Surname}\nT={Rows}\nL={Links}\n"
                                     << "0\tName=Smith\n1\tT=a%TAB%b%CR%c%TAB%d\n2\tL=C:\\\\a.doc;/b.odt\n";
    // The carriage return must be cut off before the key is read, and a blank line is no faulty
    // request. The key 999999 yields no output line, and the exit code stays 0.
    QTest::newRow("CR LF input, blank lines, a request without answer")
        << smith << "Name={Surname}\r\n\r\nNone=999999\r\nB={Married}\r\n"
        << "0\tName=Smith\n0\tB=True\n";
    // The input has no final line break, so this also covers a last line that ends with the input.
    QTest::newRow("line breaks in a value are escaped") << smith << "N={Notes}"
                                                        << "0\tN=first\\r\\nsecond\n";
    QTest::newRow("macros without a profile") << smith << "M={Macros}\n"
                                              << "0\tM={folder}%TAB%{today}%TAB%%ID_Profile%\n";
    // Profile 0 is a valid key and must not be taken for "no profile": the macro becomes 0 here,
    // where the row above keeps it as written. The row also uses the --option=value form and puts
    // --profile before --client.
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
    // The first failed comparison ends the test function, so checking standard error first makes a
    // failed run report its message and not just a different exit code.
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
    // The archive is created first and the client looked up in it afterwards, so the run fails and
    // still leaves a file behind.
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
    // The bytes FF and FE occur nowhere in UTF-8, so the input cannot be decoded although Name=1
    // before them is well formed.
    const Run notText = runCli(args, QByteArray("Name=1\xff\xfe\n"));
    QCOMPARE(notText.exitCode, 2);
    QCOMPARE(notText.err, QStringLiteral("dorvalis-cli: Standard input is not UTF-8 text.\n"));

    // A folder as standard input lets the program start, and the failure shows when it reads.
    // runCli takes its file branch here, so the empty byte array is not used.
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
    // The caller's arguments are in order here, so the code is 1 and not the 2 of a bad argument.
    QCOMPARE(r.exitCode, 1);
    // The prefix "dorvalis-cli: " is 14 characters long. More than 20 in total means that at least
    // 7 follow, so a bare prefix without a reason does not pass.
    QVERIFY2(r.err.startsWith(QStringLiteral("dorvalis-cli: ")) && r.err.size() > 20, qPrintable(r.err));
    QCOMPARE(r.out, QString());
    // The file is left as it was.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray(4096, 'x'));
}

namespace {

// A fresh archive with a table, two queries and two profiles of one name each.
struct DesignArchive
{
    // Members are initialised in the order of their declaration: path is built from dir, so dir
    // has to stay first.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Design.db"));

    Run design(const QStringList& args, const QByteArray& input = QByteArray())
    {
        return runCli(QStringList{"--archive", path, "design"} + args, input);
    }
    // Builds the start state through the program itself. Fields and queries draw their keys from
    // one sequence: Surname gets 1, Rows 2 and rows 3. Tables and profiles count on their own:
    // Persons gets 1, and the two Briefs get 1 and 2 beside All with 0. The keys expected in
    // design_data and designShowAndFailures depend on the order of these steps.
    DesignArchive()
    {
        const QList<QPair<QStringList, QByteArray>> setup = {
            {{"add-table", "Persons"}, {}},
            {{"add-field", "Persons", "Surname", "Text", "30"}, {}},
            {{"add-query", "Rows"}, "SELECT 1 FROM Dummy"},
            {{"add-query", "rows"}, ""},
            {{"add-profile", "Brief"}, {}},
            {{"add-profile", "Brief"}, {}},
        };
        for (const auto& [args, input] : setup) {
            const Run r = design(args, input);
            if (r.exitCode != 0)
                qFatal("%s", qPrintable(r.err));
        }
    }
};

} // namespace

void TestCli::design_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err"); // the start of standard error

    QTest::newRow("a new table prints its key") << QStringList{"add-table", "People"} << 0 << "2\n"
                                                << "";
    QTest::newRow("a name normalisation would change")
        << QStringList{"add-table", "My-table"} << 2 << ""
        << "dorvalis-cli: The table name \"My-table\" may hold only ASCII letters, digits and \"_\" and may "
           "not "
           "start with a digit: \"My_table\" would do.\n";
    // Names are matched without regard to case: persons finds Persons, and SURNAME collides with
    // Surname. The message quotes the new name as typed and the existing ones as stored.
    QTest::newRow("a taken name")
        << QStringList{"add-field", "persons", "SURNAME", "Integer"} << 2 << ""
        << "dorvalis-cli: The field name \"SURNAME\" is taken: table Persons has a column "
           "Surname.\n";
    QTest::newRow("unknown type")
        << QStringList{"add-field", "Persons", "Age", "Number"} << 2 << ""
        << "dorvalis-cli: Unknown field type \"Number\": it is one of Text, Integer, "
           "Yes/No, Float, DateTime, Memo.\n";
    QTest::newRow("a size for Integer")
        << QStringList{"add-field", "Persons", "Age", "Integer", "4"} << 2 << ""
        << "dorvalis-cli: Only a Text field has a size; Integer has none.\n";
    QTest::newRow("a size that is no number")
        << QStringList{"add-field", "Persons", "Age", "Text", "4x"} << 2 << ""
        << "dorvalis-cli: Bad size \"4x\": a whole number is expected.\n";
    QTest::newRow("no such table") << QStringList{"drop-table", "Nobody"} << 2 << ""
                                   << "dorvalis-cli: There is no table \"Nobody\".\n";
    QTest::newRow("no such field") << QStringList{"drop-field", "Persons", "Age"} << 2 << ""
                                   << "dorvalis-cli: There is no field \"Age\" in table Persons.\n";
    // brief matches both profiles called Brief. An ambiguous name is refused instead of the first
    // match being taken, and the message lists the keys to choose from.
    QTest::newRow("a profile name of two")
        << QStringList{"profile-field", "brief", "Persons.Surname", "on"} << 2 << ""
        << "dorvalis-cli: \"brief\" names 2 profiles: keys 1, 2. Name it by key.\n";
    // Both names can be given by key: 2 is the second Brief and Persons.1 is the field Surname.
    QTest::newRow("a profile by key") << QStringList{"profile-field", "2", "Persons.1", "on"} << 0 << ""
                                      << "";
    QTest::newRow("a query name of two")
        << QStringList{"link-field", "Persons", "Surname", "query:ROWS"} << 2 << ""
        << "dorvalis-cli: \"ROWS\" names 2 queries: keys 2, 3. Name it by key.\n";
    QTest::newRow("a query by key") << QStringList{"link-field", "Persons", "Surname", "query:3"} << 0 << ""
                                    << "";
    QTest::newRow("a link target of no kind")
        << QStringList{"link-field", "Persons", "Surname", "Rows"} << 2 << ""
        << "dorvalis-cli: The link target \"Rows\" is none of TABLE.FIELD, query:NAME, links:NAME and "
           "none.\n";
    // The folder path is followed from the top, and the message names the first missing part,
    // Reports, not the whole path.
    QTest::newRow("a missing folder")
        << QStringList{"add-query", "Q", "--folder", "Reports/2026"} << 2 << ""
        << "dorvalis-cli: There is no folder \"Reports\" at the top of the queries.\n";
    QTest::newRow("into All")
        << QStringList{"profile-field", "All", "Persons.Surname", "off"} << 2 << ""
        << "dorvalis-cli: The profile All holds every field; fields are not put into it or "
           "taken out.\n";
    QTest::newRow("neither on nor off")
        << QStringList{"profile-field", "1", "Persons.Surname", "yes"} << 2 << ""
        << "dorvalis-cli: profile-field ends with on or off, not \"yes\".\n";
    QTest::newRow("too few arguments") << QStringList{"rename-table", "Persons"} << 2 << ""
                                       << "dorvalis-cli: design rename-table takes TABLE NAME.\nusage:";
    QTest::newRow("unknown subcommand") << QStringList{"add-index", "x"} << 2 << ""
                                        << "dorvalis-cli: Unknown design subcommand: add-index\nusage:";
}

// Runs one row on a fresh archive, so that a change made by one row cannot shift the keys or names
// another expects.
void TestCli::design()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    DesignArchive a;
    const QString before = a.design({"show"}).out;
    const Run r = a.design(args);
    // Every text starts with the empty string, so startsWith alone would accept any message where
    // none is expected. An empty err is therefore checked with isEmpty.
    QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.startsWith(err), qPrintable(r.err));
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out, out);
    // A refused command must leave the design untouched: show prints the same text as before it.
    if (exitCode != 0)
        QCOMPARE(a.design({"show"}).out, before);
}

void TestCli::designShowAndFailures()
{
    DesignArchive a;
    const QList<QPair<QStringList, QByteArray>> steps = {
        {{"add-field", "Persons", "Born", "DateTime"}, {}},
        {{"add-links", "Files"}, "/a/B.odt\n/a/b.odt\n"},
        {{"rename-table", "Persons", "People"}, {}},
        {{"rename-field", "People", "Surname", "LastName"}, {}},
        {{"alter-field", "People", "LastName", "Text", "40"}, {}},
        {{"link-field", "People", "Born", "links:Files"}, {}},
        {{"profile-field", "1", "People.LastName", "on"}, {}},
    };
    for (const auto& [args, input] : steps) {
        const Run r = a.design(args, input);
        QVERIFY2(r.exitCode == 0, qPrintable(args.join(u' ') + QStringLiteral(": ") + r.err));
    }
    const Run show = a.design({"show"});
    QCOMPARE(show.exitCode, 0);
    // Keys outlast renaming: People and LastName both keep 1. Born and Files continue the shared
    // sequence after the queries with 4 and 5. All lists both fields though no step put them
    // there, the first Brief has the one field switched on by its key, and the second is empty.
    QCOMPARE(show.out, QStringLiteral("tables\n"
                                      "  People [1]\n"
                                      "    LastName [1] Text(40)\n"
                                      "    Born [4] DateTime -> links Files [5]\n"
                                      "queries\n"
                                      "  Rows [2]\n"
                                      "  rows [3]\n"
                                      "links\n"
                                      "  Files [5]\n"
                                      "profiles\n"
                                      "  All [0]\n"
                                      "    People.LastName [1] \"LastName\"\n"
                                      "    People.Born [4] \"Born\"\n"
                                      "  Brief [1]\n"
                                      "    People.LastName [1] \"LastName\"\n"
                                      "  Brief [2]\n"));
    auto db = archive::open(a.path);
    // Files has its key in the same sequence as the fields, so its text is selected by ID_Field 5.
    // Two paths that differ in case alone are both kept, final line break included.
    QCOMPARE(
        db->select(QString::fromLatin1(archive::SqlSelectLinkText), FreshArchive::list({{"ID_Field", 5}}))
            .at(0, 0),
        QVariant("/a/B.odt\n/a/b.odt\n"));

    // A type the values cannot take is refused; a field whose column is missing is an archive fault.
    db->execute(QString::fromLatin1(archive::SqlInsertClient),
                FreshArchive::list({{"ID", 1}, {"ID_Parent", 0}, {"Name", "Smith"}, {"Client", 1}}));
    // The insert names the column LastName, so it also proves that rename-field renamed the column
    // itself and not just the field's entry.
    db->execute("INSERT INTO People (ID,LastName) VALUES (1,'Smith')");
    db->execute(QString::fromLatin1(archive::SqlInsertField),
                FreshArchive::list({{"ID_Field", 99}, {"ID_Table", 1}, {"Field_Name", "Ghost"}}));
    // Gives up the test's own handle on the archive before the program opens the file again.
    db.reset();
    const Run type = a.design({"alter-field", "People", "LastName", "Integer"});
    QCOMPARE(type.exitCode, 2);
    QCOMPARE(type.err,
             QStringLiteral("dorvalis-cli: The column LastName of table People cannot be changed to LONG: "
                            "the value \"Smith\" is not a number. The table was left as it was.\n"));
    // Here the request is sound and the archive contradicts itself, hence code 1.
    const Run ghost = a.design({"rename-field", "People", "Ghost", "Spirit"});
    QCOMPARE(ghost.exitCode, 1);
    QCOMPARE(ghost.err,
             QStringLiteral("dorvalis-cli: The table People has no column Ghost for its field.\n"));
}

// The guiless main sets up a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is declared in this source.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
