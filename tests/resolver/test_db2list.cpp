// The resolver on a real archive: requests of every kind, the statements of a query, the macro
// pairing, and the connection's life.

#include "common/dateformats.h"
#include "resolver/DB2List.h"
#include "resolver/params.h"
#include "resolverarchive.h"

#include <QLocale>

using resolver::ResolverParams;
using resolver::TDB2List;

// The query and links columns hold this type, and Qt Test handles column values by their meta
// type.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Stand for the clients in the data rows, because the real keys exist only once resolve() has
// built its archive.
constexpr int kNoClient = 0;
constexpr int kSmith = 1;
constexpr int kJones = 2;

QStringList answers(const TDB2List& r)
{
    QStringList out;
    for (int i = 0; i < r.OutList().count(); ++i)
        out << QString::number(r.OutList().object(i)) + u'\t' + r.OutList().at(i);
    return out;
}

} // namespace

// The table behind resolve() covers single requests; the other slots cover what a row of it cannot
// express, such as several activations of one resolver or the handlers called directly.
class TestDb2List : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once for
    // each row it added.
    void resolve_data();
    void resolve();
    void likeShiftsThePairing();
    void withoutHandlers();
    void twoActivationsInARow();
    void activeAndConnectionString();
    void failureToOpenReachesTheCaller();
    void ownConnection();
    void ownerHandlers_data();
    void ownerHandlers();
    void setUpForClient();
};

