// The text rules of the resolver without an archive: name=value lines, the pairing of percent
// signs, statements split at %SQL% lines, and the form of a request key.

#include "resolver/DB2List.h"
#include "resolver/macros.h"
#include "common/stringlist.h"

#include <QTest>

using dv::StringList;

// Checks each text rule alone, so that a failure here points at the rule and one in the archive
// test at the way the rules are combined.
class TestMacros : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
    void nameValues();
    void macroNames_data();
    void macroNames();
    void substitution();
    void statements_data();
    void statements();
    void requestKey_data();
    void requestKey();
};

void TestMacros::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("LF and CR") << "a\nb\rc" << QStringList{"a", "b", "c"};
    // A break ends a line instead of separating two, so nothing follows the last one.
    QTest::newRow("final break adds no line") << "a\r\n" << QStringList{"a"};
    // Of the two breaks at the end, the first ends b and the second ends an empty line, which is
    // kept.
    QTest::newRow("empty lines stay") << "a\r\n\r\nb\n\n" << QStringList{"a", "", "b", ""};
    // Only CR followed by LF is one break; in this order each counts, with an empty line between
    // them.
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << QStringList{"a", "", "b"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestMacros::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    dv::StringList l;
    l.setText(text);
    QCOMPARE(l.lines(), lines);
}

void TestMacros::nameValues()
{
    // The four lines cover a normal pair, a line without an equals sign, an empty name, and a
    // value that contains an equals sign.
    dv::StringList l{"Name=Smith", "x", "=v", "a=b=c"};
    QCOMPARE(l.name(0), QStringLiteral("Name"));
    QCOMPARE(l.name(1), QString());
    QCOMPARE(l.name(2), QString());
    QCOMPARE(l.valueFromIndex(3), QStringLiteral("b=c"));
    QCOMPARE(l.value(QStringLiteral("NAME")), QStringLiteral("Smith"));
    QCOMPARE(l.indexOfName(QStringLiteral("x")), -1);

    // Replacing keeps the line's place and object; an empty value removes the line.
    l.setObject(0, 2);
    l.setValue(QStringLiteral("name"), QStringLiteral("Jones"));
    // The line is written anew with the caller's spelling of the name, so Name becomes name.
    QCOMPARE(l.at(0), QStringLiteral("name=Jones"));
    QCOMPARE(l.object(0), qintptr(2));
    // An empty value for an unknown name adds no line, so the count stays at four.
    l.setValue(QStringLiteral("new"), QString());
    QCOMPARE(l.count(), 4);
    l.setValue(QStringLiteral("NAME"), QString());
    QCOMPARE(l.lines(), (QStringList{"x", "=v", "a=b=c"}));

    dv::StringList exact(Qt::CaseSensitive);
    exact.append(QStringLiteral("ID=1"));
    QCOMPARE(exact.value(QStringLiteral("id")), QString());

    // Assigning copies the lines and their objects, not the case rule.
    dv::StringList copy(Qt::CaseSensitive);
    l.setObject(0, 1);
    copy.assign(l);
    QCOMPARE(copy.object(0), qintptr(1));
    QCOMPARE(copy.caseSensitivity(), Qt::CaseSensitive);
}

// The names found in each text, in order of appearance. In a%b%c%d% the first two signs enclose b
// and the next two d, while c lies between the pairs and is not a name.
void TestMacros::macroNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("strictly left to right") << "a%b%c%d%" << QStringList{"b", "d"};
    QTest::newRow("adjacent") << "%A%%B%" << QStringList{"A", "B"};
    // The empty name is reported too, not dropped.
    QTest::newRow("double percent") << "50%% off" << QStringList{""};
    QTest::newRow("unpaired last") << "%ID% and 5%" << QStringList{"ID"};
    QTest::newRow("duplicates kept") << "%ID%,%ID%" << QStringList{"ID", "ID"};
    QTest::newRow("LIKE before a macro") << "LIKE 'a%' AND ID=%ID%" << QStringList{"' AND ID="};
    QTest::newRow("none") << "plain" << QStringList{};
}

// Compares the names alone; no value is put in.
void TestMacros::macroNames()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QCOMPARE(resolver::macroNames(text), names);
}

