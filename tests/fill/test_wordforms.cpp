// Word's legacy form fields in the XML: found in document order with their names, kinds and
// results; set by name (the first of a name) or by place, keeping the run formatting and every
// other byte of the part; named again in w:ffData/w:name. On small parts and on real Word files.

#include "../common/testrun.h"
#include "fill/ooxml/wordforms.h"
#include "fill/package.h"
#include "fill/xml.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using fill::Answers;
using fill::ooxml::WordFormField;

namespace {

// Wraps body content into a complete main part. The mc namespace is declared beside w because the
// text box in sampleForm uses mc:AlternateContent.
QByteArray part(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>" +
           body + "</w:body></w:document>";
}

// A text field spread over runs as Word does it: begin with the field's data, instruction,
// separator, result, end. The name and the result go in unescaped, so the result has to be
// complete runs or empty.
QByteArray textField(const QByteArray& name, const QByteArray& result, const QByteArray& rPr = {})
{
    return "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"" + name +
           "\"/><w:enabled/><w:textInput/></w:ffData></w:fldChar></w:r>"
           "<w:r><w:instrText xml:space=\"preserve\"> FORMTEXT </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
           result + "<w:r>" + rPr + "<w:fldChar w:fldCharType=\"end\"/></w:r>";
}

QByteArray checkBox(const QByteArray& name, const QByteArray& state)
{
    // A null name leaves w:name out altogether, which gives a field without a name. An empty name
    // that is not null would still write the element, with an empty value.
    const QByteArray ffName = name.isNull() ? QByteArray() : "<w:name w:val=\"" + name + "\"/>";
    // No separator and no result run follow the instruction: the state of a check box is kept in
    // its w:checkBox element, where the caller puts w:default, w:checked or both.
    return "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData>" + ffName +
           "<w:enabled/><w:checkBox><w:sizeAuto/>" + state +
           "</w:checkBox></w:ffData></w:fldChar></w:r>"
           "<w:r><w:instrText xml:space=\"preserve\"> FORMCHECKBOX </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

// The list is the inner XML of w:ddList: an optional w:result with the index of the chosen entry,
// then the entries.
QByteArray dropDown(const QByteArray& name, const QByteArray& list)
{
    return "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"" + name + "\"/><w:ddList>" +
           list +
           "</w:ddList></w:ffData></w:fldChar></w:r>"
           "<w:r><w:instrText xml:space=\"preserve\"> FORMDROPDOWN </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

// The text on both sides of the field is there so that a change outside the field shows when bytes
// are compared.
QByteArray paragraph(const QByteArray& content)
{
    return "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r>" + content +
           "<w:r><w:t xml:space=\"preserve\"> after</w:t></w:r></w:p>";
}

// One result, "old value", split over a bold and an italic run. After a fill the formatting tells
// which of the two runs was kept.
const QByteArray kBoldRun = "<w:r><w:rPr><w:b/></w:rPr><w:t>old </w:t></w:r>"
                            "<w:r><w:rPr><w:i/></w:rPr><w:t>value</w:t></w:r>";

// A form with one field of each kind, a repeated name, a field without a name, a page number
// field between them and a field in a text box.
QByteArray sampleForm()
{
    // By place the fields are 1 Name, 2 Agree, 3 Agree, 4 without a name, 5 Color and 6 Boxed. The
    // PAGE field doesn't count, and Boxed counts once although it is written twice, in the Choice
    // and again in the Fallback. Tests rely on these places, so a field added in the middle shifts
    // the numbers they use.
    return part(paragraph(textField("Name", kBoldRun)) +
                paragraph(checkBox("Agree", "<w:default w:val=\"1\"/>")) +
                paragraph("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                          "<w:r><w:instrText> PAGE </w:instrText></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>3</w:t></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
                paragraph(checkBox("Agree", "<w:default w:val=\"0\"/><w:checked/>")) +
                paragraph(checkBox(QByteArray(), "<w:default w:val=\"0\"/>")) +
                paragraph(dropDown("Color", "<w:result w:val=\"2\"/><w:listEntry w:val=\"red\"/>"
                                            "<w:listEntry w:val=\"green\"/><w:listEntry w:val=\"blue\"/>")) +
                "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><w:txbxContent>" +
                paragraph(textField("Boxed", "<w:r><w:t>in box</w:t></w:r>")) +
                "</w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent>" +
                paragraph(textField("Boxed", "<w:r><w:t>in box</w:t></w:r>")) +
                "</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>");
}

// The document is passed in because a pugi::xml_document can't be copied and its nodes live no
// longer than it does.
void parse(pugi::xml_document& doc, const QByteArray& text)
{
    fill::xml::parse(doc, text, QStringLiteral("word/document.xml"), QStringLiteral("test.docx"));
}

QList<WordFormField> fieldsOf(const QByteArray& text)
{
    // This document is gone when the function returns. Tests therefore use the names, kinds,
    // values and entries of the returned fields, and nothing that would need the tree.
    pugi::xml_document doc;
    parse(doc, text);
    return fill::ooxml::formFields(doc);
}

// One full round: parse, set the values, write. With an empty list it returns the input as the
// writer puts it out, which serves as the baseline for "nothing changed".
QByteArray filled(const QByteArray& text, const QList<Answers::FormField>& values)
{
    pugi::xml_document doc;
    parse(doc, text);
    fill::ooxml::setFormFields(doc, values);
    return fill::xml::write(doc);
}

Answers::FormField named(const QString& name, const QString& value)
{
    // Place 0 means that the name decides. Real places count from 1, so 0 can't be mistaken for
    // one.
    return {name, 0, value};
}

Answers::FormField at(int position, const QString& value)
{
    // With an empty name the place decides. It counts from 1, while the lists that formFields
    // returns are indexed from 0: at(4, ...) sets what is read back as fields[3].
    return {QString(), position, value};
}

QString real(const QString& name)
{
    return QStringLiteral(DORVALIS_FIXTURES_REAL) + QLatin1Char('/') + name;
}

// Returns an empty array when the file is missing and leaves the skipping to the caller, because
// QSKIP ends just the function it stands in.
QByteArray readRealOrSkip(const QString& name)
{
    QFile file(real(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

class TestWordForms : public QObject
{
    Q_OBJECT

private slots:
    void fieldsInDocumentOrder()
    {
        const QList<WordFormField> fields = fieldsOf(sampleForm());
        // The sample has eight complex fields. Without the PAGE field and the second copy of
        // Boxed, six are left.
        QCOMPARE(fields.size(), 6);
        QCOMPARE(fields[0].kind, WordFormField::Text);
        QCOMPARE(fields[0].name, QStringLiteral("Name"));
        QCOMPARE(fields[0].value, QStringLiteral("old value"));
        QCOMPARE(fields[1].kind, WordFormField::CheckBox);
        QCOMPARE(fields[1].name, QStringLiteral("Agree"));
        QCOMPARE(fields[1].value, QStringLiteral("1")); // its default
        QCOMPARE(fields[2].name, QStringLiteral("Agree"));
        QCOMPARE(fields[2].value, QStringLiteral("1")); // checked beats the default
        QCOMPARE(fields[3].name, QString());
        QCOMPARE(fields[3].value, QStringLiteral("0"));
        QCOMPARE(fields[4].kind, WordFormField::DropDown);
        QCOMPARE(fields[4].entries, QStringList({"red", "green", "blue"}));
        // The stored result is 2 and counts from zero: red is 0, green 1, blue 2.
        QCOMPARE(fields[4].value, QStringLiteral("blue"));
        QCOMPARE(fields[5].name, QStringLiteral("Boxed"));
        // Boxed sits inside w:txbxContent and is marked as being in a frame; Name stands directly
        // in the body and is not.
        QVERIFY(fields[5].inFrame);
        QVERIFY(!fields[0].inFrame);
    }

    // Writers split instructions and nest fields in results; a field that never ends is none.
    void fieldsAsWritersSplitThem()
    {
        // Two difficulties in one field. The instruction comes as " FORM" and "TEXT " and is
        // recognised when the pieces are joined, and the result's run lies one level deeper,
        // inside a hyperlink.
        const QByteArray split = "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"A\"/>"
                                 "<w:textInput/></w:ffData></w:fldChar></w:r>"
                                 "<w:r><w:instrText> FORM</w:instrText></w:r><w:r><w:instrText>TEXT "
                                 "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                                 "<w:hyperlink><w:r><w:t>linked</w:t></w:r></w:hyperlink>"
                                 "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
        // Placed last in the document below, so that no end mark of a later field could close it.
        const QByteArray unended = "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"B\"/>"
                                   "<w:textInput/></w:ffData></w:fldChar></w:r>"
                                   "<w:r><w:instrText> FORMTEXT </w:instrText></w:r>";
        // ffData under another instruction is no form field.
        const QByteArray other = "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"C\"/>"
                                 "</w:ffData></w:fldChar></w:r><w:r><w:instrText> REF x </w:instrText></w:r>"
                                 "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
        const QList<WordFormField> fields =
            fieldsOf(part("<w:p>" + split + other + "</w:p>" + paragraph(textField("D", "")) + "<w:p>" +
                          unended + "</w:p>"));
        // Of the four fields written, A and D are left: C has the wrong instruction and B never
        // ends. D has a separator and an end with nothing between them, so its value is empty.
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields[0].name, QStringLiteral("A"));
        QCOMPARE(fields[0].value, QStringLiteral("linked"));
        QCOMPARE(fields[1].name, QStringLiteral("D"));
        QCOMPARE(fields[1].value, QString());
    }

    // The first result run's formatting stays, the others go; nothing outside the fields changes.
    void textResultKeepsItsFormatting()
    {
        const QByteArray text = sampleForm();
        const QByteArray out =
            filled(text, {named(QStringLiteral("Name"), QStringLiteral("Jane <Doe> & Co"))});
        QCOMPARE(fieldsOf(out)[0].value, QStringLiteral("Jane <Doe> & Co"));
        // The new run stands between the separator and the end mark. It has the bold of the first
        // old run, the italic run is gone, and "<", ">" and "&" are escaped.
        const QByteArray expected =
            "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:rPr><w:b/></w:rPr>"
            "<w:t xml:space=\"preserve\">Jane &lt;Doe&gt; &amp; Co</w:t></w:r><w:r><w:fldChar "
            "w:fldCharType=\"end\"/>";
        QVERIFY2(out.contains(expected), out.constData());
        // Compares the bytes from the start of the body up to the first FORMTEXT with the input
        // itself, not with a rewritten copy, so the writer too has to leave them as they were. The
        // XML declaration and the root element are not part of the comparison.
        QCOMPARE(
            out.mid(out.indexOf("<w:body>")).left(out.indexOf("FORMTEXT") - out.indexOf("<w:body>")),
            text.mid(text.indexOf("<w:body>")).left(text.indexOf("FORMTEXT") - text.indexOf("<w:body>")));
        // From the first end mark to the end of the part, which takes in the other fields.
        // Together with the check above, just the stretch between the instruction and the end mark
        // of Name is free to differ.
        QCOMPARE(out.mid(out.indexOf("<w:fldChar w:fldCharType=\"end\"/>")),
                 text.mid(text.indexOf("<w:fldChar w:fldCharType=\"end\"/>")));
    }

    void textValuesWrittenSafely_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("markup") << "a<b>&\"'"
                                << "a<b>&\"'";
        // Characters that XML 1.0 doesn't allow are dropped and the letters around them stay. The
        // literal is split before "b" because "b" is a hex digit and would otherwise be read as
        // part of \x1f.
        QTest::newRow("control characters") << QStringLiteral("a\x01\x1f"
                                                              "b\x0b")
                                            << "ab";
        // A tab and a line break survive as such, and "\r\n" comes back as a single "\n".
        QTest::newRow("tab and line break") << "a\tb\r\nc"
                                            << "a\tb\nc";
        QTest::newRow("right to left and emoji") << QStringLiteral("שלום 😀") << QStringLiteral("שלום 😀");
        // Half of a surrogate pair stands for no character and has no valid UTF-8 form, so it is
        // left out and the "x" after it is kept.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x"
                                        << "x";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("long") << QString(100000, QLatin1Char('z')) << QString(100000, QLatin1Char('z'));
    }

    void textValuesWrittenSafely()
    {
        QFETCH(QString, value);
        QFETCH(QString, readBack);
        // Place 1 is the Name field, whose old result has two runs. Each value therefore replaces
        // existing text and is read back at index 0.
        const QByteArray out = filled(sampleForm(), {at(1, value)});
        pugi::xml_document doc;
        parse(doc, out); // well-formed
        QCOMPARE(fill::ooxml::formFields(doc)[0].value, readBack);
    }

    // Without a separator or a result, the field gets both, formatted as its begin.
    void textResultAdded()
    {
        // The underline is on the begin run, the one place from which formatting can be taken when
        // there is no result run.
        const QByteArray bare = "<w:r><w:rPr><w:u/></w:rPr><w:fldChar w:fldCharType=\"begin\"><w:ffData>"
                                "<w:name w:val=\"T\"/><w:textInput/></w:ffData></w:fldChar></w:r>"
                                "<w:r><w:instrText> FORMTEXT </w:instrText></w:r>"
                                "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
        // The two starting points are a field without a separator and one with a separator but no
        // result. Either way the result run has to follow directly on the separator.
        for (const QByteArray& field : {bare, textField("T", "")}) {
            const QByteArray out =
                filled(part("<w:p>" + field + "</w:p>"), {named(QStringLiteral("T"), "new")});
            // value(0) gives a default field when the list is empty, so a field that was lost
            // fails the comparison and doesn't crash the test.
            QCOMPARE(fieldsOf(out).value(0).value, QStringLiteral("new"));
            QVERIFY2(out.contains("<w:fldChar w:fldCharType=\"separate\"/></w:r><w:r>"), out.constData());
        }
        // The formatting is checked outside the loop because only the bare field has an underline
        // to pass on.
        const QByteArray out = filled(part("<w:p>" + bare + "</w:p>"), {named(QStringLiteral("T"), "new")});
        QVERIFY2(out.contains("<w:r><w:rPr><w:u/></w:rPr><w:t xml:space=\"preserve\">new</w:t></w:r>"),
                 out.constData());
    }

    void checkBoxes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("state");
        // "true" in small or capital letters and "1" tick the box. The other values here, "yes"
        // and the empty one among them, clear it.
        QTest::newRow("true") << "true"
                              << "1";
        QTest::newRow("TRUE") << "TRUE"
                              << "1";
        QTest::newRow("1") << "1"
                           << "1";
        QTest::newRow("0") << "0"
                           << "0";
        QTest::newRow("yes") << "yes"
                             << "0";
        QTest::newRow("empty") << ""
                               << "0";
    }

    // A name sets the first field of that name; the second Agree is reached by its place.
    void checkBoxes()
    {
        QFETCH(QString, value);
        QFETCH(QString, state);
        // Two values are set in one call. The name Agree reaches the first field of that name, at
        // index 1, and place 4 reaches the unnamed one, at index 3. The second Agree between them
        // stays ticked. The first Agree is ticked by default, so the rows that expect "0" also
        // show that a written state beats the default.
        const QList<WordFormField> fields =
            fieldsOf(filled(sampleForm(), {named(QStringLiteral("Agree"), value), at(4, value)}));
        QCOMPARE(fields[1].value, state);
        QCOMPARE(fields[2].value, QStringLiteral("1"));
        QCOMPARE(fields[3].value, state);
        // Place 3 reaches the second Agree, which its name can't. Its w:checked without a value
        // counts as ticked and has to turn into "0", while the first Agree keeps its default of
        // "1".
        const QList<WordFormField> second = fieldsOf(filled(sampleForm(), {at(3, QStringLiteral("0"))}));
        QCOMPARE(second[1].value, QStringLiteral("1"));
        QCOMPARE(second[2].value, QStringLiteral("0"));
    }

    void dropDowns_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("an entry") << "red"
                                  << "red";
        QTest::newRow("another") << "green"
                                 << "green";
        // A value that is not in the list leaves the choice as it was, blue. The comparison heeds
        // case, so "Red" doesn't choose red.
        QTest::newRow("no entry") << "purple"
                                  << "blue";
        QTest::newRow("case differs") << "Red"
                                      << "blue";
    }

    void dropDowns()
    {
        QFETCH(QString, value);
        QFETCH(QString, chosen);
        QCOMPARE(fieldsOf(filled(sampleForm(), {named(QStringLiteral("Color"), value)}))[4].value, chosen);
        // Without a result element the first entry is shown until one is chosen.
        const QByteArray fresh =
            part(paragraph(dropDown("D", "<w:listEntry w:val=\"red\"/><w:listEntry w:val=\"green\"/>")));
        QCOMPARE(fieldsOf(fresh)[0].value, QStringLiteral("red"));
        // "green" is the one value here that visibly changes this field. "red" chooses the entry
        // already shown, and "purple" and "Red" match nothing, so the first entry stays.
        QCOMPARE(fieldsOf(filled(fresh, {named(QStringLiteral("D"), value)}))[0].value,
                 value == QLatin1String("green") ? QStringLiteral("green") : QStringLiteral("red"));
    }

    void valuesOfNoFieldAreLeft()
    {
        const QByteArray text = sampleForm();
        // An unknown name and the places 0, 7 and -1, all outside 1 to 6. The value at place 0 has
        // neither a name nor a place, and its empty name must not hit the field without a name.
        // The comparison is with a fill of no values, so what the writer does by itself makes no
        // difference.
        QCOMPARE(filled(text, {named(QStringLiteral("Nothing"), "x"), at(0, "x"), at(7, "x"), at(-1, "x")}),
                 filled(text, {}));
    }

    void namesWritten()
    {
        pugi::xml_document doc;
        parse(doc, sampleForm());
        // Names go to the fields in document order. The empty first entry leaves Name alone, Agree
        // is given the name it has, and the unnamed fourth field becomes Third. The list stops
        // after four, so Color and Boxed keep their names. The result is true because something
        // changed.
        QVERIFY(fill::ooxml::setFormFieldNames(doc, {QString(), "First", "Agree", "Third"}));
        // Now each name given is the one the field already has, so nothing is written and the
        // result is false.
        QVERIFY(!fill::ooxml::setFormFieldNames(doc, {"Name", "First", "Agree", "Third"}));
        const QList<WordFormField> fields = fill::ooxml::formFields(doc);
        QCOMPARE(fields[0].name, QStringLiteral("Name"));
        QCOMPARE(fields[1].name, QStringLiteral("First"));
        QCOMPARE(fields[2].name, QStringLiteral("Agree"));
        QCOMPARE(fields[3].name, QStringLiteral("Third"));
        QCOMPARE(fields[4].name, QStringLiteral("Color"));
        // The unnamed field got its name first in its ffData.
        QVERIFY(fill::xml::write(doc).contains("<w:ffData><w:name w:val=\"Third\"/><w:enabled/>"));
    }

    void brokenPackagesRefused()
    {
        // Bytes that are not a zip at all are reported as fill::Unsupported, the same type as for
        // the broken XML below.
        QVERIFY_THROWS_EXCEPTION(fill::Unsupported,
                                 fill::ooxml::packageFormFields("no zip", QStringLiteral("a.docx")));
        fill::PackageWriter writer;
        // This package is a sound zip with an XML part whose elements are never closed, so the
        // error comes from parsing the part. Its message has to name the package the caller passed
        // in.
        writer.add(QStringLiteral("word/document.xml"), "<w:document><w:body>");
        const QByteArray broken = writer.finish();
        try {
            fill::ooxml::withFormFieldNames(broken, {"x"}, QStringLiteral("broken.docx"));
            QFAIL("no error");
        } catch (const fill::Unsupported& e) {
            QVERIFY2(e.message().contains(QLatin1String("broken.docx")), qPrintable(e.message()));
        }
    }

    void realFormsRead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QStringList>("values");
        // The kinds are one letter for each field in document order: T for text, C for a check
        // box, D for a drop-down. Text1 holds five en spaces, which Word shows in a text field not
        // yet filled in, and they are returned untrimmed. The drop-down has no entries and so an
        // empty value.
        QTest::newRow("LegacyForms") << "LegacyForms.docx" << QStringList{"Text1", "Check1", "Dropdown1"}
                                     << "TCD" << QStringList{QString(5, QChar(0x2002)), "0", ""};
        // Names repeat and one field has none, which is reported as an empty name. The lists keep
        // duplicates, so all nine fields are compared one by one.
        QTest::newRow("checkboxes") << "checkboxes.docx"
                                    << QStringList{"Check1", "Check2", "Check3", "Check4", "Check1",
                                                   "Check2", "Check2", "",       "Check2"}
                                    << "CCCCCCCCC"
                                    << QStringList{"0", "1", "0", "1", "0", "1", "1", "0", "1"};
    }

    void realFormsRead()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, names);
        QFETCH(QString, kinds);
        QFETCH(QStringList, values);
        const QByteArray bytes = readRealOrSkip(file);
        if (bytes.isEmpty())
            QSKIP("the real-world fixtures are not here");
        const QList<WordFormField> fields = fill::ooxml::packageFormFields(bytes, file);
        QStringList gotNames, gotValues;
        QString gotKinds;
        for (const WordFormField& field : fields) {
            gotNames.append(field.name);
            gotValues.append(field.value);
            gotKinds.append(field.kind == WordFormField::Text       ? QLatin1Char('T')
                            : field.kind == WordFormField::CheckBox ? QLatin1Char('C')
                                                                    : QLatin1Char('D'));
        }
        // Comparing whole lists checks the number and the order of the fields as well as their
        // content.
        QCOMPARE(gotNames, names);
        QCOMPARE(gotKinds, kinds);
        QCOMPARE(gotValues, values);
    }

