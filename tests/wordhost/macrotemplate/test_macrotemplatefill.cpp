// The macro template in a real office, writing text, tables and linked files: the template as the
// program writes it loads, and its macros fill documents made here. Every result is read back from
// the stored document.

#include "macrofixture.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace office;
using namespace macrotest;
using macrotemplate::macroName;

using NamedValues = QList<std::pair<QString, QString>>;
// Fills small documents through the template's macros in a running office and compares what the
// office stored with the expected text, tables and bookmarks. FlatDoc describes a document, m_fx
// loads it and calls the macro with nested arrays, and stored() and reloaded() give the result as
// text or as a document loaded anew. The office is started once for all tests, so m_fx must be
// started before any of them and stopped after the last. Many tests fill a second time from the
// stored result, because the first fill changes the bookmarks the next one has to find. This
// declaration lets NamedValues be the type of a test data column.
Q_DECLARE_METATYPE(NamedValues)

class TestMacroTemplateFill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_fx.start(); }
    void cleanupTestCase() { m_fx.stop(); }
    // QtTest runs this after each data row too, so a document that is still held shows up at the
    // row that left it.
    void cleanup() { m_fx.checkReleased(); }

    void templateLoadsAndRuns();
    void setBookMarks_data();
    void setBookMarks();
    void secondFillReplacesTheFirst_data();
    void secondFillReplacesTheFirst();
    void markersHoldExactlyTheValue_data();
    void markersHoldExactlyTheValue();
    void tableOfThreeRowsAndTwoColumns();
    void twoTablesWithoutTheStyle();
    void wideTableKeepsToThePage();
    void linkedFiles();
    void linkReplacesAFormField();
    void changedWordFileIsReadAgain_data();
    void changedWordFileIsReadAgain();
    void badItemsNeverStopAFill_data();
    void badItemsNeverStopAFill();
    void refusedItemIsReported();

private:
    // Shared by all tests. Some file names, such as one.odt, are used by more than one test, so
    // each test makes the files it links before it fills.
    MacroFixture m_fx;
};

void TestMacroTemplateFill::templateLoadsAndRuns()
{
    QVERIFY(m_fx.macros().basicModules().contains(macrotemplate::macroTemplateModule()));
    // This version comes from running Basic code, while isOlderThanOurs() below reads the file;
    // both have to agree with the program.
    QCOMPARE(m_fx.macros().callMacro(macroName(QStringLiteral("MacroTemplateVersion"))).toString(),
             macrotemplate::macroTemplateVersion());
    QVERIFY(!macrotemplate::isOlderThanOurs(m_fx.templatePath()));

    // An administrator saves the template in the office: the package is written anew, compressed,
    // and still names its version.
    const QString resaved = m_fx.filePath(QStringLiteral("resaved.ott"));
    // macros() is the loaded template itself, so this stores the same document under a second
    // name.
    m_fx.macros().storeToFile(resaved, Format::Ott);
    QCOMPARE(macrotemplate::macroTemplateFileVersion(resaved), macrotemplate::macroTemplateVersion());
    // The macro called next is the one inside the resaved file, not the one in m_fx.macros(), so
    // this file is loaded with the trusted option set.
    LoadOptions trusted;
    trusted.trusted = true;
    std::unique_ptr<Document> again = m_fx.office().loadFile(resaved, trusted);
    QCOMPARE(again->callMacro(macroName(QStringLiteral("MacroTemplateVersion"))).toString(),
             macrotemplate::macroTemplateVersion());
}

