// Procedures of a Basic module found, removed and added as text.

#include "wordhost/office/basicsource.h"

#include <QTest>

using namespace office::basic;

// Each slot runs once per row of its _data twin and fetches the columns by name, so a column name
// has to be the same in both. The tests work on strings alone and need no office.
class TestBasicSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findProcedure_data();
    void findProcedure();
    void removeProcedure_data();
    void removeProcedure();
    void addProcedure_data();
    void addProcedure();
};

namespace {

const QString module = QStringLiteral("Option Explicit\n"
                                      "' BookMarksList is generated\n"
                                      "Public Function BookMarksList()\n"
                                      "BookMarksList=\"a=1;\"\n"
                                      "End Function\n"
                                      "\n"
                                      "Sub SetBookMarks(Values)\n"
                                      "  Dim s As String\n"
                                      "  s = \"End Sub is only text here\"\n"
                                      "  ' End Sub in a comment\n"
                                      "end sub\n"
                                      "Private Static Function DocReadOnly()\n"
                                      "DocReadOnly=\"1\"\n"
                                      "End Function\n"
                                      "Property Get Name() As String\n"
                                      "End Property\n");

} // namespace

void TestBasicSource::findProcedure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::newRow("function") << "BookMarksList" << 2 << 3;
    QTest::newRow("case differs") << "bookmarkslist" << 2 << 3;
    QTest::newRow("sub with End Sub in text") << "SetBookMarks" << 6 << 5;
    QTest::newRow("private static") << "DocReadOnly" << 11 << 3;
    QTest::newRow("property") << "Name" << 14 << 2;
    // A first line of -1 marks a name that must not be found; the count is not looked at then.
    QTest::newRow("missing") << "AfterBookMarks" << -1 << 0;
    // The name begins "BookMarksList" and ends "SetBookMarks", so it is found only if part of a
    // name is wrongly taken for a match.
    QTest::newRow("prefix only") << "BookMarks" << -1 << 0;
}

void TestBasicSource::findProcedure()
{
    QFETCH(QString, name);
    QFETCH(int, first);
    QFETCH(int, count);
    // The full qualification is needed: inside the class the bare name means the slot
    // findProcedure(), which hides the function of the namespace.
    const std::optional<Span> span = office::basic::findProcedure(module, name);
    if (first < 0) {
        QVERIFY(!span);
        QCOMPARE(procedureText(module, name), QString());
        return;
    }
    QVERIFY(span);
    QCOMPARE(span->firstLine, first);
    QCOMPARE(span->lineCount, count);
    // The names come in the order of the source, and a property is listed by its bare name like a
    // function.
    QCOMPARE(procedureNames(module), QStringList({"BookMarksList", "SetBookMarks", "DocReadOnly", "Name"}));
}

void TestBasicSource::removeProcedure_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("middle") << "Sub A()\nEnd Sub\nFunction B()\nB = 1\nEnd Function\nSub C()\nEnd Sub\n"
                            << "B"
                            << "Sub A()\nEnd Sub\nSub C()\nEnd Sub\n";
    QTest::newRow("missing keeps all") << "Sub A()\nEnd Sub\n"
                                       << "B"
                                       << "Sub A()\nEnd Sub\n";
    // The "\r\n" goes with the removed lines and stays on the others; neither a stray "\r" nor a
    // changed line end may remain.
    QTest::newRow("windows line ends") << "Sub A()\r\nEnd Sub\r\nSub B()\r\nEnd Sub\r\n"
                                       << "A"
                                       << "Sub B()\r\nEnd Sub\r\n";
    // A header without its End line gives no procedure to remove, so the text comes back
    // unchanged.
    QTest::newRow("unterminated is no procedure") << "Sub A()\nx = 1\n"
                                                  << "A"
                                                  << "Sub A()\nx = 1\n";
}

void TestBasicSource::removeProcedure()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(office::basic::removeProcedure(source, name), expected);
}

void TestBasicSource::addProcedure_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("expected");
    const QString f = QStringLiteral("Public Function DocReadOnly()\nDocReadOnly=\"0\"\nEnd Function\n");
    QTest::newRow("empty module") << QString() << f << f;
    // The module's last line has no line end, so one is put in before the procedure; otherwise its
    // header would run on from "Option Explicit".
    QTest::newRow("after text without line end") << "Option Explicit" << f << "Option Explicit\n" + f;
    // chopped(1) takes the final "\n" off the procedure, and the expected text has it again: the
    // result ends with a line end either way.
    QTest::newRow("procedure without line end") << "Sub A()\nEnd Sub\n"
                                                << f.chopped(1) << "Sub A()\nEnd Sub\n" + f;
}

void TestBasicSource::addProcedure()
{
    QFETCH(QString, source);
    QFETCH(QString, procedure);
    QFETCH(QString, expected);
    const QString result = office::basic::addProcedure(source, procedure);
    QCOMPARE(result, expected);
    // Every row adds the procedure f, so the fixed name DocReadOnly must be found in each result.
    QVERIFY(office::basic::findProcedure(result, QStringLiteral("DocReadOnly")));
}

QTEST_GUILESS_MAIN(TestBasicSource)
#include "test_basicsource.moc"
