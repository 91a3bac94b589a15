// The engine's Word documents read by the office: for the same template and answer they read as
// the filling macros' documents read (values between the markers, table cells, linked files), a
// document the macros made is filled again by the engine, and one the engine made by the macros.

#include "../common/testrun.h"
#include "fill/fill.h"
#include "host/hosttest.h"
#include "wordhost/documentmaker.h"
#include "wordhost/filling.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

using hosttest::HostFixture;
using macrotest::FlatDoc;

namespace {

// The text is "Name=value", with tabs, line breaks and rows written as %TAB% and %CR%. A line
// given as {text} alone keeps the kind FillValue, so table and link answers have to name their
// kind.
struct Line
{
    QString line;
    int kind = wordhost::FillValue;
};

// The owner's answer as the host gets it, and the same as the engine's answers.
dv::StringList answerLines(const QList<Line>& lines)
{
    // Both fills start from this one list: the office gets it as it is, the engine after
    // wordhost::engineAnswers has converted it. A difference between two results then points to
    // the filling and not to the input.
    dv::StringList list;
    for (const Line& l : lines)
        list.append(l.line, l.kind);
    return list;
}

fill::Answers engineAnswers(const QList<Line>& lines)
{
    return wordhost::engineAnswers(answerLines(lines));
}

} // namespace

// The slots share one HostFixture, which is started once before the first test and stopped after
// the last. Apart from the letter template, which two tests reuse, each test makes the documents
// it needs, and results are compared after f.body or f.reopen has read them back through the
// fixture.
class TestOoxmlFillOffice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsAsTheMacrosFill();
    void refills();
    void benchmarkTwinSpeed();
    void realFilledFilesReadInTheOffice_data();
    void realFilledFilesReadInTheOffice();

private:
    QByteArray byOffice(const QString& templatePath, const QList<Line>& lines);
    QByteArray byEngine(const QString& templatePath, const QList<Line>& lines);
    QString letterTemplate();
    QString linked(const QString& name, const QStringList& paragraphs);

    HostFixture f;
};

void TestOoxmlFillOffice::initTestCase()
{
    // Set before the fixture starts, so that debug lines are already off while it starts. The
    // benchmark then doesn't time debug output either.
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false"));
    f.start();
}

void TestOoxmlFillOffice::cleanupTestCase()
{
    f.stop();
}

// The filling macros' result, used as the expected value for the engine. The callback ignores the
// list it is handed and returns the whole answer, whatever is asked for.
QByteArray TestOoxmlFillOffice::byOffice(const QString& templatePath, const QList<Line>& lines)
{
    const auto host = f.host();
    wordhost::DocumentMaker maker(templatePath);
    return maker.fillByOffice(*host, [&lines](const dv::StringList&) { return answerLines(lines); }).bytes;
}

// The engine's counterpart of byOffice, working on the template's bytes without a host. A template
// that can't be opened gives an empty array and no test failure at this point.
QByteArray TestOoxmlFillOffice::byEngine(const QString& templatePath, const QList<Line>& lines)
{
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fill::Template::load(file.readAll(), templatePath)->fill(engineAnswers(lines), {}, {});
}

// Writes a Word file with one paragraph for each string and returns its full path, ready to go
// into a FillLinks answer. The file's place depends on the name alone, so two different linked
// files in one test need two names.
QString TestOoxmlFillOffice::linked(const QString& name, const QStringList& paragraphs)
{
    const auto doc = f.office->newDocument();
    for (const QString& p : paragraphs)
        doc->appendParagraph(p);
    doc->storeToFile(f.path(name), office::Format::Docx);
    return f.path(name);
}

