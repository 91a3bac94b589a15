// The filling protocol's data without an office: the owner's answer sorted by kind, the argument
// arrays with their conversions and the loop rule, the form fields the document reports, and the
// generated Basic of a template's functions.

#include "wordhost/filling.h"

#include "common/error.h"

#include <QTemporaryDir>
#include <QTest>

using namespace wordhost;

namespace {

dv::StringList lines(const QStringList& text)
{
    dv::StringList list;
    for (const QString& line : text)
        list.append(line);
    return list;
}

// An element of the protocol's arrays as a nested list: the name or position first, the value
// second.
QVariantList item(const QVariant& a, const QVariant& b)
{
    return {a, b};
}

} // namespace

// Each test calls the functions of wordhost::filling directly. The array builders take the lines
// they place out of the list they are given, so the lists are variables, and what remains in them
// is part of the result.
class TestFillArrays : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answerIsSortedByKind();
    void bookmarkArrayConvertsValues();
    void loopRule_data();
    void loopRule();
    void linkArrayTakesFilesFromTheLast();
    void formFieldArray();
    void mergeFormFields();
    void noFormFieldArrayIsAnError_data();
    void noFormFieldArrayIsAnError();
    void documentFunctionCode_data();
    void documentFunctionCode();
    void ties();
    void answerAsBoolean_data();
    void answerAsBoolean();
};

void TestFillArrays::answerIsSortedByKind()
{
    dv::StringList answer;
    answer.append(QStringLiteral("a=1"), FillValue);
    answer.append(QStringLiteral("t=x%TAB%y"), FillTable);
    answer.append(QStringLiteral("l=f1;f2"), FillLinks);
    // Kind 3 is none of the three known kinds, so the line reaches no list.
    answer.append(QStringLiteral("dropped=3"), 3);
    // Only the lowest byte is the kind.
    answer.append(QStringLiteral("b=2"), 0x100);
    // A FillValue line goes to both BookMarkValues and FormFieldValues, since the owner does not
    // say which of the two a name belongs to. 0x100 has the lowest byte 0 and is sorted the same
    // way.
    FillValues values;
    filling::distribute(answer, values);
    QCOMPARE(values.BookMarkValues.lines(), QStringList({"a=1", "b=2"}));
    QCOMPARE(values.FormFieldValues.lines(), QStringList({"a=1", "b=2"}));
    QCOMPARE(values.TableValues.lines(), QStringList({"t=x%TAB%y"}));
    QCOMPARE(values.LinkValues.lines(), QStringList({"l=f1;f2"}));
}

void TestFillArrays::bookmarkArrayConvertsValues()
{
    dv::StringList values = lines({"Name=a%TAB%b%CR%c", "Other=x=y"});
    const QVariantList array = filling::bookmarkArray(values);
    QCOMPARE(array.size(), 3);
    // Place 0 is a header with the number of lines. Bookmark elements have three places, the last
    // left empty, while tables, links and form fields have two.
    QCOMPARE(array[0].toList(), QVariantList({2, QVariant(), QVariant()}));
    QCOMPARE(array[1].toList(), QVariantList({"Name", "a\tb\r\nc", QVariant()}));
    // The value is everything after the first equals sign.
    QCOMPARE(array[2].toList(), QVariantList({"Other", "x=y", QVariant()}));
    // Placed lines are removed, so a fully used list ends empty.
    QVERIFY(values.isEmpty());

    dv::StringList forms = lines({"Name=a%TAB%b%CR%c"});
    // Form fields lose both marks, giving "abc", where bookmarks and tables turn them into a tab
    // and a line break.
    QCOMPARE(filling::formFieldArray(forms)[1].toList(), item("Name", "abc"));
    dv::StringList tables = lines({"T=1%TAB%2%CR%3%TAB%4"});
    QCOMPARE(filling::tableArray(tables)[1].toList(), item("T", "1\t2\r\n3\t4"));
}

void TestFillArrays::loopRule_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("names"); // the names at places 1..n, "" for an empty place
    QTest::addColumn<QStringList>("leftOver");
    QTest::newRow("all named") << QStringList{"a=1", "b=2"} << QStringList{"a", "b"} << QStringList{};
    // A line without a name stops the loop; it and the lines after it stay for the next time.
    QTest::newRow("no equals sign") << QStringList{"a=1", "junk", "b=2"} << QStringList{"a", "", ""}
                                    << QStringList{"junk", "b=2"};
    QTest::newRow("nothing before it")
        << QStringList{"=1", "b=2"} << QStringList{"", ""} << QStringList{"=1", "b=2"};
    // A name twice gives two items; each removes the first line of its name.
    QTest::newRow("name twice") << QStringList{"a=1", "A=2"} << QStringList{"a", "A"} << QStringList{};
}

