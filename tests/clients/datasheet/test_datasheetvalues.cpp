// The typed editors: what each accepts while the user types, how it shows a stored value, and what
// Save makes of its text.

#include "sheetfixture.h"

#include "clients/datasheet/valuetext.h"

#include <cmath>

using namespace dv::datasheet;

// These tests drive the row editors with real key presses and mouse clicks and follow a value all
// the way round: stored in the archive, shown by the sheet, edited, saved and read back from the
// archive. Most are driven by tables whose rows give the starting value, the input and the
// expected text and stored result. A value must be stored before the fixture builds the sheet, or
// the row would not start from it. Tests without a locale column expect German notation from the
// run itself. The date parser is also tested directly, without a sheet.
class TestDataSheetValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a test with its table by name: the slot ending in _data runs first and
    // supplies the rows. Renaming one of a pair means renaming the other.
    void numbersWhileTyping_data();
    void numbersWhileTyping();
    void yesNoKeys_data();
    void yesNoKeys();
    void dateShown_data();
    void dateShown();
    void dateTypedAndSaved_data();
    void dateTypedAndSaved();
    void optionChangeKeepsTheValue();
    void dateTexts_data();
    void dateTexts();
    void textAndMemo();
};

void TestDataSheetValues::numbersWhileTyping_data()
{
    // In the keys, "\b" stands for Backspace. A null "before" stores nothing in advance, and a
    // null "saved" expects the field to be null after Save.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown"); // after the editing ended
    QTest::addColumn<QVariant>("saved");
    const QVariant null;
    QTest::newRow("integer") << "Age" << null << "42"
                             << "42" << QVariant(42);
    QTest::newRow("integer refuses letters") << "Age" << null << "4x2"
                                             << "42" << QVariant(42);
    // Backspace removes the 7 and the typed 0 is cleared once the edit is left, so zero ends as
    // null in the archive, not as 0.
    QTest::newRow("integer 0 empties") << "Age" << QVariant(7) << "\b0"
                                       << "" << null;
    QTest::newRow("integer 00 empties") << "Age" << null << "00"
                                        << "" << null;
    QTest::newRow("negative integer") << "Age" << null << "-5"
                                      << "-5" << QVariant(-5);
    QTest::newRow("float in German notation") << "Weight" << null << "2,5"
                                              << "2,5" << QVariant(2.5);
    // The stored 3.5 is shown as "3,5", three characters, hence three Backspaces before the 0.
    QTest::newRow("float 0 empties") << "Weight" << QVariant(3.5) << "\b\b\b0"
                                     << "" << null;
    QTest::newRow("float 0,0 empties") << "Weight" << null << "0,0"
                                       << "" << null;
    // The counterpart of the rows above: a text that begins with 0 is kept when its value is not
    // zero.
    QTest::newRow("float below one") << "Weight" << null << "0,25"
                                     << "0,25" << QVariant(0.25);
    // Only the point is dropped while the digits around it stay, so "1.5" becomes 15 and not 1,5.
    QTest::newRow("float refuses a point") << "Weight" << null << "1.5"
                                           << "15" << QVariant(15.0);
    // A sign has to be accepted while typing, as a digit may follow; left alone it is no number
    // and is cleared.
    QTest::newRow("lone sign empties") << "Weight" << null << "-"
                                       << "" << null;
}