// In the expected bodies {name[} and {]name} are the two ends of a bookmark that spans text, and
// {name_Start} is a bookmark at a single point. A fill turns the first kind into a pair of the
// second: [Name] inside "name" becomes John between name_Start and name_End.
void TestMacroTemplateFill::setBookMarks_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<NamedValues>("values");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("bookmarks");

    const QByteArray letter = FlatDoc().bookmark("name", "[Name]", "Dear ", ", hi").bytes();
    const QStringList markers{"name_Start", "name_End"};
    QTest::newRow("in a paragraph") << letter << NamedValues{{"name", "John"}}
                                    << "Dear {name_Start}John{name_End}, hi\n"
                                    << markers;
    QTest::newRow("at the start of the document")
        << FlatDoc().bookmark("first", "X", {}, " rest").paragraph("next").bytes()
        << NamedValues{{"first", "Value"}} << "{first_Start}Value{first_End} rest\nnext\n"
        << QStringList{"first_Start", "first_End"};
    // The tab stays a tab, and the two characters \r\n come back as one \n.
    QTest::newRow("tab and line break")
        << letter << NamedValues{{"name", "a\tb\r\nc"}} << "Dear {name_Start}a\tb\nc{name_End}, hi\n"
        << markers;
    QTest::newRow("empty value") << letter << NamedValues{{"name", ""}} << "Dear {name_Start}{name_End}, hi\n"
                                 << markers;
    // A name that is not found changes nothing: the bookmark keeps its span and its old text.
    QTest::newRow("a name the document lacks")
        << letter << NamedValues{{"other", "x"}} << "Dear {name[}[Name]{]name}, hi\n"
        << QStringList{"name"};
    // The values come in the opposite order to the bookmarks, which shows that places are found by
    // name and not by position.
    QTest::newRow("several") << FlatDoc().bookmark("a", "1").bookmark("b", "2", "x ").bytes()
                             << NamedValues{{"b", "B"}, {"a", "A"}}
                             << "{a_Start}A{a_End}\nx {b_Start}B{b_End}\n"
                             << QStringList{"a_Start", "a_End", "b_Start", "b_End"};
    // The body text shows a table only as <table>, so the filled cell is not visible in this
    // column; setBookMarks() checks it separately for this tag.
    QTest::newRow("in a table cell")
        << FlatDoc()
               .paragraph("Head")
               .raw("<table:table><table:table-column/><table:table-row><table:table-cell><text:p>"
                    "<text:bookmark-start text:name=\"cell\"/>c<text:bookmark-end "
                    "text:name=\"cell\"/></text:p>"
                    "</table:table-cell></table:table-row></table:table>")
               .bytes()
        // The office keeps a paragraph after a table that ends the document.
        << NamedValues{{"cell", "in the cell"}} << "Head\n<table>\n\n"
        << QStringList{"cell_Start", "cell_End"};
}

void TestMacroTemplateFill::setBookMarks()
{
    QFETCH(QByteArray, document);
    QFETCH(NamedValues, values);
    QFETCH(QString, body);
    QFETCH(QStringList, bookmarks);

    std::unique_ptr<Document> doc = m_fx.office().loadBytes(document);
    m_fx.call(*doc, "SetBookMarks", {bookmarkArray(values)});
    const Body b = m_fx.stored(*doc);
    QCOMPARE(markersInOrder(b.text), body);
    // Loading the stored document again shows that the office itself finds the bookmarks, and not
    // just the text reader used for the body.
    QStringList back = m_fx.reloaded(*doc)->bookmarks();
    // Two bookmarks at one place come back in either order; the body above shows theirs.
    if (QTest::currentDataTag() == QLatin1String("empty value")) {
        back.sort();
        bookmarks.sort();
    }
    QCOMPARE(back, bookmarks);
    // value(0) gives an empty table when none was found, so a lost table fails the comparison
    // instead of reading past the end of the list.
    if (QTest::currentDataTag() == QLatin1String("in a table cell"))
        QCOMPARE(b.tables.value(0).rows, QStringList{"{cell_Start}in the cell{cell_End}"});
}

// The rows change the number of paragraphs in both directions. The last one leaves no text between
// the markers, so the second fill has to find a place that holds nothing.
void TestMacroTemplateFill::secondFillReplacesTheFirst_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("text") << "first value"
                          << "second value";
    QTest::newRow("paragraphs to one") << "one\r\ntwo\r\nthree"
                                       << "four";
    QTest::newRow("one to paragraphs") << "four"
                                       << "one\r\ntwo";
    QTest::newRow("to nothing and back") << ""
                                         << "again";
}

// As a stored document is refreshed: filled, stored, loaded again and filled once more.
void TestMacroTemplateFill::secondFillReplacesTheFirst()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    std::unique_ptr<Document> doc = m_fx.load(FlatDoc().bookmark("name", "[Name]", "Dear ", ", hi"));
    m_fx.call(*doc, "SetBookMarks", {bookmarkArray({{"name", first}})});
    // After the first fill the bookmark "name" is gone, and only name_Start and name_End can lead
    // the second fill to the place.
    std::unique_ptr<Document> again = m_fx.reloaded(*doc);
    m_fx.call(*again, "SetBookMarks", {bookmarkArray({{"name", second}})});

    // The value is passed with \r\n but read back with \n: "one\r\ntwo" is expected as "one\ntwo".
    QString expected = second;
    expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QCOMPARE(markersInOrder(m_fx.stored(*again).text),
             QStringLiteral("Dear {name_Start}%1{name_End}, hi\n").arg(expected));
    // Still exactly one pair: the second fill must not leave the markers of the first behind or
    // add new ones beside them.
    QCOMPARE(m_fx.reloaded(*again)->bookmarks(), (QStringList{"name_Start", "name_End"}));
}

