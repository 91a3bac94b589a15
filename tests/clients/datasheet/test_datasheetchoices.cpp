// The drop-down of a linked field: its entries from a user table, a stored query or a link list,
// and what Save writes for a chosen entry and for a typed text.

#include "sheetfixture.h"

#include <QAbstractItemView>
#include <QFile>
#include <QSignalSpy>

namespace {

// Adds two tables, Towns with one town per client and Address with the linked field City, and a
// profile that shows City alone. A test points City at a source with link() before it builds the
// sheet, because the rows are set up from the archive at that moment.
struct ChoiceFixture : SheetFixture
{
    qint64 profile = 0;
    qint64 city = 0; // Address.City, the linked field

    ChoiceFixture()
    {
        QList<qint64> keys;
        addUserTable(QStringLiteral("Towns"), {{QStringLiteral("Town"), QStringLiteral("VARCHAR(40)")}},
                     &keys);
        town = keys.at(0);
        // A Towns row is keyed by a client like every user table, so the key of an entry is a
        // client's ID: Berlin has Alice's and Paris has Bob's. The tests compare saved links with
        // these.
        store(QStringLiteral("Towns"), QStringLiteral("Town"), alice, QStringLiteral("Berlin"));
        store(QStringLiteral("Towns"), QStringLiteral("Town"), bob, QStringLiteral("Paris"));
        keys.clear();
        addUserTable(QStringLiteral("Address"), {{QStringLiteral("City"), QStringLiteral("VARCHAR(40)")}},
                     &keys);
        city = keys.at(0);
        profile = addProfile(QStringLiteral("Address"));
        addOrder(profile, city, 1, QStringLiteral("City"));
    }

    void link(qint64 source)
    {
        exec(archive::SqlSetFieldLink, {{"ID_FieldLink", source}, {"ID_Field", city}});
    }
    // A stored query has an ID_Field key of its own, so link() takes it just as it takes a
    // column's key. Its name, its place in the tree and its text are three separate rows under
    // that key.
    qint64 addQuery(const QString& name, const QString& text)
    {
        const qint64 id = archive::NextKey(*db, QStringLiteral("ID_Field"));
        exec(archive::SqlInsertField, {{"ID_Field", id}, {"ID_Table", 1000000}, {"Field_Name", name}});
        exec(archive::SqlInsertQueryPlace, {{"ID_Field", id}, {"ID_Parent", 0}, {"Dir", 0}});
        exec(archive::SqlInsertQueryText, {{"ID_Field", id}, {"Query", text}});
        return id;
    }
    // Built like addQuery, but with its own table number and its own place and text statements.
    // The text names a file whose lines become the entries.
    qint64 addLinkList(const QString& name, const QString& text)
    {
        const qint64 id = archive::NextKey(*db, QStringLiteral("ID_Field"));
        exec(archive::SqlInsertField, {{"ID_Field", id}, {"ID_Table", 2000000}, {"Field_Name", name}});
        exec(archive::SqlInsertLinkPlace, {{"ID_Field", id}, {"ID_Parent", 0}, {"Dir", 0}});
        exec(archive::SqlInsertLinkText, {{"ID_Field", id}, {"Link", text}});
        return id;
    }
    // Hides the three-argument store() of SheetFixture, so calls on this fixture must name the
    // table. It inserts without looking for an existing row, so use it once per client and table.
    void store(const QString& table, const QString& column, qint64 client, const QVariant& value)
    {
        db->execute(archive::fillStatement(archive::SqlInsertValue, {table, column}),
                    list({{"ID", client}, {"FieldValue", value}}));
    }
    // Records a choice as if it had been saved earlier: linkKey is the key of the chosen entry,
    // not its text.
    void choose(qint64 client, qint64 linkKey)
    {
        exec(archive::SqlInsertChoice, {{"ID", client}, {"ID_Field", city}, {"ID_Link", linkKey}});
    }
    // The Ids rows of a client for City: their ID_Link, "null" for NULL.
    QStringList choices(qint64 client)
    {
        // Every matching row is returned, so a save that added a second row instead of updating
        // the first would show up. An empty list means that there is no row, which differs from
        // one row with NULL.
        const archive::RowSet r = select(
            QStringLiteral("SELECT ID_Link FROM Ids WHERE ID=%1 AND ID_Field=%2").arg(client).arg(city));
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << (r.at(i, 0).isNull() ? QStringLiteral("null") : r.at(i, 0).toString());
        return out;
    }