QString TestOoxmlFillOffice::letterTemplate()
{
    // Kept for the whole run: the first test to ask makes the template and later calls return the
    // same path. Tests may therefore read this file but not change it, or the result would depend
    // on their order.
    static QString path;
    if (path.isEmpty()) {
        // Each bookmark holds a placeholder, some with text around it, as in "Dear [name],". That
        // text shows whether a fill stays inside its bookmark. Untied is a bookmark without an
        // entry in the list of ties, and neither test answers it, so both fills have to deal with
        // such a bookmark alike.
        path = f.makeTemplate(QStringLiteral("letter.dotx"),
                              FlatDoc()
                                  .bookmark("Top", "[top]")
                                  .bookmark("Name", "[name]", "Dear ", ",")
                                  .bookmark("Untied", "[untied]")
                                  .bookmark("Multi", "[multi]", "Lines: ", " end")
                                  .paragraph("Items:")
                                  .bookmark("Items", "[items]")
                                  .bookmark("Files", "[files]", "Here: ", " end")
                                  .paragraph("The end"),
                              {"Top=1", "Name=2", "Multi=3", "Items=4", "Files=5"});
    }
    return path;
}

void TestOoxmlFillOffice::readsAsTheMacrosFill()
{
    // The first linked file has two paragraphs and the second has one, so the joined result shows
    // both the break inside a file and the break between files.
    const QString one = linked(QStringLiteral("one.docx"), {"Linked one", "Its second paragraph"});
    const QString two = linked(QStringLiteral("two.docx"), {"Linked two"});
    // The values are picked for their edge cases: "&" and "<" need escaping in XML, Multi has a
    // tab, a line break and two spaces in a row, and the rows of Items have two, two and one
    // cells. Files names three paths split by ";", the middle one of a file that was never made.
    // The three-argument arg() fills its places in one pass, so a "%" inside a path is not taken
    // for a place.
    const QList<Line> answer = {
        {QStringLiteral("Top=Mr")},
        {QStringLiteral("Name=Smith & <Sons>")},
        {QStringLiteral("Multi=a%TAB%b%CR%c  d")},
        {QStringLiteral("Items=a%TAB%b%CR%c%TAB%d%CR%e"), wordhost::FillTable},
        {QStringLiteral("Files=%1;%2;%3").arg(one, f.path(QStringLiteral("missing.docx")), two),
         wordhost::FillLinks},
    };
    const QString templatePath = letterTemplate();
    const macrotest::Body office = f.body(byOffice(templatePath, answer));
    const macrotest::Body engine = f.body(byEngine(templatePath, answer));
    QCOMPARE(hosttest::markersInOrder(engine.text), hosttest::markersInOrder(office.text));
    // The number of tables is compared first because the loop takes its count from the office's
    // list and uses it to index the engine's.
    QCOMPARE(engine.tables.size(), office.tables.size());
    for (qsizetype i = 0; i < office.tables.size(); ++i)
        QCOMPARE(engine.tables[i].rows, office.tables[i].rows);
    // A fixed expectation beside the comparison, since two equal results could both be wrong. The
    // missing second file leaves no text and no empty paragraph: "Linked two" follows directly on
    // the last paragraph of the first file.
    QVERIFY2(engine.text.contains(
                 QStringLiteral("{Files_Start}Linked one\nIts second paragraph\nLinked two{Files_End}")),
             qPrintable(engine.text));
}

