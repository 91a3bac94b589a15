// The engine against the office: each template filled both ways from the same answer, and the two
// documents compared as the office reads them.

#include "filldiff.h"
#include "../common/testrun.h"

#include <QLoggingCategory>
#include <QRegularExpression>

using filldiff::Row;
using hosttest::Answer;
using macrotest::FlatDoc;

// Fills a template twice from one answer, by the office's macros and by the fill engine, and fails
// where the office reads the two documents differently. The slots build rows of a body, ties and
// answers and give them to a Harness, which makes the template, runs both fillings and compares
// text, headers, tables, bookmarks and fields. The office fixture is started before the first test
// and stopped after the last, and a Harness only borrows it by reference. Written-out templates
// cover single features and repeated filling, real documents get ties and answers derived from
// their own names, and the benchmark also times the engine.
class TestFillDiff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void templates_data();
    void templates();
    void refill();
    void benchmarkTemplate();
    void realDocuments_data();
    void realDocuments();

private:
    QString linkedFile(const QString& name, office::Format format, const QStringList& paragraphs);

    // Shared by all the slots. Templates, drafts and linked files are written under its path(), so
    // two rows with the same template name overwrite each other's file.
    hosttest::HostFixture f;
};

void TestFillDiff::initTestCase()
{
    // Only debug messages of the matched categories are turned off; warnings and the benchmark's
    // qInfo line still appear.
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false"));
    f.start();
}

void TestFillDiff::cleanupTestCase()
{
    f.stop();
}

// Makes a document of plain paragraphs for the linked-file answers and returns its path. The
// name's suffix and the format are given separately, so the caller has to keep them in step.
QString TestFillDiff::linkedFile(const QString& name, office::Format format, const QStringList& paragraphs)
{
    const QString path = f.path(name);
    // An existing file is returned as it is and the paragraphs passed in are ignored, so different
    // content needs a different name.
    if (QFileInfo::exists(path))
        return path;
    const auto doc = f.office->newDocument();
    for (const QString& p : paragraphs)
        doc->appendParagraph(p);
    doc->storeToFile(path, format);
    return path;
}