void TestDataSheetValues::numbersWhileTyping()
{
    QFETCH(QString, column);
    QFETCH(QVariant, before);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QVariant, saved);
    SheetFixture f;
    if (!before.isNull())
        f.store(column, f.alice, before);
    f.build(f.alice);
    // Keyboard focus needs an active window; without one the check that focus has left the edit
    // would prove nothing.
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QLineEdit* e = f.edit(f.row(column));
    e->setFocus();
    // The cursor goes behind the stored text without selecting it, so each Backspace removes one
    // character and not the whole text.
    e->end(false);
    for (const QChar c : keys) {
        if (c == u'\b')
            QTest::keyClick(e, Qt::Key_Backspace);
        else
            QTest::keyClicks(e, QString(c));
    }
    // Leaving the edit settles the text.
    QTest::keyClick(e, Qt::Key_Return);
    // The text is settled on leaving, so the next comparison means something only if Return really
    // moved the focus.
    QVERIFY(QApplication::focusWidget() != e);
    QCOMPARE(e->text(), shown);
    // This holds even where the field ends as it began: typing "-" into an empty field leaves it
    // empty, yet the row counts as modified.
    QVERIFY(f.row(column)->ValueModified());
    f.sheet->SaveChanges();
    const QVariant v = f.stored(column, f.alice);
    // Null is compared separately because a null QVariant converts to 0, which would hide the
    // difference between an empty field and a stored zero.
    QCOMPARE(v.isNull(), saved.isNull());
    if (!saved.isNull())
        QCOMPARE(v.toDouble(), saved.toDouble());
    QCOMPARE(e->text(), shown);
}

void TestDataSheetValues::yesNoKeys_data()
{
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    // What counts is whether a key switched the box at some point, not whether the final state
    // differs from the stored one.
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QVariant>("saved");
    const QVariant null;
    // An empty field shows "No" as well, but without a modification Save leaves it null and does
    // not turn it into 0.
    QTest::newRow("letters ignored") << null << "yes"
                                     << "No" << false << null;
    QTest::newRow("space switches") << null << " "
                                    << "Yes" << true << QVariant(-1);
    // Yes goes to No and back to Yes. The value ends as it was, but the row stays modified.
    QTest::newRow("space twice") << QVariant(-1) << "  "
                                 << "Yes" << true << QVariant(-1);
    QTest::newRow("space from yes") << QVariant(-1) << " "
                                    << "No" << true << QVariant(0);
    QTest::newRow("1 sets yes") << null << "1"
                                << "Yes" << true << QVariant(-1);
    QTest::newRow("0 sets no") << QVariant(-1) << "x0"
                               << "No" << true << QVariant(0);
    // Unlike a space, the digits set a state instead of switching it, so 0 on a box that is
    // already "No" changes nothing.
    QTest::newRow("0 on no") << QVariant(0) << "0"
                             << "No" << false << QVariant(0);
}

void TestDataSheetValues::yesNoKeys()
{
    QFETCH(QVariant, before);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(bool, modified);
    QFETCH(QVariant, saved);
    SheetFixture f;
    if (!before.isNull())
        f.store("Member", f.alice, before);
    f.build(f.alice);
    dv::TMyGrid* r = f.row("Member");
    auto* yesNo = f.part<QCheckBox>(r, "EBool");
    QVERIFY(yesNo->isVisible());
    QVERIFY(!f.edit(r)->isVisible());
    QTest::keyClicks(yesNo, keys);
    QCOMPARE(yesNo->text(), shown);
    QCOMPARE(yesNo->isChecked(), shown == QLatin1String("Yes"));
    QCOMPARE(r->ValueModified(), modified);
    // The row reports a plain bool, false even for a field that is null in the archive; the -1 and
    // 0 checked below are the stored form.
    QCOMPARE(r->ReadValue(), QVariant(shown == QLatin1String("Yes")));
    f.sheet->SaveChanges();
    const QVariant v = f.stored("Member", f.alice);
    QCOMPARE(v.isNull(), saved.isNull());
    if (!saved.isNull())
        QCOMPARE(v.toLongLong(), saved.toLongLong());
}