    // Opens the list as the user does and closes it again.
    QStringList dropDown()
    {
        QComboBox* b = box(row(QStringLiteral("City")));
        // The entries are read when the list opens, so the box has to be opened before they can be
        // counted.
        b->showPopup();
        QApplication::processEvents();
        QStringList out;
        // Each entry is written as text=key, such as Paris=2. An entry without a key, which is how
        // the row's own text is listed, ends in =none.
        for (int i = 0; i < b->count(); ++i)
            out << b->itemText(i) + u'=' +
                       (b->itemData(i).isNull() ? QStringLiteral("none") : b->itemData(i).toString());
        b->hidePopup();
        return out;
    }
    // Clicks an entry of the open list.
    void pick(const QString& text, const QString& title = QStringLiteral("City"))
    {
        QComboBox* b = box(row(title));
        b->showPopup();
        QApplication::processEvents();
        // findText is exact and case-sensitive by default, so text must be spelt like the entry,
        // including a leading blank.
        const int i = b->findText(text);
        // A failed check only leaves this helper. The test is marked as failed, but its caller
        // carries on.
        QVERIFY2(i >= 0, qPrintable(text));
        QAbstractItemView* view = b->view();
        const QRect r = view->visualRect(view->model()->index(i, 0));
        // Item views receive the mouse on their viewport, and visualRect uses the viewport's
        // coordinates.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    }

    // Towns.Town, the source that tests link City to when the entries come from a user table.
    qint64 town = 0;
};

} // namespace

class TestDataSheetChoices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void userTableEntries();
    void savedChoice_data();
    void savedChoice();
    void queryEntries_data();
    void queryEntries();
    void linkListEntries();
    void numberRowInTheBox();
    void otherClientShowsOnlyItsOwn_data();
    void otherClientShowsOnlyItsOwn();
};

void TestDataSheetChoices::userTableEntries()
{
    ChoiceFixture f;
    f.link(f.town);
    f.store(QStringLiteral("Address"), QStringLiteral("City"), f.bob, QStringLiteral("paris"));
    f.build(f.bob, f.profile);
    dv::TMyGrid* r = f.row("City");
    // A linked field is edited in the box, and the plain edit of the same row stays hidden.
    QVERIFY(f.box(r)->isVisible());
    QVERIFY(!f.edit(r)->isVisible());
    QCOMPARE(f.box(r)->currentText(), QStringLiteral("paris"));
    // The stored text is shown although the list is still empty, because the entries are not read
    // until the first opening.
    QCOMPARE(f.box(r)->count(), 0);
    // The value matches an entry without regard to case: no extra entry, and opening is no change.
    QCOMPARE(f.dropDown(),
             QStringList({QStringLiteral("Berlin=%1").arg(f.alice), QStringLiteral("Paris=%1").arg(f.bob)}));
    // Opening selects Paris at index 1 for the stored text paris. That selection comes from the
    // program and must not count as a choice by the user.
    QCOMPARE(f.box(r)->currentIndex(), 1);
    QVERIFY(!r->ValueModified());
    QVERIFY(!f.sheet->SheetModified());

    // Alice has no City, and an empty text matches neither town. It is therefore listed as a third
    // entry without a key, shown as =none.
    f.sheet->LoadValue(f.alice);
    QCOMPARE(f.box(r)->currentText(), QString());
    QCOMPARE(f.dropDown(), QStringList({QStringLiteral("Berlin=%1").arg(f.alice),
                                        QStringLiteral("Paris=%1").arg(f.bob), QStringLiteral("=none")}));
    QVERIFY(!f.sheet->SheetModified());
}

