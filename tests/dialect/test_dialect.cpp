// The old dialect on SQLite: statements are parsed, their SQLite text is run on a real database
// file, and the rows are compared with what the old engine gave.

#include "archive/dialect/dialect.h"
#include "archive/engine.h"
#include "testdb.h"

#include <QtTest>
#include <memory>

using archive::DbError;
using archive::dialect::parse;
using archive::dialect::Statement;

namespace {

// Day numbers of the old engine for the dates used below.
constexpr double k20240305 = 45356; // Tuesday, 5 March 2024

// Adds one row whose tag is the expression itself, so a failing row shows in the log what was
// evaluated. Call it only from a _data function that has declared the columns "expr" and
// "expected", in that order. A string literal given as the expected value becomes a QString inside
// the QVariant, and compareValue() relies on that to tell text from numbers.
void addRow(const QString& expr, const QVariant& expected)
{
    QTest::newRow(qPrintable(expr)) << expr << expected;
}

// Compares in three ways, chosen by the expected value: an invalid QVariant demands NULL, a
// QString demands text with exact case, and anything else demands a number within a tolerance. The
// Qt macros return from this helper only, not from the test that calls it, so callers make it
// their last step.
void compareValue(const QVariant& actual, const QVariant& expected)
{
    if (!expected.isValid()) {
        QVERIFY2(actual.isNull(), qPrintable(QStringLiteral("expected NULL, got ") + actual.toString()));
        return;
    }
    // A NULL converts to 0 and to an empty text, so without this check it would pass for rows that
    // expect 0, such as "Not True", or "", such as Nz(Null).
    QVERIFY2(!actual.isNull(), "got NULL");
    // The type is checked before the content, because toString() would also turn a number into
    // matching text: "1 & 2" must give the text "12", and a result of the number 12 has to fail.
    if (expected.typeId() == QMetaType::QString) {
        QCOMPARE(actual.typeId(), int(QMetaType::QString));
        QCOMPARE(actual.toString(), expected.toString());
        return;
    }
    // The opposite guard: the text "3" would convert to 3 and hide that "1" + 2 had joined or kept
    // a text instead of adding.
    QVERIFY2(actual.typeId() != QMetaType::QString,
             qPrintable(QStringLiteral("expected a number, got the text ") + actual.toString()));
    double a = actual.toDouble(), e = expected.toDouble();
    // The tolerance is relative above 1 and absolute below it, so an expected 0 does not demand
    // bit equality. For a day number near 45356 it is about 4.5e-5 of a day, roughly 4 seconds;
    // for 0.5 it is 1e-9 of a day, under a tenth of a millisecond. Rows that check milliseconds as
    // numbers therefore use small day numbers.
    QVERIFY2(qAbs(a - e) <= 1e-9 * qMax(1.0, qAbs(e)),
             qPrintable(QStringLiteral("expected %1, got %2").arg(e, 0, 'g', 17).arg(a, 0, 'g', 17)));
}

} // namespace

// Qt runs the private slots in the order of their declaration, with initTestCase() first and
// cleanupTestCase() last. The slots share one database, so a table that a slot creates and does
// not drop stays for the later ones and needs a name of its own. Slots that fill Clients empty it
// again, because deleteAndUpdateForms() compares the whole content of that table. Slots with a
// _data partner run once for each of its rows.
class TestDialect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void expressions_data();
    void expressions();
    void germanLocale_data();
    void germanLocale();
    void functionErrors_data();
    void functionErrors();
    void textIgnoresCase();
    void sortingAndGrouping();
    void likeWithParameters();
    void integerComparisonsUseIndexes();
    void insertSelectMapsByName();
    void statementForms_data();
    void statementForms();
    void addColumnBringsTypeRules();
    void userTableDefinitions();
    void deleteAndUpdateForms();
    void namesInBrackets();
    void refusedText_data();
    void refusedText();
    void catalogue_data();
    void catalogue();

private:
    // Opened under the English (United States) locale and used by most slots. It holds the archive
    // schema, the small table T for the expressions, and whatever earlier slots left behind.
    std::unique_ptr<TestDb> m_db;
    // Created by the first row of catalogue() and kept for the following rows, since each row is a
    // separate call. It stays null when that test is not run.
    std::unique_ptr<TestDb> m_catalogueDb;
};

// Prepares what the other slots take for granted: the locale, the archive's tables and the table
// T.
void TestDialect::initTestCase()
{
    // Has to come before the database is opened, because the functions keep the locale they find
    // at that moment. Expected texts such as "1,234.50", "$1,234.00" and "3/5/2024" depend on it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_db = std::make_unique<TestDb>();
    m_db->createArchiveSchema();
    // Row 1 feeds the expressions with a number, a text and a date; 45356.5 is noon on 5 March
    // 2024, so Hour(D) gives 12. Row 2 holds NULLs and matters to the aggregates: Count(0) gives 2
    // and Sum(ID) gives 3, while Max(N) passes over the NULL and gives 2.5.
    m_db->exec(QStringLiteral("CREATE TABLE T (ID integer, N DOUBLE, S VARCHAR(20), D DATETIME);"
                              "INSERT INTO T VALUES (1, 2.5, 'abc', 45356.5), (2, NULL, NULL, NULL);"));
}

// Closes both databases while the test still runs instead of leaving it to the destructor.
// Resetting m_catalogueDb does nothing when no catalogue row was run.
void TestDialect::cleanupTestCase()
{
    m_db.reset();
    m_catalogueDb.reset();
    QLocale::setDefault(QLocale::system());
}

