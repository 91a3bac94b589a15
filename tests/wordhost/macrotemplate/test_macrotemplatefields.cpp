// The macro template in a real office, with form fields: names as the office gives them, results,
// check boxes and date formats, in documents made here and in real Word files, read back from the
// stored document.

#include "macrofixture.h"
#include "../../common/testrun.h"

#include <QFileInfo>
#include <QTest>

using namespace office;
using namespace macrotest;
using macrotemplate::macroName;

using NamedValues = QList<std::pair<QString, QString>>;
// The alias is needed here: the comma in the pair's type would split the macro's argument in two.
Q_DECLARE_METATYPE(NamedValues)

class TestMacroTemplateFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the tests, so they all share one office. If a check in start()
    // fails, none of the tests runs.
    void initTestCase() { m_fx.start(); }
    void cleanupTestCase() { m_fx.stop(); }
    // Runs after each test function and each data row, so a document left held is charged to the
    // row that caused it and not to a later one.
    void cleanup() { m_fx.checkReleased(); }

    void formFieldNamedLikeABookmark();
    void getFormFields();
    void checkBoxesByName_data();
    void checkBoxesByName();
    void setFormFields();
    void dateFormats_data();
    void dateFormats();
    void isFormField_data();
    void isFormField();
    void realCheckBoxesByName();
    void realTextFieldsByName();
    void fieldsOfTheBodyAndItsTables_data();
    void fieldsOfTheBodyAndItsTables();
    void fillKeepsFieldsWhileTheyLast();
    void fillTellsItsErrorsAtTheEnd();

private:
    // Shared by all tests; each of them loads a document of its own, so what one writes does not
    // reach the next.
    MacroFixture m_fx;
};

// A name that is a form field is written by SetFormFields, not by SetBookMarks.
void TestMacroTemplateFields::formFieldNamedLikeABookmark()
{
    // Two names that SetBookMarks is given in one call: one belongs to a form field and must be
    // passed over, the other to an ordinary bookmark and must be filled.
    std::unique_ptr<Document> doc = m_fx.load(FlatDoc().textField("name", "old").bookmark("other", "o"));
    m_fx.call(*doc, "SetBookMarks", {bookmarkArray({{"name", "new"}, {"other", "filled"}})});
    std::unique_ptr<Document> back = m_fx.reloaded(*doc);
    QCOMPARE(back->formFields().value(0).result, QStringLiteral("old"));
    // Filling replaces the bookmark by two collapsed ones, other_Start and other_End, one on each
    // side of the new text.
    QCOMPARE(back->bookmarks(), (QStringList{"other_Start", "other_End"}));
    QCOMPARE(m_fx.stored(*doc).text, QStringLiteral("Field: old\n{other_Start}filled{other_End}\n"));

    // The counterpart, on the reloaded document: the same name and value are now accepted by the
    // macro for form fields.
    m_fx.call(*back, "SetFormFields", {pairArray({{"name", "new"}})});
    QCOMPARE(m_fx.reloaded(*back)->formFields().value(0).result, QStringLiteral("new"));
}

void TestMacroTemplateFields::getFormFields()
{
    // One field for each way of being named: by its mark, by a parameter, not at all, and by a
    // bookmark around it. The order here is the order expected in the answer.
    std::unique_ptr<Document> doc = m_fx.load(FlatDoc()
                                                  .textField("Text1", "abc")
                                                  .checkBox("Check1", true)
                                                  .checkBox({}, false)
                                                  .checkBoxInBookmark("Check2", false)
                                                  .dateField("Date1", "tt.MM.jjjj", "01.02.2023"));
    const QVariantList fields = m_fx.call(*doc, "GetFormFields").toList();
    // The header holds the count and an empty text, unlike the [n] of the Set arrays. Check boxes
    // are reported as "1" or "0", text and date fields with the text they show.
    const QVariantList expected{
        QVariantList{5, ""},
        QVariantList{"Text1", "abc"},
        QVariantList{"Check1", "1"},
        // A field without a name is known by its position.
        QVariantList{"Index3", "0"},
        QVariantList{"Check2", "0"},
        QVariantList{"Date1", "01.02.2023"},
    };
    QCOMPARE(fields, expected);
}