void TestFillDiff::templates_data()
{
    // The column name must equal the variable name in the QFETCH of templates(), which looks the
    // value up by it.
    QTest::addColumn<Row>("row");
    // Each template once as OpenDocument and once as Word, made by the office from the same body.
    const auto add = [](const char* name, const Row& row, bool asWord = true) {
        QTest::newRow(name) << row;
        if (!asWord)
            return;
        // Only the file name changes: "structures.ott" becomes "structures.dotx" with the same
        // body, ties and answer. The suffix is what names the format the template is saved in.
        Row word = row;
        word.templateName = QFileInfo(row.templateName).completeBaseName() + QStringLiteral(".dotx");
        // The " (dotx)" ending is part of the row's tag, and templates() names one such tag in its
        // expected failures; change both together.
        QTest::newRow(qPrintable(QStringLiteral("%1 (dotx)").arg(QLatin1String(name)))) << word;
    };
    // One letter serves several rows. Its bookmark "Untied" gets neither a tie nor an answer, so
    // the two fillings must also agree on a bookmark nobody fills.
    const QByteArray letter = FlatDoc()
                                  .bookmark("Top", "[top]")
                                  .bookmark("Name", "[name]", "Dear ", ",")
                                  .bookmark("Untied", "[untied]")
                                  .bookmark("Multi", "[multi]", "Lines: ", " end")
                                  .bookmark("Blank", "[blank]", "a ", " b")
                                  .paragraph("Yours")
                                  .bytes();
    // A tie joins a bookmark's name to a number, while the answers below address the bookmark by
    // name.
    const QStringList ties{"Top=1", "Name=2", "Multi=3", "Blank=4"};
    // Only the answer for "Multi" varies between rows. "Blank" has an answer line with nothing
    // after the equals sign, which is a different case from "Untied", which has no line at all.
    const auto values = [](const QString& multi) {
        return QList<Answer>{{QStringLiteral("Top=Mr")},
                             {QStringLiteral("Name=Smith")},
                             {QStringLiteral("Multi=") + multi},
                             {QStringLiteral("Blank=")}};
    };
    add("bookmarks", Row{"letter.ott", letter, ties, values("a%TAB%b%CR%c"), false});
    // ODF collapses runs of spaces unless they are written as text:s elements, so leading, doubled
    // and trailing spaces would be lost if written as plain text.
    add("blanks", Row{"blanks.ott", letter, ties, values("  lead  two   trail "), false});
    // Control characters are left out: the office writes them into its text, where they break the
    // bookmarks around them.
    add("markup", Row{"markup.ott", letter, ties, values(QStringLiteral("<b>&amp;\"'")), false});
    add("right to left", Row{"rtl.ott", letter, ties, values(QString::fromUtf8("x שלום")), false});
    // Each emoji takes two UTF-16 units, so code that counts units and code that counts characters
    // drift apart by one place per emoji.
    add("emoji", Row{"emoji.ott", letter, ties, values(QString::fromUtf8("x 😀😀")), false});
    // A raw line feed inside the value, as opposed to the %CR% mark used in the other rows.
    add("line break", Row{"lf.ott", letter, ties, values(QStringLiteral("one\ntwo")), false});
    // The only bookmark sits in the page header, so this row depends on the headers being read and
    // compared apart from the body.
    add("header", Row{"header.ott",
               FlatDoc().paragraph("Body").header("Page of <text:bookmark-start text:name=\"Head\"/>x"
                                                  "<text:bookmark-end text:name=\"Head\"/>").bytes(),
               {"Head=1"},
               {{QStringLiteral("Head=Smith")}},
               false});
    // Bookmarks in awkward places: in a list item, in a table cell, across two paragraphs, and one
    // without any extent. The ties "Old" and "Lone" match no bookmark of that exact name, only
    // Old_Start with Old_End, and Lone_Start without its end.
    add("structures", Row{"structures.ott",
               FlatDoc()
                   .raw("<text:list><text:list-item><text:p>Item <text:bookmark-start text:name=\"InList\"/>x"
                        "<text:bookmark-end text:name=\"InList\"/> end</text:p></text:list-item></text:list>")
                   .raw("<table:table><table:table-column/><table:table-row><table:table-cell><text:p>Cell "
                        "<text:bookmark-start text:name=\"InCell\"/>c<text:bookmark-end text:name=\"InCell\"/></text:p>"
                        "</table:table-cell></table:table-row></table:table>")
                   .raw("<text:p>One <text:bookmark-start text:name=\"Across\"/>a</text:p><text:p>b"
                        "<text:bookmark-end text:name=\"Across\"/> two</text:p>")
                   .raw("<text:p>At <text:bookmark text:name=\"Point\"/>here</text:p>")
                   .raw("<text:p>Dear <text:bookmark text:name=\"Old_Start\"/> Smith <text:bookmark "
                        "text:name=\"Old_End\"/>,</text:p>")
                   .raw("<text:p>Regards, <text:bookmark text:name=\"Lone_Start\"/></text:p>")
                   .bytes(),
               {"InList=1", "InCell=2", "Across=3", "Point=4", "Old=5", "Lone=6"},
               {{QStringLiteral("InList=one%CR%two")},
                {QStringLiteral("InCell=in%CR%the cell")},
                {QStringLiteral("Across=X")},
                {QStringLiteral("Point=p")},
                {QStringLiteral("Old=Jones")},
                {QStringLiteral("Lone=Li")}},
               false});
    // %TAB% parts cells and %CR% parts rows. "Items" has rows of two, two and one cells, so its
    // last row is short; "Prices" ends with a %CR% that has no row after it.
    add("tables", Row{"tables.ott",
                                   FlatDoc()
                                       .paragraph("Items:")
                                       .bookmark("Items", "[items]")
                                       .paragraph("Prices:")
                                       .bookmark("Prices", "[prices]", "Here ")
                                       .paragraph("End")
                                       .bytes(),
                                   {"Items=10", "Prices=11"},
                                   {{QStringLiteral("Items=a%TAB%b%CR%c%TAB%d%CR%e"), wordhost::FillTable},
                                    {QStringLiteral("Prices=1%TAB%2%CR%3%TAB%4%CR%"), wordhost::FillTable}},
                                   false});
    // A bookmark around a check box cannot keep its name in a Word template: the Word row goes
    // without it.
    const auto formFields = [](bool word) {
        FlatDoc doc;
        // Two fields share the name "City", with a single tie and a single answer between them;
        // the comparison covers what becomes of both.
        doc.textField("City", "[city]").textField("City", "second").checkBox("Box", false);
        if (!word)
            doc.checkBoxInBookmark("Check1", false);
        // "When" has no tie and no answer, so it shows what happens to a date field left alone,
        // its date format included.
        doc.dateField("When", "tt.MM.jjjj", "01.01.2020")
            .bookmark("Name", "[name]")
            .raw("<text:p>Duck: <field:fieldmark text:name=\"duck\" "
                 "field:type=\"vnd.oasis.opendocument.field.FORMDROPDOWN\">"
                 "<field:param field:name=\"Dropdown_ListEntry\" field:value=\"riri\"/>"
                 "<field:param field:name=\"Dropdown_ListEntry\" field:value=\"fifi\"/>"
                 "<field:param field:name=\"Dropdown_ListEntry\" field:value=\"loulou\"/>"
                 "</field:fieldmark></text:p>");
        // The answers come in another order than the ties, with "duck" first though it stands last
        // in the body, so matching has to go by name.
        Row row{word ? "fields.dotx" : "fields.ott",
                doc.bytes(),
                {"City=1", "Box=2", "Name=4", "duck=5"},
                {{QStringLiteral("duck=fifi")},
                 {QStringLiteral("City=Graz")},
                 {QStringLiteral("Box=TRUE")},
                 {QStringLiteral("Name=Smith")}},
                false};
        // Tie number 3 is kept for this check box, which is why the list above goes from 2 to 4.
        if (!word) {
            row.ties.append(QStringLiteral("Check1=3"));
            row.answer.append({QStringLiteral("Check1=1")});
        }
        return row;
    };
    // Both variants are added with the automatic Word copy off; otherwise the ODF body with its
    // bookmarked check box would also be saved as a Word template.
    add("form fields", formFields(false), false);
    add("form fields in Word", formFields(true), false);
    // The last value asks for protection: makeTemplate sets it on the template, byEngine passes it
    // on in the document info, and the comparison checks the flag of both results.
    add("protected", Row{"protected.ott", FlatDoc().bookmark("Name", "[name]").textField("City", "").bytes(),
                                      {"Name=1", "City=2"},
                                      {{QStringLiteral("Name=Smith")}, {QStringLiteral("City=Graz")}},
                                      true});
}