    // Names written into a real file; every other part keeps its bytes.
    void realNamesWritten()
    {
        const QString file = QStringLiteral("checkboxes.docx");
        const QByteArray bytes = readRealOrSkip(file);
        if (bytes.isEmpty())
            QSKIP("the real-world fixtures are not here");
        // One name for each of the nine fields in this file, so repeated names and the missing one
        // are all replaced by distinct names.
        QStringList names;
        for (int i = 1; i <= 9; ++i)
            names.append(QStringLiteral("Box%1").arg(i));
        const QByteArray renamed = fill::ooxml::withFormFieldNames(bytes, names, file);
        QStringList got;
        for (const WordFormField& field : fill::ooxml::packageFormFields(renamed, file))
            got.append(field.name);
        QCOMPARE(got, names);
        // The list of entries is compared first, which also fixes their order. The loop then
        // compares the unpacked content of each part except the one with the fields.
        const fill::Package before(bytes, file), after(renamed, file);
        QCOMPARE(after.entries(), before.entries());
        for (const QString& entry : before.entries()) {
            if (entry != QLatin1String("word/document.xml"))
                QCOMPARE(after.read(entry), before.read(entry));
        }
        // Writing the names that are already there returns the package byte for byte, so saving
        // twice doesn't alter a document.
        QCOMPARE(fill::ooxml::withFormFieldNames(renamed, names, file), renamed);
    }