// The word true in each of the three spellings and "1" check a box. The other texts, "yes" and the
// empty one among them, uncheck it; they do not leave it as it was.
void TestMacroTemplateFields::checkBoxesByName_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("checked");
    QTest::newRow("true") << "true" << true;
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("True") << "True" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("false") << "false" << false;
}

void TestMacroTemplateFields::checkBoxesByName()
{
    QFETCH(QString, value);
    QFETCH(bool, checked);
    // The boxes start in the opposite state, so a macro that does nothing cannot pass. For "yes"
    // all three start checked, the first two must end unchecked, and Check3, which is not among
    // the values, must stay checked.
    std::unique_ptr<Document> doc = m_fx.load(FlatDoc()
                                                  .checkBox("Check1", !checked)
                                                  .checkBoxInBookmark("Check2", !checked)
                                                  .checkBox("Check3", !checked));
    m_fx.call(*doc, "SetFormFields", {pairArray({{"Check1", value}, {"Check2", value}})});
    // Stored once, so that the fields and the XML searched below come from the same bytes.
    const QByteArray odt = doc->storeToBytes(Format::Odt);
    const QList<FormField> fields = m_fx.office().loadBytes(odt)->formFields();
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields[0].name, QStringLiteral("Check1"));
    QCOMPARE(fields[0].checked, checked);
    QCOMPARE(fields[1].name, QStringLiteral("Check2"));
    QCOMPARE(fields[1].checked, checked);
    QCOMPARE(fields[2].checked, !checked);
    // The check box named only by its bookmark now carries its name itself.
    const QByteArray content =
        wordhost::zip::readEntry(odt, QStringLiteral("content.xml")).value_or(QByteArray());
    QVERIFY(content.contains("field:name=\"Checkbox_Name\" field:value=\"Check2\""));
}

void TestMacroTemplateFields::setFormFields()
{
    std::unique_ptr<Document> doc = m_fx.load(FlatDoc()
                                                  .textField("Text1", "one")
                                                  .textField("Text2", "two")
                                                  .dateField("Date1", "dd.MM.yyyy", "01.01.2020")
                                                  .bookmark("plain", "p"));
    // Items that fit no field stand between ones that do: Date1 follows nothere and must still be
    // written, so an unknown name may not end the run.
    m_fx.call(*doc, "SetFormFields",
              {pairArray({{"Text1", "new one"},
                          {2, "by number"},
                          {"nothere", "x"},
                          {"Date1", "03.04.2025"},
                          {"plain", "y"}})});
    std::unique_ptr<Document> back = m_fx.reloaded(*doc);
    const QList<FormField> fields = back->formFields();
    // Nothing was added for the unknown name and no field was lost.
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields[0].result, QStringLiteral("new one"));
    // Numbered items name no field.
    QCOMPARE(fields[1].result, QStringLiteral("two"));
    // The date is taken over as the text that was passed.
    QCOMPARE(fields[2].result, QStringLiteral("03.04.2025"));
    // A bookmark that is no form field is left to SetBookMarks.
    QCOMPARE(back->bookmarkText(QStringLiteral("plain")), QStringLiteral("p"));
}

// German day and year letters become the ones the office knows, t to d and j to y, with case and
// count kept: "t. MMMM jj" gives "d. MMMM yy". The month letter is the same in both and stays. In
// a protected document the format is left alone.
void TestMacroTemplateFields::dateFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("protect");
    QTest::addColumn<QString>("expected");
    QTest::newRow("German letters") << "tt.MM.jjjj" << false << "dd.MM.yyyy";
    QTest::newRow("German capitals") << "TT.MM.JJJJ" << false << "DD.MM.YYYY";
    QTest::newRow("already right") << "dd.MM.yyyy" << false << "dd.MM.yyyy";
    QTest::newRow("mixed") << "t. MMMM jj" << false << "d. MMMM yy";
    QTest::newRow("protected") << "tt.MM.jjjj" << true << "tt.MM.jjjj";
}