// Each row is one request list with its expected answers. Keys, dates and the decimal sign are not
// known here, so they appear as names in braces that resolve() fills in.
void TestDb2List::resolve_data()
{
    QTest::addColumn<int>("client");
    QTest::addColumn<std::optional<QString>>("query"); // stored as {Q}
    QTest::addColumn<std::optional<QString>>("links"); // stored as {L}
    QTest::addColumn<QStringList>("in");
    QTest::addColumn<QStringList>("out"); // kind, tab, line
    // The request lines still in InList after the run. Lines that were dealt with are removed,
    // whether they gave an answer or not.
    QTest::addColumn<QStringList>("remaining");

    // Stores nothing, so {Q} or {L} has no key in such a row and the row must not use it.
    const std::optional<QString> none;
    // Qt Test checks that a streamed value has exactly the type of its column, so a plain QString
    // has to be wrapped first.
    const auto text = [](const QString& t) { return std::optional<QString>(t); };
    // Smith has three items; Pos<=2 leaves the first two.
    const QString twoRows =
        QStringLiteral("SELECT Col1,Col2 FROM Items WHERE ID=%ID% AND Pos<=2 ORDER BY Pos");
    // Reaches the items of both clients through their folder. The heading query below uses it
    // twice, for the rows and for the sum.
    const QString folderItems =
        QStringLiteral("FROM Items WHERE ID IN (SELECT ID FROM Clients WHERE ID_Parent=%ID_PARENT%)");

    // Plain fields, written as the data layer writes them.
    QTest::newRow("text field") << kSmith << none << none << QStringList{"Name={Surname}"}
                                << QStringList{"0\tName=Smith"} << QStringList{};
    // Covers the written forms: a yes/no field gives True, 2.5 takes the system's decimal sign,
    // and the date takes the short form.
    QTest::newRow("yes/no, number, integer and date fields")
        << kSmith << none << none << QStringList{"M={Married}", "A={Amount}", "C={Children}", "B={Born}"}
        << QStringList{"0\tM=True", "0\tA=2{,}5", "0\tC=3", "0\tB={born}"} << QStringList{};
    QTest::newRow("memo keeps its line breaks") << kSmith << none << none << QStringList{"N={Notes}"}
                                                << QStringList{"0\tN=first\r\nsecond"} << QStringList{};
    // Jones has no row in Person, so the request is used up without an answer.
    QTest::newRow("client without a row in the table")
        << kJones << none << none << QStringList{"Name={Surname}"} << QStringList{} << QStringList{};
    QTest::newRow("no client selected")
        << kNoClient << none << none << QStringList{"Name={Surname}"} << QStringList{} << QStringList{};
    // With no client the handler returns a missing name in its percent signs, so ID=%ID% reaches
    // the database unchanged and cannot run. The request is still used up.
    QTest::newRow("no client selected: the query fails")
        << kNoClient << text(twoRows) << none << QStringList{"T={Q}"} << QStringList{} << QStringList{};

    // Queries: rows, statements, numbering.
    QTest::newRow("two rows of two columns") << kSmith << text(twoRows) << none << QStringList{"T={Q}"}
                                             << QStringList{"1\tT=a%TAB%b%CR%c%TAB%d"} << QStringList{};
    QTest::newRow("one row") << kSmith
                             << text(QStringLiteral("SELECT Col1,Col2 FROM Items WHERE ID=%ID% AND Pos=1"))
                             << none << QStringList{"T={Q}"} << QStringList{"0\tT=a%TAB%b"} << QStringList{};
    QTest::newRow("no row") << kSmith
                            << text(QStringLiteral("SELECT Col1,Col2 FROM Items WHERE ID=%ID% AND Pos=9"))
                            << none << QStringList{"T={Q}"} << QStringList{} << QStringList{};
    // The rows of all statements count together: one and one make two, so the kind is 1 and %CR%
    // stands between them.
    QTest::newRow("two statements of one row each")
        << kSmith << text(QStringLiteral("SELECT 'Total' FROM Dummy\r\n%SQL%\r\nSELECT 5 FROM Dummy")) << none
        << QStringList{"T={Q}"} << QStringList{"1\tT=Total%CR%5"} << QStringList{};
    // The quotes make the macro a text column of the statement, yet each of Smith's three rows
    // shows its own number.
    QTest::newRow("ROWNUM numbers the rows")
        << kSmith << text(QStringLiteral("SELECT '%ROWNUM%',Col1 FROM Items WHERE ID=%ID% ORDER BY Pos"))
        << none << QStringList{"T={Q}"} << QStringList{"1\tT=1%TAB%a%CR%2%TAB%c%CR%3%TAB%e"} << QStringList{};
    // Numbers the two rows of the first statement 1 and 2, then the single row of the second 1
    // again rather than 3.
    QTest::newRow("ROWNUM starts again in each statement; LF lines")
        << kSmith
        << text(QStringLiteral("SELECT '%ROWNUM%',Col1 FROM Items WHERE ID=%ID% AND Pos<=2 ORDER BY Pos\n"
                               "%SQL%\nSELECT '%ROWNUM%','z' FROM Dummy"))
        << none << QStringList{"T={Q}"} << QStringList{"1\tT=1%TAB%a%CR%2%TAB%c%CR%1%TAB%z"} << QStringList{};
    // Both columns hold the same text and differ only in the number: c1 and c2.
    QTest::newRow("COLNUM numbers the columns")
        << kSmith << text(QStringLiteral("SELECT 'c%COLNUM%','c%COLNUM%' FROM Dummy")) << none
        << QStringList{"T={Q}"} << QStringList{"0\tT=c1%TAB%c2"} << QStringList{};
    // A report as users build it: one heading row, four numbered rows and one sum row. Smith's
    // three items come before Jones's one, numbered 1 to 4, and 1.5 + 2 + 10 + 4 gives 17.5. The
    // sum row has a blank in its first column, which stays in the answer.
    QTest::newRow("heading, numbered rows of the folder, sum")
        << kSmith
        << text(QStringLiteral("SELECT 'No','Item','Price' FROM Dummy\r\n%SQL%\r\n"
                               "SELECT '%ROWNUM%',Col1,Price ") +
                folderItems + QStringLiteral(" ORDER BY ID,Pos\r\n%SQL%\r\nSELECT ' ','Sum',Sum(Price) ") +
                folderItems)
        << none << QStringList{"T={Q}"}
        << QStringList{"1\tT=No%TAB%Item%TAB%Price%CR%1%TAB%a%TAB%1{,}5%CR%2%TAB%c%TAB%2%CR%3%TAB%e%TAB%10%"
                       "CR%"
                       "4%TAB%x%TAB%4%CR% %TAB%Sum%TAB%17{,}5"}
        << QStringList{};
    // The spelling of a macro's name does not matter here. The last value is 0 because resolve()
    // sets that profile.
    QTest::newRow("DATE, ID and ID_Profile, names in any case")
        << kSmith << text(QStringLiteral("SELECT '%DATE%','%id%','%Id_Parent%','%ID_PROFILE%' FROM Dummy"))
        << none << QStringList{"T={Q}"} << QStringList{"0\tT={today}%TAB%{smith}%TAB%{folder}%TAB%0"}
        << QStringList{};
    // The answer keeps the %CR% that follows the first row although nothing comes after it, and
    // its kind stays 0.
    QTest::newRow("a failing second statement leaves the first rows unfinished")
        << kSmith << text(QStringLiteral("SELECT 'first' FROM Dummy\r\n%SQL%\r\nSELECT Nothing FROM Nowhere"))
        << none << QStringList{"T={Q}"} << QStringList{"0\tT=first%CR%"} << QStringList{};
    // The text before the separator is blank, and a blank statement ends the query, so the SELECT
    // below it is not reached.
    QTest::newRow("SQL on the first line runs nothing")
        << kSmith << text(QStringLiteral("%SQL%\r\nSELECT 'x' FROM Dummy")) << none << QStringList{"T={Q}"}
        << QStringList{} << QStringList{};
    // The blank statement between the two separators ends the query: 'a' is answered, 'b' is never
    // run.
    QTest::newRow("two SQL lines in a row end the query")
        << kSmith << text(QStringLiteral("SELECT 'a' FROM Dummy\r\n%SQL%\r\n%SQL%\r\nSELECT 'b' FROM Dummy"))
        << none << QStringList{"T={Q}"} << QStringList{"0\tT=a"} << QStringList{};
    // The line stays part of the statement, so both SELECTs go to the database as one text, which
    // fails.
    QTest::newRow("SQL with a blank is no separator")
        << kSmith << text(QStringLiteral("SELECT 'a' FROM Dummy\r\n %SQL%\r\nSELECT 'b' FROM Dummy")) << none
        << QStringList{"T={Q}"} << QStringList{} << QStringList{};
    // Percent signs pair from the left, so the pair here encloses "' AND ID=". ID itself falls
    // outside a pair and keeps its percent signs, and the statement cannot run.
    QTest::newRow("LIKE percent before ID: the macro is not seen")
        << kSmith << text(QStringLiteral("SELECT Col1 FROM Items WHERE Col1 LIKE 'a%' AND ID=%ID%")) << none
        << QStringList{"T={Q}"} << QStringList{} << QStringList{};
    // The two signs around ID pair up first; the third has no partner and remains as the LIKE
    // wildcard, which matches only the item a.
    QTest::newRow("LIKE percent after ID")
        << kSmith << text(QStringLiteral("SELECT Col1 FROM Items WHERE ID=%ID% AND Col1 LIKE 'a%'")) << none
        << QStringList{"T={Q}"} << QStringList{"0\tT=a"} << QStringList{};
    // The name X found in the value has no entry among the parameters, so the handler puts %X%
    // back. withoutHandlers() shows the same value with nobody to answer.
    QTest::newRow("macros in values are asked afterwards and stay")
        << kJones << text(QStringLiteral("SELECT Col2 FROM Items WHERE ID=%ID%")) << none
        << QStringList{"T={Q}"} << QStringList{"0\tT=p%X%q"} << QStringList{};
    // A folder has no text row, so there is nothing to run.
    QTest::newRow("query folder") << kSmith << none << none << QStringList{"T={QF}"} << QStringList{}
                                  << QStringList{};
    // Differs from the folder above in that a text row exists, with a null text.
    QTest::newRow("query without text")
        << kSmith << none << none << QStringList{"T={QE}"} << QStringList{} << QStringList{};

    // Link lists.
    QTest::newRow("link list") << kSmith << none << text(QStringLiteral("A\r\nB")) << QStringList{"L={L}"}
                               << QStringList{"2\tL=A;B"} << QStringList{};
    // The lines are joined with semicolons, whichever kind of line break the list was stored with.
    QTest::newRow("link list with LF lines")
        << kSmith << none << text(QStringLiteral("/a/x.odt\n/b/y.odt")) << QStringList{"L={L}"}
        << QStringList{"2\tL=/a/x.odt;/b/y.odt"} << QStringList{};
    QTest::newRow("link list without text")
        << kSmith << none << none << QStringList{"L={LE}"} << QStringList{} << QStringList{};

    // The request lines themselves.
    QTest::newRow("a line without a name stops")
        << kSmith << none << none << QStringList{"x", "Name={Surname}"} << QStringList{}
        << QStringList{"x", "Name={Surname}"};
    // The run stops at the empty line and leaves it in place, so the valid request after it stays
    // unanswered too.
    QTest::newRow("an empty line stops after the first")
        << kSmith << none << none << QStringList{"Name={Surname}", "", "Other={Surname}"}
        << QStringList{"0\tName=Smith"} << QStringList{"", "Other={Surname}"};
    // An equals sign alone is not enough: an empty name stops the run like a missing one.
    QTest::newRow("an empty name stops")
        << kSmith << none << none << QStringList{"={Surname}"} << QStringList{} << QStringList{"={Surname}"};
    // A bad key only costs its own line. A bad name, in the rows above, ends the whole run.
    QTest::newRow("a key that is no decimal integer is skipped")
        << kSmith << none << none << QStringList{"Name={Surname}a", "Other={Surname}"}
        << QStringList{"0\tOther=Smith"} << QStringList{};
    // Blanks at both ends and a plus sign do not change the key.
    QTest::newRow("sign and blanks around the key")
        << kSmith << none << none << QStringList{"Name= +{Surname} "} << QStringList{"0\tName=Smith"}
        << QStringList{};
    // None of the four forms is a key, yet all four lines are used up, because each has a name.
    QTest::newRow("empty key, blank inside the key, hex")
        << kSmith << none << none << QStringList{"A=", "B={Surname} 1", "C=0x1", "D=-"} << QStringList{}
        << QStringList{};
    // The key has a valid form but no function belongs to it, so the line gives no answer and no
    // error.
    QTest::newRow("a key that names no function")
        << kSmith << none << none << QStringList{"Name=999999"} << QStringList{} << QStringList{};
    // Puts the three kinds in the order 2, 0, 1 to show that the answers follow the requests and
    // are not grouped by kind.
    QTest::newRow("kinds per line, in request order")
        << kSmith << text(twoRows) << text(QStringLiteral("A\r\nB"))
        << QStringList{"L={L}", "Name={Surname}", "T={Q}"}
        << QStringList{"2\tL=A;B", "0\tName=Smith", "1\tT=a%TAB%b%CR%c%TAB%d"} << QStringList{};
    // The error of the first request stays inside the resolver and its line simply has no answer.
    QTest::newRow("a failing request does not stop the next")
        << kSmith << text(QStringLiteral("SELECT Nothing FROM Nowhere")) << none
        << QStringList{"T={Q}", "Name={Surname}"} << QStringList{"0\tName=Smith"} << QStringList{};
}