// Lists expressions with the value the old engine gave. No database is touched here: expressions()
// later puts each text into a SELECT on row 1 of T, which is why S, N, D and ID may appear as
// names.
void TestDialect::expressions_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QVariant>("expected");
    const QVariant null;

    // operator precedence of the old engine
    addRow("1+2*3", 7);
    addRow("\"a\"+\"b\"&\"c\"", "abc");
    addRow("5- -3", 8);
    // Passed on unchanged, the two signs would start an SQLite comment and the result would be 5.
    addRow("5--3", 8); // no comments in the old dialect
    // The power binds tighter than the sign, so this is -(2^2) and not (-2)^2, which would be 4.
    addRow("-2^2", -4);
    // Powers group from the left: (2^3)^2 is 64, while grouping from the right would give 2^9,
    // that is 512.
    addRow("2^3^2", 64);
    addRow("2^-1", 0.5);
    // Mod ranks below multiplication: 7 Mod (3 * 2) is 7 Mod 6, that is 1. Read from left to right
    // it would be (7 Mod 3) * 2, that is 2.
    addRow("7 Mod 3 * 2", 1);
    addRow("7 \\ 2 * 2", 1);
    // Mod ranks above subtraction: 10 - 3 is 7, where (10 - 7) Mod 4 would be 3.
    addRow("10 - 7 Mod 4", 7);
    // The & ranks below +, so 3 and 3 are joined to "33". SQLite's own || binds tighter than +, so
    // the grouping has to survive the rewriting.
    addRow("1 + 2 & 3", "33");
    addRow("\"x\" & 1 + 2", "x3");
    addRow("2 * (3 + 4)", 14);
    addRow("5 / 2", 2.5);
    addRow("5 \\ 2", 2);
    addRow("7.5 \\ 2", 4);
    addRow("7 \\ -1", -7);
    // The quotient is cut towards zero: -3.5 becomes -3, not -4.
    addRow("-7 \\ 2", -3);
    // Mod rounds its operands too: 6 Mod 2 is 0, while cutting 5.5 to 5 would leave 1.
    addRow("5.5 Mod 2", 0);
    // The remainder takes the sign of the dividend, so it is -1 and not 2.
    addRow("-7 Mod 3", -1);
    addRow("1 = 1 And 2 = 2", -1);
    // Not ranks below the comparison. Read as (Not 1) = 2 this would compare -2 with 2 and give 0.
    addRow("Not 1 = 2", -1);
    // Grouped from the left: 1 < 2 gives -1, which equals True. Grouped the other way, 2 = True
    // gives 0, and 1 < 0 would give 0.
    addRow("1 < 2 = True", -1);

    // + joins texts and adds numbers, decided by the values; & always joins
    addRow("\"Mr. \" + \"Smith\"", "Mr. Smith");
    // A text that reads as a number is added; one that does not, as in "abc" + 1, is an error and
    // is covered by functionErrors().
    addRow("\"1\" + 2", 3);
    // The type of S is known only from its value, so the choice between joining and adding falls
    // when the statement runs, not when it is parsed.
    addRow("S + \"!\"", "abc!");
    addRow("N + 1", 3.5);
    addRow("1 + Null", null);
    addRow("\"a\" + Null", null);
    // The & treats a single NULL as an empty text, where + hands the NULL on; two NULLs still give
    // NULL, as the next row shows.
    addRow("\"a\" & Null", "a");
    addRow("Null & Null", null);
    addRow("1 & 2", "12");
    addRow("2.5 & \"\"", "2.5");

    // yes/no are -1/0, and so are comparisons used as values
    addRow("True", -1);
    addRow("False", 0);
    addRow("Yes", -1);
    addRow("No", 0);
    addRow("1 = 1", -1);
    addRow("1 = 2", 0);
    addRow("Not True", 0);
    addRow("Not False", -1);
    // Not works on the bits: the complement of 5 is -6. This is also why true has to be -1, as its
    // complement is exactly 0.
    addRow("Not 5", -6);
    addRow("True And False", 0);
    addRow("True Or False", -1);
    // And works on bits as well: 101 and 011 share only the lowest one.
    addRow("5 And 3", 1);
    addRow("True Xor True", 0);
    addRow("True Xor False", -1);
    addRow("True Eqv True", -1);
    // Imp is (Not a) Or b, so false implies anything; the result is 0 only for true and false, as
    // in the next row.
    addRow("False Imp False", -1);
    addRow("True Imp False", 0);
    addRow("3 Between 1 And 5", -1);
    addRow("3 Not Between 1 And 5", 0);
    // Compared by character codes, "b" would lie after "C" and the answer would be 0.
    addRow("\"b\" Between \"A\" And \"C\"", -1);
    addRow("2 In (1, 2, 3)", -1);
    addRow("\"B\" In (\"a\", \"b\")", -1);
    addRow("4 Not In (1, 2)", -1);
    addRow("Null Is Null", -1);
    addRow("1 Is Not Null", -1);
    // SQLite's built-in NOCASE folds ASCII letters only, so the umlaut here and the Cyrillic row
    // below show that the archive's own comparison is at work.
    addRow("\"müller\" = \"MÜLLER\"", -1);
    // Ä sorts with A. By its bytes it would come after every ASCII letter and the comparison would
    // be 0.
    addRow("\"Äpfel\" < \"B\"", -1);
    addRow("\"ИВАНОВ\" = \"иванов\"", -1);
    addRow("\"a\" <> \"A\"", 0);
    addRow("\"ABC\" Like \"a%\"", -1);
    addRow("\"Ärger\" Like \"ä%\"", -1);
    addRow("\"ПРИВЕТ\" Like \"%иве%\"", -1);
    addRow("\"abc\" Like \"a_c\"", -1);
    // An underscore stands for exactly one character, so "a_" matches two characters and not
    // three.
    addRow("\"abc\" Like \"a_\"", 0);
    addRow("\"abc\" Not Like \"x%\"", -1);
    addRow("Null Like \"a%\"", null);

    // constants
    addRow("'It''s'", "It's");
    addRow("\"say \"\"hi\"\"\"", "say \"hi\"");
    // Comment signs inside a constant are plain text, as is the semicolon two rows below, which
    // must not end the statement.
    addRow("\"-- no comment\"", "-- no comment");
    addRow("'/* no comment */'", "/* no comment */");
    addRow("\"a;b\"", "a;b");
    addRow(".5 + 1.", 1.5);
    addRow("1e3", 1000);
    // Both this ISO form and the form with slashes give day 45356. With slashes the month comes
    // first, so #3/5/2024# is 5 March and not 3 May.
    addRow("#2024-03-05#", k20240305);
    addRow("#3/5/2024#", k20240305);
    addRow("#2024-03-05 12:00#", k20240305 + 0.5);
    addRow("#3/5/2024 6:00 PM#", k20240305 + 0.75);
    // Day 0 is 30 December 1899, so the last day of that year is 1.
    addRow("#12/31/1899#", 1);
    // Before day 0 the fraction still counts forward in time but is written away from zero: 29
    // December is day -1 and 06:00 is a quarter, giving -1.25 and not -0.75.
    addRow("#1899-12-29 06:00#", -1.25);
    // A time without a date lies on day 0: 13.5 hours of 24 is 0.5625.
    addRow("#13:30#", 0.5625);

    // the old functions
    addRow("IIf(1 = 1, \"y\", \"n\")", "y");
    // A NULL condition takes the third argument, like a false one.
    addRow("IIf(Null, \"y\", \"n\")", "n");
    addRow("IIf(S = \"ABC\", 1, 2)", 1);
    addRow("Nz(Null, 5)", 5);
    // Without a second argument a NULL becomes an empty text, not 0.
    addRow("Nz(Null)", "");
    addRow("Nz(3, 5)", 3);
    addRow("IsNull(Null)", -1);
    addRow("IsNull(0)", 0);
    addRow("Left(\"Hello\", 2)", "He");
    addRow("Left(\"Hi\", 5)", "Hi");
    addRow("Left(Null, 2)", null);
    addRow("Left$(\"Hello\", 1)", "H");
    addRow("Right(\"Hello\", 3)", "llo");
    addRow("Mid(\"Hello\", 2, 3)", "ell");
    addRow("Mid(\"Hello\", 2)", "ello");
    // A start beyond the end gives an empty text, while a start of 0 is an error, as
    // functionErrors() checks.
    addRow("Mid(\"Hello\", 9)", "");
    addRow("Mid(Null, 1)", null);
    addRow("Len(\"Hello\")", 5);
    addRow("Len(12345)", 5);
    addRow("Len(Null)", null);
    addRow("InStr(\"Hello\", \"l\")", 3);
    // The position is counted from the beginning of the text and not from the start argument, so
    // the second "l" is found at 4.
    addRow("InStr(4, \"Hello\", \"l\")", 4);
    addRow("InStr(\"Hello\", \"L\")", 3);
    // The last argument 0 makes case count, so "L" is not found and the answer is 0; without it
    // the row above finds 3.
    addRow("InStr(1, \"Hello\", \"L\", 0)", 0);
    addRow("InStr(\"Hello\", \"z\")", 0);
    addRow("InStr(Null, \"a\")", null);
    addRow("UCase(\"müller\")", "MÜLLER");
    // The ß stays as it is. A full Unicode conversion such as QString::toUpper() would write SS
    // and make the text longer.
    addRow("UCase(\"straße\")", "STRAßE");
    addRow("LCase(\"ÄRGER\")", "ärger");
    addRow("UCase(Null)", null);
    addRow("Trim(\"  a b  \")", "a b");
    addRow("LTrim(\"  a b  \")", "a b  ");
    addRow("RTrim(\"  a b  \")", "  a b");
    addRow("Replace(\"aXbxc\", \"x\", \"-\")", "a-b-c");
    // The extra arguments are the start, the count (-1 means no limit) and the comparison; with 0
    // for the last one the capital X is left alone.
    addRow("Replace(\"aXbxc\", \"x\", \"-\", 1, -1, 0)", "aXb-c");
    // The result begins at the start position: from "cabc" the b is removed, and the leading "ab"
    // is not returned.
    addRow("Replace(\"abcabc\", \"b\", \"\", 3)", "cac");
    addRow("Replace(\"aaa\", \"a\", \"b\", 1, 2)", "bba");
    addRow("Replace(Null, \"a\", \"b\")", null);
    addRow("Space(3)", "   ");
    addRow("String(3, \"ab\")", "aaa");
    addRow("String(2, 65)", "AA");
    addRow("Chr(65)", "A");
    // Codes from 128 to 159 follow Windows-1252, where 128 is the euro sign; in Unicode the same
    // number is a control character. Asc() below has to reverse this mapping.
    addRow("Chr(128)", "€");
    addRow("Chr(228)", "ä");
    addRow("Asc(\"A\")", 65);
    addRow("Asc(\"€\")", 128);
    addRow("Asc(\"ä\")", 228);
    addRow("StrComp(\"a\", \"B\")", -1);
    addRow("StrComp(\"b\", \"B\")", 0);
    // With case counting, the codes decide: 98 for "b" is greater than 66 for "B".
    addRow("StrComp(\"b\", \"B\", 0)", 1);
    addRow("StrComp(Null, \"B\")", null);
    // Str() keeps a place for the sign, hence the leading blank on numbers that are not negative;
    // CStr() does not.
    addRow("Str(5)", " 5");
    addRow("Str(-5)", "-5");
    addRow("Str(1.5)", " 1.5");
    addRow("CStr(1.5)", "1.5");
    addRow("CStr(ID)", "1");
    addRow("Val(\"12abc\")", 12);
    // Val() skips blanks between digits and stops at the first character that does not belong to a
    // number, so " 1 2 3" is 123 and "12abc" is 12.
    addRow("Val(\" 1 2 3\")", 123);
    addRow("Val(\"abc\")", 0);
    addRow("Val(\"&H1F\")", 31);
    addRow("Val(\"1.5e2\")", 150);
    // Halves go to the even neighbour: 2.5 becomes 2, 3.5 becomes 4 and -2.5 becomes -2.
    addRow("CInt(2.5)", 2);
    addRow("CInt(3.5)", 4);
    addRow("CInt(-2.5)", -2);
    addRow("CInt(\"12\")", 12);
    // The range is judged after rounding: 2147483647.4 lies above the largest 32-bit integer but
    // rounds to it, so it is no overflow.
    addRow("CLng(2147483647.4)", 2147483647LL);
    addRow("CDbl(\"1.25\")", 1.25);
    addRow("CDbl(Null)", null);
    // Int() goes down to -3, while Fix() further below cuts towards zero and gives -2.
    addRow("Int(-2.5)", -3);
    addRow("Int(2.7)", 2);
    addRow("Fix(-2.5)", -2);
    addRow("Round(2.5)", 2);
    addRow("Round(3.5)", 4);
    addRow("Round(-2.5)", -2);
    // 0.125 and 0.375 are exact in binary, so these are true halves: the even last digit wins,
    // giving 0.12 and 0.38.
    addRow("Round(0.125, 2)", 0.12);
    addRow("Round(0.375, 2)", 0.38);
    addRow("Round(N)", 2);
    addRow("Round(Null)", null);
    addRow("Abs(-3)", 3);
    addRow("Abs(N - 5)", 2.5);
    addRow("Sgn(-2)", -1);
    addRow("Sgn(0)", 0);
    addRow("Sgn(0.1)", 1);

    // dates in and out as day numbers, texts of dates accepted
    addRow("Year(#2024-03-05#)", 2024);
    addRow("Month(#2024-03-05#)", 3);
    addRow("Day(#2024-03-05#)", 5);
    addRow("Hour(#2024-03-05 13:45:30#)", 13);
    addRow("Minute(#2024-03-05 13:45:30#)", 45);
    addRow("Second(#2024-03-05 13:45:30#)", 30);
    addRow("Hour(D)", 12);
    addRow("Year(Null)", null);
    addRow("Year(\"2024-03-05\")", 2024);
    addRow("Month(\"3/5/2024\")", 3);
    // A text with dots is read with the day first even under the United States locale, while the
    // one with slashes above has the month first.
    addRow("Day(\"5.3.2024\")", 5);
    // 5 March 2024 is a Tuesday: day 3 when the week starts on Sunday, and day 2 in the next row,
    // where the second argument starts it on Monday.
    addRow("Weekday(#2024-03-05#)", 3);
    addRow("Weekday(#2024-03-05#, 2)", 2);
    // January 31 has no counterpart in February, so the result is the last day of the month, 29
    // February 2024, which is 45351.
    addRow("DateAdd(\"m\", 1, #2024-01-31#)", 45351);
    addRow("DateAdd(\"d\", 1, #2024-02-28#)", 45351);
    // 29 February plus a year falls back to 28 February 2025: 45351 + 365 = 45716.
    addRow("DateAdd(\"yyyy\", 1, #2024-02-29#)", 45716);
    addRow("DateAdd(\"h\", 36, #2024-03-05#)", k20240305 + 1.5);
    addRow("DateAdd(\"ww\", -1, \"2024-03-05\")", k20240305 - 7);
    addRow("DateAdd(\"d\", 1, Null)", null);
    addRow("DateDiff(\"d\", #2024-03-01#, #2024-03-05#)", 4);
    // DateDiff() counts the borders crossed, not full units: one day apart, but in different
    // months, gives 1. The year row and the hour row below work alike, with two minutes across
    // 02:00 counting as one hour.
    addRow("DateDiff(\"m\", #2024-01-31#, #2024-02-01#)", 1);
    addRow("DateDiff(\"yyyy\", #2023-12-31#, #2024-01-01#)", 1);
    // Weeks are counted by the Sundays passed. From Saturday 2 March to Sunday 10 March these are
    // the 3rd and the 10th, so 2, although only eight days lie between.
    addRow("DateDiff(\"ww\", #2024-03-02#, #2024-03-10#)", 2);
    addRow("DateDiff(\"h\", #2024-03-05 01:59#, #2024-03-05 02:01#)", 1);
    addRow("DateDiff(\"n\", #2024-03-05 01:59#, #2024-03-05 02:01#)", 2);
    addRow("DateDiff(\"d\", #2024-03-05#, #2024-03-01#)", -4);
    // Parts out of range carry over: month 13 of 2024 is January 2025, day 45658. In the same way
    // day 0 of March in the next row is the last day of February.
    addRow("DateSerial(2024, 13, 1)", 45658);
    addRow("DateSerial(2024, 3, 0)", 45351);
    // A two-digit year is completed, here to 2024; 45292 is 1 January of that year.
    addRow("DateSerial(24, 1, 1)", 45292);
    addRow("DatePart(\"q\", #2024-05-01#)", 2);
    addRow("DatePart(\"y\", #2024-03-05#)", 65);
    // 6 January 2024 is a Saturday. The Sunday after it starts week 2, as the next row shows,
    // because week 1 is the one that holds 1 January.
    addRow("DatePart(\"ww\", #2024-01-06#)", 1);
    addRow("DatePart(\"ww\", #2024-01-07#)", 2);
    // With weeks that start on Monday and a first week that needs at least four days in the new
    // year, Tuesday 31 December 2024 already belongs to week 1 of 2025.
    addRow("DatePart(\"ww\", #2024-12-31#, 2, 2)", 1);
    addRow("DatePart(\"w\", #2024-03-05#)", 3);
    // The clock functions have no fixed expected value, so these rows check how they relate to
    // each other.
    addRow("Int(Now()) = Date()", -1);
    addRow("Time() < 1", -1);
    addRow("Now() >= Date()", -1);
    // A stored moment keeps its milliseconds; the parts and texts show the whole seconds.
    const double noonAndMs = 0.5 + 600 / 86400000.0;
    // 86400000 is the number of milliseconds in a day. Rounding the 600 ms to a second would give
    // 1 here and "12:00:01" in the Format rows below.
    addRow("Second(45356.5 + 600 / 86400000)", 0);
    // This lies less than a millisecond before midnight. Rounding it up would give hour 0 of the
    // next day.
    addRow("Hour(45356.99999999)", 23);
    addRow("Format(45356.5 + 600 / 86400000, \"General Date\")", "3/5/2024 12:00:00 PM");
    addRow("Format(0.5 + 600 / 86400000, \"hh:nn:ss\")", "12:00:00");
    addRow("CDate(0.5 + 600 / 86400000)", noonAndMs);
    addRow("TimeValue(0.5 + 600 / 86400000)", noonAndMs);
    addRow("DateAdd(\"s\", 1, 0.5 + 600 / 86400000)", noonAndMs + 1 / 86400.0);
    // Day -657434 is 1 January of the year 100. As with -1.25 above, the fraction means noon of
    // that same day; taken as half a day earlier, the date would fall into the year 99.
    addRow("Year(-657434.5)", 100);

    // Format, United States locale
    addRow("Format(#2024-03-05 13:45:30#, \"dd.mm.yyyy hh:nn:ss\")", "05.03.2024 13:45:30");
    addRow("Format(#2024-03-05#, \"yyyy-mm-dd\")", "2024-03-05");
    addRow("Format(#2024-03-05#, \"mm/dd/yyyy\")", "03/05/2024");
    // After hours, mm means minutes; without them, as in the row above, it means the month.
    addRow("Format(#2024-03-05 13:45:30#, \"hh:mm\")", "13:45");
    addRow("Format(#2024-03-05 13:45:30#, \"h:nn AM/PM\")", "1:45 PM");
    addRow("Format(#2024-03-05#, \"dddd d mmmm yy\")", "Tuesday 5 March 24");
    addRow("Format(#2024-03-05#, \"Short Date\")", "3/5/2024");
    addRow("Format(#2024-03-05#, \"Long Date\")", "Tuesday, March 5, 2024");
    addRow("Format(\"2024-03-05\", \"dd.mm.yyyy\")", "05.03.2024");
    addRow("Format(D, \"General Date\")", "3/5/2024 12:00:00 PM");
    addRow("Format(1234.5, \"#,##0.00\")", "1,234.50");
    addRow("Format(1234567, \"#,##0\")", "1,234,567");
    addRow("Format(0.5, \"0.00\")", "0.50");
    // A # shows no digit where none is needed, so the leading zero is missing, while 0 in the row
    // above forces it.
    addRow("Format(0.5, \"#.##\")", ".5");
    addRow("Format(5, \"000\")", "005");
    // Format() rounds halves away from zero and gives 3, unlike Round(2.5), which gives 2.
    addRow("Format(2.5, \"0\")", "3");
    addRow("Format(-5, \"0.00\")", "-5.00");
    // The second section is for negative numbers and gets the value without its sign, so the
    // brackets replace the minus.
    addRow("Format(-5, \"0;(0)\")", "(5)");
    addRow("Format(0.125, \"Percent\")", "12.50%");
    addRow("Format(0.125, \"0.0%\")", "12.5%");
    addRow("Format(1234, \"Currency\")", "$1,234.00");
    addRow("Format(1234.567, \"Standard\")", "1,234.57");
    addRow("Format(1234.567, \"Fixed\")", "1234.57");
    addRow("Format(1000000, \"0.00E+00\")", "1.00E+06");
    addRow("Format(123456789, \"000-00-0000\")", "123-45-6789");
    addRow("Format(1.5)", "1.5");
    addRow("Format(0, \"Yes/No\")", "No");
    addRow("Format(\"abc\", \">\")", "ABC");
    // A text that is no number passes a number format unchanged instead of raising an error.
    addRow("Format(\"abc\", \"0.00\")", "abc");
    addRow("Format(Null, \"0.00\")", null);

    // aggregates and anything else pass through to SQLite
    addRow("(SELECT Count(0) FROM T)", 2);
    addRow("(SELECT Count(*) FROM T)", 2);
    addRow("(SELECT Max(N) FROM T)", 2.5);
    addRow("(SELECT Sum(ID) FROM T)", 3);
    // The condition ignores case, but the value returned is the stored "abc", not the text that
    // was searched for.
    addRow("(SELECT Max(S) FROM T WHERE S = \"ABC\")", "abc");
    addRow("coalesce(Null, 4)", 4);
    addRow("typeof(N)", "real");
}