void TestMacroTemplateFields::dateFormats()
{
    QFETCH(QString, format);
    QFETCH(bool, protect);
    QFETCH(QString, expected);
    std::unique_ptr<Document> doc =
        m_fx.load(FlatDoc().dateField("Date1", format, "01.02.2023").textField("Text1", "t"));
    // Protection is switched on after loading, through the document, so the row differs from the
    // first one in nothing else.
    if (protect)
        doc->setProtectForm(true);
    // The answer is true in every row, also where no format had to be changed and where protection
    // kept the old one.
    QCOMPARE(m_fx.call(*doc, "CheckFormFields"), QVariant(true));
    const QList<FormField> fields = m_fx.reloaded(*doc)->formFields();
    QCOMPARE(fields.value(0).type, FormFieldType::Date);
    QCOMPARE(fields.value(0).dateFormat, expected);
    // Only the pattern is corrected; the date already shown is not formatted anew.
    QCOMPARE(fields.value(0).result, QStringLiteral("01.02.2023"));
}

// A name counts if a field carries it in its mark, in its parameter or through the bookmark around
// a check box. Case matters, and a bookmark without a field does not count.
void TestMacroTemplateFields::isFormField_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");
    QTest::newRow("text field") << "Text1" << true;
    QTest::newRow("case counts") << "text1" << false;
    QTest::newRow("check box by its parameter") << "Check1" << true;
    QTest::newRow("check box by its bookmark") << "Check2" << true;
    QTest::newRow("date field") << "Date1" << true;
    QTest::newRow("plain bookmark") << "plain" << false;
    QTest::newRow("empty name") << "" << false;
}

void TestMacroTemplateFields::isFormField()
{
    QFETCH(QString, name);
    QFETCH(bool, expected);
    // The same document for every row, with the plain bookmark first, so an answer of false is not
    // due to a document without fields. The date field shows "x": its text plays no part in the
    // question.
    std::unique_ptr<Document> doc = m_fx.load(FlatDoc()
                                                  .bookmark("plain", "p")
                                                  .textField("Text1", "a")
                                                  .checkBox("Check1", false)
                                                  .checkBoxInBookmark("Check2", false)
                                                  .dateField("Date1", "dd.MM.yyyy", "x"));
    QCOMPARE(m_fx.call(*doc, "IsFormField", {name}), QVariant(expected));
}

// The office keeps no name of these Word check boxes (neither parameter nor bookmark): the macros
// know them by position. Once the program has named them, as its template workspace does, they
// are set by name.
void TestMacroTemplateFields::realCheckBoxesByName()
{
    // The test is skipped, not failed, where the real-world files are not installed.
    const QString path = officetest::fixture(QStringLiteral("checkboxes.docx"));
    if (!QFileInfo::exists(path))
        QSKIP("checkboxes.docx is missing from the real-world fixtures");
    std::unique_ptr<Document> doc = m_fx.office().loadBytes(officetest::readFile(path));
    const QList<FormField> before = doc->formFields();
    // The steps below name Check1 to Check4 and look at the fourth field, so fewer boxes would
    // make them meaningless.
    QVERIFY(before.size() >= 4);

    const QVariantList got = m_fx.call(*doc, "GetFormFields").toList();
    QCOMPARE(got.value(0).toList().value(0).toInt(), before.size());
    QStringList names;
    for (int i = 1; i <= before.size(); ++i) {
        // The names given by position count from 1 and the list from 0: Index1 belongs to
        // before[0].
        QCOMPARE(got.value(i).toList(),
                 (QVariantList{QStringLiteral("Index%1").arg(i), before[i - 1].checked ? "1" : "0"}));
        // Gathered for nameCheckBoxes() below, which takes one name for each check box it meets.
        // The list must therefore be as long as the number of boxes, or the Basic array would be
        // read past its end.
        names.append(QStringLiteral("Check%1").arg(i));
    }
    // Numbered items name no field: nothing changes.
    m_fx.call(*doc, "SetFormFields", {pairArray({{1, "1"}, {2, "0"}})});
    QCOMPARE(doc->formFields().value(0).checked, before[0].checked);

    m_fx.nameCheckBoxes(*doc, names);
    // Read from the open document, before any storing: the new parameter is seen at once.
    QCOMPARE(doc->formFields().value(3).name, QStringLiteral("Check4"));

    m_fx.call(*doc, "SetFormFields", {pairArray({{"Check1", "True"}, {"Check2", "0"}, {"Check4", "yes"}})});
    // Stored and loaded again, so this also shows that the given names last in the file and not
    // just in the open document.
    const QList<FormField> after = m_fx.reloaded(*doc)->formFields();
    QCOMPARE(after.size(), before.size());
    // Looked up by name, not by position. If a name had been lost, value(0) would give a default
    // field instead of failing by itself, hence the comparison of the counts before this.
    QVERIFY(fieldsNamed(after, QStringLiteral("Check1")).value(0).checked);
    QVERIFY(!fieldsNamed(after, QStringLiteral("Check2")).value(0).checked);
    QVERIFY(!fieldsNamed(after, QStringLiteral("Check4")).value(0).checked);
    // Not named in the values: as it was.
    QCOMPARE(fieldsNamed(after, QStringLiteral("Check3")).value(0).checked, before[2].checked);
}