// Builds a new archive for each row, stores the row's query and links, fills the names in braces
// and compares the answers of two resolvers. The first one runs once; the second is set to
// remember functions and runs twice, for two different clients.
void TestDb2List::resolve()
{
    QFETCH(int, client);
    QFETCH(std::optional<QString>, query);
    QFETCH(std::optional<QString>, links);
    QFETCH(QStringList, in);
    QFETCH(QStringList, out);
    QFETCH(QStringList, remaining);

    ResolverArchive a;
    // What the data rows could not know: keys of this archive, today's date, and how the system
    // writes dates and decimals.
    QHash<QString, QString> holes = {
        {QStringLiteral("{smith}"), QString::number(a.smith)},
        {QStringLiteral("{folder}"), QString::number(a.folder)},
        {QStringLiteral("{born}"), dv::dateformats::shortDateText(QDate(1980, 5, 17))},
        {QStringLiteral("{today}"), resolver::shortDateText(QDate::currentDate())},
        {QStringLiteral("{,}"), QLocale::system().decimalPoint()},
    };
    for (auto it = a.keys.cbegin(); it != a.keys.cend(); ++it)
        holes.insert(u'{' + it.key() + u'}', QString::number(it.value()));
    // Stored only when the row brings a text; QF, QE and LE below are stored for every row.
    if (query)
        holes.insert(QStringLiteral("{Q}"), QString::number(a.addQuery(QStringLiteral("Q"), *query)));
    if (links)
        holes.insert(QStringLiteral("{L}"), QString::number(a.addLinkList(QStringLiteral("L"), *links)));
    holes.insert(QStringLiteral("{QF}"),
                 QString::number(a.addQuery(QStringLiteral("QF"), std::nullopt, true)));
    holes.insert(QStringLiteral("{QE}"), QString::number(a.addQuery(QStringLiteral("QE"), QString())));
    holes.insert(QStringLiteral("{LE}"), QString::number(a.addLinkList(QStringLiteral("LE"), QString())));
    // Takes the list by value, so the fetched columns stay as they are and can be filled again for
    // the second resolver. The closing brace is part of each name, so {Q} does not match inside
    // {QF} and the order of the hash does not matter.
    const auto fill = [&](QStringList lines) {
        for (QString& l : lines)
            for (auto it = holes.cbegin(); it != holes.cend(); ++it)
                l.replace(it.key(), it.value());
        return lines;
    };

    ResolverParams params;
    params.enterDocuments();
    params.setProfile(0);
    if (client != kNoClient)
        params.selectClient(client == kSmith ? a.smith : a.jones, a.folder);

    // Clears InList first, because a run that stopped early has left lines there that would
    // otherwise be asked again.
    const auto ask = [&](TDB2List& resolver) {
        resolver.InList().clear();
        for (const QString& line : fill(in))
            resolver.InList().append(line);
        resolver.SetActive(true);
    };
    TDB2List r;
    params.attach(r);
    r.SetConnectionString(archive::connectionStringFor(a.path));
    ask(r);
    // A failed request does not end the connection: the resolver is active even in the rows whose
    // query cannot run.
    QVERIFY(r.Active());
    QCOMPARE(answers(r), fill(out));
    QCOMPARE(r.InList().lines(), fill(remaining));

    // A batch's resolver remembers what the functions are: after another client's answers, this
    // client's are the same as above.
    TDB2List remembering;
    remembering.setRemembersFunctions(true);
    params.attach(remembering);
    remembering.SetConnectionString(archive::connectionStringFor(a.path));
    params.clearClient();
    // The first run must be for someone else: Smith when the row is about Jones, and Jones in the
    // other cases, also when the row has no client.
    params.selectClient(client == kJones ? a.smith : a.jones, a.folder);
    ask(remembering);
    params.clearClient();
    if (client != kNoClient)
        params.selectClient(client == kSmith ? a.smith : a.jones, a.folder);
    // The same resolver and connection, now for the row's own client. An answer remembered in
    // place of the function would show the other client's values here.
    ask(remembering);
    QCOMPARE(answers(remembering), fill(out));
}

