// Filling through the host in a real office: documents made from small templates (an ODF and a
// Word template, made as the template workspace makes them), filled from the owner's answer, and
// read back from their stored bytes.

#include "hosttest.h"

#include <QLoggingCategory>

using namespace hosttest;
using macrotest::FlatDoc;
using wordhost::WordHost;

class TestHostFilling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void fillsBookmarksAndFormFields_data();
    void fillsBookmarksAndFormFields();
    void ownerIsAskedWithTheTemplatesTies();
    void secondFillReplacesTheFirst_data();
    void secondFillReplacesTheFirst();
    void tables_data();
    void tables();
    void linkedFiles();
    void hooksRunAfterEachKind_data();
    void hooksRunAfterEachKind();
    void failingHookIsTrappedAndLogged();
    void documentWithoutFormFieldsStillRunsItsHook();
    void storedDocumentRunsItsTemplatesCurrentHook();
    void indexNamesMatchNoField();
    void protectedTemplate_data();
    void protectedTemplate();
    void openingWithoutFillKeepsTheDocumentSaved();

private:
    QString letterTemplate(const QString& suffix);
    std::unique_ptr<wordhost::WordHost> filled(const QString& templatePath, const QList<Answer>& answers);
    QString fill(const QString& templatePath, const QList<Answer>& answers);

    HostFixture f;
};

namespace {

const QList<Answer> letterAnswer = {
    {QStringLiteral("Top=Mr")},
    {QStringLiteral("Name=Smith")},
    {QStringLiteral("Multi=a%TAB%b%CR%c")},
    {QStringLiteral("City=Graz")},
    {QStringLiteral("Box=TRUE")},
    // Dropped: not a kind of fill value.
    {QStringLiteral("Untied=never"), 7},
};

// Appends a paragraph naming the hook, so that the stored document shows which hooks ran.
QString hookSource(const QStringList& hooks, const QString& extra = {})
{
    QString source;
    for (const QString& hook : hooks) {
        source += QStringLiteral("Public Sub %1()\n"
                                 "    Dim oText\n"
                                 "    oText = ThisComponent.getText()\n"
                                 "    oText.insertString(oText.getEnd(), \"ran %1\", False)\n"
                                 "End Sub\n")
                      .arg(hook);
    }
    return source + extra;
}

} // namespace

void TestHostFilling::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false"));
    f.start();
}

void TestHostFilling::cleanupTestCase()
{
    f.stop();
}

QString TestHostFilling::letterTemplate(const QString& suffix)
{
    return f.makeTemplate(QStringLiteral("letter.") + suffix,
                          FlatDoc()
                              .bookmark("Top", "[top]")
                              .bookmark("Name", "[name]", "Dear ", ",")
                              .bookmark("Untied", "[untied]")
                              .bookmark("Empty", "[empty]")
                              .bookmark("Multi", "[multi]")
                              .textField("City", "[city]")
                              .checkBox("Box", false),
                          {"Top=1", "Name=2", "Empty=3", "Multi=4", "City=5", "Box=6"});
}

// A document made from the template and filled as the documents tab does, still open.
std::unique_ptr<wordhost::WordHost> TestHostFilling::filled(const QString& templatePath,
                                                            const QList<Answer>& answers)
{
    auto host = f.host();
    HostFixture::answerWith(*host, answers);
    host->NewFromTemplate(templatePath);
    host->SetFillOnActivate(true);
    host->SetTemplatePath(templatePath);
    host->ActivateDocument();
    return host;
}

// The text of its stored bytes.
QString TestHostFilling::fill(const QString& templatePath, const QList<Answer>& answers)
{
    return markersInOrder(f.body(filled(templatePath, answers)->SaveToBytes()).text);
}

void TestHostFilling::fillsBookmarksAndFormFields_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("ott") << "ott";
    QTest::newRow("dotx") << "dotx";
}