// Evaluates the expression on row 1 of T, so exactly one value comes back. An error ends the row
// with the engine's message and the rewritten SQL, which shows whether the translation or the
// function is to blame.
void TestDialect::expressions()
{
    QFETCH(QString, expr);
    QFETCH(QVariant, expected);
    QVariant actual;
    try {
        actual = m_db->value(QStringLiteral("SELECT ") + expr + QStringLiteral(" FROM T WHERE ID=1"));
    } catch (const DbError& e) {
        QFAIL(qPrintable(e.message() + QStringLiteral(" / ") + parse(QStringLiteral("SELECT ") + expr).sql));
    }
    compareValue(actual, expected);
}

// Holds expressions whose result changes with the locale, next to a few that must not change. Only
// constants are used, since germanLocale() runs them without the table T.
void TestDialect::germanLocale_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QVariant>("expected");
    addRow("Format(1234.5, \"#,##0.00\")", "1.234,50");
    // The slash stands for the locale's date separator, but the order comes from the pattern: this
    // is still the month first, 5 March.
    addRow("Format(#2024-03-05#, \"mm/dd/yyyy\")", "03.05.2024");
    addRow("Format(#2024-03-05#, \"Short Date\")", "05.03.2024");
    addRow("Format(#2024-03-05#, \"Long Date\")", "Dienstag, 5. März 2024");
    addRow("Format(#2024-03-05#, \"d. mmmm yyyy\")", "5. März 2024");
    // The amount and the euro sign are separated by a no-break space, so an ordinary blank would
    // not match.
    addRow("Format(1234, \"Currency\")", "1.234,00\u00a0€");
    addRow("Format(0.125, \"Percent\")", "12,50%");
    addRow("CStr(1.5)", "1,5");
    addRow("1.5 & \"\"", "1,5");
    // Str() keeps the decimal point in every locale, while CStr() and & use the locale's comma.
    addRow("Str(1.5)", " 1.5");
    addRow("CDbl(\"1,5\")", 1.5);
    addRow("\"1,5\" + 1", 2.5);
    addRow("Year(\"05.03.2024\")", 2024);
    addRow("Month(\"05.03.2024 10:00\")", 3);
}