void TestMacroTemplateFill::markersHoldExactlyTheValue_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("macro");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("bodies");

    // These names only stand for the files. Their paths are not known here, so the test swaps them
    // in once it has made the files.
    const QString one = QStringLiteral("one.odt");
    const QString two = QStringLiteral("two.odt");
    const QByteArray letter = FlatDoc().bookmark("name", "XXXX", "Dear ", ",").paragraph("Yours").bytes();
    const QString dear = QStringLiteral("Dear {name_Start}%1{name_End},\nYours\n");
    // values and bodies run in step: fill i writes values[i] and must leave bodies[i], so both
    // lists need the same length.
    struct Row
    {
        const char* tag;
        const char* macro;
        QByteArray document;
        QVariantList values;
        QStringList bodies;
    };
    // Every row fills one document at least twice. In the row "table" both bodies are alike
    // because a table shows only as <table>; what is checked there is where the markers stand. In
    // "linked files" the array {two, one} gives the text of one before that of two, as the array
    // lists the files from the last to the first.
    const QList<Row> rows{
        {"refilled longer",
         "SetBookMarks",
         letter,
         {"Smith", "Anna Berger"},
         {dear.arg("Smith"), dear.arg("Anna Berger")}},
        {"refilled shorter",
         "SetBookMarks",
         letter,
         {"Anna Berger", "Li"},
         {dear.arg("Anna Berger"), dear.arg("Li")}},
        {"refilled empty and again",
         "SetBookMarks",
         letter,
         {"Smith", "", "Jones"},
         {dear.arg("Smith"), dear.arg(""), dear.arg("Jones")}},
        {"empty first", "SetBookMarks", letter, {"", "Smith"}, {dear.arg(""), dear.arg("Smith")}},
        {"start of the document and of a paragraph",
         "SetBookMarks",
         FlatDoc().bookmark("name", "XXXX", {}, " wrote").paragraph("end").bytes(),
         {"Smith", "Li"},
         {"{name_Start}Smith{name_End} wrote\nend\n", "{name_Start}Li{name_End} wrote\nend\n"}},
        {"end of a paragraph and of the document",
         "SetBookMarks",
         FlatDoc().paragraph("Top").bookmark("name", "XXXX", "Regards, ").bytes(),
         {"Smith", "", "Li"},
         {"Top\nRegards, {name_Start}Smith{name_End}\n", "Top\nRegards, {name_Start}{name_End}\n",
          "Top\nRegards, {name_Start}Li{name_End}\n"}},
        {"between punctuation",
         "SetBookMarks",
         FlatDoc().bookmark("name", "XXXX", "(", ").").bytes(),
         {"Smith", "Berger"},
         {"({name_Start}Smith{name_End}).\n", "({name_Start}Berger{name_End}).\n"}},
        // Filled by the macros of before, with blanks inside the marker pair.
        {"filled the old way",
         "SetBookMarks",
         FlatDoc()
             .raw("<text:p>Dear <text:bookmark text:name=\"name_Start\"/> Smith "
                  "<text:bookmark text:name=\"name_End\"/>,</text:p>")
             .bytes(),
         {"Jones", ""},
         {"Dear {name_Start}Jones{name_End},\n", "Dear {name_Start}{name_End},\n"}},
        {"table",
         "SetTables",
         FlatDoc().bookmark("tab", "XXXX", "Items:").paragraph("After").bytes(),
         {"a\tb\r\nc\td", "x\ty"},
         {"Items:{tab_Start}\n<table>\n{tab_End}\nAfter\n",
          "Items:{tab_Start}\n<table>\n{tab_End}\nAfter\n"}},
        {"linked files",
         "SetLinks",
         FlatDoc().bookmark("link", "XXXX", "Here: ", ".").bytes(),
         {QStringList{two, one}, QStringList{one}},
         {"Here: {link_Start}Linked one\nLinked two{link_End}.\n",
          "Here: {link_Start}Linked one{link_End}.\n"}},
    };
    // Ten rows in two formats make twenty cases. The suffix in the tag keeps the two cases of one
    // row apart.
    for (const Format format : {Format::Ott, Format::Dotx}) {
        for (const Row& row : rows) {
            QTest::addRow("%s, %s", qPrintable(office::suffix(format)), row.tag)
                << format << QString::fromLatin1(row.macro) << row.document << row.values << row.bodies;
        }
    }
}

