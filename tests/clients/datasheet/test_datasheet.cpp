// The data sheet as a whole: building from a profile, saving and cancelling, moving rows, the
// callbacks the client tab relies on.

#include "sheetfixture.h"

#include "archive/dataset.h"

namespace {

// The next widget Tab would reach.
QWidget* nextStop(QWidget* w)
{
    // Follows Qt's focus chain, which is circular, until it is back at w. Widgets that are hidden,
    // disabled or outside the Tab order are skipped, as are those that pass their focus on to a
    // proxy. If nothing else qualifies, w itself is returned.
    for (QWidget* n = w->nextInFocusChain(); n != w; n = n->nextInFocusChain())
        if ((n->focusPolicy() & Qt::TabFocus) && n->isVisible() && n->isEnabled() && !n->focusProxy())
            return n;
    return w;
}

} // namespace

// Each test constructs its own SheetFixture, once per data row, so no test sees the clients,
// titles or values of another.
class TestDataSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rowsFollowTheProfileOrder();
    void enterMovesToTheNextRow();
    void emptyWithoutClientOrProfile_data();
    void emptyWithoutClientOrProfile();
    void firstSaveInsertsLaterOnesUpdate();
    void otherClientReusesTheRows();
    void moving_data();
    void moving();
    void titleSaveAndCancel_data();
    void titleSaveAndCancel();
    void cancelRestoresValueAndUnfreezes();
    void failedSaveStaysPending();
    void doubleClickCopiesValueIntoName();
};

void TestDataSheet::rowsFollowTheProfileOrder()
{
    SheetFixture f;
    const qint64 p = f.addProfile(QStringLiteral("Short"));
    // The orders are added as 5, 2, 9, neither sorted nor consecutive, so only sorting by ID_Order
    // can give Two, Five, Nine. Each title spells out its order number.
    f.addOrder(p, f.field("Age"), 5, QStringLiteral("Five"));
    f.addOrder(p, f.field("Surname"), 2, QStringLiteral("Two"));
    f.addOrder(p, f.field("Weight"), 9, QStringLiteral("Nine"));
    f.build(f.alice, p);

    QCOMPARE(f.titlesOnScreen(), QStringList({"Two", "Five", "Nine"}));
    // Built from the last field down, each panel put on top.
    QCOMPARE(f.sheet->row(0)->Title(), QStringLiteral("Nine"));
    // The list of rows could be right while the panels are stacked differently, so the positions
    // on screen are checked as well.
    QList<int> tops;
    for (dv::TMyGrid* r : f.sheet->rowsOnScreen())
        tops << r->panel()->y();
    QVERIFY2(tops[0] < tops[1] && tops[1] < tops[2], qPrintable(QString::number(tops[0])));
    // Neighbouring panels lie one pixel further apart than their height.
    QCOMPARE(tops[1] - tops[0], dv::TMyGrid::PanelHeight + 1);
    QCOMPARE(f.part<QLineEdit>(f.row("Two"), "EName")->text(), QStringLiteral("Two"));
    // The tab order runs the same way.
    QCOMPARE(nextStop(f.edit(f.row("Two"))), f.edit(f.row("Five")));
    QCOMPARE(nextStop(f.edit(f.row("Five"))), f.edit(f.row("Nine")));
}

void TestDataSheet::enterMovesToTheNextRow()
{
    SheetFixture f;
    const qint64 p = f.addProfile(QStringLiteral("Short"));
    f.addOrder(p, f.field("Surname"), 1, QStringLiteral("Surname"));
    f.addOrder(p, f.field("Born"), 2, QStringLiteral("Born"));
    f.addOrder(p, f.field("Age"), 3, QStringLiteral("Age"));
    f.build(f.alice, p);
    f.window.activateWindow();
    // QApplication::focusWidget() only reports a widget while one of the program's windows is
    // active, so the focus checks below have to wait for that.
    QVERIFY(QTest::qWaitForWindowActive(&f.window));

    QLineEdit* surname = f.edit(f.row("Surname"));
    surname->setFocus();
    // Return is the main key and Enter the one on the keypad. Both are tried, because Qt reports
    // them as different keys.
    QTest::keyClick(surname, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.edit(f.row("Born")));
    // The options are stops of their own.
    QTest::keyClick(f.edit(f.row("Born")), Qt::Key_Enter);
    // Enter in Born's edit stops at the check box of the same row before it goes on to Age.
    QCOMPARE(QApplication::focusWidget(), f.part<QCheckBox>(f.row("Born"), "CheckDate"));
    // Walking through the rows with Enter must not count as a change.
    QVERIFY(!f.sheet->SheetModified());
}