void TestMacroTemplateFields::realTextFieldsByName()
{
    // An old binary Word file, as opposed to the .docx above. Here the office does keep the names,
    // so the fields are known by them from the start.
    const QString path = officetest::fixture(QStringLiteral("Bug47286.doc"));
    if (!QFileInfo::exists(path))
        QSKIP("Bug47286.doc is missing from the real-world fixtures");
    std::unique_ptr<Document> doc = m_fx.office().loadBytes(officetest::readFile(path));

    const QVariantList fields = m_fx.call(*doc, "GetFormFields").toList();
    QCOMPARE(fields.value(0).toList().value(0).toInt(), 12);
    NamedValues values;
    for (int i = 1; i <= 12; ++i) {
        // Item 0 is the header, so item i is field i and the loop starts at 1. Each field gets a
        // value with its own number, which makes a mix-up of two fields visible.
        QCOMPARE(fields.value(i).toList().value(0).toString(), QStringLiteral("Text%1").arg(i));
        values.append({QStringLiteral("Text%1").arg(i), QStringLiteral("value %1").arg(i)});
    }
    // pairArray() takes variants, as its keys may be numbers, so the pairs of strings are copied
    // into pairs of that type.
    QList<std::pair<QVariant, QVariant>> items;
    for (const auto& [name, value] : values)
        items.append({name, value});
    m_fx.call(*doc, "SetFormFields", {pairArray(items)});

    const QList<FormField> after = m_fx.reloaded(*doc)->formFields();
    QCOMPARE(after.size(), 12);
    for (int i = 1; i <= 12; ++i)
        QCOMPARE(fieldsNamed(after, QStringLiteral("Text%1").arg(i)).value(0).result,
                 QStringLiteral("value %1").arg(i));
    // The Word file itself keeps them in place, in order.
    const QList<FormField> asDoc = officetest::roundTrip(m_fx.office(), *doc, Format::Doc)->formFields();
    QCOMPARE(asDoc.size(), 12);
    // Checked by position and not by name: field 0 must hold "value 1", field 11 "value 12". Two
    // results that had changed places would show here.
    for (int i = 0; i < 12; ++i)
        QCOMPARE(asDoc[i].result, QStringLiteral("value %1").arg(i + 1));
}