// A document of the macros filled again by the engine, and one of the engine by the macros, read
// as a fresh fill with the second answer reads.
void TestOoxmlFillOffice::refills()
{
    const QString old = linked(QStringLiteral("old.docx"), {"Old file", "Old second"});
    const QString fresher = linked(QStringLiteral("new.docx"), {"New file"});
    // The second answer changes each value in a way that would show leftovers of the first: Top
    // becomes empty, Multi goes from three lines to one, Items from one row to two, and Files from
    // two paragraphs to one.
    const QList<Line> first = {{QStringLiteral("Top=Mr")},
                               {QStringLiteral("Name=Smith")},
                               {QStringLiteral("Multi=x%CR%y%CR%z")},
                               {QStringLiteral("Items=1%TAB%2"), wordhost::FillTable},
                               {QStringLiteral("Files=") + old, wordhost::FillLinks}};
    const QList<Line> second = {{QStringLiteral("Top=")},
                                {QStringLiteral("Name=Jones-Miller")},
                                {QStringLiteral("Multi=one line")},
                                {QStringLiteral("Items=3%TAB%4%CR%5%TAB%6"), wordhost::FillTable},
                                {QStringLiteral("Files=") + fresher, wordhost::FillLinks}};
    const QString templatePath = letterTemplate();
    // The reference for both directions: a template never filled before, filled once by the macros
    // with the second answer.
    const macrotest::Body fresh = f.body(byOffice(templatePath, second));

    // First direction. The document the macros made is loaded as if it were a template, so the
    // engine has to find its places by the markers of the earlier fill. It works on the bytes in
    // memory, and no file made.docx is written.
    const QByteArray officeMade = byOffice(templatePath, first);
    const QByteArray engineRefill =
        fill::Template::load(officeMade, QStringLiteral("made.docx"))->fill(engineAnswers(second), {}, {});
    const macrotest::Body byEngine = f.body(engineRefill);
    QCOMPARE(hosttest::markersInOrder(byEngine.text), hosttest::markersInOrder(fresh.text));
    // Exactly one table means that the new one replaced the old one and was not put beside it. The
    // check also makes the index 0 below valid.
    QCOMPARE(byEngine.tables.size(), 1);
    QCOMPARE(byEngine.tables[0].rows, fresh.tables[0].rows);

    // The local variable byEngine hides the method of that name, so the call needs this->.
    const QByteArray engineMade = this->byEngine(templatePath, first);
    const auto host = f.host();
    // Second direction. The answer, the document, the template path and the fill flag are all set
    // before ActivateDocument, because activation is what starts the fill and it uses what is set
    // by then. The lambda is called on the spot and turns each Line into the fixture's own answer
    // type.
    HostFixture::answerWith(*host, [&] {
        QList<hosttest::Answer> list;
        for (const Line& l : second)
            list.append({l.line, l.kind});
        return list;
    }());
    host->LoadFromBytes(engineMade);
    host->SetTemplatePath(templatePath);
    host->SetFillOnActivate(true);
    host->ActivateDocument();
    const macrotest::Body byMacros = f.body(host->SaveToBytes());
    QCOMPARE(hosttest::markersInOrder(byMacros.text), hosttest::markersInOrder(fresh.text));
    QCOMPARE(byMacros.tables.size(), 1);
    QCOMPARE(byMacros.tables[0].rows, fresh.tables[0].rows);
}