void TestFillDiff::templates()
{
    QFETCH(Row, row);
    // The expected failure applies to the next check that runs, which in compareFrom is the one of
    // the text, so that comparison has to stay first. If the texts ever agree, the test fails as
    // an unexpected pass.
    QEXPECT_FAIL("emoji", "the office's cursor counts a character outside the basic plane once, so its macros set "
                          "N_Start one place early for each; the engine keeps it in front of the value",
                 Continue);
    QEXPECT_FAIL("emoji (dotx)", "as in the OpenDocument row", Continue);
    filldiff::Harness(f).compare(row);
}

// Compares four fillings that build on linked files, the last one starting from a document already
// filled. A failing QCOMPARE returns only from compareFrom, so the later comparisons still run.
void TestFillDiff::refill()
{
    // Linked files of both kinds the engine reads, the missing one left out.
    const QString one = linkedFile(QStringLiteral("one.odt"), office::Format::Odt, {"Linked one", "second of one"});
    const QString two = linkedFile(QStringLiteral("two.docx"), office::Format::Docx, {"Linked two"});
    // The paths are joined with ";" and put in by one arg() call with three arguments, which
    // replaces them in a single pass, so a percent sign in a path is not taken for a place marker.
    const Row first{"refill.ott",
                    FlatDoc()
                        .paragraph("Top")
                        .bookmark("Name", "[name]", "Dear ", ",")
                        .bookmark("Files", "[files]", "Here: ", " end")
                        .bookmark("Items", "[items]")
                        .bytes(),
                    {"Name=1", "Files=2", "Items=3"},
                    {{QStringLiteral("Name=one%CR%two%CR%three")},
                     {QStringLiteral("Files=%1;%2;%3").arg(one, f.path(QStringLiteral("missing.odt")), two),
                      wordhost::FillLinks},
                     {QStringLiteral("Items=a%TAB%b"), wordhost::FillTable}},
                    false};
    filldiff::Harness harness(f);
    harness.compare(first);
    // A linked file with styles of its own, a list and a table, in front of a form field's place.
    const QString rich = f.path(QStringLiteral("rich.odt"));
    f.office->loadBytes(FlatDoc()
                            .raw("<text:h text:outline-level=\"1\">Heading</text:h>")
                            .raw("<text:list><text:list-item><text:p>first</text:p></text:list-item><text:list-item>"
                                 "<text:p>second</text:p></text:list-item></text:list>")
                            .raw("<table:table><table:table-column table:number-columns-repeated=\"2\"/><table:table-row>"
                                 "<table:table-cell><text:p>r1</text:p></table:table-cell><table:table-cell><text:p>r2"
                                 "</text:p></table:table-cell></table:table-row></table:table>")
                            .paragraph("last line")
                            .bytes())
        ->storeToFile(rich, office::Format::Odt);
    // Files that begin or end with a table.
    const QString tables = f.path(QStringLiteral("tables.odt"));
    f.office->loadBytes(FlatDoc()
                            .raw("<table:table><table:table-column/><table:table-row><table:table-cell><text:p>t1"
                                 "</text:p></table:table-cell></table:table-row></table:table>")
                            .paragraph("between")
                            .raw("<table:table><table:table-column/><table:table-row><table:table-cell><text:p>t2"
                                 "</text:p></table:table-cell></table:table-row></table:table>")
                            .bytes())
        ->storeToFile(tables, office::Format::Odt);
    // The bookmark stands inside a paragraph, between "Before " and " after", so the files'
    // paragraphs and tables have to be placed amid running text.
    harness.compare({"tablefiles.ott",
                     FlatDoc().bookmark("T", "[t]", "Before ", " after").paragraph("end").bytes(),
                     {"T=1"},
                     {{QStringLiteral("T=%1;%2").arg(one, tables), wordhost::FillLinks}},
                     false});
    // Here a form field, not a bookmark, is answered with a linked file.
    harness.compare({"rich.ott",
                     FlatDoc().textField("Text1", "result").bookmark("More", "[more]", "More: ").paragraph("after").bytes(),
                     {"Text1=1", "More=2"},
                     {{QStringLiteral("Text1=") + one, wordhost::FillLinks},
                      {QStringLiteral("More=%1;%2").arg(rich, one), wordhost::FillLinks}},
                     false});
    // A document the office filled, filled again by both.
    const QString filled = f.path(QStringLiteral("filled.odt"));
    {
        // The inner block closes the file at its end, so all bytes are on disk before compareFrom
        // reads it.
        QFile out(filled);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(harness.byOffice(harness.makeTemplate(first), first));
    }
    // The copied ties and body go unused from here on: only makeTemplate reads them, and
    // compareFrom takes the template by its path. The ties must therefore come with the filled
    // document itself.
    Row again = first;
    // Each answer changes the size of what is there: three lines become one, two linked files
    // become one, and a table of one row becomes two.
    again.answer = {{QStringLiteral("Name=Jones")},
                    {QStringLiteral("Files=") + two, wordhost::FillLinks},
                    {QStringLiteral("Items=x%TAB%y%CR%z%TAB%w"), wordhost::FillTable}};
    // compare() would make a fresh template from the body, and the second filling would then not
    // be tested.
    harness.compareFrom(filled, again);
}