namespace {

// One cell with one paragraph. The argument is XML and is not escaped, so a field can go in as
// well as plain text.
QString cell(const QString& xml)
{
    return QStringLiteral("<table:table-cell><text:p>%1</text:p></table:table-cell>").arg(xml);
}

// The number of columns must match the cells in each row. The rows are filled in last, so whatever
// their XML holds is not searched for places again.
QString table(const QString& name, int columns, const QStringList& rows)
{
    return QStringLiteral("<table:table table:name=\"%1\"><table:table-column "
                          "table:number-columns-repeated=\"%2\"/>%3</table:table>")
        .arg(name)
        .arg(columns)
        .arg(rows.join(QString()));
}

QString row(const QStringList& cells)
{
    return QStringLiteral("<table:table-row>%1</table:table-row>").arg(cells.join(QString()));
}

// The result is the same for all fields, since the tests that use this helper look at names only
// or write over the field.
QString field(const QString& name)
{
    return FlatDoc::textFieldXml(name, QStringLiteral("r"));
}

// Leaves out the header at position 0 and takes the name from each item. An empty answer gives an
// empty list, as the loop then has no turn.
QStringList reportedNames(const QVariant& answer)
{
    const QVariantList fields = answer.toList();
    QStringList names;
    for (qsizetype i = 1; i < fields.size(); ++i)
        names.append(fields[i].toList().value(0).toString());
    return names;
}

} // namespace

// The fields of the body and of its tables, in the order of the text and of each table's cells;
// none of headers, frames or notes. Tables in tables, hidden sections and tracked changes too.
void TestMacroTemplateFields::fieldsOfTheBodyAndItsTables_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("names");
    // InHeader, InFrame, InFrameTable and InNote must all be missing from the answer. B2 stands
    // behind the frame in the same paragraph, so skipping the frame may not skip the rest of its
    // paragraph. The table is read row by row: A1, B1x, then B2x.
    QTest::newRow("body, tables, not elsewhere")
        << FlatDoc()
               .header(field("InHeader"))
               .raw(QStringLiteral("<text:p>a %1 b</text:p>").arg(field("B1")))
               .checkBox("C1", true)
               .raw(
                   QStringLiteral("<text:p>frame <draw:frame draw:name=\"F1\" text:anchor-type=\"paragraph\" "
                                  "svg:width=\"3cm\" svg:height=\"2cm\"><draw:text-box><text:p>%1</text:p>"
                                  "%2</draw:text-box></draw:frame> %3</text:p>")
                       .arg(field("InFrame"), table("FT", 1, {row({cell(field("InFrameTable"))})}),
                            field("B2")))
               .raw(QStringLiteral("<text:p>note<text:note text:id=\"n1\" text:note-class=\"footnote\">"
                                   "<text:note-citation>1</text:note-citation><text:note-body><text:p>%1"
                                   "</text:p></text:note-body></text:note></text:p>")
                        .arg(field("InNote")))
               .raw(table("T1", 2,
                          {row({cell(field("A1")), cell(field("B1x"))}),
                           row({cell(QStringLiteral("none")), cell(field("B2x"))})}))
               .raw(QStringLiteral("<text:p>%1</text:p>").arg(field("After")))
               .bytes()
        << QStringList{"B1", "C1", "B2", "A1", "B1x", "B2x", "After"};
    // The inner table is read where it stands, before the walk goes on to the next outer cell: N1
    // and N2 come between Outer and Right. N1 is the name of the inner table as well as of a
    // field, which must not confuse the two.
    QTest::newRow("table in a table")
        << FlatDoc()
               .raw(table("T1", 2,
                          {row({QStringLiteral("<table:table-cell><text:p>%1</text:p>%2<text:p/>"
                                               "</table:table-cell>")
                                    .arg(field("Outer"),
                                         table("N1", 2, {row({cell(field("N1")), cell(field("N2"))})})),
                                cell(field("Right"))})}))
               .raw(QStringLiteral("<text:p>%1</text:p>").arg(field("End")))
               .bytes()
        << QStringList{"Outer", "N1", "N2", "Right", "End"};
    // Hidden text is still part of the document, so its field keeps its place between the two
    // visible ones.
    QTest::newRow("hidden section")
        << FlatDoc()
               .textField("Before", "r")
               .raw(QStringLiteral("<text:section text:name=\"S1\" text:display=\"none\"><text:p>%1</text:p>"
                                   "</text:section>")
                        .arg(field("Hidden")))
               .textField("After", "r")
               .bytes()
        << QStringList{"Before", "Hidden", "After"};
    // The deleted text is still in the body, between the two change marks that point to the region
    // ct1. Until the deletion is accepted its field counts like any other.
    QTest::newRow("tracked deletion")
        << FlatDoc()
               .raw(QStringLiteral(
                   "<text:tracked-changes><text:changed-region text:id=\"ct1\"><text:deletion>"
                   "<office:change-info><dc:creator>x</dc:creator><dc:date>2020-01-01T00:00:00</dc:date>"
                   "</office:change-info></text:deletion></text:changed-region></text:tracked-changes>"))
               .textField("Before", "r")
               .raw(QStringLiteral("<text:p>gone <text:change-start text:change-id=\"ct1\"/>%1"
                                   "<text:change-end text:change-id=\"ct1\"/></text:p>")
                        .arg(field("Deleted")))
               .bytes()
        << QStringList{"Before", "Deleted"};
    // A check box without a name of its own takes the innermost bookmark around it, also one that
    // opens before its table and closes after it.
    QTest::newRow("named by a bookmark around a table")
        << FlatDoc()
               .raw(QStringLiteral("<text:p><text:bookmark-start text:name=\"Outer\"/>start</text:p>"))
               .raw(table("T1", 1,
                          {row({cell(QStringLiteral(
                              "<field:fieldmark text:name=\"__Fieldmark__9\" "
                              "field:type=\"vnd.oasis.opendocument.field.FORMCHECKBOX\">"
                              "<field:param field:name=\"Checkbox_Checked\" field:value=\"true\"/>"
                              "</field:fieldmark>"))})}))
               .raw(QStringLiteral("<text:p>end<text:bookmark-end text:name=\"Outer\"/></text:p>"))
               .checkBoxInBookmark("Inner", false)
               .bytes()
        << QStringList{"Outer", "Inner"};
}

