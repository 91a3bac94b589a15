// What a number row does with input it cannot take: a refused key or paste marks the field and
// says so, a number beyond the field's range is kept as typed and refused by Save. Run where the
// decimal separator is a point, so that a comma is a refused key.

#include "sheetfixture.h"

#include <QClipboard>
#include <QSignalSpy>

class TestDataSheetRefusals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refusedInputIsMarked_data();
    void refusedInputIsMarked();
    void outOfRangeRefusedAtSave_data();
    void outOfRangeRefusedAtSave();
};

namespace {

// The row's editor that takes the keys: the value edit, or the drop-down's edit.
QLineEdit* typingEdit(dv::TMyGrid* r)
{
    QWidget* editor = r->valueEditor();
    if (auto* box = qobject_cast<QComboBox*>(editor))
        return box->lineEdit();
    return static_cast<QLineEdit*>(editor);
}

// Types the keys, "\b" as Backspace, "^V" as Ctrl+V, "^H" as Home and "^D" as Delete.
void typeKeys(QLineEdit* e, const QString& keys)
{
    const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> named = {
        {QStringLiteral("^V"), {Qt::Key_V, Qt::ControlModifier}},
        {QStringLiteral("^H"), {Qt::Key_Home, Qt::NoModifier}},
        {QStringLiteral("^D"), {Qt::Key_Delete, Qt::NoModifier}},
    };
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto key = named.constFind(keys.mid(i, 2));
        if (keys.at(i) == u'\b') {
            QTest::keyClick(e, Qt::Key_Backspace);
        } else if (key != named.constEnd()) {
            QTest::keyClick(e, key->first, key->second);
            ++i;
        } else {
            QTest::keyClicks(e, QString(keys.at(i)));
        }
    }
}

} // namespace

void TestDataSheetRefusals::refusedInputIsMarked_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("linked"); // the row is a drop-down on its own column
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message"); // the status message at the end; empty: not marked
    QTest::addColumn<int>("messages");    // how many the row sent, the ones taking a message back included
    const QString point = QStringLiteral("The key \".\" is not accepted in the whole-number field Age.");
    const QString pasted = QStringLiteral(
        "The pasted text does not make a whole number; the field Age keeps its previous text.");
    QTest::newRow("point in Integer") << "Age" << false << "12.5"
                                      << "125" << point << 1;
    QTest::newRow("comma in Float")
        << "Weight" << false << "1234,5"
        << "12345"
        << "The key \",\" is not accepted in the number field Weight (decimal separator \".\")." << 1;
    QTest::newRow("beyond 32 bits") << "Age" << false << "-2147483649"
                                    << "-2147483649"
                                    << "The number -2147483649 is out of the range of the whole-number field "
                                       "Age (-2147483648 to 2147483647)."
                                    << 1;
    QTest::newRow("float beyond double")
        << "Weight" << false << "1e400"
        << "1e400"
        << "The number 1e400 is out of the range of the number field Weight." << 1;
    QTest::newRow("pasted abc") << "Age" << false << "12^V"
                                << "12" << pasted << 1;
    QTest::newRow("deletion that leaves no number") << "Weight" << false << "1e5^H^D"
                                                    << "1e5"
                                                    << "The change does not make a number (decimal separator "
                                                       "\".\"); the field Weight keeps its previous text."
                                                    << 1;
    QTest::newRow("point in a drop-down") << "Age" << true << "12.5"
                                          << "125" << point << 1;
    QTest::newRow("Backspace takes the mark away") << "Age" << false << "1.\b2"
                                                   << "2"
                                                   << "" << 2;
    QTest::newRow("back in range") << "Age" << false << "2147483648\b"
                                   << "214748364"
                                   << "" << 2;
    QTest::newRow("valid input") << "Weight" << false << "12.5"
                                 << "12.5"
                                 << "" << 0;
}

void TestDataSheetRefusals::refusedInputIsMarked()
{
    QFETCH(QString, column);
    QFETCH(bool, linked);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    QFETCH(int, messages);
    SheetFixture f;
    if (linked)
        f.exec(archive::SqlSetFieldLink, {{"ID_FieldLink", f.field(column)}, {"ID_Field", f.field(column)}});
    f.build(f.alice);
    QSignalSpy spy(f.sheet, &dv::TDataSheet::statusMessage);
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    dv::TMyGrid* r = f.row(column);
    QLineEdit* e = typingEdit(r);
    e->setFocus();
    typeKeys(e, keys);

    QCOMPARE(e->text(), shown);
    QCOMPARE(r->valueEditor()->property("refused").toBool(), !message.isEmpty());
    QCOMPARE(r->valueEditor()->styleSheet().contains(QLatin1String("border")), !message.isEmpty());
    QCOMPARE(r->refusal(), message);
    QCOMPARE(spy.count(), messages);
    if (messages > 0)
        QCOMPARE(spy.last().at(0).toString(), message);

    // Another client's value ends the message.
    f.sheet->LoadValue(f.bob);
    QVERIFY(!r->valueEditor()->property("refused").toBool());
    QCOMPARE(spy.isEmpty() ? QString() : spy.last().at(0).toString(), QString());
}

void TestDataSheetRefusals::outOfRangeRefusedAtSave_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("error");
    QTest::newRow("Integer") << "Age"
                             << "2147483648"
                             << "The number 2147483648 is out of the range of the whole-number field Age "
                                "(-2147483648 to 2147483647).";
    QTest::newRow("Float") << "Weight"
                           << "-1e999"
                           << "The number -1e999 is out of the range of the number field Weight.";
}

void TestDataSheetRefusals::outOfRangeRefusedAtSave()
{
    QFETCH(QString, column);
    QFETCH(QString, keys);
    QFETCH(QString, error);
    SheetFixture f;
    f.build(f.alice);
    // Notes and Born come before the number rows in the sheet's own order of rows.
    QTest::keyClicks(f.part<QPlainTextEdit>(f.row("Notes"), "EMemo"), QStringLiteral("kept"));
    QLineEdit* e = f.edit(f.row(column));
    QTest::keyClicks(e, keys);
    // Leaving the edit keeps the number as typed.
    QTest::keyClick(e, Qt::Key_Return);
    QVERIFY(QApplication::focusWidget() != e);
    QCOMPARE(e->text(), keys);
    try {
        f.sheet->SaveChanges();
        QFAIL("a number beyond the field's range was saved");
    } catch (const dv::Error& ex) {
        QCOMPARE(ex.message(), error);
    }
    QCOMPARE(f.count("Person"), 0);
    QCOMPARE(e->text(), keys);
    QVERIFY(f.row(column)->ValueModified());
    QVERIFY(f.row("Notes")->ValueModified());
    QVERIFY(f.sheet->SheetModified());
    QVERIFY(!f.frozen->isEnabled());

    QTest::keyClick(e, Qt::Key_Backspace);
    f.sheet->SaveChanges();
    QCOMPARE(f.stored(column, f.alice).toDouble(), QLocale::c().toDouble(keys.chopped(1)));
    QCOMPARE(f.stored("Notes", f.alice).toString(), QStringLiteral("kept"));
    QVERIFY(!f.sheet->SheetModified());
}

SHEET_TEST_MAIN_IN(TestDataSheetRefusals, "en_US.UTF-8")
#include "test_datasheetrefusals.moc"