void TestDataSheetValues::dateShown_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("date");
    QTest::addColumn<bool>("time");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("shortDate"); // the program's short date text of 31 January 2024
    // A stored moment is a number of days with the time as its fraction: 0.75 is 18:00, 0.25 is
    // 06:00. A value below 1 has no day part and is shown as a time only.
    const double day = archive::toDayNumber(QDate(2024, 1, 31));
    // In a Qt input mask, 0 is an optional digit and ";_" sets the blank character. Blanks are
    // left out of text(), so an empty date reads as its two separators.
    QTest::newRow("empty") << "de_DE" << QVariant() << true << false << "00.00.0000;_"
                           << ".."
                           << "31.01.2024";
    QTest::newRow("date") << "de_DE" << QVariant(day) << true << false << "00.00.0000;_"
                          << "31.01.2024"
                          << "31.01.2024";
    QTest::newRow("date and time") << "de_DE" << QVariant(day + 0.75) << true << true
                                   << "00.00.0000 00:00:00;_"
                                   << "31.01.2024 18:00:00"
                                   << "31.01.2024";
    QTest::newRow("time") << "de_DE" << QVariant(0.25) << false << true << "00:00:00;_"
                          << "06:00:00"
                          << "31.01.2024";
    // The US locale contributes its slash but not its order: the day still comes first.
    QTest::newRow("US date") << "en_US" << QVariant(day) << true << false << "00/00/0000;_"
                             << "31/01/2024"
                             << "31/01/2024";
    QTest::newRow("US time") << "en_US" << QVariant(0.5) << false << true << "00:00:00;_"
                             << "12:00:00"
                             << "31/01/2024";
}

void TestDataSheetValues::dateShown()
{
    QFETCH(QString, locale);
    QFETCH(QVariant, stored);
    QFETCH(bool, date);
    QFETCH(bool, time);
    QFETCH(QString, mask);
    QFETCH(QString, shown);
    QFETCH(QString, shortDate);
    SheetFixture f;
    // The formats are set before the sheet is built, so that the row's mask and text are made with
    // the locale under test.
    dv::dateformats::resetFromLocale(QLocale(locale));
    if (!stored.isNull())
        f.store("Born", f.alice, stored);
    f.build(f.alice);
    dv::TMyGrid* r = f.row("Born");
    QVERIFY(f.part<QFrame>(r, "PanelDateTime")->isVisible());
    // The two options follow from the stored value: a whole number ticks only the date, a fraction
    // below 1 only the time, and an empty field starts as a date.
    QCOMPARE(f.part<QCheckBox>(r, "CheckDate")->isChecked(), date);
    QCOMPARE(f.part<QCheckBox>(r, "CheckTime")->isChecked(), time);
    QCOMPARE(f.edit(r)->inputMask(), mask);
    QCOMPARE(f.edit(r)->text(), shown);
    // Showing a value sets the options, the mask and the text, and none of this may count as an
    // edit by the user.
    QVERIFY(!r->ValueModified());
    // The program's one short date, whatever a row shows.
    QCOMPARE(dv::dateformats::shortDateText(QDate(2024, 1, 31)), shortDate);
    QVERIFY(!f.part<QFrame>(f.row("Age"), "PanelDateTime")->isVisible());
}

void TestDataSheetValues::dateTypedAndSaved_data()
{
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QString>("option"); // clicked before typing, or none
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QVariant>("saved");
    const double day = archive::toDayNumber(QDate(2024, 1, 31));
    // Only digits are typed, as the mask supplies the separators and the cursor skips over them.
    QTest::newRow("date") << QVariant() << ""
                          << "31012024"
                          << "31.01.2024" << QVariant(day);
    QTest::newRow("date and time") << QVariant() << "CheckTime"
                                   << "31012024103000"
                                   << "31.01.2024 10:30:00" << QVariant(day + 10.5 / 24);
    // The stored noon value starts with both options on, and the click takes the date off. Four
    // digits overwrite "12:00" in "12:00:00", the seconds stay, and the saved 8.25 / 24 no longer
    // holds a day.
    QTest::newRow("time only") << QVariant(day + 0.5) << "CheckDate"
                               << "0815"
                               << "08:15:00" << QVariant(8.25 / 24);
    // Year 24 is read as 2024, making 1 February 2024, the day after the reference date. The text
    // itself keeps its two digits.
    QTest::newRow("two-digit year") << QVariant() << ""
                                    << "010224"
                                    << "01.02.24" << QVariant(day + 1);
    QTest::newRow("emptied") << QVariant(day) << ""
                             << "        "
                             << ".." << QVariant();
}