// An empty string means that nothing is selected. "0" is a real profile, so the first row lacks
// only the client and the second only the profile.
void TestDataSheet::emptyWithoutClientOrProfile_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("profile");
    QTest::newRow("no client") << QString() << QStringLiteral("0");
    QTest::newRow("no profile") << QStringLiteral("1") << QString();
}

void TestDataSheet::emptyWithoutClientOrProfile()
{
    QFETCH(QString, id);
    QFETCH(QString, profile);
    SheetFixture f;
    // The sheet is filled first, so the second build has rows to remove.
    f.build(f.alice, 0);
    QCOMPARE(f.sheet->rowCount(), SheetFixture::kColumns.size());
    // The parameters are set by hand because build() takes numbers and cannot pass an empty
    // string.
    dv::StringList params;
    params.setValue(QStringLiteral("ID"), id);
    params.setValue(QStringLiteral("ID_Profile"), profile);
    f.sheet->BuildDBCrid(params);
    QVERIFY(f.sheet->isEmpty());
    // No events are processed after BuildDBCrid, so the edits must be gone when it returns. One
    // merely scheduled with deleteLater would still be found here.
    QVERIFY(f.sheet->findChildren<QLineEdit*>(QStringLiteral("EString")).isEmpty());
}

void TestDataSheet::firstSaveInsertsLaterOnesUpdate()
{
    SheetFixture f;
    // Bob has no Person row yet, so the first save has to create one.
    f.build(f.bob);
    dv::TMyGrid* surname = f.row("Surname");
    QCOMPARE(f.edit(surname)->text(), QString());
    QVERIFY(f.stored("Surname", f.bob).isNull());

    QTest::keyClicks(f.edit(surname), QStringLiteral("Smith"));
    QVERIFY(surname->ValueModified());
    QVERIFY(f.sheet->SheetModified());
    // The first keystroke already disables the frozen panels. They stay disabled until the change
    // is saved or cancelled.
    QVERIFY(!f.frozen->isEnabled());
    f.sheet->SaveChanges();
    QVERIFY(!f.sheet->SheetModified());
    QVERIFY(f.frozen->isEnabled());
    QVERIFY(!surname->ValueModified());
    QCOMPARE(f.count("Person"), 1);
    QCOMPARE(f.stored("Surname", f.bob).toString(), QStringLiteral("Smith"));

    QTest::keyClicks(f.edit(f.row("Age")), QStringLiteral("42"));
    // The text goes in at the cursor, which is still at the end after the save: Smith becomes
    // Smith-Jones. The row pointer from before the save is used again, so saving must not rebuild
    // the rows.
    QTest::keyClicks(f.edit(surname), QStringLiteral("-Jones"));
    f.sheet->SaveChanges();
    // Still one row, so the second save updated the existing one, even for Age, which had been
    // NULL.
    QCOMPARE(f.count("Person"), 1);
    QCOMPARE(f.stored("Surname", f.bob).toString(), QStringLiteral("Smith-Jones"));
    QCOMPARE(f.stored("Age", f.bob).toLongLong(), 42);
    // Rows that were not touched wrote nothing.
    QVERIFY(f.stored("Weight", f.bob).isNull());
    // Alice was never shown, and saving Bob must not create a row for her.
    QCOMPARE(f.count("Person", QStringLiteral("ID=%1").arg(f.alice)), 0);
}

void TestDataSheet::otherClientReusesTheRows()
{
    SheetFixture f;
    f.store("Surname", f.alice, QStringLiteral("Archer"));
    f.store("Age", f.alice, 31);
    f.build(f.alice);
    dv::TMyGrid* surname = f.row("Surname");
    QCOMPARE(f.edit(surname)->text(), QStringLiteral("Archer"));

    // LoadValue only changes the client and the values. The row object from before must still be
    // the one on screen, which the pointer comparison below checks.
    f.sheet->LoadValue(f.bob);
    QCOMPARE(f.row("Surname"), surname);
    QCOMPARE(surname->ClientID(), QString::number(f.bob));
    QCOMPARE(f.edit(surname)->text(), QString());
    QCOMPARE(f.edit(f.row("Age"))->text(), QString());
    // Filling the edits from the archive changes their text as typing does, but must not mark the
    // rows or the sheet as modified.
    QVERIFY(!f.sheet->SheetModified());
    QVERIFY(!surname->ValueModified());

    f.sheet->LoadValue(f.alice);
    QCOMPARE(f.edit(f.row("Age"))->text(), QStringLiteral("31"));
}