// Each row either clicks an entry or types a text, never both. An earlier choice always points at
// Berlin, whose key is Alice's ID. The rows cover what becomes of the Ids row: it gets the key of
// the new entry, it is set to NULL, or it is never created.
void TestDataSheetChoices::savedChoice_data()
{
    QTest::addColumn<QString>("before"); // the stored City
    QTest::addColumn<bool>("hadChoice"); // an Ids row pointing at Berlin
    QTest::addColumn<bool>("openFirst");
    QTest::addColumn<QString>("picked"); // an entry clicked in the list
    QTest::addColumn<QString>("typed");  // else a text typed into the box
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("link"); // "bob" for Paris' key, "null", or "" for no Ids row
    QTest::newRow("entry, no choice yet") << "" << false << false << "Paris"
                                          << ""
                                          << "Paris"
                                          << "bob";
    QTest::newRow("entry replaces choice") << "Berlin" << true << false << "Paris"
                                           << ""
                                           << "Paris"
                                           << "bob";
    // Choosing the entry that is already set still counts as a change, and saving leaves the link
    // as it was.
    QTest::newRow("same entry again") << "Berlin" << true << false << "Berlin"
                                      << ""
                                      << "Berlin"
                                      << "alice";
    // A typed text that matches no entry has no key. The existing Ids row is kept with NULL, not
    // deleted.
    QTest::newRow("typed, had choice") << "Berlin" << true << false << ""
                                       << "Rome"
                                       << "Rome"
                                       << "null";
    // Without an earlier choice, a typed text creates no Ids row at all.
    QTest::newRow("typed, no choice") << "" << false << false << ""
                                      << "Rome"
                                      << "Rome"
                                      << "";
    QTest::newRow("typed after opening") << "Berlin" << true << true << ""
                                         << "Rome"
                                         << "Rome"
                                         << "null";
    // The stored text Rome and the link to Berlin disagree at the start. Once the list was opened,
    // Rome is an entry of its own without a key, so typing it again clears the link.
    QTest::newRow("own text after opening") << "Rome" << true << true << ""
                                            << "Rome"
                                            << "Rome"
                                            << "null";
    // The typed text is matched to Paris without regard to case and gets its key, but the value is
    // saved in the user's spelling, paris.
    QTest::newRow("typed entry, case ignored") << "" << false << true << ""
                                               << "paris"
                                               << "paris"
                                               << "bob";
}

void TestDataSheetChoices::savedChoice()
{
    QFETCH(QString, before);
    QFETCH(bool, hadChoice);
    QFETCH(bool, openFirst);
    QFETCH(QString, picked);
    QFETCH(QString, typed);
    QFETCH(QString, value);
    QFETCH(QString, link);
    ChoiceFixture f;
    f.link(f.town);
    if (!before.isEmpty())
        f.store(QStringLiteral("Address"), QStringLiteral("City"), f.bob, before);
    if (hadChoice)
        f.choose(f.bob, f.alice);
    f.build(f.bob, f.profile);
    dv::TMyGrid* r = f.row("City");
    // LinkID is the key from the Ids row, and empty when there is none.
    QCOMPARE(r->LinkID(), hadChoice ? QString::number(f.alice) : QString());
    if (openFirst)
        f.dropDown();
    if (!picked.isEmpty()) {
        f.pick(picked);
    } else {
        // The old text is selected so that the typed one replaces it; otherwise Rome would be
        // added to Berlin.
        f.box(r)->lineEdit()->selectAll();
        QTest::keyClicks(f.box(r)->lineEdit(), typed);
    }
    QCOMPARE(f.box(r)->currentText(), value);
    QVERIFY(r->ValueModified());
    // The text and the link are tracked separately. Both must be marked, even when the text or the
    // link ends up as it was.
    QVERIFY(r->LinkModified());
    QVERIFY(f.sheet->SheetModified());
    f.sheet->SaveChanges();

    QCOMPARE(f.scalar(QStringLiteral("SELECT City FROM Address WHERE ID=%1").arg(f.bob)).toString(), value);
    // The keys exist only once the fixture is built, so the data rows name a client and the ID is
    // filled in here. "null" and the empty text are passed on unchanged.
    const QString expected = link == QLatin1String("bob")     ? QString::number(f.bob)
                             : link == QLatin1String("alice") ? QString::number(f.alice)
                                                              : link;
    // At most one row may exist per client and field, so a replaced choice must not leave the old
    // one behind.
    QCOMPARE(f.choices(f.bob), expected.isEmpty() ? QStringList() : QStringList({expected}));
    QVERIFY(!r->LinkModified());
    QCOMPARE(f.box(r)->currentText(), value);
    QVERIFY(dv::Ui::takeShownBoxes().isEmpty());
}

// A column named ID becomes the key. The other columns form the text, each with a blank before it,
// so ID 1 and Name Alice give " Alice=1". Without such a column the key is 0.
void TestDataSheetChoices::queryEntries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("entries"); // before the row's own text, which comes last
    QTest::newRow("keyed by ID") << "SELECT ID, Name FROM Clients ORDER BY ID"
                                 << QStringList({" Alice=1", " Bob=2"});
    QTest::newRow("macros stay as written") << "SELECT Name, '%ID%' AS Tag FROM Clients ORDER BY Name"
                                            << QStringList({" Alice %ID%=0", " Bob %ID%=0"});
    // The column name is compared with case: renamed to id, the number becomes part of the text
    // and the key is 0.
    QTest::newRow("only ID itself is the key")
        << "SELECT ID AS id, Name FROM Clients ORDER BY Name" << QStringList({" 1 Alice=0", " 2 Bob=0"});
    // A query that fails leaves the list without entries and shows no message box. The row's own
    // text is still offered.
    QTest::newRow("failing query") << "SELECT Nothing FROM Nowhere" << QStringList();
}