void TestDialect::germanLocale()
{
    QFETCH(QString, expr);
    QFETCH(QVariant, expected);
    // The functions take the locale when they are registered on a connection.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Opened between the two locale changes, so that its functions are German. The shared m_db
    // cannot serve here, as it was opened under the English locale.
    TestDb db;
    // Set back before the query runs, so that a failing row, which returns early, cannot leave the
    // German locale to later rows and slots. The results stay German, because the connection keeps
    // its own.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVariant actual;
    try {
        actual = db.value(QStringLiteral("SELECT ") + expr);
    } catch (const DbError& e) {
        QFAIL(qPrintable(e.message()));
    }
    compareValue(actual, expected);
}

// Pairs an expression with a part of the message it must raise. A part is enough, so the wording
// around it may differ.
void TestDialect::functionErrors_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("message");
    QTest::newRow("text plus number") << "\"abc\" + 1"
                                      << "Type mismatch";
    // SQLite itself gives NULL for a division by zero; the old engine raised an error, and so must
    // the rewritten operators.
    QTest::newRow("division by zero") << "1 / 0"
                                      << "Division by zero";
    QTest::newRow("integer division by zero") << "1 \\ 0"
                                              << "Division by zero";
    QTest::newRow("Mod zero") << "1 Mod 0"
                              << "Division by zero";
    QTest::newRow("negative Left") << "Left(\"a\", -1)"
                                   << "Invalid argument in Left";
    QTest::newRow("Mid from 0") << "Mid(\"a\", 0)"
                                << "Invalid argument in Mid";
    // CInt() covers 16 bits, so 32767 is the largest value and 40000 does not fit.
    QTest::newRow("CInt overflow") << "CInt(40000)"
                                   << "Overflow";
    QTest::newRow("no date") << "Year(\"soon\")"
                             << "is not a date";
    QTest::newRow("bad interval") << "DateAdd(\"x\", 1, #2024-03-05#)"
                                  << "Invalid interval";
    QTest::newRow("Asc of nothing") << "Asc(\"\")"
                                    << "Invalid argument in Asc";
    // The size has to be refused before the text is built, as two billion blanks would otherwise
    // be allocated.
    QTest::newRow("huge Space") << "Space(2000000000)"
                                << "too big";
    QTest::newRow("wrong argument count") << "Left(\"a\")"
                                          << "Left takes 2 argument(s), not 1";
}