// The benchmark's template: 50 bookmarks, two tables of 20 rows, two linked files.
void TestFillDiff::benchmarkTemplate()
{
    QString body;
    QStringList ties;
    QList<Answer> answer;
    FlatDoc doc;
    // For i = 7 this gives the bookmark "Mark7" after "Field 7: ", the tie "Mark7=107" and the
    // answer "Mark7=Value number 7 for the client".
    for (int i = 0; i < 50; ++i) {
        doc.bookmark(QStringLiteral("Mark%1").arg(i), "(empty)", QStringLiteral("Field %1: ").arg(i));
        ties.append(QStringLiteral("Mark%1=%2").arg(i).arg(100 + i));
        answer.append({QStringLiteral("Mark%1=Value number %1 for the client").arg(i)});
    }
    QStringList rows;
    // Row 3 becomes "row 3%TAB%cell 3.2%TAB%4.5", three cells. The %TAB% marks survive arg(),
    // which replaces only a percent sign followed by a digit.
    for (int r = 0; r < 20; ++r)
        rows.append(QStringLiteral("row %1%TAB%cell %1.2%TAB%%2").arg(r).arg(r * 1.5));
    QStringList files;
    for (const char* name : {"linked1", "linked2"}) {
        files.append(linkedFile(QLatin1String(name) + QStringLiteral(".odt"), office::Format::Odt,
                                {QStringLiteral("The content of %1").arg(QLatin1String(name)),
                                 QStringLiteral("A second paragraph.")}));
    }
    // All four ties carry the number 9; the answers tell the bookmarks apart by name.
    for (const char* name : {"TableA", "TableB", "LinkA", "LinkB"}) {
        doc.bookmark(QLatin1String(name), "(empty)", QLatin1String(name) + QStringLiteral(": "));
        ties.append(QStringLiteral("%1=9").arg(QLatin1String(name)));
    }
    answer.append({QStringLiteral("TableA=") + rows.join(QStringLiteral("%CR%")), wordhost::FillTable});
    answer.append({QStringLiteral("TableB=") + rows.join(QStringLiteral("%CR%")), wordhost::FillTable});
    answer.append({QStringLiteral("LinkA=") + files[0], wordhost::FillLinks});
    answer.append({QStringLiteral("LinkB=") + files[1], wordhost::FillLinks});
    const Row row{"bench.ott", doc.bytes(), ties, answer, false};
    filldiff::Harness harness(f);
    // The template is made once, outside the timing, and compared before the runs, so the time
    // measured belongs to a result already checked against the office.
    const QString templatePath = harness.makeTemplate(row);
    harness.compareFrom(templatePath, row);
    std::vector<double> times;
    // byEngine starts its clock after reading the template file, so a run covers loading the
    // template and filling it, linked files included.
    for (int i = 0; i < 20; ++i) {
        double ms = 0;
        harness.byEngine(templatePath, row, &ms);
        times.push_back(ms);
    }
    // With 20 sorted times the value reported is the eleventh, the upper of the two middle ones.
    // It is only logged; no limit makes the test fail.
    std::sort(times.begin(), times.end());
    qInfo("the benchmark template filled by the engine, bytes to bytes with the linked files: %.2f ms (median)",
          times[times.size() / 2]);
}