// Looks at the pairing from the owner's side, by recording which names the resolver asks for.
void TestDb2List::likeShiftsThePairing()
{
    ResolverArchive a;
    const qint64 q = a.addQuery(QStringLiteral("Q"),
                                QStringLiteral("SELECT Col1 FROM Items WHERE Col1 LIKE 'a%' AND ID=%ID%"));
    ResolverParams params;
    params.selectClient(a.smith, a.folder);
    QStringList asked;
    TDB2List r;
    // Records the name and then lets the usual handler answer. A QCOMPARE that fails in here marks
    // the test as failed but leaves only the lambda, so the resolver keeps running.
    r.SetOnGetParamBefore([&](TDB2List* sender, const QString& name, QVariant& value) {
        QCOMPARE(sender, &r);
        // The value arrives as an apostrophe, and a handler that leaves it alone puts that
        // apostrophe into the statement.
        QCOMPARE(value.toString(), QStringLiteral("'"));
        asked << name;
        params.DB2ListGetParamBefore(sender, name, value);
    });
    r.SetConnectionString(archive::connectionStringFor(a.path));
    r.InList().append(QStringLiteral("T=") + QString::number(q));
    r.SetActive(true);
    // The text between the LIKE sign and the next percent sign is asked of the owner; ID is not.
    QCOMPARE(asked, QStringList{QStringLiteral("' AND ID=")});
    // The handler returns the unknown name in its percent signs, so the statement is unchanged and
    // fails.
    QVERIFY(r.OutList().isEmpty());
}