// As a letter is made from a template and refreshed later: each fill is stored, read back from the
// stored bytes, and the next one fills the document loaded from them.
void TestMacroTemplateFill::markersHoldExactlyTheValue()
{
    QFETCH(Format, format);
    QFETCH(QString, macro);
    QFETCH(QByteArray, document);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, bodies);

    // A document made from an Ott template is stored as Odt, one from a Dotx template as Docx, so
    // the markers have to survive both file formats.
    const Format stored = format == Format::Ott ? Format::Odt : Format::Docx;
    // Counts across all data rows, so each case gets a template file of its own: letter1, letter2
    // and so on.
    static int made = 0;
    const QString templatePath =
        m_fx.filePath(QStringLiteral("letter%1.%2").arg(++made).arg(office::suffix(format)));
    // The document loaded here lives only until the end of the statement; the file is what the
    // test goes on with.
    m_fx.office().loadBytes(document)->storeToFile(templatePath, format);
    LoadOptions fromTemplate;
    // The first fill works on a document made from the template, the later ones on documents
    // loaded from stored bytes.
    fromTemplate.asTemplate = true;
    std::unique_ptr<Document> doc = m_fx.office().loadFile(templatePath, fromTemplate);
    const QString one = m_fx.makeFile(QStringLiteral("one.odt"), Format::Odt, {"Linked one"});
    const QString two = m_fx.makeFile(QStringLiteral("two.odt"), Format::Odt, {"Linked two"});

    for (qsizetype i = 0; i < values.size(); ++i) {
        QVariant value = values[i];
        if (macro == QLatin1String("SetLinks")) {
            QStringList files = value.toStringList();
            // The loop variable is a reference, so the short names in the list are replaced by the
            // paths of the files just made.
            for (QString& file : files)
                file = file == QLatin1String("one.odt") ? one : two;
            value = fileArray(files);
        }
        // SetBookMarks gets its array from bookmarkArray, the other two from pairArray. The names
        // "name", "tab" and "link" have to match the bookmarks in the rows' documents.
        const QVariant array =
            macro == QLatin1String("SetBookMarks")
                ? bookmarkArray({{QStringLiteral("name"), value.toString()}})
                : pairArray({{macro == QLatin1String("SetTables") ? "tab" : "link", value}});
        m_fx.call(*doc, qPrintable(macro), {array});
        const QByteArray bytes = doc->storeToBytes(stored);
        // The two formats need different readers, but both give text in the same notation, so one
        // expected body serves both.
        const QString body = stored == Format::Odt ? bodyOf(bytes).text : docxBodyText(bytes);
        QCOMPARE(markersInOrder(body), bodies[i]);
        // The filled document is dropped here. The next fill sees only what the stored bytes kept,
        // not what the office still held in memory.
        doc = m_fx.office().loadBytes(bytes);
    }
}