void TestHostFilling::fillsBookmarksAndFormFields()
{
    QFETCH(QString, suffix);
    const QString templatePath = letterTemplate(suffix);
    const auto host = f.host();
    HostFixture::answerWith(*host, letterAnswer);
    host->NewFromTemplate(templatePath);
    QCOMPARE(host->State(), wordhost::stLoaded);
    host->SetFillOnActivate(true);
    host->SetTemplatePath(templatePath);
    host->ActivateDocument();
    QCOMPARE(host->State(), wordhost::stRunning);
    QVERIFY(!host->FillOnActivate());
    QVERIFY(!host->IsSaved());

    const QByteArray stored = host->SaveToBytes();
    QCOMPARE(host->storedFormat(), suffix == "ott" ? office::Format::Odt : office::Format::Docx);
    const QString text = markersInOrder(f.body(stored).text);
    // Nothing is added around a value, also at the very start of the document.
    QVERIFY2(text.startsWith(QStringLiteral("{Top_Start}Mr{Top_End}")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Dear {Name_Start}Smith{Name_End}")), qPrintable(text));
    // Tabs and CR LF of a value reach the bookmark; the line break becomes a new paragraph.
    QVERIFY2(text.contains(QStringLiteral("{Multi_Start}a\tb\nc{Multi_End}")), qPrintable(text));
    // Untied, and tied but unanswered: the template's content stays.
    QVERIFY2(text.contains(QStringLiteral("{Untied[}[untied]{]Untied}")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("{Empty[}[empty]{]Empty}")), qPrintable(text));
    // A form field named like a tie takes the value as its result, with no markers.
    QVERIFY2(!text.contains(QStringLiteral("City_Start")), qPrintable(text));

    const auto back = f.reopen(stored);
    const QList<office::FormField> fields = back->formFields();
    const int city = back->formFieldIndex(QStringLiteral("City"));
    QVERIFY(city >= 0);
    QCOMPARE(fields[city].result, QStringLiteral("Graz"));
    if (suffix == "ott") {
        // The office's Word export keeps no check box names.
        const int box = back->formFieldIndex(QStringLiteral("Box"));
        QVERIFY(box >= 0);
        QVERIFY(fields[box].checked);
    }
}

void TestHostFilling::ownerIsAskedWithTheTemplatesTies()
{
    const QString templatePath = letterTemplate(QStringLiteral("ott"));
    const auto host = f.host();
    dv::StringList asked;
    HostFixture::answerWith(*host, {}, &asked);
    host->NewFromTemplate(templatePath);
    host->SetFillOnActivate(true);
    host->SetTemplatePath(templatePath);
    host->ActivateDocument();
    QCOMPARE(asked.lines(), QStringList({"Top=1", "Name=2", "Empty=3", "Multi=4", "City=5", "Box=6"}));
    QCOMPARE(host->BookMarksList().lines(), asked.lines());
    // Nothing answered: the bookmarks keep the template's content.
    const QString text = f.body(host->SaveToBytes()).text;
    QVERIFY2(text.contains(QStringLiteral("Dear {Name[}[name]{]Name},")), qPrintable(text));
}

void TestHostFilling::secondFillReplacesTheFirst_data()
{
    fillsBookmarksAndFormFields_data();
}

// Refresh on the documents tab: closed, then activated again with filling.
void TestHostFilling::secondFillReplacesTheFirst()
{
    QFETCH(QString, suffix);
    const QString templatePath = letterTemplate(suffix);
    const auto host = f.host();
    HostFixture::answerWith(*host, {{QStringLiteral("Name=Smith")}, {QStringLiteral("Top=Mr")}});
    host->NewFromTemplate(templatePath);
    host->SetFillOnActivate(true);
    host->SetTemplatePath(templatePath);
    host->ActivateDocument();

    HostFixture::answerWith(*host, {{QStringLiteral("Name=Jones-Miller")}, {QStringLiteral("Top=Mrs")}});
    host->CloseDocument();
    QCOMPARE(host->State(), wordhost::stLoaded);
    host->SetFillOnActivate(true);
    host->ActivateDocument();
    const QString text = markersInOrder(f.body(host->SaveToBytes()).text);
    QVERIFY2(text.startsWith(QStringLiteral("{Top_Start}Mrs{Top_End}")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Dear {Name_Start}Jones-Miller{Name_End}")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Smith")), qPrintable(text));
}

void TestHostFilling::tables_data()
{
    fillsBookmarksAndFormFields_data();
}

void TestHostFilling::tables()
{
    QFETCH(QString, suffix);
    const QString templatePath = f.makeTemplate(QStringLiteral("tables.") + suffix,
                                                FlatDoc()
                                                    .paragraph("Items:")
                                                    .bookmark("Items", "[items]")
                                                    .paragraph("Prices:")
                                                    .bookmark("Prices", "[prices]")
                                                    .paragraph("End"),
                                                {"Items=10", "Prices=11"});
    const auto host = f.host();
    HostFixture::answerWith(*host,
                            {{QStringLiteral("Items=a%TAB%b%CR%c%TAB%d%CR%e%TAB%f"), wordhost::FillTable},
                             {QStringLiteral("Prices=1%TAB%2%CR%3%TAB%4"), wordhost::FillTable}});
    host->NewFromTemplate(templatePath);
    host->SetFillOnActivate(true);
    host->SetTemplatePath(templatePath);
    host->ActivateDocument();
    const macrotest::Body body = f.body(host->SaveToBytes());
    // Both tables: the table style the macros need is made when the document lacks it.
    QCOMPARE(body.tables.size(), 2);
    QCOMPARE(body.tables[0].rows, QStringList({"a|b", "c|d", "e|f"}));
    QCOMPARE(body.tables[1].rows, QStringList({"1|2", "3|4"}));
    QVERIFY2(!body.text.contains(QStringLiteral("[items]")), qPrintable(body.text));
}

void TestHostFilling::linkedFiles()
{
    const auto makeFile = [this](const QString& name, office::Format format, const QString& text) {
        const auto doc = f.office->newDocument();
        doc->appendParagraph(text);
        doc->storeToFile(f.path(name), format);
        return f.path(name);
    };
    const QString one =
        makeFile(QStringLiteral("one.odt"), office::Format::Odt, QStringLiteral("Linked one"));
    const QString two =
        makeFile(QStringLiteral("two.docx"), office::Format::Docx, QStringLiteral("Linked two"));
    const QString missing = f.path(QStringLiteral("missing.odt"));
    const QString templatePath = f.makeTemplate(
        QStringLiteral("links.ott"),
        FlatDoc().paragraph("Top").bookmark("Files", "[files]", "Here: ", " end"), {"Files=20"});
    const QString text =
        fill(templatePath, {{QStringLiteral("Files=%1;%2;%3").arg(one, missing, two), wordhost::FillLinks}});
    // In the order of the link list, the missing file left out.
    QCOMPARE(text, QStringLiteral("Top\nHere: {Files_Start}Linked one\nLinked two{Files_End} end\n"));
}

void TestHostFilling::hooksRunAfterEachKind_data()
{
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<QStringList>("ran");
    const QStringList all = {"AfterBookMarks", "AfterTables", "AfterLinks", "AfterFormFields"};
    QTest::newRow("every kind") << QList<Answer>{{QStringLiteral("Name=Smith")},
                                                 {QStringLiteral("Items=a%TAB%b"), wordhost::FillTable},
                                                 {QStringLiteral("Files=nowhere.odt"), wordhost::FillLinks}}
                                << all;
    // Without an answer no Set or After macro of bookmarks, tables and links runs; the form field
    // with a result still makes SetFormFields and its hook run.
    QTest::newRow("empty answer") << QList<Answer>{} << QStringList{"AfterFormFields"};
    QTest::newRow("tables only") << QList<Answer>{{QStringLiteral("Items=a%TAB%b"), wordhost::FillTable}}
                                 << QStringList{"AfterTables", "AfterFormFields"};
}

void TestHostFilling::hooksRunAfterEachKind()
{
    QFETCH(QList<Answer>, answers);
    QFETCH(QStringList, ran);
    static QString templatePath;
    if (templatePath.isEmpty()) {
        templatePath =
            f.makeTemplate(QStringLiteral("hooks.ott"),
                           FlatDoc()
                               .bookmark("Name", "[name]")
                               .bookmark("Items", "[items]")
                               .bookmark("Files", "[files]")
                               .textField("Field", "result"),
                           {"Name=1", "Items=2", "Files=3"},
                           hookSource({"AfterBookMarks", "AfterTables", "AfterLinks", "AfterFormFields"}));
    }
    const QString text = fill(templatePath, answers);
    QStringList seen;
    static const QRegularExpression ranHook(QStringLiteral("ran (After\\w+?)(?=ran |\\n|$)"));
    for (const QRegularExpressionMatch& m : ranHook.globalMatch(text))
        seen.append(m.captured(1));
    QCOMPARE(seen, ran);
}

void TestHostFilling::failingHookIsTrappedAndLogged()
{
    const QString templatePath = f.makeTemplate(
        QStringLiteral("badhook.ott"), FlatDoc().bookmark("Name", "[name]"), {"Name=1"},
        QStringLiteral("Public Sub AfterBookMarks()\n    Dim z As Integer\n    z = 1 / z\nEnd Sub\n") +
            hookSource({"AfterFormFields"}));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("AfterBookMarks failed: error 11")));
    const auto host = filled(templatePath, {{QStringLiteral("Name=Smith")}});
    const QString text = markersInOrder(f.body(host->SaveToBytes()).text);
    QVERIFY2(text.contains(QStringLiteral("{Name_Start}Smith{Name_End}")), qPrintable(text));
    // The next hook still ran, and the error trap is gone from the document again.
    QVERIFY2(text.contains(QStringLiteral("ran AfterFormFields")), qPrintable(text));
    QCOMPARE(host->DocumentObject()->basicModules(), QStringList({"ThisDocument"}));
}