void TestDb2List::withoutHandlers()
{
    // Without handlers every macro becomes the apostrophe the value starts as.
    ResolverArchive a;
    // Jones's key is written into the text as a number, because %ID% would have nobody to answer
    // it.
    const qint64 q = a.addQuery(QStringLiteral("Q"), QStringLiteral("SELECT Col2 FROM Items WHERE ID=") +
                                                         QString::number(a.jones));
    TDB2List r;
    r.SetConnectionString(archive::connectionStringFor(a.path));
    r.InList().append(QStringLiteral("T=") + QString::number(q));
    // With no owner to name a client, this request gives no answer, so only T is expected below.
    r.InList().append(QStringLiteral("Name=") + QString::number(a.keys.value(QStringLiteral("Surname"))));
    r.SetActive(true);
    // The stored value p%X%q shows the rule: %X% turns into the apostrophe.
    QCOMPARE(answers(r), QStringList{QStringLiteral("0\tT=p'q")});
}

// A second activation needs no SetActive(false) in between. The first has used up the request, so
// the second finds InList empty and must also clear the old answer, which would otherwise look
// like a new one.
void TestDb2List::twoActivationsInARow()
{
    ResolverArchive a;
    ResolverParams params;
    params.selectClient(a.smith, a.folder);
    TDB2List r;
    params.attach(r);
    r.SetConnectionString(archive::connectionStringFor(a.path));
    r.InList().append(QStringLiteral("Name=") + QString::number(a.keys.value(QStringLiteral("Surname"))));
    r.SetActive(true);
    QCOMPARE(r.OutList().count(), 1);
    QVERIFY(r.InList().isEmpty());
    r.SetActive(true);
    QVERIFY(r.Active());
    QVERIFY(r.OutList().isEmpty());
}

