// The macro template between a template's hooks, through the host in a real office: what a hook
// changes is seen by the filling macros that run after it within the same fill.

#include "host/hosttest.h"

#include <QLoggingCategory>

using namespace hosttest;
using macrotest::FlatDoc;

class TestMacroTemplateHooks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false"));
        f.start();
    }
    void cleanupTestCase() { f.stop(); }

    void formFieldsMadeByAHook_data();
    void formFieldsMadeByAHook();

private:
    HostFixture f;
};

namespace {

// A hook that adds a text form field "Added" showing "default" at the end of the document.
QString addingHook(const QString& hook)
{
    return QStringLiteral("Public Sub %1()\n"
                          "    Dim oDoc, oText, oCursor, oField\n"
                          "    oDoc = ThisComponent\n"
                          "    oText = oDoc.getText()\n"
                          "    oCursor = oText.createTextCursorByRange(oText.getEnd())\n"
                          "    oText.insertControlCharacter(oCursor, "
                          "com.sun.star.text.ControlCharacter.PARAGRAPH_BREAK, False)\n"
                          "    oText.insertString(oCursor, \"default\", True)\n"
                          "    oField = oDoc.createInstance(\"com.sun.star.text.Fieldmark\")\n"
                          "    oText.insertTextContent(oCursor, oField, False)\n"
                          "    oField.setFieldType(\"vnd.oasis.opendocument.field.FORMTEXT\")\n"
                          "    oField.setName(\"Added\")\n"
                          "End Sub\n")
        .arg(hook);
}

} // namespace

void TestMacroTemplateHooks::formFieldsMadeByAHook_data()
{
    QTest::addColumn<QString>("hook");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::newRow("after bookmarks") << "AfterBookMarks" << QList<Answer>{{QStringLiteral("Name=Smith")}};
    QTest::newRow("after tables") << "AfterTables"
                                  << QList<Answer>{{QStringLiteral("Name=Smith")},
                                                   {QStringLiteral("Items=a%TAB%b"), wordhost::FillTable}};
}

// The field a hook made takes the archive's value of its name.
void TestMacroTemplateHooks::formFieldsMadeByAHook()
{
    QFETCH(QString, hook);
    QFETCH(QList<Answer>, answers);
    const QString templatePath = f.makeTemplate(
        hook + QStringLiteral(".ott"), FlatDoc().bookmark("Name", "[name]").bookmark("Items", "[items]"),
        {"Name=1", "Items=2", "Added=3"}, addingHook(hook));
    const auto host = f.host();
    answers.append({QStringLiteral("Added=from the archive")});
    HostFixture::answerWith(*host, answers);
    host->NewFromTemplate(templatePath);
    host->SetFillOnActivate(true);
    host->SetTemplatePath(templatePath);
    host->ActivateDocument();
    const auto back = f.reopen(host->SaveToBytes());
    const QList<office::FormField> fields = back->formFields();
    QCOMPARE(fields.size(), 1);
    QCOMPARE(fields[0].name, QStringLiteral("Added"));
    QCOMPARE(fields[0].result, QStringLiteral("from the archive"));
}

QTEST_GUILESS_MAIN(TestMacroTemplateHooks)
#include "test_macrotemplatehooks.moc"