// Runs the rule through tableArray and checks three things: the size, the names placed and the
// lines left in the list.
void TestFillArrays::loopRule()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, names);
    QFETCH(QStringList, leftOver);
    dv::StringList values = lines(list);
    const QVariantList array = filling::tableArray(values);
    // The size is fixed from the number of lines before the loop starts. For a=1, junk, b=2 the
    // array has four elements and the header says 3, though only a is placed.
    QCOMPARE(array.size(), list.size() + 1);
    QCOMPARE(array[0].toList().at(0), QVariant(int(list.size())));
    QStringList seen;
    // A place the loop did not reach holds an invalid QVariant, which is noted as an empty name.
    for (int i = 1; i < array.size(); ++i)
        seen.append(array[i].isValid() ? array[i].toList().at(0).toString() : QString());
    QCOMPARE(seen, names);
    QCOMPARE(values.lines(), leftOver);
}

void TestFillArrays::linkArrayTakesFilesFromTheLast()
{
    QTemporaryDir dir;
    // An empty file is enough, because the link array asks whether a file exists and not what is
    // in it. The lambda returns a value, so QVERIFY cannot be used in it.
    const auto touch = [&](const QString& name) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write in the temporary folder");
        return dir.filePath(name);
    };
    const QString first = touch(QStringLiteral("first.odt"));
    const QString third = touch(QStringLiteral("third.odt"));
    // This path is named but no file is made there, so it has to be passed over wherever it is
    // listed.
    const QString second = dir.filePath(QStringLiteral("second.odt"));
    const QString a = touch(QStringLiteral("a.odt"));
    // The order of these lines matters, because each link inherits the file array of the one
    // before it. Folder names an existing directory, which does not count as a file.
    dv::StringList values = lines({QStringLiteral("L=%1;%2;%3").arg(first, second, third),
                                   QStringLiteral("Missing=%1").arg(second), QStringLiteral("One=%1").arg(a),
                                   QStringLiteral("Folder=%1").arg(dir.path())});
    const QVariantList array = filling::linkArray(values);
    QCOMPARE(array.size(), 5);
    QCOMPARE(array[0].toList(), QVariantList({4, QVariant()}));
    // Read from the last: third is placed, second does not exist, first is placed, which gives the
    // count 2 and then third and first.
    QCOMPARE(array[1].toList(), item("L", QVariantList({2, third, first})));
    // The one file array travels on: a link without files passes the count 0 and the entries
    // of the link before it.
    QCOMPARE(array[2].toList(), item("Missing", QVariantList({0, third, first})));
    // Placing a file sets the array's length anew.
    QCOMPARE(array[3].toList(), item("One", QVariantList({1, a})));
    // The folder adds no file, so the count is 0 and the entry of One stays behind it.
    QCOMPARE(array[4].toList(), item("Folder", QVariantList({0, a})));
}

void TestFillArrays::formFieldArray()
{
    dv::StringList values = lines({"Index12=x", "Name=v%CR%w", "MyIndex=bad", "Index=bad", "Last=z"});
    const QVariantList array = filling::formFieldArray(values);
    // Five lines and the header. The two names left out keep their empty places, so Last stands at
    // place 5 and does not move up.
    QCOMPARE(array.size(), 6);
    QCOMPARE(array[0].toList(), QVariantList({5, QVariant()}));
    QCOMPARE(array[1].toList(), item(12, "x"));
    // The position has to be a number and not the text "12", so the type is checked besides the
    // value.
    QCOMPARE(array[1].toList().at(0).typeId(), QMetaType::Int);
    QCOMPARE(array[2].toList(), item("Name", "vw"));
    // Names with "Index" but no number after it are left out; the loop goes on.
    QVERIFY(!array[3].isValid());
    QVERIFY(!array[4].isValid());
    QCOMPARE(array[5].toList(), item("Last", "z"));
}

// Merges the results the document reports into the values from the archive, which are changed in
// place.
void TestFillArrays::mergeFormFields()
{
    dv::StringList values = lines({"Filled=archive", "Blank="});
    // The first item is the header: four fields follow.
    const QVariantList answer = {item(4, ""), item("Filled", "doc"), item("Other", "own result"),
                                 item("Index3", ""), item("Blank", "")};
    // The result is the number of fields reported, not of lines added: four here, though only
    // Other brings a new line.
    QCOMPARE(filling::mergeFormFields(answer, values), 4);
    // The archive's value wins; the others get the document's result; an empty result adds
    // nothing (and removes an empty line).
    QCOMPARE(values.lines(), QStringList({"Filled=archive", "Other=own result"}));
}