// Takes one resolver through its states in order: no connection string, connected, closed, and
// moved to another archive. Each step relies on the state the one before it left.
void TestDb2List::activeAndConnectionString()
{
    ResolverArchive a;
    ResolverParams params;
    params.selectClient(a.smith, a.folder);
    TDB2List r;
    params.attach(r);
    const QString request =
        QStringLiteral("Name=") + QString::number(a.keys.value(QStringLiteral("Surname")));

    // No connection string: nothing happens, the request waits.
    r.InList().append(request);
    // Does not throw: without a connection string the resolver stays inactive and keeps the
    // request.
    r.SetActive(true);
    QVERIFY(!r.Active());
    QVERIFY(!r.connection());
    QCOMPARE(r.InList().count(), 1);

    r.SetConnectionString(archive::connectionStringFor(a.path));
    // Answers the request that has been waiting since the first attempt; it is not appended again.
    r.SetActive(true);
    QVERIFY(r.Active());
    QCOMPARE(answers(r), QStringList{QStringLiteral("0\tName=Smith")});
    archive::Connection* first = r.connection();
    QVERIFY(first);

    // Setting the same string keeps the connection; false closes it and resolves nothing.
    r.SetConnectionString(archive::connectionStringFor(a.path));
    QCOMPARE(r.connection(), first);
    r.InList().append(request);
    // The new request waits in InList, and OutList still holds the answer of the last run.
    r.SetActive(false);
    QVERIFY(!r.Active());
    QVERIFY(!r.connection());
    QCOMPARE(r.InList().count(), 1);
    QCOMPARE(r.OutList().count(), 1);

    // Another archive: the next activation reads from it.
    ResolverArchive b;
    // The request and the parameters carry the keys of the first archive. They fit this one
    // because both are filled by the same steps; the different surname tells which one was read.
    b.setValue(QStringLiteral("Surname"), b.smith, QStringLiteral("Other"));
    // Opens the first archive again and uses up the waiting request, so there is a live connection
    // for the new string to close.
    r.SetActive(true);
    r.SetConnectionString(archive::connectionStringFor(b.path));
    QVERIFY(!r.Active());
    // The request has to be added again, since the activation above consumed it.
    r.InList().append(request);
    r.SetActive(true);
    QCOMPARE(answers(r), QStringList{QStringLiteral("0\tName=Other")});
}

