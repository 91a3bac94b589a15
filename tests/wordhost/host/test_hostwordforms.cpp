// Word form fields keep their Word names in the host: a template made from a real Word form, a
// document made, filled by the fields' names, stored; the names in the stored bytes; the document
// reopened and filled again by the same names.

#include "../../common/testrun.h"
#include "fill/ooxml/wordforms.h"
#include "fill/package.h"
#include "hosttest.h"

#include <QLoggingCategory>

using namespace hosttest;
using fill::ooxml::WordFormField;

namespace {

QString real(const QString& name)
{
    return QStringLiteral(DORVALIS_FIXTURES_REAL "/") + name;
}

// The Word file as a template: the same parts, the main part typed as a template's. entries: the
// drop-downs get these to choose from (the real form's has none).
QByteArray asTemplate(const QByteArray& docx, const QByteArray& entries)
{
    const fill::Package package(docx, QStringLiteral("form.docx"));
    fill::PackageWriter writer;
    for (const QString& entry : package.entries()) {
        QByteArray data = package.read(entry);
        if (entry == QLatin1String("[Content_Types].xml"))
            data.replace("wordprocessingml.document.main+xml", "wordprocessingml.template.main+xml");
        else if (entry == QLatin1String("word/document.xml"))
            data.replace("<w:ddList/>", QByteArray("<w:ddList>" + entries + "</w:ddList>"));
        writer.add(entry, data);
    }
    return writer.finish();
}

// A Word template of the body's paragraphs, as small as the office reads it.
QByteArray wordTemplate(const QByteArray& body)
{
    fill::PackageWriter writer;
    writer.add(QStringLiteral("[Content_Types].xml"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
               "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" "
               "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
               "vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml\"/></Types>");
    writer.add(QStringLiteral("_rels/.rels"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
               "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    writer.add(
        QStringLiteral("word/document.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
            body + "</w:body></w:document>");
    return writer.finish();
}

QByteArray formField(const QByteArray& name, const QByteArray& data, const QByteArray& instruction,
                     const QByteArray& result = {})
{
    static int bookmarks = 0;
    const QByteArray id = QByteArray::number(++bookmarks);
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + name +
           ": </w:t></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"" +
           name + "\"/><w:enabled/>" + data + "</w:ffData></w:fldChar></w:r><w:bookmarkStart w:id=\"" + id +
           "\" w:name=\"" + name +
           "\"/>"
           "<w:r><w:instrText xml:space=\"preserve\"> " +
           instruction +
           " </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
           result + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:bookmarkEnd w:id=\"" + id + "\"/></w:p>";
}

QByteArray checkBox(const QByteArray& name)
{
    return formField(name, "<w:checkBox><w:sizeAuto/><w:default w:val=\"0\"/></w:checkBox>", "FORMCHECKBOX");
}

QList<WordFormField> fieldsOf(const QByteArray& stored)
{
    return fill::ooxml::packageFormFields(stored, QStringLiteral("stored.docx"));
}

QStringList namesOf(const QList<WordFormField>& fields)
{
    QStringList names;
    for (const WordFormField& field : fields)
        names.append(field.name);
    return names;
}

QStringList valuesOf(const QList<WordFormField>& fields)
{
    QStringList values;
    for (const WordFormField& field : fields)
        values.append(field.value);
    return values;
}

} // namespace

class TestHostWordForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false"));
        f.start();
    }
    void cleanupTestCase() { f.stop(); }

    void formFieldsKeepNames();
    void realFormFieldsKeepNames_data();
    void realFormFieldsKeepNames();
    void realDocFormFields();

private:
    QByteArray filled(wordhost::WordHost& host, const QStringList& lines);
    // A document made from the template, filled by the first lines, stored, reopened, filled by the
    // second lines: its fields' names and values in the stored bytes after each fill.
    void roundTrip(const QString& templateName, const QByteArray& templateBytes, const QStringList& first,
                   const QStringList& firstValues, const QStringList& second,
                   const QStringList& secondValues);

    HostFixture f;
};

// The host holds the document; the owner answers the lines; the stored bytes come back.
QByteArray TestHostWordForms::filled(wordhost::WordHost& host, const QStringList& lines)
{
    QList<Answer> answers;
    for (const QString& line : lines)
        answers.append({line});
    HostFixture::answerWith(host, answers);
    host.SetFillOnActivate(true);
    host.ActivateDocument();
    const QByteArray stored = host.SaveToBytes();
    host.CloseDocument();
    return stored;
}

void TestHostWordForms::roundTrip(const QString& templateName, const QByteArray& templateBytes,
                                  const QStringList& first, const QStringList& firstValues,
                                  const QStringList& second, const QStringList& secondValues)
{
    const QString templatePath = f.path(templateName);
    {
        QFile out(templatePath);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(templateBytes);
    }
    const QStringList names = namesOf(fieldsOf(templateBytes));

    const auto host = f.host();
    host->NewFromTemplate(templatePath);
    host->SetTemplatePath(templatePath);
    const QByteArray stored = filled(*host, first);
    QCOMPARE(host->storedFormat(), office::Format::Docx);
    QList<WordFormField> fields = fieldsOf(stored);
    QCOMPARE(namesOf(fields), names);
    QCOMPARE(valuesOf(fields), firstValues);

    // Reopened from the stored bytes, as the documents tab does, and filled again.
    const auto again = f.host();
    again->LoadFromBytes(stored);
    again->SetTemplatePath(templatePath);
    fields = fieldsOf(filled(*again, second));
    QCOMPARE(namesOf(fields), names);
    QCOMPARE(valuesOf(fields), secondValues);
}

// The office names check boxes and drop-downs of .docx files by itself and stores those names.
void TestHostWordForms::formFieldsKeepNames()
{
    const QByteArray colors = "<w:ddList><w:listEntry w:val=\"red\"/><w:listEntry w:val=\"green\"/>"
                              "<w:listEntry w:val=\"blue\"/></w:ddList>";
    const QByteArray body = formField("Name", "<w:textInput/>", "FORMTEXT", "<w:r><w:t>nobody</w:t></w:r>") +
                            checkBox("Agree") + checkBox("Agree") +
                            formField("Color", colors, "FORMDROPDOWN") + checkBox("Other") +
                            formField("Color", colors, "FORMDROPDOWN");
    // Said once for the template the document is made from, once for the stored document.
    for (int i = 0; i < 2; ++i) {
        for (const char* name : {"Agree", "Color"}) {
            QTest::ignoreMessage(
                QtInfoMsg,
                QRegularExpression(QStringLiteral("form field name %1 stands 2 times in .*: a value for "
                                                  "it sets the first")
                                       .arg(QLatin1String(name))));
        }
    }
    roundTrip(QStringLiteral("small.dotx"), wordTemplate(body), {"Name=Jane", "Agree=1", "Color=green"},
              {"Jane", "1", "0", "green", "0", "red"}, {"Agree=0", "Other=true", "Color=blue"},
              {"Jane", "0", "0", "blue", "1", "red"});
}

void TestHostWordForms::realFormFieldsKeepNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("firstValues");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QStringList>("secondValues");
    QTest::newRow("LegacyForms") << "LegacyForms.docx"
                                 << QStringList{"Text1=hello", "Check1=true", "Dropdown1=fifi"}
                                 << QStringList{"hello", "1", "fifi"}
                                 << QStringList{"Text1=again", "Check1=0", "Dropdown1=loulou"}
                                 << QStringList{"again", "0", "loulou"};
    // Check1 twice, Check2 four times, one without a name, Check3 and Check4 in a frame: a name
    // sets the first field of that name.
    QTest::newRow("checkboxes") << "checkboxes.docx" << QStringList{"Check1=1", "Check2=0"}
                                << QStringList{"1", "0", "0", "1", "0", "1", "1", "0", "1"}
                                << QStringList{"Check1=0", "Check2=1"}
                                << QStringList{"0", "1", "0", "1", "0", "1", "1", "0", "1"};
}