void TestMacroTemplateFields::fieldsOfTheBodyAndItsTables()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, names);
    std::unique_ptr<Document> doc = m_fx.office().loadBytes(document);
    QCOMPARE(reportedNames(m_fx.call(*doc, "GetFormFields")), names);
    // The office library's own walk agrees.
    QStringList walked;
    // Compares names and order in a second, independent way, so an expectation that fits only the
    // macro would be noticed.
    for (const FormField& f : doc->formFields())
        walked.append(f.name);
    QCOMPARE(walked, names);
}

// Within one fill the fields found first serve the later calls, as long as they are all there:
// a text written over a field takes it away, and a linked file brings fields of its own.
void TestMacroTemplateFields::fillKeepsFieldsWhileTheyLast()
{
    // The file to link in is written first, since SetLinks is given only its path. Its one field
    // has a name that does not occur in the main document.
    const QString linked = m_fx.filePath(QStringLiteral("withfield.odt"));
    m_fx.office()
        .loadBytes(FlatDoc().textField("FromFile", "in file").bytes())
        ->storeToFile(linked, Format::Odt);
    // The bookmark Over encloses the field Inner, so writing a text to Over removes the field with
    // the old content. Stays lies outside and must survive.
    std::unique_ptr<Document> doc =
        m_fx.load(FlatDoc()
                      .raw(QStringLiteral("<text:p><text:bookmark-start text:name=\"Over\"/>x %1 y"
                                          "<text:bookmark-end text:name=\"Over\"/></text:p>")
                               .arg(field("Inner")))
                      .textField("Stays", "s")
                      .bookmark("Files", "[files]"));
    // From here to EndFill the calls belong together, and the fields found by one may be used by
    // the next.
    m_fx.call(*doc, "BeginFill");
    // This first search is what the later calls could wrongly go on using; without it the test
    // would prove nothing about kept fields.
    QCOMPARE(reportedNames(m_fx.call(*doc, "GetFormFields")), (QStringList{"Inner", "Stays"}));

    m_fx.call(*doc, "SetBookMarks", {bookmarkArray({{"Over", "plain"}})});
    // Inner is gone from the document, so the earlier list of two may no longer be given.
    QCOMPARE(reportedNames(m_fx.call(*doc, "GetFormFields")), QStringList{"Stays"});

    // The value of the item is an array itself: ["Files", [1, path]].
    m_fx.call(*doc, "SetLinks", {valueArray({{"Files", fileArray({linked})}})});
    // FromFile comes second because the bookmark Files stands behind Stays in the text. This is
    // the opposite case: no field was lost, but one was added.
    QCOMPARE(reportedNames(m_fx.call(*doc, "GetFormFields")), (QStringList{"Stays", "FromFile"}));
    // The items are in the reverse order of the fields, so they have to be matched by name. The
    // field that came with the file is written like the document's own.
    m_fx.call(*doc, "SetFormFields", {pairArray({{"FromFile", "set"}, {"Stays", "too"}})});
    // An empty text means that no call of the fill had an error.
    QCOMPARE(m_fx.call(*doc, "EndFill"), QVariant(QString()));

    const QList<FormField> after = m_fx.reloaded(*doc)->formFields();
    QCOMPARE(fieldsNamed(after, QStringLiteral("FromFile")).value(0).result, QStringLiteral("set"));
    QCOMPARE(fieldsNamed(after, QStringLiteral("Stays")).value(0).result, QStringLiteral("too"));
    QCOMPARE(after.size(), 2);
}

