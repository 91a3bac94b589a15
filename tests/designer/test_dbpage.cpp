// The DB page on the real main window, TabFields: the designer tree, the sub-page of each node, the
// enable rules, names kept to identifiers at the key and on paste, the type and size rules, New
// table and New field, Save through the design steps read back from the archive, a failing Save
// that leaves archive and page as they were, Cancel, Delete, the frozen selection and the popup.

#include "dbpagefixture.h"
#include "tiedtemplates.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

#include "clients/datasheet/datasheet.h"
#include "clients/datasheet/datasheetrow.h"
#include "resolver/DB2List.h"

using dv::Command;

// Exercises the tables part of the design page through its widgets and commands, and checks the
// outcome in the controls, in the tree and in the columns and rows of the archive. Nodes are
// addressed by caption, while the fixture's keys give the ids they are stored under. Much turns on
// one state, the pending edit: typing or New starts it, a successful Save or a Cancel ends it, and
// until then the selection stays put. Tests that write to the archive past the page run a refresh
// before they look at the tree. Message boxes are collected, so they are read right after the
// command that raised them.
class TestDbPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbPageFixture> f;

private Q_SLOTS:
    // Each test function and each data row gets a newly opened page, so a row may rename or delete
    // Age or Person and the next one still finds them by name.
    void init() { openDbPage(f); }
    void cleanup() { closeDbPage(f); }

    void treeHasThreeRoots()
    {
        // The shape writes a node as caption, slash and number, with its children in brackets. The
        // number differs between kinds of node, as between the folder Reports with 22 and the
        // query Top with 7. Street stands before Age, so fields are not sorted by name.
        QCOMPARE(f->shape(), QStringLiteral("Tables/0(Person/5(Street/6,Age/6),Pet/5(Kind/6)),"
                                            "Queries/13(Top/7,Reports/22(Count/7)),Links/14(Letters/8)"));
        QCOMPARE(f->selected(), QStringLiteral("Tables"));
        QCOMPARE(f->window->windowTitle(), QStringLiteral("Dorvalis - &Database"));
    }

    // The columns table and field matter for the rows with sub 0. In the others they are false and
    // are not looked at.
    void nodeChoosesSubPage_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<int>("sub");
        QTest::addColumn<bool>("table");
        QTest::addColumn<bool>("field");
        QTest::newRow("tables root") << "Tables" << 0 << false << false;
        QTest::newRow("table") << "Person" << 0 << true << false;
        QTest::newRow("field") << "Age" << 0 << true << true;
        QTest::newRow("queries root") << "Queries" << 1 << false << false;
        QTest::newRow("query folder") << "Reports" << 1 << false << false;
        QTest::newRow("query") << "Count" << 1 << false << false;
        QTest::newRow("links root") << "Links" << 2 << false << false;
        QTest::newRow("link list") << "Letters" << 2 << false << false;
    }

    void nodeChoosesSubPage()
    {
        QFETCH(QString, node);
        QFETCH(int, sub);
        QFETCH(bool, table);
        QFETCH(bool, field);
        f->pick(node);
        QCOMPARE(f->pageDB()->currentIndex(), sub);
        // The checks below concern the controls for tables and fields, so the rows for queries and
        // links end here.
        if (sub != 0)
            return;
        QCOMPARE(f->widget("GBTableName")->isVisible(), table);
        QCOMPARE(f->widget("PanelFieldinfo")->isVisible(), field);
        // With a field selected, the name of its table is shown but locked; it can be changed with
        // the table itself selected. On the root it is locked as well.
        QCOMPARE(f->tableName()->isEnabled(), table && !field);
    }

    // The two fields differ in what is tested: Street is a Text of size 40 that is ticked in
    // Short, Age an Integer with the size locked and no tick there. Going from one to the other
    // shows that nothing of Street stays behind on the page.
    void fieldIsShown()
    {
        f->pick(QStringLiteral("Street"));
        QCOMPARE(f->tableName()->text(), QStringLiteral("Person"));
        QCOMPARE(f->fieldName()->text(), QStringLiteral("Street"));
        QCOMPARE(f->typeBox()->currentText(), QStringLiteral("Text"));
        QCOMPARE(f->size()->value(), 40);
        QVERIFY(f->widget("GroupSize")->isEnabled());
        QCOMPARE(f->tableLink()->currentText(), QStringLiteral("None"));
        // Item 0 is the entry All and item 1 the profile Short. Later tests set their ticks by
        // these positions.
        QCOMPARE(f->profiles()->item(0)->text(), QStringLiteral("All"));
        QCOMPARE(f->profiles()->item(0)->checkState(), Qt::Checked);
        QCOMPARE(f->profiles()->item(1)->text(), QStringLiteral("Short"));
        QCOMPARE(f->profiles()->item(1)->checkState(), Qt::Checked);
        f->pick(QStringLiteral("Age"));
        QCOMPARE(f->typeBox()->currentText(), QStringLiteral("Integer"));
        QVERIFY(!f->widget("GroupSize")->isEnabled());
        QCOMPARE(f->profiles()->item(1)->checkState(), Qt::Unchecked);
    }

    void enableRules_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QStringList>("enabled");
        const QStringList moves = {"DataSetFirst", "DataSetLast", "DataSetNext", "DataSetPrior"};
        // Adds the moves that are possible from the node's place and sorts the list for the
        // comparison. Tables is the first node, so First and Prior drop out, which leaves
        // DataSetLast, DataSetNext, DokAktualCmd and DokNeuGroupCmd.
        auto with = [&](QStringList names, bool first = false, bool last = false) {
            for (const QString& m : moves)
                if (!(first && (m == "DataSetFirst" || m == "DataSetPrior")) &&
                    !(last && (m == "DataSetLast" || m == "DataSetNext")))
                    names << m;
            names.sort();
            return names;
        };
        // The root offers New table but not New field, as there is no table selected to put a
        // field into, and it has no Delete.
        QTest::newRow("tables root") << "Tables" << false << with({"DokAktualCmd", "DokNeuGroupCmd"}, true);
        QTest::newRow("table") << "Person" << false
                               << with({"DokAktualCmd", "DokDelCmd", "DokNeuGroupCmd", "DokNewCmd"});
        QTest::newRow("field") << "Age" << false
                               << with({"DokAktualCmd", "DokDelCmd", "DokNeuGroupCmd", "DokNewCmd"});
        QTest::newRow("field edited") << "Age" << true << QStringList{"DokCancelCmd", "DokSaveCmd"};
        QTest::newRow("table edited") << "Pet" << true << QStringList{"DokCancelCmd", "DokSaveCmd"};
    }

    void enableRules()
    {
        QFETCH(QString, node);
        QFETCH(bool, edited);
        QFETCH(QStringList, enabled);
        f->pick(node);
        // With a field selected both name edits can be seen but the table's is locked, so the
        // field's edit is taken whenever it is visible. For Pet it is hidden, and the name of the
        // table is typed instead.
        if (edited)
            DbPageFixture::type(f->fieldName()->isVisible() ? f->fieldName() : f->tableName(), "Other");
        QCOMPARE(f->enabledCommands(), enabled);
    }

    // Tries several ways to leave a node while an edit is pending: a click, a selection by key, a
    // move, a refresh and the filter. The typed Years has to outlast them all, and Cancel then
    // puts Age back.
    void pendingEditFreezesTheSelection()
    {
        f->pick(QStringLiteral("Age"));
        DbPageFixture::type(f->fieldName(), "Years");
        f->pick(QStringLiteral("Pet"));
        QCOMPARE(f->selected(), QStringLiteral("Age"));
        // A selection asked for by code is held back just like a click in the tree.
        f->window->page(2)->selectByKey(f->keys[QStringLiteral("Kind")]);
        QCOMPARE(f->selected(), QStringLiteral("Age"));
        // The command itself reports false, so it is refused even when it is run without its
        // button or menu entry.
        QVERIFY(!f->window->runCommand(Command::First));
        QVERIFY(!f->window->runCommand(Command::Refresh));
        // Taken before the filter is typed: had Pet been accepted as a filter, the tree would have
        // lost Person and the shapes would differ.
        const QString shape = f->shape();
        QLineEdit* filter = f->child<QLineEdit>("EFieldFilter");
        QTest::keyClicks(filter, "Pet");
        QTest::keyClick(filter, Qt::Key_Return);
        QCOMPARE(f->shape(), shape);
        QCOMPARE(f->fieldName()->text(), QStringLiteral("Years"));
        QVERIFY(f->run("DokCancelCmd"));
        QCOMPARE(f->fieldName()->text(), QStringLiteral("Age"));
        QCOMPARE(f->enabledCommands().contains("DokSaveCmd"), false);
        // The click that was ignored above works again once the edit is cancelled.
        f->pick(QStringLiteral("Pet"));
        QCOMPARE(f->selected(), QStringLiteral("Pet"));
    }

    // The moves follow the tree from top to bottom, going into the children. Next leads from
    // Tables to its child Person, Last to Letters and not to the last root, and Prior from there
    // up to its parent Links. The sub-page has to change along with the node.
    void treeMoves()
    {
        QVERIFY(f->run("DataSetNext"));
        QCOMPARE(f->selected(), QStringLiteral("Person"));
        QVERIFY(f->run("DataSetLast"));
        QCOMPARE(f->selected(), QStringLiteral("Letters"));
        QCOMPARE(f->pageDB()->currentIndex(), 2);
        QVERIFY(f->run("DataSetPrior"));
        QCOMPARE(f->selected(), QStringLiteral("Links"));
        QVERIFY(f->run("DataSetFirst"));
        QCOMPARE(f->selected(), QStringLiteral("Tables"));
        QCOMPARE(f->pageDB()->currentIndex(), 0);
    }

    // A key that does not fit a name is dropped, except that a space and a digit in first place
    // turn into an underscore. So 9a gives _a, while a typed underscore is itself dropped and a_b
    // gives ab.
    void typedNameKeys_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("name");
        QTest::newRow("hyphen refused, space to underscore") << "a-b c"
                                                             << "ab_c";
        QTest::newRow("typed underscore refused") << "a_b"
                                                  << "ab";
        QTest::newRow("leading digit") << "9a"
                                       << "_a";
        // The literal is split before the e because a hex escape takes in all the hex digits that
        // follow it. Unsplit, the e would become part of the number and make it too large for a
        // char.
        QTest::newRow("umlaut refused at the key") << QString::fromUtf8("Stra\xc3\x9f"
                                                                        "e")
                                                   << "Strae";
    }

    void typedNameKeys()
    {
        QFETCH(QString, keys);
        QFETCH(QString, name);
        f->pick(QStringLiteral("Age"));
        QLineEdit* edit = f->fieldName();
        edit->setFocus();
        edit->selectAll();
        // The edit is emptied first so that the first key typed really lands in first place, where
        // the rule for digits applies.
        QTest::keyClick(edit, Qt::Key_Backspace);
        // The characters are sent one by one, so each is judged against the text already in the
        // edit.
        for (const QChar c : keys)
            DbPageFixture::typeChar(edit, c);
        QCOMPARE(edit->text(), name);
    }

    // On paste a character that does not fit is replaced by an underscore and not dropped, so the
    // length stays the same: a.b-c gives a_b_c. A leading digit is replaced as well and not just
    // prefixed, which turns 1st into _st.
    void pastedNames_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("name");
        QTest::newRow("leading digit") << "1st"
                                       << "_st";
        QTest::newRow("umlauts and sharp s") << QString::fromUtf8("M\xc3\xbcller Stra\xc3\x9f"
                                                                  "e")
                                             << "M_ller_Stra_e";
        QTest::newRow("punctuation") << "a.b-c"
                                     << "a_b_c";
    }

    void pastedNames()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, name);
        // The names of tables and fields follow the same rule, so each row runs on both edits.
        for (QLineEdit* edit : {f->tableName(), f->fieldName()}) {
            f->pick(QStringLiteral("Age"));
            // The table's name is locked while a field is selected, so for that edit the table
            // itself has to be picked.
            if (edit == f->tableName())
                f->pick(QStringLiteral("Person"));
            QApplication::clipboard()->setText(pasted);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(edit->text(), name);
            // Replacing characters must not throw the caret elsewhere; it belongs behind the
            // pasted name, where typing goes on.
            QCOMPARE(edit->cursorPosition(), name.size());
            // Without this Cancel the pasted name would stay pending, and the picks of the next
            // round would be ignored.
            QVERIFY(f->run("DokCancelCmd"));
        }
    }

    // A new type brings its own size: 1 and locked for Integer, 250 for Text. Going back to Text
    // therefore does not restore the 40 of Street, while Cancel does.
    void typeChoosesSize()
    {
        f->pick(QStringLiteral("Street"));
        DbPageFixture::choose(f->typeBox(), QStringLiteral("Integer"));
        QVERIFY(!f->widget("GroupSize")->isEnabled());
        QCOMPARE(f->size()->value(), 1);
        DbPageFixture::choose(f->typeBox(), QStringLiteral("Text"));
        QVERIFY(f->widget("GroupSize")->isEnabled());
        QCOMPARE(f->size()->value(), 250);
        QCOMPARE(f->typeBox()->count(), 6);
        QVERIFY(f->run("DokCancelCmd"));
        QCOMPARE(f->size()->value(), 40);
    }

    void newNamesAreUnique()
    {
        using namespace dv::design;
        // The taken names are written past the page, hence the refresh that follows. Their case is
        // mixed on purpose of the check: FIELD2 has to block Field2, so the next name is Field3,
        // and TABLE1 has to block Table1, so the next table is Table2.
        addField(*f->db, f->keys[QStringLiteral("Pet")], QStringLiteral("Field1"), FieldKind::Memo);
        addField(*f->db, f->keys[QStringLiteral("Pet")], QStringLiteral("FIELD2"), FieldKind::Memo);
        addTable(*f->db, QStringLiteral("TABLE1"));
        QVERIFY(f->run("DokAktualCmd"));
        // With a field selected, New field goes into the table of that field, here Pet.
        f->pick(QStringLiteral("Kind"));
        QVERIFY(f->run("DokNewCmd"));
        QCOMPARE(f->selected(), QStringLiteral("Field3"));
        QCOMPARE(f->fieldName()->text(), QStringLiteral("Field3"));
        QCOMPARE(f->typeBox()->currentText(), QStringLiteral("Text"));
        QCOMPARE(f->size()->value(), 250);
        QVERIFY(f->fieldName()->hasFocus());
        QCOMPARE(f->enabledCommands(), (QStringList{"DokCancelCmd", "DokSaveCmd"}));
        QVERIFY(f->run("DokCancelCmd"));
        QVERIFY(!f->node(QStringLiteral("Field3")));
        // Cancel selects the table that held the new field, not Kind, from which New was started.
        QCOMPARE(f->selected(), QStringLiteral("Pet"));
        QVERIFY(f->run("DokNeuGroupCmd"));
        QCOMPARE(f->selected(), QStringLiteral("Table2"));
        QVERIFY(f->tableName()->isEnabled());
        // A new table holds the selection before a single key is typed, because the unsaved node
        // already counts as a pending edit.
        f->pick(QStringLiteral("Person"));
        QCOMPARE(f->selected(), QStringLiteral("Table2"));
        QVERIFY(f->run("DokCancelCmd"));
        QVERIFY(!f->node(QStringLiteral("Table2")));
        QCOMPARE(f->selected(), QStringLiteral("Tables"));
        QCOMPARE(f->tables(), (QStringList{"Person", "Pet", "TABLE1"}));
    }

    // Each kind of Save, read back from the archive, and the tree after a rebuild.
    void saves_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("new table") << "new table";
        QTest::newRow("new field") << "new field";
        QTest::newRow("rename table") << "rename table";
        QTest::newRow("rename field") << "rename field";
        QTest::newRow("type and size") << "type";
        QTest::newRow("name and type in one Save") << "rename and retype";
        QTest::newRow("link") << "link";
        QTest::newRow("profile tick") << "profile";
    }

    // Each kind prepares one change, a shared Save follows, and the checks then read the archive
    // by kind. A kind added to saves_data() needs a branch in both chains, otherwise it saves
    // nothing or checks nothing of its own.
    void saves()
    {
        QFETCH(QString, kind);
        if (kind == "new table") {
            // No pick is needed, since the page opens on Tables and New table is enabled there.
            QVERIFY(f->run("DokNeuGroupCmd"));
            DbPageFixture::type(f->tableName(), "Car");
        } else if (kind == "new field") {
            f->pick(QStringLiteral("Pet"));
            QVERIFY(f->run("DokNewCmd"));
            DbPageFixture::type(f->fieldName(), "Legs");
            DbPageFixture::choose(f->typeBox(), QStringLiteral("Integer"));
        } else if (kind == "rename table") {
            f->pick(QStringLiteral("Pet"));
            DbPageFixture::type(f->tableName(), "Animal");
        } else if (kind == "rename field") {
            f->pick(QStringLiteral("Age"));
            DbPageFixture::type(f->fieldName(), "Years");
        } else if (kind == "type") {
            f->pick(QStringLiteral("Street"));
            f->size()->setValue(60);
        } else if (kind == "rename and retype") {
            f->pick(QStringLiteral("Street"));
            DbPageFixture::type(f->fieldName(), "Road");
            DbPageFixture::choose(f->typeBox(), QStringLiteral("Memo"));
        } else if (kind == "link") {
            f->pick(QStringLiteral("Kind"));
            // Choosing a table sets the second box to None and offers the fields of that table, so
            // the table has to be chosen before the field.
            DbPageFixture::choose(f->tableLink(), QStringLiteral("Person"));
            QCOMPARE(f->fieldLink()->currentText(), QStringLiteral("None"));
            DbPageFixture::choose(f->fieldLink(), QStringLiteral("Street"));
        } else if (kind == "profile") {
            f->pick(QStringLiteral("Age"));
            f->profiles()->item(1)->setCheckState(Qt::Checked);
            // "All" keeps its tick and marks nothing.
            f->profiles()->item(0)->setCheckState(Qt::Unchecked);
            QCOMPARE(f->profiles()->item(0)->checkState(), Qt::Checked);
        }
        // run() returns true for a refused Save as well, as failingSaveKeepsEverything() shows, so
        // the empty list of messages is the real check for success.
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList());
        QCOMPARE(f->enabledCommands().contains("DokSaveCmd"), false);
        QVERIFY(f->tree()->hasFocus() || !f->tree()->isVisible());

        if (kind == "new table") {
            QCOMPARE(f->tables(), (QStringList{"Car", "Person", "Pet"}));
            QCOMPARE(f->selected(), QStringLiteral("Car"));
            // A new table has columns before its first field is added, so it exists in the archive
            // as a table and not just as a name.
            QVERIFY(!f->db->tableColumns(QStringLiteral("Car")).isEmpty());
        } else if (kind == "new field") {
            QCOMPARE(f->fieldsOf("Pet"), (QStringList{"Kind", "Legs"}));
            QCOMPARE(f->declared("Pet", "Legs"), QStringLiteral("LONG"));
            QCOMPARE(f->selected(), QStringLiteral("Legs"));
            // The new field's node carries its key: it is found and shown as a stored one.
            const qint64 key =
                f->scalar(QStringLiteral("SELECT ID_Field FROM Fields WHERE Field_Name='Legs'")).toLongLong();
            QCOMPARE(dv::dbRecord(f->node(QStringLiteral("Legs")))->ID, qint32(key));
            // The new field has a row under profile 0 although the test set no tick, and the title
            // of the row is the field's name.
            QCOMPARE(
                f->scalar(
                     QStringLiteral("SELECT Title FROM Orders WHERE ID_Profile=0 AND ID_Field=%1").arg(key))
                    .toString(),
                QStringLiteral("Legs"));
        } else if (kind == "rename table") {
            QCOMPARE(f->tables(), (QStringList{"Animal", "Person"}));
            // The record of a field node carries the name of its table, so renaming Pet has to
            // reach Kind too, or the field would still point to a table that is gone.
            QCOMPARE(dv::dbRecord(f->node(QStringLiteral("Kind")))->TableName, QStringLiteral("Animal"));
        } else if (kind == "rename field") {
            QCOMPARE(f->fieldsOf("Person"), (QStringList{"Street", "Years"}));
            // The renamed field is still the selected node, now under its new caption.
            QCOMPARE(f->node(QStringLiteral("Years")), f->tree()->currentItem());
        } else if (kind == "type") {
            QCOMPARE(f->declared("Person", "Street"), QStringLiteral("VARCHAR(60)"));
        } else if (kind == "rename and retype") {
            QCOMPARE(f->declared("Person", "Road"), QStringLiteral("LONGCHAR"));
            QCOMPARE(f->declared("Person", "Street"), QStringLiteral("<none>"));
            // Going to Age and back makes the page fill its controls for Road again, so the type
            // seen here is not just what was left in the box.
            f->pick(QStringLiteral("Age"));
            f->pick(QStringLiteral("Road"));
            QCOMPARE(f->typeBox()->currentText(), QStringLiteral("Memo"));
            QVERIFY(!f->widget("GroupSize")->isEnabled());
        } else if (kind == "link") {
            // The link is kept as the key of the field alone. The table in the first box follows
            // from it, which the check after the rebuild confirms.
            QCOMPARE(f->scalar(QStringLiteral("SELECT ID_FieldLink FROM Fields WHERE ID_Field=%1")
                                   .arg(f->keys[QStringLiteral("Kind")]))
                         .toLongLong(),
                     f->keys[QStringLiteral("Street")]);
        } else if (kind == "profile") {
            // Street was in the profile before, and Age comes behind it: a new tick adds to the
            // end and leaves the order of the others.
            QCOMPARE(
                f->column(QStringLiteral("SELECT Title FROM Orders WHERE ID_Profile=%1 ORDER BY ID_Order")
                              .arg(f->keys[QStringLiteral("Short")])),
                (QStringList{"Street", "Age"}));
        }
        // What was saved is what a rebuild shows, tables then in name order.
        const QStringList nodes = f->nodes();
        QVERIFY(f->run("DokAktualCmd"));
        QCOMPARE(f->nodes(), nodes);
        if (kind == "link") {
            f->pick(QStringLiteral("Kind"));
            QCOMPARE(f->tableLink()->currentText(), QStringLiteral("Person"));
            QCOMPARE(f->fieldLink()->currentText(), QStringLiteral("Street"));
        }
    }

    // A Save the steps refuse: the message reaches the error display, nothing reaches the archive,
    // the page keeps its edit, and Save after correcting the name goes through.
    void failingSaveKeepsEverything_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refused");
        QTest::newRow("new table named as one") << "new table"
                                                << "Person";
        // Select is the name of no table here but a word of SQL, so it is refused for another
        // reason than Person.
        QTest::newRow("new table reserved word") << "new table"
                                                 << "Select";
        QTest::newRow("new field named as one") << "new field"
                                                << "Street";
        QTest::newRow("field renamed as one") << "rename field"
                                              << "Street";
        // With a tick in Short, a Save also has a profile row to write. This row shows that a
        // refusal leaves none behind in Orders and that the tick is kept for the second Save.
        QTest::newRow("new field with a profile, named as one") << "new field profile"
                                                                << "Street";
    }

    void failingSaveKeepsEverything()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refused);
        const QStringList tablesBefore = f->tables();
        const QStringList fieldsBefore = f->fieldsOf("Person");
        // A count is enough to notice a row that a half-finished Save would leave behind.
        const QString orders = f->column(QStringLiteral("SELECT Count(0) FROM Orders")).join(u',');
        // The edit is chosen once, so the refused name and its correction go into the same
        // control.
        QLineEdit* edit = kind == "new table" ? f->tableName() : f->fieldName();
        if (kind == "new table") {
            QVERIFY(f->run("DokNeuGroupCmd"));
        } else if (kind.startsWith("new field")) {
            // This branch serves both kinds of new field; the tick is added for the one whose kind
            // ends in profile.
            f->pick(QStringLiteral("Person"));
            QVERIFY(f->run("DokNewCmd"));
            if (kind.endsWith("profile"))
                f->profiles()->item(1)->setCheckState(Qt::Checked);
        } else {
            f->pick(QStringLiteral("Age"));
        }
        // For a new item this is the proposed name, for the rename it is Age. It has to survive
        // the refusal, so the refused name must not show in the tree.
        const QString caption = f->selected();
        DbPageFixture::type(edit, refused);
        QVERIFY(f->run("DokSaveCmd"));
        const QStringList boxes = DbPageFixture::takeBoxTexts();
        QCOMPARE(boxes.size(), 1);
        // The message has to contain the refused name. Case is ignored, so the steps may spell it
        // differently from what was typed.
        QVERIFY2(boxes.first().contains(refused, Qt::CaseInsensitive), qPrintable(boxes.first()));
        QCOMPARE(f->tables(), tablesBefore);
        QCOMPARE(f->fieldsOf("Person"), fieldsBefore);
        QCOMPARE(f->column(QStringLiteral("SELECT Count(0) FROM Orders")).join(u','), orders);
        QCOMPARE(f->selected(), caption);
        QCOMPARE(edit->text(), refused);
        QCOMPARE(f->enabledCommands(), (QStringList{"DokCancelCmd", "DokSaveCmd"}));

        // The edit is still pending, so the name is corrected in place, without another New or
        // pick.
        DbPageFixture::type(edit, "Better");
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList());
        QCOMPARE(f->selected(), QStringLiteral("Better"));
        if (kind == "new table")
            QVERIFY(f->tables().contains("Better"));
        else
            QVERIFY(f->fieldsOf("Person").contains("Better"));
        // The tick set before the refused Save still counts: Better now stands behind Street in
        // Short.
        if (kind.endsWith("profile"))
            QCOMPARE(
                f->column(QStringLiteral("SELECT Title FROM Orders WHERE ID_Profile=%1 ORDER BY ID_Order")
                              .arg(f->keys[QStringLiteral("Short")])),
                (QStringList{"Street", "Better"}));
    }

    // A stored table has a name to fall back on, so an emptied edit is filled with Pet again. No
    // message is raised and the archive keeps its tables.
    void emptyNameIsPutBack()
    {
        f->pick(QStringLiteral("Pet"));
        DbPageFixture::type(f->tableName(), QString());
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList());
        QCOMPARE(f->tableName()->text(), QStringLiteral("Pet"));
        QCOMPARE(f->tables(), (QStringList{"Person", "Pet"}));
    }

    void deleteAsks_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("yes");
        QTest::newRow("field, no") << "Age" << false;
        QTest::newRow("field, yes") << "Age" << true;
        // Person is deleted with Street and Age still in it; a table does not have to be emptied
        // first.
        QTest::newRow("table with fields, yes") << "Person" << true;
    }

    void deleteAsks()
    {
        QFETCH(QString, node);
        QFETCH(bool, yes);
        f->pick(node);
        dv::Ui::setNextAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
        QVERIFY(f->run("DokDelCmd"));
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList{"Do you really want to delete?"});
        // node() gives null for a caption that is gone, so the negation is true after a Yes and
        // false after a No.
        QCOMPARE(!f->node(node), yes);
        if (node == "Age")
            QCOMPARE(f->fieldsOf("Person").contains("Age"), !yes);
        else
            QCOMPARE(f->tables(), QStringList{"Pet"});
        // After a delete the selection goes up to the parent: from Age to Person, from Person to
        // Tables.
        if (yes)
            QCOMPARE(f->selected(), node == "Age" ? QStringLiteral("Person") : QStringLiteral("Tables"));
    }

    void leavingAsksToSave_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    // Either answer lets the change of page go on; they differ in whether Years reaches the
    // archive.
    void leavingAsksToSave()
    {
        QFETCH(bool, yes);
        f->pick(QStringLiteral("Age"));
        DbPageFixture::type(f->fieldName(), "Years");
        dv::Ui::setNextAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
        // The command that opens another page raises the question, so the answer had to be queued
        // before it.
        QVERIFY(f->run("Templates"));
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList{"Save changes?"});
        QCOMPARE(f->fieldsOf("Person").contains("Years"), yes);
        QVERIFY(f->run("DB"));
        // The page comes back at its first root and not at the field left behind. The result is
        // therefore looked up by name: Years if it was saved, Age if it was not.
        QCOMPARE(f->selected(), QStringLiteral("Tables"));
        QCOMPARE(f->pageDB()->currentIndex(), 0);
        QVERIFY(f->node(yes ? QStringLiteral("Years") : QStringLiteral("Age")));
    }

    // A field made here is on the client's data sheet and answered by the resolver at once, without
    // a restart: both read the design anew.
    void newFieldReachesSheetAndResolver()
    {
        const qint64 anna = f->addClient(QStringLiteral("Anna"));
        f->pick(QStringLiteral("Person"));
        QVERIFY(f->run("DokNewCmd"));
        DbPageFixture::type(f->fieldName(), "Legs");
        DbPageFixture::choose(f->typeBox(), QStringLiteral("Integer"));
        QVERIFY(f->run("DokSaveCmd"));
        const qint64 legs =
            f->scalar(QStringLiteral("SELECT ID_Field FROM Fields WHERE Field_Name='Legs'")).toLongLong();
        QVERIFY(legs > 0);
        // The value can be written at this point and no earlier, because the column Legs exists
        // since the Save.
        f->exec("INSERT INTO Person (ID, Legs) VALUES (:ID, 4)", {{"ID", anna}});

        QVERIFY(f->run("Documents"));
        DbPageFixture::pickIn(f->child<QTreeWidget>("TreeClients"), QStringLiteral("Anna"));
        // The new field was not ticked for Short, so the sheet is switched to All to have its row
        // shown.
        DbPageFixture::choose(f->child<QComboBox>("CProfiles"), QStringLiteral("All"));
        QStringList titles;
        for (dv::TMyGrid* row : f->child<dv::TDataSheet>("ClientScroll")->rowsOnScreen())
            titles << row->Title();
        QVERIFY2(titles.contains(QStringLiteral("Legs")), qPrintable(titles.join(u',')));

        resolver::TDB2List& resolver = f->window->valueResolver();
        // A request is a line of name, equals sign and field key. The list is emptied of earlier
        // requests and filled before SetActive(true), and the answer is then read under the same
        // name: the 4 stored for Anna.
        resolver.InList().clear();
        resolver.InList().append(QStringLiteral("Legs=") + QString::number(legs));
        resolver.SetActive(true);
        QCOMPARE(resolver.OutList().value(QStringLiteral("Legs")), QStringLiteral("4"));
    }

    // The question grows by a sentence for each use that is found: values of clients, templates
    // with bookmarks, fields that take their choices from the item. Uses that count nothing are
    // left out, so an unused item gets the bare question.
    void deleteQuestion_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("question");
        // The template names the key of Age and not that of Person, so the count for the table
        // comes through its field.
        QTest::newRow("table")
            << "Person"
            << "Do you really want to delete? The values of 1 client go with it. 1 template "
               "ties bookmarks to it.";
        QTest::newRow("field")
            << "Age"
            << "Do you really want to delete? The values of 1 client go with it. 1 template "
               "ties bookmarks to it.";
        // Anna's row in Person has an Age but nothing for Street, so no client is counted. That
        // Street takes its own choices from Kind does not count as a use of Street either.
        QTest::newRow("unused field") << "Street"
                                      << "Do you really want to delete?";
        QTest::newRow("field taken for choices")
            << "Kind"
            << "Do you really want to delete? 1 field of the data sheet takes its choices from it.";
        QTest::newRow("query") << "Top"
                               << "Do you really want to delete? 1 template ties bookmarks to it.";
        QTest::newRow("unused link list") << "Letters"
                                          << "Do you really want to delete?";
    }

    // The question names what goes with the item; No keeps it all.
    void deleteQuestion()
    {
        QFETCH(QString, node);
        QFETCH(QString, question);
        // One set of data serves the six rows: Anna has an Age of 30, Street takes its choices
        // from Kind, and a template is tied to Age and Top.
        const qint64 anna = f->addClient(QStringLiteral("Anna"));
        f->exec("INSERT INTO Person (ID, Age) VALUES (:ID, 30)", {{"ID", anna}});
        dv::design::FieldChange link;
        link.link = f->keys.value("Kind");
        dv::design::changeField(*f->db, f->keys.value("Street"), link);
        // A Word template in the program's folder, stored under its bare name.
        QFile file(f->dir.filePath(QStringLiteral("Letter.dotx")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The property holds pairs of name and key. If Age had the key 12 and Top the key 30, it
        // would read a=12;b=30;.
        file.write(tiedtemplates::dotxWithProperty(
            QStringLiteral("a=%1;b=%2;").arg(f->keys.value("Age")).arg(f->keys.value("Top"))));
        file.close();
        const qint64 letter = f->addTemplate(QStringLiteral("Letter"));
        f->exec("UPDATE Templates SET Template_FileName='Letter.dotx' WHERE ID_Template=:ID",
                {{"ID", letter}});
        // The data above was written past the page, so the design is read again before the
        // question is asked.
        QVERIFY(f->run("DokAktualCmd"));

        f->pick(node);
        // No answer is queued here, and the checks that follow expect the node and Anna's value to
        // be still there.
        QVERIFY(f->run("DokDelCmd"));
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList{question});
        QVERIFY(f->node(node));
        QCOMPARE(f->scalar(QStringLiteral("SELECT Age FROM Person WHERE ID=%1").arg(anna)).toInt(), 30);
    }

    // The filter takes effect on Enter and ignores case, so kin finds Kind. The parents Pet and
    // Tables stay to hold the hit, while branches without one go, the other two roots included. An
    // empty filter brings them back.
    void filterByName()
    {
        QLineEdit* filter = f->child<QLineEdit>("EFieldFilter");
        filter->setFocus();
        QTest::keyClicks(filter, "kin");
        QTest::keyClick(filter, Qt::Key_Return);
        QCOMPARE(f->shape(), QStringLiteral("Tables/0(Pet/5(Kind/6))"));
        DbPageFixture::type(filter, QString());
        QTest::keyClick(filter, Qt::Key_Return);
        QVERIFY(f->node(QStringLiteral("Letters")));
    }

    // A field whose column is gone: the error is shown, and the next selection tries again.
    void missingColumnIsReported()
    {
        // Just the name in Fields is changed. The column in Person is still called Age, so there
        // is none to be found for Gone.
        f->exec("UPDATE Fields SET Field_Name='Gone' WHERE Field_Name='Age'");
        QVERIFY(f->run("DokAktualCmd"));
        f->pick(QStringLiteral("Gone"));
        const QStringList boxes = DbPageFixture::takeBoxTexts();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(QStringLiteral("Gone")), qPrintable(boxes.first()));
        // The record must not be marked as loaded after the failure, or the next selection would
        // show the node without reading it again.
        QVERIFY(!dv::dbRecord(f->node(QStringLiteral("Gone")))->Loaded);
        // Gone is the current node already, so the selection has to go elsewhere before it can
        // change back. One message after both picks means that Street raised none.
        f->pick(QStringLiteral("Street"));
        f->pick(QStringLiteral("Gone"));
        QCOMPARE(DbPageFixture::takeBoxTexts().size(), 1);
    }

    void popupMenu()
    {
        f->pick(QStringLiteral("Pet"));
        QMenu* menu = f->window->popupMenu(QStringLiteral("MenuDBTree"));
        QStringList captions;
        for (QAction* a : menu->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions, (QStringList{"New &table", "&New field", "&Delete", "-", "&Move to folder..."}));
        // Triggering a disabled QAction does nothing, so the states are brought up to date for Pet
        // before the entry is used.
        f->window->updateActions();
        // Index 1 is the entry for a new field. Pet holds just Kind, so the number 1 is free and
        // the field is called Field1.
        menu->actions().at(1)->trigger();
        QCOMPARE(f->selected(), QStringLiteral("Field1"));
    }
};

// The moc code of the class has to be included in this .cpp, behind the definition, because the
// class is declared here and not in a header.
DV_GUI_TEST_MAIN(TestDbPage)
#include "test_dbpage.moc"
