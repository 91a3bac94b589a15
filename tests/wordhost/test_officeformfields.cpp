// Legacy form fields of real Word files and of documents made here: names, results, check box
// states and date formats, read back after storing.

#include "officetest.h"
#include "../common/testrun.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace office;
using namespace officetest;

// The tests with "real" in their names load Word files from a fixture folder and are skipped where
// those are missing; the others build their form with FlatOdt and run everywhere. Fields are
// addressed by their position among all fields of the document, and formFieldIndex() turns a name
// into that position. Changes are judged on a stored and reloaded copy, not on the document they
// were made in.
class TestOfficeFormFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void realTextFieldsOfAWordFile_data();
    void realTextFieldsOfAWordFile();
    void realCheckBoxNamesFromParameters();
    void realCheckBoxNamesFromBookmarks();
    void realCheckBoxStatesOfADocxForm();
    void fieldsMadeHere_data();
    void fieldsMadeHere();
    void wrongKindOfFieldIsRefused();

private:
    // Gives null if the fixture is missing; callers have to check that before they use the
    // document.
    std::unique_ptr<Document> loadFixture(const QString& name);
    static QStringList names(const QList<FormField>& fields, FormFieldType type);

    // Has to outlive the office that keeps its data there, hence declared before it.
    QTemporaryDir m_dir;
    std::unique_ptr<Office> m_office;
};

void TestOfficeFormFields::initTestCase()
{
    QVERIFY(m_dir.isValid());
    OfficeOptions options;
    options.dataDir = m_dir.path();
    m_office = std::make_unique<Office>(options);
    m_office->ensureRunning();
}

void TestOfficeFormFields::cleanupTestCase()
{
    m_office.reset();
}

std::unique_ptr<Document> TestOfficeFormFields::loadFixture(const QString& name)
{
    const QString path = fixture(name);
    // The decision to skip is left to the caller: QSKIP returns from the function it stands in, so
    // here it could not end the test.
    if (!QFileInfo::exists(path))
        return nullptr;
    // The office gets the bytes and not the path, so no test can change the fixture itself.
    return m_office->loadBytes(readFile(path));
}

// Keeps the order of the fields. A field without a name adds an empty string, so the size of the
// result is still the number of fields of that type.
QStringList TestOfficeFormFields::names(const QList<FormField>& fields, FormFieldType type)
{
    QStringList result;
    for (const FormField& f : fields) {
        if (f.type == type)
            result.append(f.name);
    }
    return result;
}

void TestOfficeFormFields::realTextFieldsOfAWordFile_data()
{
    QTest::addColumn<Format>("format");
    QTest::newRow("doc") << Format::Doc;
    QTest::newRow("docx") << Format::Docx;
    QTest::newRow("odt") << Format::Odt;
}

void TestOfficeFormFields::realTextFieldsOfAWordFile()
{
    QFETCH(Format, format);
    // The source is the same .doc in every row; the row's format decides only how it is stored.
    const auto doc = loadFixture(QStringLiteral("Bug47286.doc"));
    if (!doc)
        QSKIP("the real-world fixtures are not here");
    const QList<FormField> fields = doc->formFields();
    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected << QStringLiteral("Text%1").arg(i);
    QCOMPARE(names(fields, FormFieldType::Text), expected);
    // Together with the comparison above this says that the document has text fields only, so a
    // field's position equals its place in the list of names.
    QCOMPARE(fields.size(), 12);
    // Word's empty form field: five en spaces.
    QCOMPARE(fields.at(2).result, QString(5, QChar(0x2002)));

    // Positions count from zero, so "Text3" is 2.
    const int third = doc->formFieldIndex(QStringLiteral("Text3"));
    QCOMPARE(third, 2);
    // An umlaut and an ampersand: the "&" must be escaped in the XML of docx and odt and come back
    // as a single character.
    doc->setFormFieldResult(third, QStringLiteral("Müller & Söhne"));
    // Emptied on purpose, to tell a truly empty result from Word's five en spaces: after storing,
    // field 11 must be empty while the untouched field 3 still has its spaces.
    doc->setFormFieldResult(doc->formFieldIndex(QStringLiteral("Text12")), QString());

    const auto back = roundTrip(*m_office, *doc, format);
    const QList<FormField> after = back->formFields();
    QCOMPARE(after.size(), 12);
    QCOMPARE(after.at(2).type, FormFieldType::Text);
    QCOMPARE(after.at(2).result, QStringLiteral("Müller & Söhne"));
    QCOMPARE(after.at(11).result, QString());
    QCOMPARE(after.at(3).result, QString(5, QChar(0x2002)));
    // The result is part of the document's running text too, not just a value kept with the field.
    QVERIFY(back->text().contains(QStringLiteral("Müller & Söhne")));
}