void TestDialect::functionErrors()
{
    QFETCH(QString, expr);
    QFETCH(QString, message);
    try {
        m_db->value(QStringLiteral("SELECT ") + expr);
        // Reached only if no error was raised. QFAIL records the failure and returns, so the
        // handler below does not see it.
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

// Checks that =, <>, IN, LIKE, BETWEEN and InStr() all ignore case, also beyond ASCII. The counts
// rest on the ten names inserted first: three spellings of müller, with Mueller as the one that
// must not match.
void TestDialect::textIgnoresCase()
{
    m_db->exec(
        QStringLiteral("CREATE TABLE People (ID INTEGER PRIMARY KEY, Name VARCHAR(50));"
                       "INSERT INTO People (Name) VALUES ('müller'), ('MÜLLER'), ('Müller'), ('Mueller'),"
                       "('Иванов'), ('ИВАНОВ'), ('Борис'), ('Apfel'), ('Äpfel'), ('Zebra');"));
    QCOMPARE(m_db->column(QStringLiteral("SELECT ID FROM People WHERE Name = \"MÜLLER\"")).size(), 3);
    // A bound value has to be compared by the same rule as a constant in the text.
    QCOMPARE(m_db->column(QStringLiteral("SELECT ID FROM People WHERE Name = :Name"),
                          {{QStringLiteral("Name"), QStringLiteral("müller")}})
                 .size(),
             3);
    QCOMPARE(m_db->column(QStringLiteral("SELECT ID FROM People WHERE Name <> 'müller'")).size(), 7);
    QCOMPARE(m_db->column(QStringLiteral("SELECT ID FROM People WHERE Name IN ('иванов', 'x')")).size(), 2);
    QCOMPARE(m_db->column(QStringLiteral("SELECT ID FROM People WHERE Name LIKE '%ÜLL%'")).size(), 3);
    QCOMPARE(m_db->column(QStringLiteral("SELECT ID FROM People WHERE Name LIKE 'ива%'")).size(), 2);
    // The underscore has to match the character ü and not one of its two UTF-8 bytes. Mueller has
    // two letters in that place and stays out.
    QCOMPARE(m_db->column(QStringLiteral("SELECT ID FROM People WHERE Name LIKE 'm_ller'")).size(), 3);
    // Apfel and Äpfel lie between the limits because Ä sorts with A; by bytes Äpfel would fall
    // behind "AZ".
    QCOMPARE(m_db->column(QStringLiteral("SELECT ID FROM People WHERE Name BETWEEN 'a' AND 'AZ'")).size(), 2);
    QCOMPARE(m_db->value(QStringLiteral("SELECT Count(*) FROM People WHERE InStr(Name, 'ÜL') > 0")).toInt(),
             3);
}

void TestDialect::sortingAndGrouping()
{
    m_db->exec(QStringLiteral("CREATE TABLE Names (ID INTEGER PRIMARY KEY, Name VARCHAR(50));"
                              "INSERT INTO Names (Name) VALUES ('Zebra'), ('Äpfel'), ('apfel'), ('Borsig'),"
                              "('иванова'), ('Борис'), ('Иванов'), ('MÜLLER'), ('müller');"));
    // The ID decides between names that differ only in case: MÜLLER was inserted before müller and
    // so comes first.
    QStringList sorted = m_db->column(QStringLiteral("SELECT Name FROM Names ORDER BY Name, ID"));
    // Äpfel sorts beside apfel, not after Zebra; Latin before Cyrillic; case does not count.
    QCOMPARE(sorted, QStringList({"apfel", "Äpfel", "Borsig", "MÜLLER", "müller", "Zebra", "Борис", "Иванов",
                                  "иванова"}));
    QStringList desc = m_db->column(QStringLiteral("SELECT Name FROM Names ORDER BY Name DESC, ID"));
    QCOMPARE(desc.first(), QStringLiteral("иванова"));

    auto groups = m_db->run(
        QStringLiteral("SELECT UCase(Name), Count(0) FROM Names WHERE Name LIKE 'M%' GROUP BY Name"));
    // Both spellings of müller fall into one group. The count of rows is checked first because the
    // next line reads groups[0].
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups[0][1].toInt(), 2);

    // Grouped rows come sorted by their keys, also where the grouping holds a unique key and the
    // rows lie in another order (the trees of stored queries are read so).
    m_db->exec(
        QStringLiteral("CREATE TABLE Tree (ID INTEGER PRIMARY KEY, Parent LONG, Dir BYTE, Name VARCHAR(20));"
                       "INSERT INTO Tree VALUES (1, 0, 1, 'b folder'), (2, 0, 0, 'Zeta'), (3, 0, 0, 'alpha'),"
                       "(4, 1, 0, 'inner'), (5, 0, 1, 'A folder');"));
    // The statement has no ORDER BY, so the order must come from the grouping: Parent 0 with Dir 0
    // gives alpha and Zeta, then Dir 1 gives the two folders, and Parent 1 comes last with inner.
    // In order of the key the rows would start with "b folder".
    QCOMPARE(m_db->column(QStringLiteral("SELECT Name, ID FROM Tree GROUP BY Parent, Dir, Name, ID")),
             QStringList({"alpha", "Zeta", "A folder", "b folder", "inner"}));

    // the collation is a consistent order: sorting twice the same way, and a sort of many names is sorted
    m_db->exec(QStringLiteral("CREATE TABLE Many (Name VARCHAR(20))"));
    // Chosen to strain the comparison: accents, ß beside ss, two scripts, a leading digit and
    // underscore, an empty text, and characters outside the basic plane, which take two UTF-16
    // units.
    QStringList bases = {"Äpfel", "apfel", "Zebra", "Müller", "mueller", "Straße", "strasse", "Иван",
                         "ёж",    "ель",   "Øre",   "oslo",   "éclair",  "Eclair", "_x",      "1a",
                         "a1",    "",      "ß",     "SS",     "😀 smile", "𝔄lpha",  "日本"};
    QString values;
    // The 23 bases and 7 suffixes give 161 different names, so with 400 rows each occurs two or
    // three times: rows 0 and 161 are both "Äpfel0". The sort thus meets equal values as well. No
    // name holds a quote, so they can be put into the SQL text directly.
    for (int i = 0; i < 400; ++i)
        values += (i ? QStringLiteral(",") : QString()) +
                  QStringLiteral("('%1%2')").arg(bases[i % bases.size()]).arg(i % 7);
    m_db->exec(QStringLiteral("INSERT INTO Many VALUES ") + values);
    QStringList many = m_db->column(QStringLiteral("SELECT Name FROM Many ORDER BY Name"));
    // Set up independently of the database, with the default locale and no regard to case, to
    // judge the order that SQLite produced through the archive's collation. Neighbours are
    // compared; a collation that contradicts itself would leave some pair out of order.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (int i = 1; i < many.size(); ++i)
        QVERIFY2(collator.compare(many[i - 1], many[i]) <= 0, qPrintable(many[i - 1] + " > " + many[i]));
    // text that is no valid UTF-8 compares without harm
    auto odd = m_db->rows(QStringLiteral("SELECT CAST(x'ff61' AS TEXT) < 'b' COLLATE DVNOCASE, "
                                         "CAST(x'c3' AS TEXT) = CAST(x'c3' AS TEXT) COLLATE DVNOCASE"));
    // Only the second column is judged: the broken byte must at least equal itself. The first
    // merely has to be computed.
    QCOMPARE(odd[0][1].toInt(), 1);
}

// Covers patterns that are put together when the statement runs, which the parser cannot see in
// advance.
void TestDialect::likeWithParameters()
{
    m_db->exec(QStringLiteral(
        "CREATE TABLE Towns (ID INTEGER PRIMARY KEY, Name VARCHAR(50));"
        "INSERT INTO Towns (Name) VALUES ('München'), ('Münster'), ('Bremen'), ('100% Stadt');"));
    QVariantMap p{{QStringLiteral("Name"), QStringLiteral("MÜN")}};
    // The & has to bind tighter than LIKE, so that the pattern is 'MÜN%' and not the result of
    // LIKE joined with a percent sign.
    QCOMPARE(
        m_db->column(QStringLiteral("SELECT Name FROM Towns WHERE Name LIKE :Name & '%' ORDER BY Name"), p),
        QStringList({"München", "Münster"}));
    QCOMPARE(m_db->column(QStringLiteral("SELECT Name FROM Towns WHERE Name LIKE '%' & :End ORDER BY Name"),
                          {{QStringLiteral("End"), QStringLiteral("EN")}}),
             QStringList({"Bremen", "München"}));
    QCOMPARE(m_db->column(QStringLiteral("SELECT Name FROM Towns WHERE Name LIKE '%men'")),
             QStringList({"Bremen"}));
    // The percent sign is a wildcard here that also happens to stand in the stored name; matching
    // it literally takes the ESCAPE form below.
    QCOMPARE(m_db->column(QStringLiteral("SELECT Name FROM Towns WHERE Name LIKE '100%'")),
             QStringList({"100% Stadt"}));
    // SQLite's ESCAPE form still works with the registered like
    QCOMPARE(
        m_db->rows(QStringLiteral("SELECT Name FROM Towns WHERE Name LIKE '100!% s%' ESCAPE '!'")).size(), 1);
}

// Guards the speed of key lookups: if the rewriting wrapped integer columns in a function or gave
// them a text collation, SQLite could not use the indexes and would scan the tables. The checks
// read the plan's text and so depend on SQLite's wording.
void TestDialect::integerComparisonsUseIndexes()
{
    QString byKey =
        m_db->queryPlan(QStringLiteral("SELECT ID,ID_Parent,Name,Client FROM Clients WHERE ID=:ID"));
    QVERIFY2(byKey.contains(QLatin1String("INTEGER PRIMARY KEY")), qPrintable(byKey));
    // Only "INDEX" and the name are looked for, because the plan may say COVERING INDEX: the index
    // already holds the ID, as it is the row's key.
    QString byParent = m_db->queryPlan(QStringLiteral("SELECT ID FROM Clients WHERE ID_Parent=5"));
    QVERIFY2(byParent.contains(QLatin1String("INDEX ClientsID_Parent")), qPrintable(byParent));
    QString byParam = m_db->queryPlan(QStringLiteral("SELECT ID FROM Clients WHERE ID_Parent=:ID_PARENT"));
    QVERIFY2(byParam.contains(QLatin1String("INDEX ClientsID_Parent")), qPrintable(byParam));
    // A join needs both: the index finds the client's documents, and the integer key then finds
    // the template of each.
    QString documents = m_db->queryPlan(QStringLiteral(
        "SELECT ID_Document,ID,Documents.ID_Template,Document_Name,Document_Date, "
        "Document_Blob,Template_FileName "
        "From Documents,Templates Where ID=:ID and Documents.ID_Template=Templates.ID_Template"));
    QVERIFY2(documents.contains(QLatin1String("INDEX DocumentsID_Pat")), qPrintable(documents));
    QVERIFY2(documents.contains(QLatin1String("INTEGER PRIMARY KEY")), qPrintable(documents));
    QString orders = m_db->queryPlan(
        QStringLiteral("Select ID_Order From Orders Where ID_Profile=:ID_Profile and ID_Field=:ID_Field"));
    QVERIFY2(orders.contains(QLatin1String("USING INDEX")), qPrintable(orders));
}

// The old engine matched the columns of an INSERT ... SELECT by their names, while SQLite goes by
// position, so the parser has to name the target columns itself.
void TestDialect::insertSelectMapsByName()
{
    m_db->exec(QStringLiteral("INSERT INTO Clients (ID, Name, Client) VALUES (5, 'Old', 1), (57, 'New', 1);"
                              "CREATE TABLE Address (ID integer, Street VARCHAR(50), Town VARCHAR(50));"
                              "INSERT INTO Address VALUES (5, 'Hauptstraße 1', 'Berlin');"));
    // the select list names the columns in another order than the table has them
    m_db->run(QStringLiteral("INSERT INTO Address SELECT 57 as ID,Town,Street From Address WHERE ID=5"));
    auto rows = m_db->rows(QStringLiteral("SELECT Street, Town FROM Address WHERE ID = 57"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toString(), QStringLiteral("Hauptstraße 1"));
    QCOMPARE(rows[0][1].toString(), QStringLiteral("Berlin"));
    // a list of * stays positional
    QCOMPARE(parse(QStringLiteral("INSERT INTO Address SELECT * From Address WHERE ID=5")).sql,
             QStringLiteral("INSERT INTO Address SELECT * FROM Address WHERE (ID = 5)"));
    // Leaves Clients empty, which later slots that insert and compare clients rely on.
    m_db->exec(QStringLiteral("DELETE FROM Address; DELETE FROM Clients;"));
}

// The expected detail is put together from different fields for each kind, in the form in which
// statementForms() builds it. Plain statements give none.
void TestDialect::statementForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("detail"); // source, column + type, constraint + definition

    // The owner access option is accepted and dropped; only the source table remains.
    QTest::newRow("select into") << "SELECT * INTO Clients2 FROM Table1 WITH OWNERACCESS OPTION"
                                 << int(Statement::SelectInto) << "SELECT"
                                 << "Clients2"
                                 << "Table1";
    // Keywords in small letters give the verb in capitals, brackets are taken off the name, and a
    // single semicolon at the end is allowed.
    QTest::newRow("select into, no option")
        << "select * into [New One] from Old;" << int(Statement::SelectInto) << "SELECT"
        << "New One"
        << "Old";
    // The type is kept once as written and once with a rule added: SQLite does not enforce the
    // size of a VARCHAR, so a CHECK on the length does.
    QTest::newRow("alter column") << "ALTER TABLE Table1 ALTER COLUMN Street VARCHAR(30)"
                                  << int(Statement::AlterColumn) << "ALTER"
                                  << "Table1"
                                  << "Street VARCHAR(30) | VARCHAR(30) CHECK(length(Street)<=30)";
    // A yes/no cannot be NULL in the old engine, so the definition adds NOT NULL with No as the
    // default.
    QTest::newRow("alter column to yes/no")
        << "ALTER TABLE Table1 ALTER COLUMN Flag BIT" << int(Statement::AlterColumn) << "ALTER"
        << "Table1"
        << "Flag BIT | BIT NOT NULL DEFAULT 0";
    QTest::newRow("alter column byte")
        << "ALTER TABLE Table1 ALTER COLUMN B BYTE" << int(Statement::AlterColumn) << "ALTER"
        << "Table1"
        << "B BYTE | BYTE CHECK(B BETWEEN 0 AND 255)";
    QTest::newRow("alter column long")
        << "ALTER TABLE Table1 ALTER COLUMN N LONG" << int(Statement::AlterColumn) << "ALTER"
        << "Table1"
        << "N LONG | LONG";
    QTest::newRow("add constraint")
        << "ALTER TABLE Clients2 ADD CONSTRAINT C_7 FOREIGN KEY(ID) REFERENCES CLIENTS(ID) ON UPDATE CASCADE "
           "ON "
           "DELETE CASCADE"
        << int(Statement::AddConstraint) << "ALTER"
        << "Clients2"
        << "C_7 | FOREIGN KEY (ID) REFERENCES CLIENTS (ID) ON UPDATE CASCADE ON DELETE CASCADE";
    QTest::newRow("drop constraint") << "ALTER TABLE Table1 DROP CONSTRAINT C_7"
                                     << int(Statement::DropConstraint) << "ALTER"
                                     << "Table1"
                                     << "C_7";
    QTest::newRow("create table")
        << "CREATE TABLE Table1 (ID integer,CONSTRAINT C_7 FOREIGN KEY (ID) REFERENCES "
           "CLIENTS(ID) ON UPDATE CASCADE ON DELETE CASCADE)"
        << int(Statement::Plain) << "CREATE"
        << "Table1"
        << "";
    // Adding and dropping a column are plain statements, because SQLite can run them itself;
    // changing a column's type or a constraint is not.
    QTest::newRow("add column") << "ALTER TABLE Table1 ADD Street VARCHAR(30)" << int(Statement::Plain)
                                << "ALTER"
                                << "Table1"
                                << "";
    QTest::newRow("drop column") << "ALTER TABLE Table1 DROP  COLUMN Street" << int(Statement::Plain)
                                 << "ALTER"
                                 << "Table1"
                                 << "";
    QTest::newRow("drop table") << "Drop Table Table1" << int(Statement::Plain) << "DROP"
                                << "Table1"
                                << "";
    // From here on the table is empty: Statement reports a table for the statements that change
    // the schema, not for these four.
    QTest::newRow("select") << "SELECT ID FROM Clients" << int(Statement::Plain) << "SELECT"
                            << ""
                            << "";
    QTest::newRow("insert") << "INSERT INTO Clients (ID) VALUES (1)" << int(Statement::Plain) << "INSERT"
                            << ""
                            << "";
    QTest::newRow("update") << "update Clients set Name='x'" << int(Statement::Plain) << "UPDATE"
                            << ""
                            << "";
    QTest::newRow("delete") << "Delete From Clients" << int(Statement::Plain) << "DELETE"
                            << ""
                            << "";
}

void TestDialect::statementForms()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, verb);
    QFETCH(QString, table);
    QFETCH(QString, detail);
    Statement s = parse(text);
    QCOMPARE(int(s.kind), kind);
    QCOMPARE(s.verb, verb);
    QCOMPARE(s.table, table);
    // The SQL text is empty exactly for the kinds that SQLite has no statement for. Their parts
    // are handed over in separate fields, and the caller has to carry them out.
    QCOMPARE(s.sql.isEmpty(), kind != Statement::Plain);
    switch (s.kind) {
    case Statement::SelectInto:
        QCOMPARE(s.source, detail);
        break;
    case Statement::AlterColumn:
        QCOMPARE(s.column + u' ' + s.typeText + QStringLiteral(" | ") + s.columnDefinition, detail);
        break;
    case Statement::AddConstraint:
        QCOMPARE(s.constraint + QStringLiteral(" | ") + s.definition, detail);
        break;
    case Statement::DropConstraint:
        QCOMPARE(s.constraint, detail);
        break;
    case Statement::Plain:
        break;
    }
}