void TestHostFilling::documentWithoutFormFieldsStillRunsItsHook()
{
    const QString templatePath =
        f.makeTemplate(QStringLiteral("nofields.ott"), FlatDoc().bookmark("Name", "[name]"), {"Name=1"},
                       hookSource({"AfterBookMarks", "AfterFormFields"}));
    const QString text = fill(templatePath, {{QStringLiteral("Name=Smith")}});
    QVERIFY2(text.contains(QStringLiteral("{Name_Start}Smith{Name_End}")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("ran AfterBookMarksran AfterFormFields")), qPrintable(text));
}

// Refresh of a stored document runs the hook its template file has now (with what the hook calls
// in another module); with the template file gone, the document's own copy.
void TestHostFilling::storedDocumentRunsItsTemplatesCurrentHook()
{
    const QString templatePath =
        f.makeTemplate(QStringLiteral("versions.ott"), FlatDoc().bookmark("Name", "[name]"), {"Name=1"},
                       hookSource({"AfterBookMarks"}));
    const QByteArray stored = filled(templatePath, {{QStringLiteral("Name=Smith")}})->SaveToBytes();

    // The author fixes the hook in a new file; the fix calls a procedure of another module.
    {
        office::LoadOptions trusted;
        trusted.trusted = true;
        const auto edited = f.office->loadFile(templatePath, trusted);
        edited->setBasicModule(
            QStringLiteral("ThisDocument"),
            QStringLiteral("Public Sub AfterBookMarks()\n    Helpers.Mark\nEnd Sub\n") +
                edited->basicProcedure(QStringLiteral("ThisDocument"), QStringLiteral("BookMarksList")));
        edited->setBasicModule(
            QStringLiteral("Helpers"),
            QStringLiteral("Public Sub Mark()\n"
                           "    ThisComponent.getText().getEnd().setString(\"ran the fix\")\n"
                           "End Sub\n"));
        QVERIFY(QFile::remove(templatePath));
        edited->storeToFile(templatePath, office::Format::Ott);
    }
    const auto host = f.host();
    HostFixture::answerWith(*host, {{QStringLiteral("Name=Smith")}});
    const auto refill = [&] {
        host->LoadFromBytes(stored);
        host->SetTemplatePath(templatePath);
        host->SetFillOnActivate(true);
        host->ActivateDocument();
        const QString text = f.body(host->SaveToBytes()).text;
        host->CloseDocument();
        host->DestroyDocument();
        return text;
    };
    QString text = refill();
    QVERIFY2(text.endsWith(QStringLiteral("ran AfterBookMarksran the fix\n")), qPrintable(text));

    QVERIFY(QFile::remove(templatePath));
    text = refill();
    QVERIFY2(text.endsWith(QStringLiteral("ran AfterBookMarksran AfterBookMarks\n")), qPrintable(text));
}