void TestFillArrays::noFormFieldArrayIsAnError_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::newRow("nothing") << QVariant();
    QTest::newRow("text") << QVariant(QStringLiteral("x"));
    QTest::newRow("no header") << QVariant(QVariantList{});
    // The header promises two fields and one follows, so the count has to be checked before the
    // elements are read.
    QTest::newRow("count too large") << QVariant(QVariantList{QVariantList{2, ""}, item("a", "b")});
}

void TestFillArrays::noFormFieldArrayIsAnError()
{
    QFETCH(QVariant, answer);
    dv::StringList values;
    try {
        filling::mergeFormFields(answer, values);
        // Reached only if nothing was thrown. The message is checked as well, because it has to
        // name the macro whose answer was unusable.
        QFAIL("no error");
    } catch (const dv::Error& e) {
        QVERIFY2(e.message().contains(QLatin1String("GetFormFields")), qPrintable(e.message()));
    }
}

void TestFillArrays::documentFunctionCode_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("pieces");
    // 255, 255 and 90 characters in different letters, so a cut one place off changes two pieces.
    const QString v600 = QString(255, u'a') + QString(255, u'b') + QString(90, u'c');
    QTest::newRow("600") << v600 << QStringList{QString(255, u'a'), QString(255, u'b'), QString(90, u'c')};
    // The number of pieces is the length divided by 255, plus one: 255 characters give two, 254
    // give one.
    QTest::newRow("255: a second, empty piece") << QString(255, u'x') << QStringList{QString(255, u'x'), ""};
    QTest::newRow("254") << QString(254, u'x') << QStringList{QString(254, u'x')};
    // Quotes are doubled inside each piece; the pieces are cut from the value itself.
    QTest::newRow("quote at a cut") << QString(254, u'x') + QStringLiteral("\"y")
                                    << QStringList{QString(254, u'x') + QStringLiteral("\"\""),
                                                   QStringLiteral("y")};
}

void TestFillArrays::documentFunctionCode()
{
    QFETCH(QString, value);
    QFETCH(QStringList, pieces);
    const QString code = filling::documentFunctionCode(QStringLiteral("BookMarksList"), value);
    // The pieces are joined by Basic's line continuation. The comparison is exact, down to the
    // space after the underscore.
    QString expected = QStringLiteral("Public Function BookMarksList()\nBookMarksList=\"") +
                       pieces.join(QStringLiteral("\" + _ \n\"")) + QStringLiteral("\"\nEnd Function\n");
    QCOMPARE(code, expected);
    QCOMPARE(filling::documentFunctionCode(QStringLiteral("DocReadOnly"), QStringLiteral("1")),
             QStringLiteral("Public Function DocReadOnly()\nDocReadOnly=\"1\"\nEnd Function\n"));
}

void TestFillArrays::ties()
{
    const dv::StringList list = lines({"name1=12", "name2=15"});
    // Every tie ends with a semicolon, the last one too, and the way back through tiesText must
    // not make an extra line of it.
    QCOMPARE(filling::joinedTies(list), QStringLiteral("name1=12;name2=15;"));
    dv::StringList back;
    back.setText(filling::tiesText(QStringLiteral("name1=12;name2=15;")));
    QCOMPARE(back.lines(), QStringList({"name1=12", "name2=15"}));
    QCOMPARE(filling::joinedTies(dv::StringList()), QString());
}

void TestFillArrays::answerAsBoolean_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<bool>("result");
    QTest::newRow("1") << QVariant(QStringLiteral("1")) << true;
    QTest::newRow("0") << QVariant(QStringLiteral("0")) << false;
    // Any number but zero counts as true; -1 is what Basic's own True converts to.
    QTest::newRow("-1") << QVariant(QStringLiteral("-1")) << true;
    QTest::newRow("True") << QVariant(QStringLiteral("True")) << true;
    QTest::newRow("empty") << QVariant(QString()) << false;
    QTest::newRow("bool") << QVariant(true) << true;
    // Text that is neither a number nor True gives false and no error.
    QTest::newRow("other text") << QVariant(QStringLiteral("yes")) << false;
}

void TestFillArrays::answerAsBoolean()
{
    QFETCH(QVariant, answer);
    QFETCH(bool, result);
    QCOMPARE(filling::answerAsBoolean(answer), result);
}

QTEST_GUILESS_MAIN(TestFillArrays)
#include "test_fillarrays.moc"