void TestMacros::substitution()
{
    // A's value is itself a macro for B, which shows the effect of the order. In %A%-%B% the step
    // for A gives %B%-%B%, and the step for B then replaces both. In %B%-%A% the step for B is
    // over before A brings %B% in.
    const QHash<QString, QString> values = {{"ID", "5"}, {"A", "%B%"}, {"B", "b"}};
    QStringList asked;
    const auto answer = [&](const QString& name) {
        asked << name;
        // An unknown name gets itself back in percent signs, as the resolver's own handlers do.
        return values.contains(name) ? values.value(name) : u'%' + name + u'%';
    };
    // The search is case-sensitive; the lower-case name is asked on its own and stays.
    QCOMPARE(resolver::substituteMacros(QStringLiteral("%id% %ID% %ID%"), answer),
             QStringLiteral("%id% 5 5"));
    // A name is asked once for each time it occurs, so ID appears twice.
    QCOMPARE(asked, (QStringList{"id", "ID", "ID"}));
    // A value that brings a later name is replaced when that name's turn comes.
    QCOMPARE(resolver::substituteMacros(QStringLiteral("%A%-%B%"), answer), QStringLiteral("b-b"));
    // An earlier name is not asked again for what a later value brings.
    QCOMPARE(resolver::substituteMacros(QStringLiteral("%B%-%A%"), answer), QStringLiteral("b-%B%"));
}

// Whatever breaks the text had, each line of a statement comes out ending in CR LF, the last one
// included.
void TestMacros::statements_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("statements"); // up to the first blank one
    QTest::newRow("one") << "SELECT 1\r\nFROM Dummy" << QStringList{"SELECT 1\r\nFROM Dummy\r\n"};
    QTest::newRow("two") << "A\r\n%SQL%\r\nB" << QStringList{"A\r\n", "B\r\n"};
    QTest::newRow("LF and CR") << "A\n%SQL%\rB\r\n" << QStringList{"A\r\n", "B\r\n"};
    // The first statement is already blank, so the list ends before A.
    QTest::newRow("first line") << "%SQL%\r\nA" << QStringList{};
    QTest::newRow("two in a row") << "A\r\n%SQL%\r\n%SQL%\r\nB" << QStringList{"A\r\n"};
    // Two spaces count as blank, so B is not reached even though a separator follows.
    QTest::newRow("blank statement ends") << "A\r\n%SQL%\r\n  \r\n%SQL%\r\nB" << QStringList{"A\r\n"};
    // Lower case or a trailing blank makes the line ordinary text of the statement.
    QTest::newRow("not a separator") << "A\r\n%sql%\r\n%SQL% \r\nB"
                                     << QStringList{"A\r\n%sql%\r\n%SQL% \r\nB\r\n"};
    // Nothing follows the separator, so there is no second statement.
    QTest::newRow("final separator") << "A\r\n%SQL%\r\n" << QStringList{"A\r\n"};
}

void TestMacros::statements()
{
    QFETCH(QString, text);
    QFETCH(QStringList, statements);
    resolver::StatementSplitter split(text);
    QStringList got;
    // A blank statement is the sign to stop, both at the end of the text and in the middle of it.
    for (QString s = split.next(); !resolver::isBlank(s); s = split.next())
        got << s;
    QCOMPARE(got, statements);
}

// The key comes back in its plain form, and an empty string means the text is not a key.
void TestMacros::requestKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::newRow("digits") << "12"
                            << "12";
    // Spaces, a tab, the plus sign and the leading zero all go: the result is 12.
    QTest::newRow("blanks and sign") << " \t+012 "
                                     << "12";
    QTest::newRow("negative") << "-3"
                              << "-3";
    QTest::newRow("letter") << "12a"
                            << "";
    QTest::newRow("inner blank") << "1 2"
                                 << "";
    QTest::newRow("sign alone") << "-"
                                << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("fraction") << "1.0"
                              << "";
    QTest::newRow("hex") << "0x1A"
                         << "";
    // Twenty nines are more than a signed 64-bit integer holds, whose largest value has nineteen
    // digits.
    QTest::newRow("too long") << "99999999999999999999"
                              << "";
    // These are Arabic-Indic digits; only 0 to 9 are accepted.
    QTest::newRow("other digits") << QString::fromUtf8("\u0661\u0662") << "";
}

void TestMacros::requestKey()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QCOMPARE(resolver::requestKey(text), key);
}

QTEST_GUILESS_MAIN(TestMacros)
#include "test_macros.moc"