void TestDataSheetChoices::queryEntries()
{
    QFETCH(QString, query);
    QFETCH(QStringList, entries);
    ChoiceFixture f;
    // The expected entries contain the IDs 1 and 2 as literals, so the test first makes sure that
    // the clients are numbered that way.
    QCOMPARE(f.alice, 1);
    f.link(f.addQuery(QStringLiteral("Clients"), query));
    f.store(QStringLiteral("Address"), QStringLiteral("City"), f.alice, QStringLiteral("own text"));
    f.build(f.alice, f.profile);
    // The stored text matches no entry, so it is appended without a key and stays selected.
    QCOMPARE(f.dropDown(), entries + QStringList({QStringLiteral("own text=none")}));
    QCOMPARE(f.box(f.row("City"))->currentText(), QStringLiteral("own text"));
    QVERIFY(dv::Ui::takeShownBoxes().isEmpty());
}

void TestDataSheetChoices::linkListEntries()
{
    ChoiceFixture f;
    const QString file = f.dir.filePath(QStringLiteral("towns.txt"));
    {
        // The inner block closes the file, which writes its buffer to disk before the sheet reads
        // it.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // One line ends in CR LF and the other in LF. Both endings must be removed, and the final
        // one must not produce an empty entry.
        out.write("Lyon\r\nNantes\n");
    }
    // The blanks and the line break around the path must be trimmed, or the file would not be
    // found.
    const qint64 list =
        f.addLinkList(QStringLiteral("Towns"), QStringLiteral("  ") + file + QStringLiteral(" \n"));
    f.link(list);
    f.build(f.alice, f.profile);
    // Lines of a file have no keys of their own, so each entry gets 0. The last entry is the row's
    // own empty text, which has none.
    QCOMPARE(f.dropDown(), QStringList({"Lyon=0", "Nantes=0", "=none"}));
    f.pick(QStringLiteral("Nantes"));
    f.sheet->SaveChanges();
    QCOMPARE(f.scalar(QStringLiteral("SELECT City FROM Address WHERE ID=%1").arg(f.alice)).toString(),
             QStringLiteral("Nantes"));
    // A chosen line is saved with the link 0, which is distinct from the NULL left by a typed
    // text.
    QCOMPARE(f.choices(f.alice), QStringList({"0"}));

    QVERIFY(QFile::remove(file));
    // The file is read again at each opening. With the file gone only the saved text remains, now
    // as an entry without a key.
    QCOMPARE(f.dropDown(), QStringList({"Nantes=none"}));
}

void TestDataSheetChoices::numberRowInTheBox()
{
    ChoiceFixture f;
    // Age takes its choices from Person's own Age column of every client.
    f.store(QStringLiteral("Person"), QStringLiteral("Age"), f.alice, 30);
    f.exec(archive::SqlSetFieldLink, {{"ID_FieldLink", f.field("Age")}, {"ID_Field", f.field("Age")}});
    f.build(f.bob);
    QComboBox* b = f.box(f.row("Age"));
    QCOMPARE(b->currentText(), QString());
    // The x is refused as it is typed and the 4 before it stays: the box of a number field filters
    // keys like its plain edit would have to.
    QTest::keyClicks(b->lineEdit(), QStringLiteral("4x"));
    QCOMPARE(b->currentText(), QStringLiteral("4"));
    // Deleting the only digit leaves 0, not an empty box.
    QTest::keyClick(b->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(b->currentText(), QStringLiteral("0"));
    f.sheet->SaveChanges();
    // The 0 left in the box does not reach the archive as a number: Bob's Age still reads as NULL
    // after the save.
    QVERIFY(f.stored("Age", f.bob).isNull());

    // An entry that is no number is refused whole, and says so.
    f.exec(archive::SqlSetFieldLink, {{"ID_FieldLink", f.field("Surname")}, {"ID_Field", f.field("Age")}});
    // Age now takes its entries from Surname, so Bob's Baker becomes an entry that a whole-number
    // field cannot hold.
    f.store(QStringLiteral("Person"), QStringLiteral("Surname"), f.bob, QStringLiteral("Baker"));
    f.build(f.alice);
    // The rows were built again, so the box is looked up anew and the earlier pointer is not used.
    b = f.box(f.row("Age"));
    // Connected after the build, so that only messages caused by the pick are counted.
    QSignalSpy messages(f.sheet, &dv::TDataSheet::statusMessage);
    f.pick(QStringLiteral("Baker"), QStringLiteral("Age"));
    // The box returns to Alice's 30 instead of keeping the digits of the entry or becoming empty.
    // The refusal is also marked on the box as a property.
    QCOMPARE(b->currentText(), QStringLiteral("30"));
    QVERIFY(b->property("refused").toBool());
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(),
             QStringLiteral(
                 "The entry \"Baker\" does not make a whole number; the field Age keeps its previous text."));
    // A refused entry must leave nothing behind that a later save could write.
    f.sheet->SaveChanges();
    QCOMPARE(f.stored("Age", f.alice).toLongLong(), 30);
}