// The benchmark's template as .dotx: 50 bookmarks, two tables of 20 rows, two linked Word files.
void TestOoxmlFillOffice::benchmarkTwinSpeed()
{
    FlatDoc body;
    QStringList ties;
    QList<Line> answer;
    // For i = 3 this gives the text "Field 3: " before the bookmark Mark3 with "[mark 3]" in it,
    // the tie "Mark3=103" and the answer "Mark3=Value number 3 for the client".
    for (int i = 0; i < 50; ++i) {
        body.bookmark(QStringLiteral("Mark%1").arg(i), QStringLiteral("[mark %1]").arg(i),
                      QStringLiteral("Field %1: ").arg(i));
        ties.append(QStringLiteral("Mark%1=%2").arg(i).arg(100 + i));
        answer.append({QStringLiteral("Mark%1=Value number %1 for the client").arg(i)});
    }
    QStringList rows;
    // Row 3 becomes "row 3%TAB%cell 3.2%TAB%4.5", three cells. arg() leaves "%TAB" alone, as no
    // digit follows the "%". The finished row does contain "%4", which another arg() call on it
    // would take for a place, so the rows are joined and put after the name with plain
    // concatenation.
    for (int r = 0; r < 20; ++r)
        rows.append(QStringLiteral("row %1%TAB%cell %1.2%TAB%%2").arg(r).arg(r * 1.5));
    for (const char* name : {"TableA", "TableB", "LinkA", "LinkB"}) {
        body.bookmark(QLatin1String(name), QStringLiteral("[x]"));
        ties.append(QStringLiteral("%1=9").arg(QLatin1String(name)));
    }
    const QString templatePath = f.makeTemplate(QStringLiteral("bench.dotx"), body, ties);
    answer.append({QStringLiteral("TableA=") + rows.join(QStringLiteral("%CR%")), wordhost::FillTable});
    answer.append({QStringLiteral("TableB=") + rows.join(QStringLiteral("%CR%")), wordhost::FillTable});
    answer.append({QStringLiteral("LinkA=") + linked(QStringLiteral("linked1.docx"),
                                                     {"The content of linked1", "A second paragraph."}),
                   wordhost::FillLinks});
    answer.append({QStringLiteral("LinkB=") + linked(QStringLiteral("linked2.docx"),
                                                     {"The content of linked2", "A second paragraph."}),
                   wordhost::FillLinks});

    // Reading the file and converting the answers stay outside the clock. The measured time runs
    // from the template's bytes to the filled bytes.
    QFile file(templatePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const fill::Answers answers = engineAnswers(answer);
    QElapsedTimer clock;
    double best = 1e9;
    QByteArray out;
    // The fastest of ten runs counts, since other work on the machine can only make a run slower.
    // The start value of 1e9 ms is there to be replaced by the first run.
    for (int i = 0; i < 10; ++i) {
        clock.start();
        out = fill::Template::load(bytes, templatePath)->fill(answers, {}, {});
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    qInfo("the benchmark template's .dotx twin, bytes to bytes with loading: %.2f ms", best);
    QVERIFY2(best < 25, qPrintable(QString::number(best)));
    // Confirms that the timed fill did its whole job: both tables are there, as are the last of
    // the 50 fields and the text of the second linked file.
    const macrotest::Body filled = f.body(out);
    QCOMPARE(filled.tables.size(), 2);
    QVERIFY(filled.text.contains(QStringLiteral("{Mark49_Start}Value number 49 for the client{Mark49_End}")));
    QVERIFY(filled.text.contains(QStringLiteral("The content of linked2")));
}

void TestOoxmlFillOffice::realFilledFilesReadInTheOffice_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("names");
    // The names are bookmarks that already exist in the file, so each row has to match what its
    // document contains.
    QTest::newRow("bookmarks.docx") << "bookmarks.docx" << QStringList{"poi", "xwpf"};
    QTest::newRow("bmk-bookmarks.docx") << "bmk-bookmarks.docx"
                                        << QStringList{"bookmark_body", "bookmark_header", "bookmark_footer",
                                                       "bookmark_footnote", "bookmark_endnote"};
}

// Real Word files filled by the engine, in the body, a header, a footer and the notes: the office
// finds every marker pair.
void TestOoxmlFillOffice::realFilledFilesReadInTheOffice()
{
    QFETCH(QString, file);
    QFETCH(QStringList, names);
    QFile in(QStringLiteral(DORVALIS_FIXTURES_REAL "/") + file);
    if (!in.open(QIODevice::ReadOnly))
        QSKIP("the real-world documents are not there");
    // These answers are built directly as engine bookmarks, without the "Name=value" lines of the
    // other tests.
    fill::Answers answers;
    for (const QString& name : names)
        answers.bookmarks.append({name, QStringLiteral("Value of ") + name});
    const QByteArray out = fill::Template::load(in.readAll(), file)->fill(answers, {}, {});
    const auto back = f.reopen(out);
    const QStringList marks = back->bookmarks();
    for (const QString& name : names) {
        QVERIFY2(marks.contains(name + QStringLiteral("_Start")) &&
                     marks.contains(name + QStringLiteral("_End")),
                 qPrintable(marks.join(QLatin1Char(' '))));
        // Filling replaces the bookmark by its pair of markers: after "poi" is filled, "poi_Start"
        // and "poi_End" exist and "poi" itself is gone.
        QVERIFY2(!marks.contains(name), qPrintable(name));
    }
    // The values as the office reads them: the body and the notes in content.xml, headers and footers
    // in styles.xml.
    const QByteArray odt = back->storeToBytes(office::Format::Odt);
    // The two parts are joined just to be searched as text, not parsed. An entry that is missing
    // adds nothing, and the search below then fails for its values.
    const QString xml = QString::fromUtf8(
        wordhost::zip::readEntry(odt, QStringLiteral("content.xml")).value_or(QByteArray()) +
        wordhost::zip::readEntry(odt, QStringLiteral("styles.xml")).value_or(QByteArray()));
    for (const QString& name : names)
        QVERIFY2(xml.contains(QStringLiteral("Value of ") + name), qPrintable(name));
}

DV_TEST_GUILESS_MAIN(TestOoxmlFillOffice)
#include "test_ooxmlfilloffice.moc"