// The folder named in the path does not exist, so the archive cannot be opened. Unlike a failing
// query, this error leaves SetActive, and the request stays in InList for a later attempt.
void TestDb2List::failureToOpenReachesTheCaller()
{
    QTemporaryDir dir;
    TDB2List r;
    r.SetConnectionString(archive::connectionStringFor(dir.filePath(QStringLiteral("missing/archive.db"))));
    r.InList().append(QStringLiteral("Name=1"));
    QVERIFY_THROWS_EXCEPTION(dv::Error, r.SetActive(true));
    QVERIFY(!r.Active());
    QCOMPARE(r.InList().count(), 1);
}

// The resolver opens the archive through a connection separate from the one the fixture writes
// with, so the two must see each other's work and follow the same rules.
void TestDb2List::ownConnection()
{
    ResolverArchive a;
    ResolverParams params;
    params.selectClient(a.smith, a.folder);
    TDB2List r;
    params.attach(r);
    r.SetConnectionString(archive::connectionStringFor(a.path));
    const QString request =
        QStringLiteral("Name=") + QString::number(a.keys.value(QStringLiteral("Surname")));
    r.InList().append(request);
    r.SetActive(true);
    QVERIFY(r.connection() && r.connection() != a.db.get());

    // What the main connection writes between runs is seen by the next run.
    archive::Query held(*a.db);
    held.setSql(QString::fromLatin1(archive::SqlSelectClients));
    held.open();
    a.setValue(QStringLiteral("Surname"), a.smith, QStringLiteral("Smythe"));
    r.InList().append(request);
    r.SetActive(true);
    QCOMPARE(answers(r), QStringList{QStringLiteral("0\tName=Smythe")});

    // Foreign keys hold on the resolver's connection too.
    QVERIFY_THROWS_EXCEPTION(
        archive::DbError,
        r.connection()->execute(QString::fromLatin1(archive::SqlInsertQueryPlace),
                                FreshArchive::list({{"ID_Field", 987654}, {"ID_Parent", 0}, {"Dir", 0}})));
}