// Direction is -1 for up and 1 for down. A move past either end leaves the order as it was.
void TestDataSheet::moving_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QStringList>("expected");
    const QStringList start = {"A", "B", "C"};
    QTest::newRow("top row up") << "A" << -1 << start;
    QTest::newRow("bottom row down") << "C" << 1 << start;
    QTest::newRow("middle row up") << "B" << -1 << QStringList({"B", "A", "C"});
    QTest::newRow("top row down") << "A" << 1 << QStringList({"B", "A", "C"});
    QTest::newRow("middle row down") << "B" << 1 << QStringList({"A", "C", "B"});
}

void TestDataSheet::moving()
{
    QFETCH(QString, title);
    QFETCH(int, direction);
    QFETCH(QStringList, expected);
    SheetFixture f;
    const qint64 p = f.addProfile(QStringLiteral("Three"));
    f.addOrder(p, f.field("Surname"), 10, QStringLiteral("A"));
    f.addOrder(p, f.field("Age"), 20, QStringLiteral("B"));
    f.addOrder(p, f.field("Weight"), 30, QStringLiteral("C"));
    f.build(f.alice, p);

    auto* button = f.part<QToolButton>(f.row(title), direction < 0 ? "OrderUp" : "OrderDown");
    // The button carries its direction in the Tag property, -1 for OrderUp and 1 for OrderDown, so
    // a swapped pair is noticed before the click.
    QCOMPARE(button->property("Tag").toInt(), direction);
    QTest::mouseClick(button, Qt::LeftButton);
    // The layout moves the panels while events are processed; without this the positions read
    // below could be the old ones.
    QApplication::processEvents();

    QCOMPARE(f.titlesOnScreen(), expected);
    QList<int> tops;
    for (dv::TMyGrid* r : f.sheet->rowsOnScreen())
        tops << r->panel()->y();
    QVERIFY(tops[0] < tops[1] && tops[1] < tops[2]);
    // Written at once, and the orders keep their numbers.
    const archive::RowSet orders =
        f.select(QStringLiteral("SELECT Title FROM Orders WHERE ID_Profile=%1 ORDER BY ID_Order").arg(p));
    QStringList stored;
    for (int i = 0; i < orders.rowCount(); ++i)
        stored << orders.at(i, 0).toString();
    QCOMPARE(stored, expected);
    // The start numbers are 10, 20 and 30. Moving B up can give B the 10 and A the 20, and the sum
    // stays 60. Renumbering the rows as 1, 2, 3 would give 6.
    QCOMPARE(
        f.scalar(QStringLiteral("SELECT Sum(ID_Order) FROM Orders WHERE ID_Profile=%1").arg(p)).toLongLong(),
        60);
    // The focus chain must be rearranged with the panels, or Tab would still follow the old order.
    QCOMPARE(nextStop(f.edit(f.row(expected[0]))), f.edit(f.row(expected[1])));
    // A move is not part of the pending changes, so there is nothing left to save or cancel.
    QVERIFY(!f.sheet->SheetModified());
    QVERIFY(dv::Ui::takeShownBoxes().isEmpty());
}

// A title of blanks only is not saved as such: the row falls back to the field's own name,
// Surname.
void TestDataSheet::titleSaveAndCancel_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cancelled") << "Family name" << false << "Surname";
    QTest::newRow("saved") << "Family name" << true << "Family name";
    QTest::newRow("blank saved") << "   " << true << "Surname";
}

void TestDataSheet::titleSaveAndCancel()
{
    QFETCH(QString, typed);
    QFETCH(bool, save);
    QFETCH(QString, expected);
    SheetFixture f;
    f.build(f.alice);
    dv::TMyGrid* r = f.row("Surname");
    auto* title = f.part<QLineEdit>(r, "EName");
    // Tab passes over the title edits, so that it leads from value to value. The keys below are
    // sent to the widget directly.
    QCOMPARE(title->focusPolicy() & Qt::TabFocus, 0);
    // The typed text is meant to replace the title. Without the selection it would be added to it.
    title->selectAll();
    QTest::keyClicks(title, typed);
    QVERIFY(r->TitleModified());
    QVERIFY(!r->ValueModified());
    QVERIFY(f.sheet->SheetModified());

    if (save)
        f.sheet->SaveChanges();
    else
        f.sheet->CancelChanges();
    // The edit and the row's Title() are both checked, since after a blank title the text typed
    // into the edit has to be replaced too.
    QCOMPARE(title->text(), expected);
    QCOMPARE(r->Title(), expected);
    QVERIFY(!r->TitleModified());
    QVERIFY(!f.sheet->SheetModified());
    QVERIFY(f.frozen->isEnabled());
    // build() without a profile shows profile 0, so the title is expected in that profile's Orders
    // row for Surname.
    QCOMPARE(f.scalar(QStringLiteral("SELECT Title FROM Orders WHERE ID_Profile=0 AND ID_Field=%1")
                          .arg(f.field("Surname")))
                 .toString(),
             expected);
}