void TestOfficeFormFields::realCheckBoxNamesFromParameters()
{
    const auto doc = loadFixture(QStringLiteral(
        "au.edu.utas.www___data_assets_word_doc_0003_154335_International-Travel-Approval-Request-Form.doc"));
    if (!doc)
        QSKIP("the real-world fixtures are not here");
    // These names have gaps, and their order is not claimed to be that of the document. Both lists
    // are sorted the same way before comparing, so a missing, additional or doubled name still
    // shows.
    const QStringList expected = {"Check3",  "Check5",  "Check11", "Check12", "Check14", "Check15",
                                  "Check16", "Check17", "Check19", "Check20", "Check21", "Check22"};
    QStringList found = names(doc->formFields(), FormFieldType::CheckBox);
    found.sort();
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(found, sorted);

    // This is the position among all fields, and the form has other kinds than check boxes; it
    // must not be used as an index into the list of check box names.
    const int index = doc->formFieldIndex(QStringLiteral("Check15"));
    QVERIFY(index >= 0);
    QVERIFY(!doc->formFields().at(index).checked);
    doc->setFormFieldChecked(index, true);

    const auto odt = roundTrip(*m_office, *doc, Format::Odt);
    // ODF keeps the names, so looking up Check15 again must lead to the same position. Check16
    // serves as the counter-check that no other box was switched along with it.
    QCOMPARE(odt->formFieldIndex(QStringLiteral("Check15")), index);
    QVERIFY(odt->formFields().at(index).checked);
    QVERIFY(!odt->formFields().at(odt->formFieldIndex(QStringLiteral("Check16"))).checked);
    QCOMPARE(names(odt->formFields(), FormFieldType::DropDown).size(), 1);

    // The office's Word export drops check box names; the states stay in their places.
    const QList<FormField> doc97 = roundTrip(*m_office, *doc, Format::Doc)->formFields();
    // Without names only the position tells which box is which, and that works only if no field
    // was lost or added; hence the count comes first.
    QCOMPARE(doc97.size(), doc->formFields().size());
    for (int i = 0; i < doc97.size(); ++i) {
        // The fixture has no box ticked at the start, so after the change just the one at index
        // may be on.
        if (doc97.at(i).type == FormFieldType::CheckBox)
            QCOMPARE(doc97.at(i).checked, i == index);
    }
}

void TestOfficeFormFields::realCheckBoxNamesFromBookmarks()
{
    const auto doc = loadFixture(QStringLiteral("017091.docx"));
    if (!doc)
        QSKIP("the real-world fixtures are not here");
    // Check1 to Check14 without Check10, which makes 13 names. The comparison is not sorted, so
    // the order in the document counts here.
    QStringList expected;
    for (int i = 1; i <= 14; ++i) {
        if (i != 10)
            expected << QStringLiteral("Check%1").arg(i);
    }
    QCOMPARE(names(doc->formFields(), FormFieldType::CheckBox), expected);
    // The office's own names are generated, not Word's.
    QVERIFY(doc->formFields().at(0).fieldmarkName != QStringLiteral("Check1"));

    const int seventh = doc->formFieldIndex(QStringLiteral("Check7"));
    doc->setFormFieldChecked(seventh, true);
    const QList<FormField> odt = roundTrip(*m_office, *doc, Format::Odt)->formFields();
    QCOMPARE(names(odt, FormFieldType::CheckBox), expected);
    // Goes over all fields without asking for their type: just Check7 may be ticked, in the whole
    // document.
    for (const FormField& f : odt)
        QCOMPARE(f.checked, f.name == QStringLiteral("Check7"));
    // Names are not compared for docx; the changed box is recognised by the position it had before
    // storing.
    const QList<FormField> docx = roundTrip(*m_office, *doc, Format::Docx)->formFields();
    QCOMPARE(docx.size(), odt.size());
    for (int i = 0; i < docx.size(); ++i)
        QCOMPARE(docx.at(i).checked, i == seventh);
}

void TestOfficeFormFields::realCheckBoxStatesOfADocxForm()
{
    const auto doc = loadFixture(QStringLiteral("checkboxes.docx"));
    if (!doc)
        QSKIP("the real-world fixtures are not here");
    // A list by value, taken before the changes; setFormFieldChecked() below does not alter it, so
    // it still gives the original count.
    const QList<FormField> fields = doc->formFields();
    // Ensures that the positions 0 to 3 exist before at() is used on them, since at() must not be
    // given an index outside the list.
    QVERIFY(fields.size() >= 4);
    // Check1 and Check3 are off by default, Check2 and Check4 on. The office keeps neither a name
    // parameter nor a bookmark for these boxes, so they are known by position only.
    QCOMPARE(fields.at(0).checked, false);
    QCOMPARE(fields.at(1).checked, true);
    QCOMPARE(fields.at(2).checked, false);
    QCOMPARE(fields.at(3).checked, true);
    for (const FormField& f : fields)
        QCOMPARE(f.type, FormFieldType::CheckBox);

    // The first two boxes trade their states, so both directions are stored against the default.
    // Box 3 is left alone and must still be on.
    doc->setFormFieldChecked(0, true);
    doc->setFormFieldChecked(1, false);
    const QList<FormField> after = roundTrip(*m_office, *doc, Format::Docx)->formFields();
    QCOMPARE(after.size(), fields.size());
    QCOMPARE(after.at(0).checked, true);
    QCOMPARE(after.at(1).checked, false);
    QCOMPARE(after.at(3).checked, true);
}