void TestMacroTemplateFill::tableOfThreeRowsAndTwoColumns()
{
    std::unique_ptr<Document> doc =
        m_fx.load(FlatDoc().paragraph("Before").bookmark("tab", "[table]").paragraph("After"));
    // \r\n separates rows and a tab separates cells, so this value makes three rows of two cells.
    const QString value = QStringLiteral("Description of the item\tPrice\r\nApples\t12\r\nPears\t7");
    QVERIFY(m_fx.call(*doc, "SetTables", {pairArray({{"tab", value}})}).isValid());

    const Body b = m_fx.stored(*doc);
    // The markers end up in paragraphs of their own before and after the table, where the next
    // fill can find them.
    QCOMPARE(b.text, QStringLiteral("Before\n{tab_Start}\n<table>\n{tab_End}\nAfter\n"));
    // Guards the index in the next line: the test ends here if there is no table.
    QCOMPARE(b.tables.size(), 1);
    const Table& t = b.tables[0];
    QCOMPARE(t.rows, (QStringList{"Description of the item|Price", "Apples|12", "Pears|7"}));
    // The style name is compared exactly as it is spelled here; the styles test below relies on
    // the same spelling.
    QCOMPARE(t.style, QStringLiteral("Standart"));
    // Fitted to the content: far narrower than the text area (170 mm), the long column wider.
    QCOMPARE(t.columnWidthsMm.size(), 2);
    QVERIFY2(t.widthMm > 20 && t.widthMm < 90, qPrintable(QString::number(t.widthMm)));
    // The longest text has 23 characters in the first column and 5 in the second, so fitted
    // columns must differ by more than a factor of two.
    QVERIFY(t.columnWidthsMm[0] > 2 * t.columnWidthsMm[1]);
    // The column widths have to add up to the table's width to within 1 mm.
    QVERIFY(qAbs(t.columnWidthsMm[0] + t.columnWidthsMm[1] - t.widthMm) < 1);

    // Filled again: the table between the markers is replaced, not added to.
    std::unique_ptr<Document> again = m_fx.reloaded(*doc);
    m_fx.call(*again, "SetTables", {pairArray({{"tab", "x\ty\r\nz\tw"}})});
    const Body b2 = m_fx.stored(*again);
    // The text is the same as after the first fill, so it is the table count and the cells below
    // that show the old table is gone.
    QCOMPARE(b2.text, QStringLiteral("Before\n{tab_Start}\n<table>\n{tab_End}\nAfter\n"));
    QCOMPARE(b2.tables.size(), 1);
    QCOMPARE(b2.tables[0].rows, (QStringList{"x|y", "z|w"}));
}

// A document without the table style: the style is made once, and every table gets it.
void TestMacroTemplateFill::twoTablesWithoutTheStyle()
{
    std::unique_ptr<Document> doc =
        m_fx.load(FlatDoc().bookmark("t1", "1").paragraph("between").bookmark("t2", "2"));
    // The rows of t2 differ in length. Its longest row has three cells, and that sets the number
    // of columns for the whole table.
    m_fx.call(*doc, "SetTables", {pairArray({{"t1", "a\tb\r\nc\td"}, {"t2", "one\r\ntwo\tthree\tfour"}})});
    // Stored once, so that the body and the styles looked at below belong to the same package.
    const QByteArray odt = doc->storeToBytes(Format::Odt);
    const Body b = bodyOf(odt);
    QCOMPARE(b.tables.size(), 2);
    // One style made, with grid lines (a style without any would take the tables' lines away).
    const QByteArray styles =
        wordhost::zip::readEntry(odt, QStringLiteral("styles.xml")).value_or(QByteArray());
    // Two tables use the style, yet it may be defined only once.
    QCOMPARE(styles.count("<table:table-template table:name=\"Standart\""), 1);
    // Looks for a numbered cell style of the table style. [^>]* keeps the search for "solid"
    // inside that one tag, so a line in some later style does not count.
    static const QRegularExpression gridCell(
        QStringLiteral("style:name=\"Standart\\.\\d+\" "
                       "style:family=\"table-cell\"><style:table-cell-properties [^>]*solid"));
    QVERIFY(gridCell.match(QString::fromUtf8(styles)).hasMatch());
    QCOMPARE(b.tables[0].rows, (QStringList{"a|b", "c|d"}));
    // Short rows get empty cells.
    QCOMPARE(b.tables[1].rows, (QStringList{"one||", "two|three|four"}));
    QCOMPARE(b.tables[0].style, QStringLiteral("Standart"));
    QCOMPARE(b.tables[1].style, QStringLiteral("Standart"));
    // The paragraph with t2_End follows the last table, so the document does not end with a table
    // and the office adds no empty paragraph.
    QCOMPARE(b.text,
             QStringLiteral("{t1_Start}\n<table>\n{t1_End}\nbetween\n{t2_Start}\n<table>\n{t2_End}\n"));
}

void TestMacroTemplateFill::wideTableKeepsToThePage()
{
    std::unique_ptr<Document> doc = m_fx.load(FlatDoc().paragraph("x").bookmark("wide", "w"));
    // 23 characters repeated 12 times make 276, far too many for one line, so a table simply
    // fitted to its content would run off the page.
    const QString longText = QString(QStringLiteral("many words in one cell ")).repeated(12);
    // The outer QString turns the sum into a real string where + yields a string builder, which
    // could not go into the array as a value.
    m_fx.call(*doc, "SetTables", {pairArray({{"wide", QString(longText + "\tshort\r\nx\ty")}})});
    const Body b = m_fx.stored(*doc);
    QCOMPARE(b.tables.size(), 1);
    // The office's default page: 210 mm less two margins of 20 mm.
    QVERIFY2(b.tables[0].widthMm > 160 && b.tables[0].widthMm < 171,
             qPrintable(QString::number(b.tables[0].widthMm)));
}