void TestHostFilling::indexNamesMatchNoField()
{
    // A check box without any name is reported as Index1 and its state is kept as it is.
    const QString templatePath =
        f.makeTemplate(QStringLiteral("index.ott"), FlatDoc().checkBox("", true).textField("Named", "x"), {});
    const auto host = f.host();
    HostFixture::answerWith(*host, {{QStringLiteral("Index1=0")}, {QStringLiteral("Named=y")}});
    host->NewFromTemplate(templatePath);
    host->SetFillOnActivate(true);
    host->SetTemplatePath(templatePath);
    host->ActivateDocument();
    const auto back = f.reopen(host->SaveToBytes());
    const QList<office::FormField> fields = back->formFields();
    QCOMPARE(fields.size(), 2);
    QVERIFY(fields[0].checked);
    QCOMPARE(fields[1].result, QStringLiteral("y"));
    QVERIFY(host->values().isEmpty());
}

void TestHostFilling::protectedTemplate_data()
{
    fillsBookmarksAndFormFields_data();
}

// A protected template asks for protection of every document made from it: the document is
// filled unprotected and protected for form fields afterwards; stored without the wish, the same
// document stays unprotected.
void TestHostFilling::protectedTemplate()
{
    QFETCH(QString, suffix);
    const QString templatePath = f.makeTemplate(QStringLiteral("protected.") + suffix,
                                                FlatDoc().bookmark("Name", "[name]").textField("City", ""),
                                                {"Name=1", "City=2"}, {}, true);
    const auto host = f.host();
    HostFixture::answerWith(*host, {{QStringLiteral("Name=Smith")}, {QStringLiteral("City=Graz")}});
    host->NewFromTemplate(templatePath);
    host->SetFillOnActivate(true);
    host->SetTemplatePath(templatePath);
    host->ActivateDocument();
    QVERIFY(host->DocReadOnly());
    QVERIFY(host->DocumentObject()->protectForm());
    const QByteArray stored = host->SaveToBytes();
    const auto back = f.reopen(stored);
    QVERIFY(back->protectForm());
    QCOMPARE(back->formFields().at(back->formFieldIndex(QStringLiteral("City"))).result,
             QStringLiteral("Graz"));
    QVERIFY(back->bookmarks().contains(QStringLiteral("Name_Start")));

    // Opened again against a template that no longer asks for protection.
    const QString plain =
        f.makeTemplate(QStringLiteral("plain.") + suffix,
                       FlatDoc().bookmark("Name", "[name]").textField("City", ""), {"Name=1", "City=2"});
    const auto again = f.host();
    again->LoadFromBytes(stored);
    again->SetTemplatePath(plain);
    again->ActivateDocument();
    QVERIFY(!again->DocReadOnly());
    QVERIFY(!again->DocumentObject()->protectForm());
    QVERIFY(again->IsSaved());
}

void TestHostFilling::openingWithoutFillKeepsTheDocumentSaved()
{
    const QString templatePath = letterTemplate(QStringLiteral("ott"));
    const auto host = f.host();
    int asked = 0;
    host->SetOnGetBookMarks([&](WordHost*, const dv::StringList&, dv::StringList&) { ++asked; });
    host->NewFromTemplate(templatePath);
    host->SetTemplatePath(templatePath);
    host->ActivateDocument();
    QCOMPARE(asked, 0);
    // The form fields were read and written back with their own results.
    QVERIFY(host->IsSaved());
    QVERIFY(host->values().isEmpty());
}

QTEST_GUILESS_MAIN(TestHostFilling)
#include "test_hostfilling.moc"