void TestOfficeFormFields::fieldsMadeHere_data()
{
    QTest::addColumn<Format>("format");
    // True where check box names and date fields outlive storing, which here is only ODF.
    QTest::addColumn<bool>("keepsWordNames");
    QTest::newRow("odt") << Format::Odt << true;
    QTest::newRow("docx") << Format::Docx << false;
    QTest::newRow("doc") << Format::Doc << false;
}

void TestOfficeFormFields::fieldsMadeHere()
{
    QFETCH(Format, format);
    QFETCH(bool, keepsWordNames);
    // Four fields at positions 0 to 3. The date field stands last: when a Word format drops it,
    // the positions of the other three stay the same.
    const auto doc =
        m_office->loadBytes(FlatOdt()
                                .paragraph(QStringLiteral("A form"))
                                .textField(QStringLiteral("Name1"), QStringLiteral("nobody"))
                                .checkBox(QStringLiteral("Agree"), false)
                                .checkBox(QStringLiteral("Known"), true)
                                .dateField(QStringLiteral("When"), QStringLiteral("dd.MM.yyyy"),
                                           QStringLiteral("2020-05-17"), QStringLiteral("17.05.2020"))
                                .bytes());
    const QList<FormField> fields = doc->formFields();
    QCOMPARE(fields.size(), 4);
    QCOMPARE(fields.at(0).type, FormFieldType::Text);
    QCOMPARE(fields.at(0).name, QStringLiteral("Name1"));
    QCOMPARE(fields.at(0).result, QStringLiteral("nobody"));
    QCOMPARE(fields.at(1).name, QStringLiteral("Agree"));
    QCOMPARE(fields.at(1).checked, false);
    QCOMPARE(fields.at(2).name, QStringLiteral("Known"));
    QCOMPARE(fields.at(2).checked, true);
    QCOMPARE(fields.at(3).type, FormFieldType::Date);
    QCOMPARE(fields.at(3).name, QStringLiteral("When"));
    QCOMPARE(fields.at(3).dateFormat, QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(fields.at(3).result, QStringLiteral("17.05.2020"));

    // Each field is given something other than what it was loaded with, and the two boxes turn in
    // opposite directions, so a copy that kept or reset the old values cannot pass.
    doc->setFormFieldResult(0, QStringLiteral("Anna Schmidt"));
    doc->setFormFieldChecked(1, true);
    doc->setFormFieldChecked(2, false);
    // The format and the displayed result are set separately. The result is therefore written in
    // the new format by hand, 2021-01-02 for yyyy-MM-dd.
    doc->setFormFieldDateFormat(3, QStringLiteral("yyyy-MM-dd"));
    doc->setFormFieldResult(3, QStringLiteral("2021-01-02"));

    const QList<FormField> after = roundTrip(*m_office, *doc, format)->formFields();
    // The checks up to the branch hold for all three formats; the name of a text field survives
    // even where those of check boxes do not.
    QCOMPARE(after.at(0).name, QStringLiteral("Name1"));
    QCOMPARE(after.at(0).result, QStringLiteral("Anna Schmidt"));
    QCOMPARE(after.at(1).type, FormFieldType::CheckBox);
    QCOMPARE(after.at(1).checked, true);
    QCOMPARE(after.at(2).checked, false);
    if (!keepsWordNames) {
        // Word files from the office carry neither check box names nor date fields.
        QCOMPARE(after.size(), 3);
        return;
    }
    QCOMPARE(after.size(), 4);
    QCOMPARE(after.at(1).name, QStringLiteral("Agree"));
    QCOMPARE(after.at(2).name, QStringLiteral("Known"));
    QCOMPARE(after.at(3).type, FormFieldType::Date);
    QCOMPARE(after.at(3).name, QStringLiteral("When"));
    QCOMPARE(after.at(3).dateFormat, QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(after.at(3).result, QStringLiteral("2021-01-02"));
}

// Each setter works on its own kind of field only: position 0 is the text field, position 1 the
// check box.
void TestOfficeFormFields::wrongKindOfFieldIsRefused()
{
    const auto doc = m_office->loadBytes(FlatOdt()
                                             .textField(QStringLiteral("Name1"), QStringLiteral("x"))
                                             .checkBox(QStringLiteral("Agree"), false)
                                             .bytes());
    DV_EXPECT_ERROR(doc->setFormFieldChecked(0, true), "no check box");
    DV_EXPECT_ERROR(doc->setFormFieldResult(1, QStringLiteral("x")), "takes no text");
    DV_EXPECT_ERROR(doc->setFormFieldDateFormat(0, QStringLiteral("dd")), "no date field");
    // Messages count from one for the reader, so position 5 is reported as number 6.
    DV_EXPECT_ERROR(doc->setFormFieldResult(5, QStringLiteral("x")), "no form field number 6");
    // An unknown name is no error here but gives -1, which callers have to check before using it
    // as a position.
    QCOMPARE(doc->formFieldIndex(QStringLiteral("Nope")), -1);
}

DV_TEST_GUILESS_MAIN(TestOfficeFormFields)
#include "test_officeformfields.moc"