    // Every check box of a real form ticked by name and by place, the text field and the
    // drop-down of another set, read back as set.
    void realFormsFilled()
    {
        const QByteArray legacy = readRealOrSkip(QStringLiteral("LegacyForms.docx"));
        if (legacy.isEmpty())
            QSKIP("the real-world fixtures are not here");
        const fill::Package package(legacy, QStringLiteral("LegacyForms.docx"));
        pugi::xml_document doc;
        // Only the main part is taken out and filled. The result is read from the same tree and
        // never packed again.
        parse(doc, package.read(QStringLiteral("word/document.xml")));
        fill::ooxml::setFormFields(doc, {named(QStringLiteral("Text1"), QStringLiteral("filled")),
                                         named(QStringLiteral("Check1"), QStringLiteral("true")),
                                         named(QStringLiteral("Dropdown1"), QStringLiteral("x"))});
        const QList<WordFormField> fields = fill::ooxml::formFields(doc);
        QCOMPARE(fields[0].value, QStringLiteral("filled"));
        QCOMPARE(fields[1].value, QStringLiteral("1"));
        // "x" can't be chosen from an empty list, so the drop-down stays empty and the other two
        // values are set all the same.
        QCOMPARE(fields[2].value, QString()); // no entries to choose from
        // The result run keeps Word's noProof.
        QVERIFY(fill::xml::write(doc).contains(
            "<w:r><w:rPr><w:noProof/></w:rPr><w:t xml:space=\"preserve\">filled</w:t></w:r>"));
    }
};

DV_TEST_GUILESS_MAIN(TestWordForms)
#include "test_wordforms.moc"