// Follows a table through the changes that the old dialect allows on columns, and checks that the
// rules added to each type really hold. The row is inserted before the columns are added, so that
// the defaults for existing rows show.
void TestDialect::addColumnBringsTypeRules()
{
    m_db->exec(QStringLiteral("CREATE TABLE Extra (ID integer); INSERT INTO Extra VALUES (1);"));
    m_db->run(QStringLiteral("ALTER TABLE Extra ADD Street VARCHAR(30)"));
    // SQLite accepts a NOT NULL column in an existing table only with a default that is not NULL,
    // so the added DEFAULT 0 is needed for the statement to run at all.
    m_db->run(QStringLiteral("ALTER TABLE Extra ADD Member BIT"));
    m_db->run(QStringLiteral("ALTER TABLE Extra ADD Born DATETIME"));
    m_db->run(QStringLiteral("ALTER TABLE Extra ADD Notes LONGCHAR"));
    auto info = m_db->rows(QStringLiteral("SELECT name, type FROM pragma_table_info('Extra')"));
    QStringList declared;
    for (const auto& row : info)
        declared << row[0].toString() + u' ' + row[1].toString();
    // Takes off the ID column of the CREATE TABLE, which leaves the four added ones.
    declared.removeFirst();
    QCOMPARE(declared, QStringList({"Street VARCHAR(30)", "Member BIT", "Born DATETIME", "Notes LONGCHAR"}));
    // existing rows read No; a yes/no never holds NULL; a text keeps its size
    QCOMPARE(m_db->value(QStringLiteral("SELECT Member FROM Extra")).toInt(), 0);
    QVERIFY_THROWS_EXCEPTION(DbError, m_db->run(QStringLiteral("UPDATE Extra SET Member = Null")));
    m_db->run(QStringLiteral("UPDATE Extra SET Street = :S"), {{QStringLiteral("S"), QString(30, u'x')}});
    // 30 characters were accepted just before, and one more must be refused, which fixes the limit
    // exactly.
    QVERIFY_THROWS_EXCEPTION(DbError, m_db->run(QStringLiteral("UPDATE Extra SET Street = :S"),
                                                {{QStringLiteral("S"), QString(31, u'x')}}));
    m_db->run(QStringLiteral("UPDATE Extra SET Member = True"));
    QCOMPARE(m_db->value(QStringLiteral("SELECT Count(*) FROM Extra WHERE Member = True")).toInt(), 1);
    // the copy of a column and the drop with two blanks, as a field rename does them
    m_db->run(QStringLiteral("ALTER TABLE Extra ADD Road VARCHAR(30)"));
    m_db->run(QStringLiteral("UPDATE Extra SET Road = Street"));
    // Works although Street carries a length check: SQLite drops a column's own CHECK together
    // with the column, but refuses when a check of the whole table names it.
    m_db->run(QStringLiteral("ALTER TABLE Extra DROP  COLUMN Street"));
    QCOMPARE(m_db->value(QStringLiteral("SELECT Road FROM Extra")).toString(), QString(30, u'x'));
    m_db->exec(QStringLiteral("DROP TABLE Extra"));
}

// Runs the life of a user's table: created with its foreign key, extended, filled, and then
// changed only through its client.
void TestDialect::userTableDefinitions()
{
    // The client has to exist first, or the foreign key would refuse the row inserted below.
    m_db->exec(QStringLiteral("INSERT INTO Clients (ID, Name, Client) VALUES (3, 'Three', 1)"));
    m_db->run(QStringLiteral(
        "CREATE TABLE Table1 (ID integer,CONSTRAINT C_7 FOREIGN KEY (ID) REFERENCES CLIENTS(ID) "
        "ON UPDATE CASCADE ON DELETE CASCADE)"));
    m_db->run(QStringLiteral("ALTER TABLE Table1 ADD Size LONG"));
    m_db->run(QStringLiteral("INSERT INTO Table1 (ID,Size) VALUES(:ID,:FieldValue)"),
              {{QStringLiteral("ID"), 3}, {QStringLiteral("FieldValue"), 12}});
    // the foreign key holds and cascades
    QVERIFY_THROWS_EXCEPTION(DbError, m_db->run(QStringLiteral("INSERT INTO Table1 (ID) VALUES (99)")));
    // The new key of the client has to reach Table1 through ON UPDATE CASCADE, so the row with 3
    // is now found as 4.
    m_db->run(QStringLiteral("UPDATE CLIENTS SET ID = 4 WHERE ID = 3"));
    QCOMPARE(m_db->value(QStringLiteral("SELECT ID FROM Table1")).toInt(), 4);
    // Removes the user's row through ON DELETE CASCADE and also leaves Clients empty for the next
    // slot.
    m_db->run(QStringLiteral("Delete From Clients Where ID=:ID"), {{QStringLiteral("ID"), 4}});
    QCOMPARE(m_db->value(QStringLiteral("SELECT Count(0) FROM Table1")).toInt(), 0);
    m_db->run(QStringLiteral("Drop Table Table1"));
}

// Needs an empty Clients table at the start, because the inserted keys 1 to 3 must be free and the
// comparison covers all names.
void TestDialect::deleteAndUpdateForms()
{
    m_db->exec(QStringLiteral(
        "INSERT INTO Clients (ID, Name, Client) VALUES (1, 'a', 1), (2, 'b', 1), (3, 'c', 1)"));
    m_db->run(QStringLiteral("Delete From Clients Where ID=1"));
    // The star after DELETE belongs to the old dialect and has to be dropped. 'B' removes the
    // client 'b', as text ignores case.
    m_db->run(QStringLiteral("DELETE * FROM Clients WHERE Name = 'B'"));
    // Matches no row; it only has to be accepted with the star qualified by the table.
    m_db->run(QStringLiteral("DELETE Clients.* FROM Clients WHERE Name = 'x'"));
    QCOMPARE(m_db->column(QStringLiteral("SELECT Name FROM Clients")), QStringList({"c"}));
    m_db->run(QStringLiteral("DELETE FROM Clients"));
    // NextKey draws a key in one statement
    m_db->exec(QStringLiteral("UPDATE Sequence SET ID = 0"));
    // RETURNING hands back the value after the change, so drawing a key takes a single statement.
    // The second call has to give 2, which shows that the first one was stored.
    QCOMPARE(m_db->value(QStringLiteral("UPDATE Sequence SET ID=ID+1 RETURNING ID")).toInt(), 1);
    QCOMPARE(m_db->value(QStringLiteral("UPDATE Sequence SET ID=ID+1 RETURNING ID")).toInt(), 2);
    // Max over no rows is NULL and arrives as an empty QVariant, not as 0.
    QCOMPARE(m_db->value(QStringLiteral("SELECT Max(ID_Order) From Orders Where ID_Profile=0")), QVariant());
    // a qualified column on the left of SET, as the old engine took it
    m_db->exec(QStringLiteral("INSERT INTO Clients (ID, Name, Client) VALUES (9, 'x', 1)"));
    // SQLite refuses a qualified name on the left of SET, so the parser has to drop the table's
    // name there.
    m_db->run(QStringLiteral("UPDATE Clients SET Clients.Name = \"y\" WHERE ID = 9"));
    QCOMPARE(m_db->value(QStringLiteral("SELECT Name FROM Clients WHERE ID = 9")).toString(),
             QStringLiteral("y"));
    m_db->run(QStringLiteral("DELETE FROM Clients"));
}