void TestDataSheetValues::dateTypedAndSaved()
{
    QFETCH(QVariant, before);
    QFETCH(QString, option);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QVariant, saved);
    SheetFixture f;
    if (!before.isNull())
        f.store("Born", f.alice, before);
    f.build(f.alice);
    dv::TMyGrid* r = f.row("Born");
    if (!option.isEmpty())
        QTest::mouseClick(f.part<QCheckBox>(r, option.toLatin1().constData()), Qt::LeftButton);
    QLineEdit* e = f.edit(r);
    e->setCursorPosition(0);
    // Blank keys mark the row that empties the field. Clearing a masked edit leaves its
    // separators, so ".." is expected, and Save must take that as null.
    if (keys.trimmed().isEmpty())
        e->clear();
    else
        f.typeFromStart(e, keys);
    QCOMPARE(e->text(), shown);
    f.sheet->SaveChanges();
    const QVariant v = f.stored("Born", f.alice);
    QCOMPARE(v.isNull(), saved.isNull());
    // Fractions such as 10.5 / 24 have no exact binary form, so a difference is allowed; 1e-9 of a
    // day is less than a tenth of a millisecond.
    if (!saved.isNull())
        QVERIFY2(std::fabs(v.toDouble() - saved.toDouble()) < 1e-9, qPrintable(v.toString()));
}

void TestDataSheetValues::optionChangeKeepsTheValue()
{
    SheetFixture f;
    const double day = archive::toDayNumber(QDate(2024, 1, 31));
    f.store("Born", f.alice, day + 0.75);
    f.build(f.alice);
    dv::TMyGrid* r = f.row("Born");
    QCOMPARE(f.edit(r)->text(), QStringLiteral("31.01.2024 18:00:00"));

    QTest::mouseClick(f.part<QCheckBox>(r, "CheckDate"), Qt::LeftButton);
    QCOMPARE(f.edit(r)->inputMask(), QStringLiteral("00:00:00;_"));
    QCOMPARE(f.edit(r)->text(), QStringLiteral("18:00:00"));
    // Changing an option alone is a modification, because it cuts the value down to the parts
    // still shown.
    QVERIFY(r->ValueModified());
    // With both options off there is no mask, and the text stays as free text.
    QTest::mouseClick(f.part<QCheckBox>(r, "CheckTime"), Qt::LeftButton);
    QCOMPARE(f.edit(r)->inputMask(), QString());
    QCOMPARE(f.edit(r)->text(), QStringLiteral("18:00:00"));
    // The day was lost with the first click, so what remains is a time on day zero, and the date
    // shown for it is 30.12.1899.
    QTest::mouseClick(f.part<QCheckBox>(r, "CheckDate"), Qt::LeftButton);
    QCOMPARE(f.edit(r)->text(), QStringLiteral("30.12.1899"));
    // Cancelling goes back to the stored value, so the day and the time both return.
    f.sheet->CancelChanges();
    QCOMPARE(f.edit(r)->text(), QStringLiteral("31.01.2024 18:00:00"));
}