void TestHostWordForms::realFormFieldsKeepNames()
{
    QFETCH(QString, file);
    QFETCH(QStringList, first);
    QFETCH(QStringList, firstValues);
    QFETCH(QStringList, second);
    QFETCH(QStringList, secondValues);
    const QString path = real(file);
    if (!QFileInfo::exists(path))
        QSKIP("the real-world fixtures are not here");
    roundTrip(QFileInfo(file).completeBaseName() + QStringLiteral(".dotx"),
              asTemplate(officetest::readFile(path),
                         "<w:listEntry w:val=\"riri\"/><w:listEntry w:val=\"fifi\"/>"
                         "<w:listEntry w:val=\"loulou\"/>"),
              first, firstValues, second, secondValues);
}

// A binary Word form: its check boxes and text fields are set by their Word names while the
// document is open; through the office's .doc export the text fields keep their names.
void TestHostWordForms::realDocFormFields()
{
    const QString path = real(QStringLiteral(
        "au.edu.utas.www___data_assets_word_doc_0003_154335_International-Travel-Approval-Request-Form.doc"));
    const auto host = f.host();
    host->LoadFromFile(path);
    const QByteArray stored = filled(
        *host, {QStringLiteral("Check11=1"), QStringLiteral("Check22=true"), QStringLiteral("Text2=second")});
    QCOMPARE(host->storedFormat(), office::Format::Doc);
    const auto back = f.reopen(stored);
    const QList<office::FormField> fields = back->formFields();
    QStringList checked;
    for (const office::FormField& field : fields) {
        if (field.type == office::FormFieldType::CheckBox)
            checked.append(field.checked ? QStringLiteral("1") : QStringLiteral("0"));
    }
    QCOMPARE(checked, QStringList({"1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1"}));
    const int text2 = back->formFieldIndex(QStringLiteral("Text2"));
    QVERIFY(text2 >= 0);
    QCOMPARE(fields[text2].result, QStringLiteral("second"));
}

DV_TEST_GUILESS_MAIN(TestHostWordForms)
#include "test_hostwordforms.moc"