void TestMacroTemplateFill::linkedFiles()
{
    const QString one =
        m_fx.makeFile(QStringLiteral("one.odt"), Format::Odt, {"Linked one", "second of one"});
    const QString two =
        m_fx.makeFile(QStringLiteral("two.docx"), Format::Docx, {"Linked two", "second of two"});
    const QString three = m_fx.makeFile(QStringLiteral("three.doc"), Format::Doc, {"Linked three"});
    // Only the path is formed. No file is made under this name, and no test may make one.
    const QString missing = m_fx.filePath(QStringLiteral("missing.odt"));
    // Text on both sides of the bookmark shows whether the first and the last inserted paragraph
    // are joined to it.
    std::unique_ptr<Document> doc =
        m_fx.load(FlatDoc().paragraph("Top").bookmark("link", "[files]", "Here: ", " end"));

    // The list one;missing;two;three as the host passes it: from the last to the first, the missing
    // file left out. Each file in a paragraph of its own, the first and the last joined to the text
    // around them, in every format.
    m_fx.call(*doc, "SetLinks", {pairArray({{"link", fileArray({three, two, one})}})});
    QCOMPARE(m_fx.stored(*doc).text,
             QStringLiteral("Top\nHere: {link_Start}Linked one\nsecond of one\nLinked two\n"
                            "second of two\nLinked three{link_End} end\n"));
    // The refills below work on this reloaded document, which has the markers but no longer the
    // bookmark "link".
    std::unique_ptr<Document> again = m_fx.reloaded(*doc);
    QCOMPARE(again->bookmarks(), (QStringList{"link_Start", "link_End"}));

    // Filled again with a list whose files are all missing: the place is emptied.
    m_fx.call(*again, "SetLinks", {pairArray({{"link", QVariantList{0, missing}}})});
    QCOMPARE(markersInOrder(m_fx.stored(*again).text),
             QStringLiteral("Top\nHere: {link_Start}{link_End} end\n"));
    // A file array that names a missing file is skipped as well.
    m_fx.call(*again, "SetLinks", {pairArray({{"link", fileArray({missing, one})}})});
    // The existing file is inserted although the list also names a missing one, and the empty
    // marker pair left by the call before was enough to find the place.
    QCOMPARE(m_fx.stored(*again).text,
             QStringLiteral("Top\nHere: {link_Start}Linked one\nsecond of one{link_End} end\n"));
}

void TestMacroTemplateFill::linkReplacesAFormField()
{
    const QString one = m_fx.makeFile(QStringLiteral("field-link.odt"), Format::Odt, {"Inserted"});
    // Text1 is the name of a form field and not of a bookmark, so the macro has to find its place
    // through the field.
    std::unique_ptr<Document> doc = m_fx.load(FlatDoc().textField("Text1", "result").paragraph("after"));
    m_fx.call(*doc, "SetLinks", {pairArray({{"Text1", fileArray({one})}})});
    std::unique_ptr<Document> back = m_fx.reloaded(*doc);
    // The field itself must be gone. If it stayed, the file's text would stand beside it instead
    // of replacing it.
    QVERIFY(back->formFields().isEmpty());
    // "Field: " is the text that textField puts before the field. It stays, and the new markers
    // take the name of the field.
    QCOMPARE(m_fx.stored(*doc).text, QStringLiteral("Field: {Text1_Start}Inserted{Text1_End}\nafter\n"));
}

void TestMacroTemplateFill::changedWordFileIsReadAgain_data()
{
    QTest::addColumn<Format>("format");
    QTest::newRow("docx") << Format::Docx;
    QTest::newRow("doc") << Format::Doc;
}