void TestDialect::namesInBrackets()
{
    // This text is in SQLite's own syntax: the double quotes enclose names here, whereas the
    // dialect reads them as text constants.
    m_db->exec(
        QStringLiteral("CREATE TABLE \"My Table\" (ID integer, \"My Field\" VARCHAR(20), \"Order\" LONG, "
                       "Query LONGCHAR);"
                       "INSERT INTO \"My Table\" VALUES (1, 'x', 5, 'q');"));
    // Brackets allow a blank in a name, and a keyword such as Order as a column.
    QCOMPARE(m_db->value(QStringLiteral("SELECT [My Field] FROM [My Table] WHERE [Order] = 5")).toString(),
             QStringLiteral("x"));
    QCOMPARE(
        m_db->value(QStringLiteral("SELECT t.[My Field] AS [The Field] FROM [My Table] AS t")).toString(),
        QStringLiteral("x"));
    // a name that is a word of SQLite's own
    QCOMPARE(m_db->value(QStringLiteral("SELECT Query FROM [My Table]")).toString(), QStringLiteral("q"));
    // The brackets are dropped where the name can stand without them.
    QCOMPARE(parse(QStringLiteral("SELECT [Name] FROM [Clients]")).sql,
             QStringLiteral("SELECT Name FROM Clients"));
    // computed columns are named as the old engine named them
    sqlite3_stmt* st = nullptr;
    // The numbers start at 1000 and advance only for computed columns without a name: the sum
    // takes Expr1000, Len(Name) has its alias L, and the constant takes Expr1001.
    QByteArray sql =
        parse(QStringLiteral("SELECT ID, 'a' + 'b', Len(Name) AS L, 1 FROM Clients")).sql.toUtf8();
    QCOMPARE(sqlite3_prepare_v2(m_db->handle(), sql.constData(), -1, &st, nullptr), SQLITE_OK);
    QStringList columns;
    for (int i = 0; i < sqlite3_column_count(st); ++i)
        columns << QString::fromUtf8(sqlite3_column_name(st, i));
    // Released before the comparison, which returns at once when it fails. The names have been
    // copied by then, as SQLite's pointers do not outlive the statement.
    sqlite3_finalize(st);
    QCOMPARE(columns, QStringList({"ID", "Expr1000", "L", "Expr1001"}));
    m_db->exec(QStringLiteral("DROP TABLE \"My Table\""));
}

// Texts that the parser itself has to refuse, each with a part of its message.
void TestDialect::refusedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("second statement") << "DELETE FROM Clients; DROP TABLE Clients"
                                      << "Only one statement can be run at a time";
    // A semicolon at the end is fine, so the check has to look past the blanks and line breaks
    // after it for more text.
    QTest::newRow("second statement after blanks") << "SELECT 1 ;  \r\n SELECT 2"
                                                   << "text follows the \";\"";
    QTest::newRow("open text") << "SELECT \"abc FROM T"
                               << "a text constant is not closed";
    QTest::newRow("open name") << "SELECT [abc FROM T"
                               << "not closed";
    QTest::newRow("bad date") << "SELECT #2024-13-45#"
                              << "is no valid date";
    QTest::newRow("open date") << "SELECT #2024-01-01"
                               << "not closed";
    // A question mark would be a positional parameter in SQLite; the dialect knows named ones
    // only.
    QTest::newRow("stray character") << "SELECT 1 ? 2"
                                     << "unexpected character \"?\"";
    // A macro that was not replaced before the statement is run shows up as a stray percent sign
    // instead of giving a wrong result.
    QTest::newRow("macro left in") << "Select Name From Clients Where ID=%ID%"
                                   << "unexpected character \"%\"";
    QTest::newRow("missing FROM table") << "SELECT ID FROM"
                                        << "expected a table name";
    QTest::newRow("empty") << "   "
                           << "expected a statement";
    QTest::newRow("unknown statement") << "VACUUM"
                                       << "expected SELECT, INSERT";
    // The first word after the table is taken as its alias, so it is the second one that is too
    // much.
    QTest::newRow("trailing words") << "SELECT ID FROM Clients c d"
                                    << "expected the end of the statement";
    QTest::newRow("malformed number") << "SELECT 12abc"
                                      << "malformed number";
    QTest::newRow("top percent") << "SELECT TOP 5 PERCENT ID FROM Clients"
                                 << "PERCENT is not supported";
    // SELECT INTO copies a whole table from its source name, so a condition has no place to go and
    // is refused instead of being ignored.
    QTest::newRow("select into with where") << "SELECT * INTO X FROM Clients WHERE ID=1"
                                            << "SELECT ... INTO";
    QTest::newRow("table without columns") << "CREATE TABLE X (FOREIGN KEY (ID) REFERENCES CLIENTS(ID))"
                                           << "needs at least one column";
    QTest::newRow("unknown column type") << "ALTER TABLE T ADD F TABLE"
                                         << "expected a column type";
    QTest::newRow("three-part name") << "SELECT a.b.c FROM T"
                                     << "expected the end of the statement";
    // The NUL is added as a QChar, since inside a C string literal it would end the text. SQLite
    // stops reading at the first NUL, so one let through would silently cut off the rest of the
    // statement.
    QTest::newRow("NUL in a name") << QStringLiteral("SELECT [a") + QChar(0) + QStringLiteral("b] FROM T")
                                   << "a NUL character";
    QTest::newRow("NUL in a constant")
        << QStringLiteral("SELECT 'a") + QChar(0) + QStringLiteral("' OR 1=1") << "a NUL character";
    // 300 levels have to end in a message; without a limit the depth of the parser's calls would
    // be set by the text.
    QTest::newRow("nested too deeply")
        << QStringLiteral("SELECT ") + QString(300, u'(') + u'1' + QString(300, u')') << "nested too deeply";
}