// Each call still reports its own errors; the fill tells all of them, by macro, at its end.
void TestMacroTemplateFields::fillTellsItsErrorsAtTheEnd()
{
    // The two markers of split stand in different texts, the start in a body paragraph and the end
    // in a table cell. The macro reports that item, which gives the test an error to follow.
    std::unique_ptr<Document> doc = m_fx.load(
        FlatDoc()
            .raw("<text:p>a <text:bookmark text:name=\"split_Start\"/></text:p>")
            .raw("<table:table><table:table-column/><table:table-row><table:table-cell><text:p>"
                 "<text:bookmark text:name=\"split_End\"/></text:p></table:table-cell></table:table-row>"
                 "</table:table>")
            .bookmark("name", "n"));
    m_fx.call(*doc, "BeginFill");
    // Called directly and not through the fixture's call(), which would ask for the errors itself
    // and print the expected one as a warning.
    m_fx.macros().callMacroFor(*doc, macroName(QStringLiteral("SetBookMarks")),
                               {bookmarkArray({{"split", "x"}, {"name", "written"}})});
    QVERIFY(m_fx.macroErrors().contains(QLatin1String("item split")));
    m_fx.call(*doc, "GetFormFields");
    // After a call without errors MacroErrors is empty again, although the fill has not ended and
    // still remembers the earlier error.
    QVERIFY(m_fx.macroErrors().isEmpty());
    const QString told = m_fx.macros().callMacroFor(*doc, macroName(QStringLiteral("EndFill"))).toString();
    // The collected text names the macro first and then its message, so the reader can tell which
    // call went wrong even after several.
    QVERIFY2(told.startsWith(QLatin1String("SetBookMarks: item split")), qPrintable(told));
    // The macro was called once and had one faulty item, so its name may not be repeated.
    QCOMPARE(told.count(QLatin1String("SetBookMarks: ")), 1);
    // Macros that ran without an error are not mentioned at all.
    QVERIFY2(!told.contains(QLatin1String("GetFormFields")), qPrintable(told));
    // Ended: the next fill starts with nothing to tell.
    QCOMPARE(m_fx.call(*doc, "BeginFill"), QVariant(QString()));
    // A fill with no calls in between has nothing to tell either, so the earlier error has not
    // been carried over.
    QCOMPARE(m_fx.call(*doc, "EndFill"), QVariant(QString()));
}

DV_TEST_GUILESS_MAIN(TestMacroTemplateFields)
#include "test_macrotemplatefields.moc"