// Word files are converted once while they stay as they are; a file changed since is read anew.
void TestMacroTemplateFill::changedWordFileIsReadAgain()
{
    QFETCH(Format, format);
    // Each version is written to this same path, so the path alone cannot tell an old conversion
    // from a current one.
    const QString name = QStringLiteral("changing.") + office::suffix(format);
    // Every call fills a new document, so text from an earlier fill cannot be taken for the result
    // of this one.
    const auto linkedText = [&] {
        std::unique_ptr<Document> doc = m_fx.load(FlatDoc().paragraph("Top").bookmark("link", "[file]"));
        m_fx.call(*doc, "SetLinks", {pairArray({{"link", fileArray({m_fx.filePath(name)})}})});
        return m_fx.stored(*doc).text;
    };
    const auto write = [&](const QStringList& paragraphs, int secondsAgo) {
        QFile file(m_fx.makeFile(name, format, paragraphs));
        // The file must be open for its time to be set. ReadWrite keeps the content, whereas
        // WriteOnly alone would empty the file that was just made.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Sets the time back by secondsAgo: 60 puts the change a minute into the past, 0 leaves it
        // at the present moment. A failed QVERIFY leaves only this lambda, and the test goes on
        // with the failure recorded.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                                 QFileDevice::FileModificationTime));
    };
    const QString first = QStringLiteral("Top\n{link_Start}First version{link_End}\n");
    const QString second = QStringLiteral("Top\n{link_Start}Second version{link_End}\n");
    // Changed a while ago: the second fill takes what the first converted.
    write({"First version"}, 60);
    QCOMPARE(linkedText(), first);
    // The same fill a second time without any change to the file: the text must be the same when
    // the earlier conversion is used again.
    QCOMPARE(linkedText(), first);
    // Changed since: read anew, whatever its size.
    write({"Second version"}, 30);
    // The file's time moved from about 60 to about 30 seconds ago, so it is still in the past but
    // differs from the one seen before.
    QCOMPARE(linkedText(), second);
    // Changed in the very second it is read, and again in that second.
    write({"First version"}, 0);
    QCOMPARE(linkedText(), first);
    write({"Second version"}, 0);
    // The two last writes can carry the same time to the second. A conversion kept on the strength
    // of that time would still give "First version" here.
    QCOMPARE(linkedText(), second);
}

void TestMacroTemplateFill::badItemsNeverStopAFill_data()
{
    QTest::addColumn<QString>("macro");
    QTest::addColumn<QVariant>("badItem");
    // An invalid QVariant stands for a place in the array that was left empty.
    const QVariant empty;
    const QVariant text = QStringLiteral("not an item");
    // Has a name but no value after it, so reading its second place would go beyond its end.
    const QVariant shortItem = QVariantList{"name"};
    // Well formed, but the name is not in the document. SetBookMarks and SetFormFields get it as
    // well, with the tab as plain text.
    const QVariant missingTable = QVariantList{"nothere", "a\tb"};
    for (const char* macro : {"SetBookMarks", "SetTables", "SetFormFields"}) {
        QTest::addRow("%s, empty place", macro) << QString::fromLatin1(macro) << empty;
        QTest::addRow("%s, text", macro) << QString::fromLatin1(macro) << text;
        QTest::addRow("%s, short item", macro) << QString::fromLatin1(macro) << shortItem;
        QTest::addRow("%s, a name the document lacks", macro) << QString::fromLatin1(macro) << missingTable;
    }
    // The name "link" does exist in the document here; it is the value that is wrong, a string
    // where an array of files belongs.
    QTest::addRow("SetLinks, no file array") << "SetLinks" << QVariant(QVariantList{"link", "a file name"});
    QTest::addRow("SetLinks, empty place") << "SetLinks" << empty;
}