// checkboxes.docx is not among them: around its framed check boxes the office's document reads back
// with generated bookmarks and a check box the engine's lacks, not understood yet.
void TestFillDiff::realDocuments_data()
{
    QTest::addColumn<QString>("fixture");
    for (const char* name : {"odftoolkit-fields.odt", "odfdo-bookmark.odt", "odfdo-forms.odt", "textTestTemplate.ott",
                             "Formular_Anzeige_01_Stand_August_2013_DOC_LO4-0-5-2.odt", "test.dotx", "bookmarks.docx",
                             "bmk-bookmarks.docx", "LegacyForms.docx", "014760.docx"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Real documents as templates: every bookmark tied and answered, every named form field too.
void TestFillDiff::realDocuments()
{
    QFETCH(QString, fixture);
    const QString path = officetest::fixture(fixture);
    // The skip ends this row only; the other documents still run.
    if (!QFileInfo::exists(path))
        QSKIP("the real-world fixtures are not here");
    const QByteArray bytes = officetest::readFile(path);
    const bool word = fill::familyOf(fixture) == fill::Family::Ooxml;
    // "bookmarks.docx" is saved as the template "bookmarks.dotx", and an ODF document as .ott.
    // Ties and answers start empty and are filled in below.
    Row row{QFileInfo(fixture).completeBaseName() + (word ? QStringLiteral(".dotx") : QStringLiteral(".ott")), bytes, {}, {}, false};
    // Opened only to list its bookmarks and fields; compare() makes the template from the bytes
    // again.
    const std::unique_ptr<office::Document> doc = f.office->loadBytes(bytes);
    int i = 0;
    // A Word template keeps only bookmark names of letters, digits and "_".
    static const QRegularExpression wordName(QStringLiteral("^[A-Za-z0-9_]{1,40}$"));
    const auto tieable = [&](const QString& name) { return !word || wordName.match(name).hasMatch(); };
    for (const QString& mark : doc->bookmarks()) {
        if (!tieable(mark))
            continue;
        // The counter rises here and the answer reuses it: a first bookmark "A" gets the tie "A=1"
        // and the two-line answer "A=Value 1%CR%line".
        row.ties.append(QStringLiteral("%1=%2").arg(mark).arg(++i));
        row.answer.append({QStringLiteral("%1=Value %2%CR%line").arg(mark).arg(i)});
    }
    // Counting goes on from the bookmarks, so no field shares a number with one. A field without a
    // name is passed over, as ties and answers need one.
    for (const office::FormField& field : doc->formFields()) {
        if (field.name.isEmpty() || !tieable(field.name))
            continue;
        row.ties.append(QStringLiteral("%1=%2").arg(field.name).arg(++i));
        // Check boxes are answered with 1, other kinds with a text such as "Field 5", drop-downs
        // included, whatever entries they offer.
        row.answer.append({QStringLiteral("%1=%2").arg(field.name,
                                                        field.type == office::FormFieldType::CheckBox
                                                            ? QStringLiteral("1")
                                                            : QStringLiteral("Field %1").arg(i))});
    }
    if (fixture == QLatin1String("odfdo-bookmark.odt")) {
        // An empty tag matches whichever row is running, so the condition around it is what limits
        // the expected failure to this document. It covers the text comparison, the first check in
        // compareFrom.
        QEXPECT_FAIL("", "a reference to a replaced bookmark keeps its last text; the office writes its error "
                         "message there", Continue);
    }
    filldiff::Harness(f).compare(row);
}

int main(int argc, char** argv)
{
    // The application object comes before the test object, so the fixture inside the test is
    // constructed while it exists.
    QCoreApplication app(argc, argv);
    TestFillDiff test;
    return dvtest::exec(&test, argc, argv);
}

#include "test_filldiff.moc"
