// The data sheet while another program changes the design of the archive it shows: a second
// connection to the same file drops or renames a field, or drops the table, through the design
// steps. Save and load then say so clearly, read the sheet again, and keep the pending changes
// that still fit; those that do not are named.

#include "sheetfixture.h"

#include "designer/steps/tables.h"

// Each test gives a client sheet something to show, alters the file behind it through a connection
// of its own, then calls SaveChanges or LoadValue and expects dv::DesignChanged. By the time that
// exception arrives the sheet has already been rebuilt, so its titles, values and modified state
// are checked straight after the catch. The save test runs once per design step and saves again
// where changes survived; the load test covers a dropped field with nothing pending.
class TestDataSheetDesign : public QObject
{
    Q_OBJECT

    // The other program's connection.
    static std::unique_ptr<archive::Connection> other(const SheetFixture& f) { return archive::open(f.path); }

    // The connection lives only for this call, so the design step is finished and its connection
    // released before the sheet touches the file again. A text that matches no branch changes
    // nothing, so the names in save_data must match these exactly.
    static void change(SheetFixture& f, const QString& what)
    {
        const auto db = other(f);
        if (what == "drop Age") {
            dv::design::dropField(*db, f.field("Age"));
        } else if (what == "rename Age") {
            // Only the name is set here, and only the type in the next branch, so each row tests
            // one kind of change by itself.
            dv::design::FieldChange c;
            c.name = QStringLiteral("Years");
            dv::design::changeField(*db, f.field("Age"), c);
        } else if (what == "retype Age") {
            dv::design::FieldChange c;
            c.type = dv::design::FieldKind::Memo;
            dv::design::changeField(*db, f.field("Age"), c);
        } else if (what == "drop Person") {
            dv::design::dropTable(*db, f.table);
        }
    }

private Q_SLOTS:
    void init() { dv::Ui::reset(); }

    void save_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("age");
        const QString read =
            QStringLiteral("The design of the archive was changed by another program while the data "
                           "sheet showed it, so the data sheet has been read again as the archive "
                           "has it now.");
        // It starts with a space because it is joined directly to the sentence before it. The
        // dropped table's row leaves it out, as nothing is left to save there.
        const QString kept = QStringLiteral(" Your changes are kept: check them and press Save again.");
        QTest::newRow("a field dropped")
            << "drop Age" << QStringList{"Surname", "Member", "Weight", "Born", "Notes"}
            << read + kept +
                   " These changes could not be kept, as their fields are gone or hold another type now: "
                   "Age \"42\"."
            << "Smith"
            << "<none>";
        // The pending 42 follows the field to its new name, so no loss is reported and the second
        // Save stores it under Years.
        QTest::newRow("a field renamed")
            << "rename Age" << QStringList{"Surname", "Years", "Member", "Weight", "Born", "Notes"}
            << read + kept << "Smith"
            << "42";
        // The title stays the same, yet the typed 42 is given up because the field's type differs.
        // Age is therefore expected to be empty, not missing.
        QTest::newRow("a field of another type")
            << "retype Age" << QStringList{"Surname", "Age", "Member", "Weight", "Born", "Notes"}
            << read + kept +
                   " These changes could not be kept, as their fields are gone or hold another type now: "
                   "Age \"42\"."
            << "Smith"
            << "";
        QTest::newRow("the table dropped")
            << "drop Person" << QStringList()
            << read + " These changes could not be kept, as their fields are gone or hold another type now: "
                      "Surname \"Smith\", Age \"42\"."
            << "<none>"
            << "<none>";
    }

    // Save writes nothing after the change; the second Save writes what was kept.
    void save()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, titles);
        QFETCH(QString, said);
        QFETCH(QString, surname);
        QFETCH(QString, age);
        SheetFixture f;
        f.build(f.alice);
        SheetFixture::typeFromStart(SheetFixture::edit(f.row("Surname")), QStringLiteral("Smith"));
        SheetFixture::typeFromStart(SheetFixture::edit(f.row("Age")), QStringLiteral("42"));
        QVERIFY(f.sheet->SheetModified());
        // The fetched variable hides the static method of the same name, so the call has to be
        // qualified.
        TestDataSheetDesign::change(f, change);

        // If SaveChanges does not throw, the message stays empty and the comparison fails, since
        // every row expects a text.
        QString message;
        try {
            f.sheet->SaveChanges();
        } catch (const dv::DesignChanged& e) {
            message = e.message();
        }
        QCOMPARE(message, said);
        QCOMPARE(f.titlesOnScreen(), titles);
        // The frozen widget is enabled exactly when no change is pending, so the two checks expect
        // opposite results.
        QCOMPARE(f.sheet->SheetModified(), surname != "<none>");
        QCOMPARE(f.frozen->isEnabled(), surname == "<none>");
        if (surname == "<none>")
            return;
        // The refused Save must not have written even the surname, which still fitted. This comes
        // after the early return because the last row leaves no Person table to count in.
        QCOMPARE(f.count(QStringLiteral("Person"), QStringLiteral("ID=%1").arg(f.alice)), 0);
        QCOMPARE(SheetFixture::edit(f.row("Surname"))->text(), surname);

        // This call stands outside any try block: the sheet must have taken over the new design,
        // and a second DesignChanged would fail the test.
        f.sheet->SaveChanges();
        QVERIFY(!f.sheet->SheetModified());
        QCOMPARE(f.stored(QStringLiteral("Surname"), f.alice).toString(), surname);
        if (age != "<none>")
            QCOMPARE(
                f.stored(change == "rename Age" ? QStringLiteral("Years") : QStringLiteral("Age"), f.alice)
                    .toString(),
                age);
    }

    // Showing another client reads the sheet again when a field is gone.
    void load()
    {
        SheetFixture f;
        // Bob gets a surname of his own so that the check at the end can tell that his record was
        // loaded, not just that the rows were rebuilt.
        f.store(QStringLiteral("Surname"), f.bob, QStringLiteral("Brown"));
        f.build(f.alice);
        change(f, QStringLiteral("drop Age"));
        QString message;
        try {
            f.sheet->LoadValue(f.bob);
        } catch (const dv::DesignChanged& e) {
            message = e.message();
        }
        QVERIFY2(
            message.startsWith(QStringLiteral("The design of the archive was changed by another program")),
            qPrintable(message));
        // SQLite's own wording for a missing field must not reach the user.
        QVERIFY(!message.contains(QStringLiteral("no such column")));
        // The extra parentheses keep the commas of the list from splitting the macro's arguments.
        QCOMPARE(f.titlesOnScreen(), (QStringList{"Surname", "Member", "Weight", "Born", "Notes"}));
        // Although LoadValue threw, the sheet has moved on to the requested client.
        QCOMPARE(SheetFixture::edit(f.row("Surname"))->text(), QStringLiteral("Brown"));
        QVERIFY(!f.sheet->SheetModified());
    }
};

SHEET_TEST_MAIN(TestDataSheetDesign)
#include "test_datasheetdesign.moc"