void TestDataSheetValues::dateTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: refused
    // A text without a date is placed on this day, the zero of the day numbers, so that only its
    // time counts.
    const QDate noDay(1899, 12, 30);
    const int year = QDate::currentDate().year();
    QTest::newRow("day first") << "de_DE" << int(DatePart) << "01.02.2024"
                               << QDateTime(QDate(2024, 2, 1), QTime(0, 0));
    // Compare the typed year 24, which becomes 2024: a two-digit year is not always put in the
    // present century.
    QTest::newRow("short year") << "de_DE" << int(DatePart) << "1.2.35"
                                << QDateTime(QDate(1935, 2, 1), QTime(0, 0));
    QTest::newRow("no year") << "de_DE" << int(DatePart) << "24.12."
                             << QDateTime(QDate(year, 12, 24), QTime(0, 0));
    QTest::newRow("date and time") << "de_DE" << int(DateAndTime) << "1.2.2024 7:05:09"
                                   << QDateTime(QDate(2024, 2, 1), QTime(7, 5, 9));
    // The text ends in a separator, as a masked edit gives it when the seconds are left blank;
    // they are read as 0.
    QTest::newRow("no seconds") << "de_DE" << int(DateAndTime)
                                << "01.02.2024 07:05:" << QDateTime(QDate(2024, 2, 1), QTime(7, 5));
    QTest::newRow("time") << "de_DE" << int(TimePart) << "23:59:59" << QDateTime(noDay, QTime(23, 59, 59));
    QTest::newRow("free time") << "de_DE" << int(NoParts) << "12:30" << QDateTime(noDay, QTime(12, 30));
    // 2/1/2024 is 2 January, not 1 February: free text under the US locale is read day first, as
    // the masked text is.
    QTest::newRow("free US text day first")
        << "en_US" << int(NoParts) << "2/1/2024" << QDateTime(QDate(2024, 1, 2), QTime(0, 0));
    QTest::newRow("US mask day first")
        << "en_US" << int(DatePart) << "02/01/2024" << QDateTime(QDate(2024, 1, 2), QTime(0, 0));
    // From here on the texts must be refused, not corrected: 30 February does not roll over into
    // March, nor 24:00:00 into the next day.
    QTest::newRow("no such day") << "de_DE" << int(DatePart) << "30.02.2024" << QDateTime();
    QTest::newRow("no such hour") << "de_DE" << int(TimePart) << "24:00:00" << QDateTime();
    QTest::newRow("day only") << "de_DE" << int(DatePart) << "1.." << QDateTime();
    QTest::newRow("trailing text") << "de_DE" << int(DatePart) << "01.02.2024x" << QDateTime();
    QTest::newRow("year 10000") << "de_DE" << int(DatePart) << "01.01.10000" << QDateTime();
}

void TestDataSheetValues::dateTexts()
{
    QFETCH(QString, locale);
    QFETCH(int, parts);
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    dv::dateformats::resetFromLocale(QLocale(locale));
    // This holds for the refused texts too: "1.." has one digit filled in, so it is wrong input
    // and not an empty field.
    QVERIFY(!isBlankDateTimeText(text));
    if (expected.isValid()) {
        QCOMPARE(parseDateTimeText(text, parts), expected);
        return;
    }
    try {
        // The parser reports a refusal by throwing, and the message must quote the text exactly as
        // it was given.
        parseDateTimeText(text, parts);
        QFAIL("refused text read");
    } catch (const dv::Error& e) {
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid date and time").arg(text));
    }
}

void TestDataSheetValues::textAndMemo()
{
    SheetFixture f;
    f.store("Notes", f.alice, QStringLiteral("first line\nsecond line"));
    f.build(f.alice);
    dv::TMyGrid* notes = f.row("Notes");
    auto* memo = f.part<QPlainTextEdit>(notes, "EMemo");
    QVERIFY(memo->isVisible());
    QCOMPARE(memo->toPlainText(), QStringLiteral("first line\nsecond line"));
    // A memo row has to be taller than the standard row, or its lines could not be seen.
    QVERIFY(notes->panel()->height() > dv::TMyGrid::PanelHeight);
    memo->moveCursor(QTextCursor::End);
    // In a memo Return starts a new line, whereas in the single-line edits above it leaves the
    // field.
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("third"));
    QVERIFY(notes->ValueModified());

    // A text field takes at most its size.
    QLineEdit* surname = f.edit(f.row("Surname"));
    QCOMPARE(surname->maxLength(), 50);
    // Of the 60 characters typed the last ten are ignored, so Save meets a text that already fits
    // and stores 50.
    QTest::keyClicks(surname, QString(60, u'x'));
    f.sheet->SaveChanges();
    QCOMPARE(f.stored("Notes", f.alice).toString(), QStringLiteral("first line\nsecond line\nthird"));
    QCOMPARE(f.stored("Surname", f.alice).toString(), QString(50, u'x'));
}

// The class with Q_OBJECT is declared in this source file, so the generated .moc has to be
// included below it for the test to link.
SHEET_TEST_MAIN(TestDataSheetValues)
#include "test_datasheetvalues.moc"