void TestDataSheetChoices::otherClientShowsOnlyItsOwn_data()
{
    QTest::addColumn<bool>("query");     // City takes its entries from a stored query, else from Towns
    QTest::addColumn<bool>("openFirst"); // Alice's list was opened before the switch
    QTest::newRow("user table") << false << false;
    QTest::newRow("user table, list opened") << false << true;
    QTest::newRow("query") << true << false;
}

// Switches from Alice, who has notes, a city and a choice, to Bob, who has none, and back. Nothing
// of Alice's may appear for Bob or be saved under his ID.
void TestDataSheetChoices::otherClientShowsOnlyItsOwn()
{
    QFETCH(bool, query);
    QFETCH(bool, openFirst);
    ChoiceFixture f;
    f.link(query ? f.addQuery(QStringLiteral("Clients"), QStringLiteral("SELECT ID, Name FROM Clients"))
                 : f.town);
    // The text of a query entry starts with a blank, so the stored City needs it too in order to
    // equal the entry.
    const QString city = query ? QStringLiteral(" Alice") : QStringLiteral("Berlin");
    const QString notes = QStringLiteral("Alice's notes");
    f.store(QStringLiteral("Person"), QStringLiteral("Notes"), f.alice, notes);
    f.store(QStringLiteral("Address"), QStringLiteral("City"), f.alice, city);
    // One call serves both sources: Alice's ID is the key of Berlin in Towns and of her own row in
    // the query.
    f.choose(f.alice, f.alice);
    // Profile 0 is used because it contains both City and the Notes of Person.
    f.build(f.alice);
    dv::TMyGrid* cityRow = f.row("City");
    auto* memo = f.part<QPlainTextEdit>(f.row("Notes"), "EMemo");
    // The memo, the box, the row's text and its chosen entry.
    auto shown = [&] {
        // Four places hold a client's data separately, so each could keep an old value by itself.
        return QStringList{memo->toPlainText(), f.box(cityRow)->currentText(), cityRow->valueText(),
                           cityRow->LinkID()};
    };
    const QStringList alices = {notes, city, city, QString::number(f.alice)};
    const QStringList nothing = {QString(), QString(), QString(), QString()};
    QCOMPARE(shown(), alices);
    if (openFirst)
        f.dropDown();

    f.sheet->LoadValue(f.bob);
    QCOMPARE(shown(), nothing);
    QVERIFY(!f.sheet->SheetModified());
    // Cancelling with nothing pending restores the loaded values, which must be Bob's empty ones
    // and not those last shown for Alice.
    f.sheet->CancelChanges();
    QCOMPARE(shown(), nothing);

    // A real change in another row makes the save do its work, so a leftover in City or Notes
    // would be written along with it.
    QTest::keyClicks(f.edit(f.row("Surname")), QStringLiteral("Baker"));
    f.sheet->SaveChanges();
    QCOMPARE(f.stored("Surname", f.bob).toString(), QStringLiteral("Baker"));
    QVERIFY(f.stored("Notes", f.bob).isNull());
    // Bob gets a Person row for his surname, but no Address row and no choice, because City was
    // not touched.
    QCOMPARE(f.count(QStringLiteral("Address"), QStringLiteral("ID=%1").arg(f.bob)), 0);
    QCOMPARE(f.choices(f.bob), QStringList());
    QCOMPARE(shown(), nothing);

    // Alice's values must come back complete, which also shows that Bob's save did not change
    // them.
    f.sheet->LoadValue(f.alice);
    QCOMPARE(shown(), alices);
}

SHEET_TEST_MAIN(TestDataSheetChoices)
#include "test_datasheetchoices.moc"