// Only parses, so nothing reaches a database. If a text is accepted after all, the failure shows
// what it was rewritten to.
void TestDialect::refusedText()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        Statement s = parse(text);
        QFAIL(qPrintable(QStringLiteral("accepted as: ") + s.sql));
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void TestDialect::catalogue_data()
{
    QTest::addColumn<QString>("text");
    // The program's fixed statements, with their %s and %d holes filled as the pages fill them.
    const char* const texts[] = {
        "SELECT ID,ID_Parent,Name,Client FROM Clients order by ID_Parent,Client,ID,Name",
        "SELECT ID_Template,ID_Parent,Template_Name,Template_FileName,Template_ReadOnly,Template from "
        "Templates",
        "SELECT ID_Document,ID,Documents.ID_Template,Document_Name,Document_Date, "
        "Document_Blob,Template_FileName "
        "From Documents,Templates Where ID=:ID and Documents.ID_Template=Templates.ID_Template",
        "SELECT Count(0) FROM Templates where Template=1",
        "SELECT ID_Profile,Profile_Name FROM Profiles order by Profile_Name",
        "SELECT ID_Profile FROM Orders WHERE ID_Field=:ID_Field",
        "SELECT ID_Table,Table_Name FROM Tables Where ID_Table not IN(1000000,2000000) order by Table_Name",
        "SELECT ID_Field,Field_Name FROM Fields Where ID_Table=:ID_Table",
        "SELECT Field_Name FROM Fields WHERE ID_Field=:ID_Field",
        "SELECT Tables.Table_Name FROM Tables,Fields Where Tables.ID_Table=Fields.ID_Table and "
        "Fields.ID_Field=:ID_Field",
        "SELECT ID_Order,ID_Field,Title FROM Orders WHERE ID_Profile=:ID_Profile Order BY ID_Order",
        "SELECT Tables.Table_Name, "
        "Fields.Field_Name,Fields.ID_Field,Fields.ID_FieldLink,Orders.Title,Orders.ID_Order "
        "FROM Tables ,Fields,Orders Where Fields.ID_Field = Orders.ID_Field and Tables.ID_Table = "
        "Fields.ID_Table and "
        "Orders.ID_Profile=:ID_Profile Order by Orders.ID_Order Desc",
        "SELECT Queries.ID_Field,Queries.ID_Parent,Queries.Dir,Fields.Field_Name From Queries,Fields where "
        "Queries.ID_Field=Fields.ID_Field  group by "
        "Queries.ID_Parent,Queries.Dir,Fields.Field_Name,Queries.ID_Field",
        "SELECT Links.ID_Field,Links.ID_Parent,Links.Dir,Fields.Field_Name From Links,Fields where "
        "Links.ID_Field=Fields.ID_Field group by Links.ID_Parent,Links.Dir,Fields.Field_Name,Links.ID_Field",
        "SELECT Field_Name,ID_Field FROM FIELDS WHERE ID_Table=1000000 and Field_Name like '$%'",
        "SELECT Query From Queries_SQL WHERE ID_Field=:ID_Field",
        "SELECT Link From Links_List WHERE ID_Field=:ID_Field",
        "INSERT INTO Clients (ID,ID_Parent,Name,Client) Values (:ID,:ID_Parent,:Name,:Client)",
        "INSERT INTO Templates (ID_Template, ID_Parent, Template_Name, Template_FileName, Template_ReadOnly, "
        "Template) "
        "Values(:ID_Template,:ID_Parent,:Template_Name,:Template_FileName,:Template_ReadOnly,:Template)",
        "INSERT INTO Documents (ID_Document,ID, ID_Template, Document_Name, Document_Date) values "
        "(:ID_Document,:ID, "
        ":ID_Template, :Document_Name,:Document_Date)",
        "INSERT INTO Tables (ID_Table,Table_Name ) Values (:ID_Table,:Table_Name)",
        "INSERT INTO Fields (ID_Field,ID_Table,Field_Name ) Values (:ID_Field,:ID_Table,:Field_Name)",
        "INSERT INTO Profiles (ID_Profile,Profile_Name) Values (:ID_Profile,:Profile_Name)",
        "INSERT INTO Orders (ID_Profile,ID_Field,ID_Order,Title) Values "
        "(:ID_Profile,:ID_Field,:ID_Order,:Title)",
        "INSERT INTO Queries (ID_Field,ID_Parent,Dir) Values (:ID_Field,:ID_Parent,:Dir)",
        "INSERT INTO Links (ID_Field,ID_Parent,Dir) Values (:ID_Field,:ID_Parent,:Dir)",
        "INSERT INTO Queries_SQL (ID_Field,Query) Values (:ID_Field,:Query)",
        "INSERT INTO Links_List(ID_Field,Link) Values (:ID_Field,:Link)",
        "INSERT INTO Table1 SELECT 57 as ID,F1,F2 From Table1 WHERE ID=5",
        "Delete From Clients Where ID=:ID",
        "Delete From Templates Where ID_Template=:ID_Template",
        "Delete From Documents Where ID_Document=:ID_Document",
        "Delete From Tables Where ID_Table=:ID_Table",
        "Delete From Fields Where ID_Field=:ID_Field",
        "Delete From Profiles Where ID_Profile=:ID_Profile",
        "Delete From Orders Where ID_Profile=:ID_Profile and ID_Field=:ID_Field",
        "UPDATE TABLES SET Table_Name = :Table_Name Where ID_Table=:ID_Table",
        "UPDATE FIELDS SET Field_Name = :Field_Name Where ID_Field=:ID_Field",
        "UPDATE ORDERS SET Title = :Title Where ID_Field=:ID_Field and Title=:Field_Name",
        "UPDATE FIELDS SET ID_FieldLink = :ID_FieldLink Where ID_Field=:ID_Field",
        "UPDATE Profiles SET Profile_Name = :Profile_Name Where ID_Profile=:ID_Profile",
        "UPDATE Queries_SQL SET Query = :Query Where ID_Field=:ID_Field",
        "UPDATE Links_List SET Link = :Link Where ID_Field=:ID_Field",
        "UPDATE CLIENTS SET ID_PARENT=:ID_PARENT where ID=:ID",
        "UPDATE Templates SET ID_PARENT=:ID_PARENT where ID_Template=:ID",
        "UPDATE Queries SET ID_PARENT=:ID_PARENT where ID_Field=:ID",
        "UPDATE Links SET ID_PARENT=:ID_PARENT where ID_Field=:ID",
        "CREATE TABLE Table5 (ID integer,CONSTRAINT C_8 FOREIGN KEY (ID) REFERENCES CLIENTS(ID) ON UPDATE "
        "CASCADE ON "
        "DELETE CASCADE)",
        "ALTER TABLE Table1 ADD CONSTRAINT C_7 FOREIGN KEY(ID) REFERENCES CLIENTS(ID) ON UPDATE CASCADE ON "
        "DELETE "
        "CASCADE",
        "ALTER TABLE Table1 DROP CONSTRAINT C_7",
        "ALTER TABLE Table1 ADD F3 VARCHAR(250)",
        "ALTER TABLE Table1 ADD F4 LONG",
        "ALTER TABLE Table1 ADD F5 BIT",
        "ALTER TABLE Table1 ADD F6 DOUBLE",
        "ALTER TABLE Table1 ADD F7 DATETIME",
        "ALTER TABLE Table1 ADD F8 LONGCHAR",
        "ALTER TABLE Table1 ALTER COLUMN F1 VARCHAR(30)",
        "ALTER TABLE Table1 DROP  COLUMN F2",
        "UPDATE Table1 SET F2 = F1",
        "SELECT * INTO Table3 FROM Table1 WITH OWNERACCESS OPTION",
        "DROP TABLE Table2",
        "Drop Table Table1",
        "SELECT ID,F1 From Table1 Where ID=5",
        "INSERT INTO Table1 (ID,F1) VALUES(:ID,:FieldValue)",
        "UPDATE Table1 SET F1=:FieldValue WHERE ID=:ID",
        "Update Orders Set Title=:Title Where ID_Profile=:ID_Profile and ID_Field=:ID_Field",
        "Select ID_Order From Orders Where ID_Profile=:ID_Profile and ID_Field=:ID_Field",
        "Update Orders Set ID_Order=:ID_Order Where ID_Profile=:ID_Profile and ID_Field=:ID_Field",
        "Select ID_Field,ID_Order From Orders Where ID_Order<:ID_Order and ID_Profile=:ID_Profile Order by "
        "ID_Order "
        "Desc",
        "Select ID_Field,ID_Order From Orders Where ID_Order>:ID_Order and ID_Profile=:ID_Profile Order by "
        "ID_Order",
        "SELECT ID,F1 From Table1",
        "SELECT Query From Queries_SQL Where ID_Field=:ID_Field",
        "SELECT ID_Link From Ids Where ID=:ID and ID_Field=:ID_Field",
        "INSERT INTO Ids (ID,ID_Field,ID_Link) VALUES(:ID,:ID_Field,:ID_Link)",
        "UPDATE Ids SET ID_Link=:ID_Link WHERE ID=:ID and ID_Field=:ID_Field",
        "SELECT ID From Sequence",
        "SELECT Max(ID_Order) From Orders Where ID_Profile=0",
        "Select Field_Name,ID_Table from Fields where ID_Field=12",
        "Select Query From Queries_SQL Where ID_Field=12",
        "Select Link From Links_List Where ID_Field=12",
        "Select Tables.Table_Name from Tables,Fields where Fields.ID_Field=12 and "
        "Fields.ID_Table=Tables.ID_Table",
        "Select F1 From Table1 Where ID=5",
        "Select F1 From Table1 Where F1 is null",
        "Select ID_FieldLink From Fields Where ID_Field=12",
        "SELECT \" \" FROM DUMMY UNION SELECT F1 FROM Table1,CLIENTS WHERE CLIENTS.ID=Table1.ID AND "
        "CLIENTS.ID_PARENT=5",
    };
    // The statement is its own row name, so a failure names it directly.
    for (const char* t : texts)
        QTest::newRow(t) << QString::fromUtf8(t);
}

// Checks each statement in two steps: the parser has to accept it, and SQLite has to be able to
// prepare the rewritten text against a schema that has the tables it names. Nothing is run, so the
// rows do not affect each other.
void TestDialect::catalogue()
{
    QFETCH(QString, text);
    // A database of its own with a user table, so that every statement can be prepared.
    std::unique_ptr<TestDb>& db = m_catalogueDb;
    // Because db refers to the member, the database made for the first row is still there for the
    // next.
    if (!db) {
        db = std::make_unique<TestDb>(QStringLiteral("catalogue.db"));
        db->createArchiveSchema();
        // Table1 has to hold F1 and F2 but none of F3 to F8, which the catalogue adds, since
        // SQLite also checks the schema when it prepares an ALTER TABLE.
        db->exec(QStringLiteral(
            "CREATE TABLE Table1 (ID integer, F1 VARCHAR(50), F2 VARCHAR(50), "
            "CONSTRAINT C_7 FOREIGN KEY (ID) REFERENCES CLIENTS(ID) ON UPDATE CASCADE ON DELETE "
            "CASCADE); CREATE TABLE Table2 (ID integer)"));
    }
    Statement s;
    try {
        s = parse(text);
    } catch (const DbError& e) {
        QFAIL(qPrintable(e.message()));
    }
    // The other kinds have no SQL text to prepare; for them being parsed is the whole test.
    if (s.kind != Statement::Plain)
        return;
    // SQLite reads the rewritten text (prepared only: the statements change the schema).
    sqlite3_stmt* st = nullptr;
    QByteArray utf8 = s.sql.toUtf8();
    int rc = sqlite3_prepare_v2(db->handle(), utf8.constData(), int(utf8.size()), &st, nullptr);
    // Copied before the statement is released, because a later call on the connection may replace
    // the message.
    QString message = QString::fromUtf8(sqlite3_errmsg(db->handle()));
    // Also right after a failed prepare: st is then null, and SQLite ignores a null statement
    // here. The check comes last, so the statement is released on failure too.
    sqlite3_finalize(st);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message + QStringLiteral(" in: ") + s.sql));
}

// Supplies a main() with an application object that needs no display. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDialect)
#include "test_dialect.moc"