// The before column holds the lines put into ParamsBefore, and fromBefore is what the handler must
// make of the name.
void TestDb2List::ownerHandlers_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fromBefore");

    QTest::newRow("value") << QStringList{"ID=5"} << "ID"
                           << "5";
    QTest::newRow("name in another case") << QStringList{"ID_PARENT=7"} << "Id_Parent"
                                          << "7";
    // Names match in any case, so both lines fit and the first one wins.
    QTest::newRow("first of two lines") << QStringList{"id=1", "ID=2"} << "ID"
                                        << "1";
    QTest::newRow("missing name") << QStringList{"ID=5"} << "X"
                                  << "%X%";
    // An empty value counts as missing, so the macro stays in the text instead of vanishing from
    // it.
    QTest::newRow("empty value") << QStringList{"ID="} << "ID"
                                 << "%ID%";
    // Two percent signs side by side enclose an empty name, and returning it in percent signs
    // restores the text as it was.
    QTest::newRow("empty name") << QStringList{} << ""
                                << "%%";
    // Only the first equals sign separates name and value.
    QTest::newRow("value with equals sign") << QStringList{"F=a=b"} << "F"
                                            << "a=b";
}

// Calls the two handlers directly, without archive or resolver; they get a null sender here.
void TestDb2List::ownerHandlers()
{
    QFETCH(QStringList, before);
    QFETCH(QString, name);
    QFETCH(QString, fromBefore);
    ResolverParams params;
    // Appending keeps both lines of a repeated name, which the row with two lines needs.
    for (const QString& l : before)
        params.ParamsBefore.append(l);
    // Starts as the resolver passes it, so an apostrophe left at the end would mean the handler
    // did not answer.
    QVariant v = QStringLiteral("'");
    params.DB2ListGetParamBefore(nullptr, name, v);
    QCOMPARE(v.toString(), fromBefore);

    // With no entries in ParamsAfter, each name comes back in its percent signs, which leaves
    // macros in query results untouched.
    ResolverParams fresh;
    QVariant w = QStringLiteral("'");
    fresh.DB2ListGetParamAfter(nullptr, name, w);
    QCOMPARE(w.toString(), u'%' + name + u'%');
}

// Only the client's key is passed; the folder's key must be found through the archive. The fixed
// day keeps the expected DATE independent of when the test runs.
void TestDb2List::setUpForClient()
{
    ResolverArchive a;
    ResolverParams params;
    const QDate day(2026, 3, 4);
    resolver::setUpForClient(params, *a.db, a.jones, 0, day);
    QCOMPARE(params.ParamsBefore.value(QStringLiteral("ID")), QString::number(a.jones));
    QCOMPARE(params.ParamsBefore.value(QStringLiteral("ID_PARENT")), QString::number(a.folder));
    QCOMPARE(params.ParamsBefore.value(QStringLiteral("DATE")), dv::dateformats::shortDateText(day));
    QCOMPARE(params.ParamsBefore.value(QStringLiteral("ID_Profile")), QStringLiteral("0"));
    QVERIFY(params.ParamsAfter.isEmpty());

    // Without a profile the entry goes; selecting a folder keeps ID_PARENT but drops ID.
    resolver::setUpForClient(params, *a.db, a.smith, std::nullopt, day);
    // The same params object is used again, so the profile entry of the first call has to be
    // removed, not just left unset.
    QCOMPARE(params.ParamsBefore.indexOfName(QStringLiteral("ID_Profile")), -1);
    params.clearClient();
    QCOMPARE(params.ParamsBefore.indexOfName(QStringLiteral("ID")), -1);
    QCOMPARE(params.ParamsBefore.value(QStringLiteral("ID_PARENT")), QString::number(a.folder));

    // Turns the KeyError into its text so the three cases compare as strings. An empty result
    // means nothing was thrown, and any other exception passes through and fails the test.
    const auto message = [&](qint64 client, std::optional<qint64> profile) {
        try {
            resolver::setUpForClient(params, *a.db, client, profile, day);
        } catch (const resolver::KeyError& e) {
            return e.message();
        }
        return QString();
    };
    QCOMPARE(message(a.folder, std::nullopt),
             QStringLiteral("The key %1 names a folder (Folder), not a client.").arg(a.folder));
    QCOMPARE(message(4242, std::nullopt), QStringLiteral("There is no client with the key 4242."));
    QCOMPARE(message(a.smith, 77), QStringLiteral("There is no profile with the key 77."));
}

QTEST_GUILESS_MAIN(TestDb2List)
#include "test_db2list.moc"