// The host leaves the places of items it could not build empty; the items after them are still
// written, and no error reaches the caller (in the office the user works in, it would be a box).
void TestMacroTemplateFill::badItemsNeverStopAFill()
{
    QFETCH(QString, macro);
    QFETCH(QVariant, badItem);
    const QString file = m_fx.makeFile(QStringLiteral("bad-items.odt"), Format::Odt, {"from the file"});
    // One document with a place for every macro. The bookmarks that a macro is not asked to fill
    // must keep their span and text, which the expected bodies show.
    std::unique_ptr<Document> doc = m_fx.load(FlatDoc()
                                                  .bookmark("first", "1", "a ")
                                                  .bookmark("name", "2", "b ")
                                                  .bookmark("link", "3", "c ")
                                                  .textField("field", "f"));

    QVariantList good;
    QString expected;
    if (macro == QLatin1String("SetBookMarks")) {
        // This item has a third, empty place, unlike those of the other macros. Sizes and values
        // are compared after the call, so it has to be given in full.
        good = {"name", "written", QVariant()};
        expected = "a {first[}1{]first}\nb {name_Start}written{name_End}\n";
    } else if (macro == QLatin1String("SetTables")) {
        good = {"name", "x\ty"};
        expected = "a {first[}1{]first}\nb {name_Start}\n<table>\n{name_End}\n";
    } else if (macro == QLatin1String("SetLinks")) {
        good = {"link", fileArray({file})};
        expected = "a {first[}1{]first}\nb {name[}2{]name}\nc {link_Start}from the file{link_End}\n";
    } else {
        // expected stays empty for SetFormFields, because its result is read from the form field
        // and not from the body.
        good = {"field", "written"};
    }
    // The header holds the number of items, 2, and is not counted itself. The bad item stands
    // first, so the good one is reached only if the macro goes on after it.
    const QVariantList array{QVariantList{2}, badItem, good};
    const QVariant result = m_fx.call(*doc, qPrintable(macro), {QVariant(array)});
    // The argument comes back unchanged.
    QCOMPARE(result.toList().size(), 3);
    QCOMPARE(result.toList().value(2), QVariant(good));
    Document* target = doc.get();

    const Body b = m_fx.stored(*target);
    if (macro == QLatin1String("SetFormFields")) {
        // value(0) gives a default field when none is found, so a lost field fails the comparison
        // instead of reading outside the list.
        QCOMPARE(m_fx.reloaded(*target)->formFields().value(0).result, QStringLiteral("written"));
    } else {
        // Only the beginning is compared, as the paragraphs after the filled place follow in the
        // text, the one with the form field among them.
        QVERIFY2(b.text.startsWith(expected), qPrintable(b.text));
    }

    // Arguments that are no arrays at all, and headers that are no numbers.
    for (const QVariant& bad : {QVariant(), QVariant(QStringLiteral("x")), QVariant(QVariantList{}),
                                QVariant(QVariantList{QVariantList{"three"}, good})}) {
        // The result is dropped: with such arguments the call only has to come back. The last
        // array has a good item, but a word where the number of items belongs.
        m_fx.macros().callMacroFor(*target, macroName(macro), {bad});
    }
    // A header that stops the whole call: the error is told, and the document is handed back as
    // it was lent.
    m_fx.macros().callMacroFor(*target, macroName(macro),
                               {QVariant(QVariantList{QVariantList{QVariantList{1}}, good})});
    // The text begins with the macro's name and a colon, for example "SetTables:", which tells the
    // reader which macro failed.
    const QString errors = m_fx.macroErrors();
    QVERIFY2(errors.startsWith(macro + QLatin1Char(':')), qPrintable(errors));
    QCOMPARE(QVariant(m_fx.isReleased(*target)), QVariant(true));
}

// Markers the office cannot span (one in the body, one in a table): that item fails, says why, and
// the next is written.
void TestMacroTemplateFill::refusedItemIsReported()
{
    // split_Start stands in a body paragraph and split_End inside a table cell, so no single range
    // of text reaches from one to the other. "name" comes after both, to show that the fill goes
    // on.
    std::unique_ptr<Document> doc = m_fx.load(
        FlatDoc()
            .raw("<text:p>a <text:bookmark text:name=\"split_Start\"/></text:p>")
            .raw("<table:table><table:table-column/><table:table-row><table:table-cell><text:p>"
                 "<text:bookmark text:name=\"split_End\"/></text:p></table:table-cell></table:table-row>"
                 "</table:table>")
            .bookmark("name", "n"));
    // Called directly and not through m_fx.call, as for the failing header above; the errors are
    // then fetched with macroErrors().
    m_fx.macros().callMacroFor(*doc, macroName(QStringLiteral("SetBookMarks")),
                               {bookmarkArray({{"split", "x"}, {"name", "written"}})});
    const QString errors = m_fx.macroErrors();
    // The message has to name the item, since one call carries several and only this one failed.
    QVERIFY2(errors.contains(QLatin1String("item split")), qPrintable(errors));
    // The refused value "x" appears nowhere and split_Start is still in its place. split_End is
    // inside the table, which the body text shows only as <table>.
    QCOMPARE(m_fx.stored(*doc).text,
             QStringLiteral("a {split_Start}\n<table>\n{name_Start}written{name_End}\n"));
}

QTEST_GUILESS_MAIN(TestMacroTemplateFill)
#include "test_macrotemplatefill.moc"