void TestDataSheet::cancelRestoresValueAndUnfreezes()
{
    SheetFixture f;
    f.store("Surname", f.alice, QStringLiteral("Archer"));
    f.build(f.alice);
    QLineEdit* e = f.edit(f.row("Surname"));
    // The cursor stands at the end of the loaded text, so Archer becomes Archerov.
    QTest::keyClicks(e, QStringLiteral("ov"));
    QCOMPARE(e->text(), QStringLiteral("Archerov"));
    QVERIFY(!f.frozen->isEnabled());
    f.sheet->CancelChanges();
    QCOMPARE(e->text(), QStringLiteral("Archer"));
    QVERIFY(!f.row("Surname")->ValueModified());
    QVERIFY(!f.sheet->SheetModified());
    QVERIFY(f.frozen->isEnabled());
    QCOMPARE(f.stored("Surname", f.alice).toString(), QStringLiteral("Archer"));
}

void TestDataSheet::failedSaveStaysPending()
{
    SheetFixture f;
    f.build(f.alice);
    QLineEdit* born = f.edit(f.row("Born"));
    // The mask supplies the dots, so these eight digits read 31.02.2024. The edit accepts them,
    // and the date is only rejected on saving.
    f.typeFromStart(born, QStringLiteral("31022024"));
    QTest::keyClicks(f.edit(f.row("Surname")), QStringLiteral("Archer"));
    try {
        f.sheet->SaveChanges();
        QFAIL("a day that does not exist was saved");
    } catch (const dv::Error& e) {
        QCOMPARE(e.message(), QStringLiteral("'31.02.2024' is not a valid date and time"));
    }
    // Only the failed row and the sheet are checked here. Surname is read after the second save,
    // so the test leaves open whether the first one had already written it.
    QVERIFY(f.row("Born")->ValueModified());
    QVERIFY(f.sheet->SheetModified());
    QVERIFY(!f.frozen->isEnabled());

    // Only the two digits of the day are overwritten, which gives 29.02.2024, a valid date because
    // 2024 is a leap year.
    f.typeFromStart(born, QStringLiteral("29"));
    f.sheet->SaveChanges();
    // A date is stored as a day number, so it is compared as a double.
    QCOMPARE(f.stored("Born", f.alice).toDouble(), archive::toDayNumber(QDate(2024, 2, 29)));
    QCOMPARE(f.stored("Surname", f.alice).toString(), QStringLiteral("Archer"));
    QVERIFY(!f.sheet->SheetModified());
}

void TestDataSheet::doubleClickCopiesValueIntoName()
{
    SheetFixture f;
    f.store("Surname", f.bob, QStringLiteral("Baker"));
    archive::SharedDataset clients(*f.db);
    clients.setSql(QString::fromLatin1(archive::SqlSelectClients));
    clients.open();
    // The copied name goes into the current record, so the dataset has to stand on Bob before the
    // double click.
    QVERIFY(clients.locate(QStringLiteral("ID"), f.bob));
    f.sheet->setNameDataset(&clients);
    QString copied;
    QObject::connect(f.sheet, &dv::TDataSheet::nameFromValue, [&](const QString& t) { copied = t; });
    f.build(f.bob);

    QTest::mouseDClick(f.edit(f.row("Surname")), Qt::LeftButton);
    QCOMPARE(copied, QStringLiteral("Baker"));
    QVERIFY(f.sheet->SheetModified());
    // The name is only changed in the dataset's edit buffer. The record stays in the Edit state,
    // and the sheet counts as modified although no row was typed into.
    QCOMPARE(clients.state(), archive::SharedDataset::Edit);
    QCOMPARE(clients.field(QStringLiteral("Name")).asString(), QStringLiteral("Baker"));
    QVERIFY(dv::Ui::takeShownBoxes().isEmpty());
}

SHEET_TEST_MAIN(TestDataSheet)
#include "test_datasheet.moc"
