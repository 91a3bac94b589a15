// The profile panel of the DB page on the real main window: "All" first and fixed, Add, Delete and
// Tick with their keys, renaming by typing, and what Save and Cancel make of them.

#include "dbpagefixture.h"

#include <QToolButton>

using dv::Command;

// Drives the profile list through clicks and key presses, then compares what the window shows with
// what the database holds. Each test and each data row starts with init(), which leaves a page
// open in f with the field Age picked, and ends with cleanup(). captions() reads the list on
// screen, while stored() and titles() query the tables, so a test can tell a pending edit from a
// saved one. Edits stay in the window until DokSaveCmd writes them or DokCancelCmd drops them.
class TestDbProfiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbPageFixture> f;

    QListWidget* list() const { return f->profiles(); }
    QLineEdit* profileName() const { return f->child<QLineEdit>("ProfileName"); }
    // One string for each row in list order, with "+" added when the row is ticked: {"All+",
    // "Short"} means All is ticked and Short is not.
    QStringList captions() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->item(i)->text() + (list()->item(i)->checkState() == Qt::Checked ? "+" : "");
        return out;
    }
    void click(const char* button) const { f->child<QToolButton>(button)->click(); }
    // Sorted by name, so expected values follow name order even where the list shows a new profile
    // last. Rows with an ID of 0 or below are left out.
    QStringList stored()
    {
        return f->column(QStringLiteral("SELECT Profile_Name FROM Profiles WHERE ID_Profile>0 ORDER BY 1"));
    }
    // The join yields nothing both for a profile without fields and for a name that does not
    // exist, so an empty result alone does not prove that the profile is there.
    QStringList titles(const QString& profile)
    {
        return f->column(
            QStringLiteral("SELECT Title FROM Orders,Profiles WHERE Orders.ID_Profile=Profiles.ID_Profile "
                           "AND Profile_Name='%1' ORDER BY ID_Order")
                .arg(profile));
    }

private Q_SLOTS:
    void init()
    {
        openDbPage(f);
        // A failed check inside openDbPage only returns from that helper, so without this test the
        // lines below would go on with a page that did not open.
        if (QTest::currentTestFailed())
            return;
        f->pick(QStringLiteral("Age"));
        list()->setFocus();
    }

    void cleanup() { closeDbPage(f); }

    void allIsFirstAndFixed()
    {
        QCOMPARE(captions(), (QStringList{"All+", "Short"}));
        QVERIFY(!profileName()->isEnabled());
        QVERIFY(!f->child<QToolButton>("SProfileDel")->isEnabled());
        QVERIFY(!f->child<QToolButton>("SProfileChk")->isEnabled());
        // Set on the item itself, which gets past the disabled tick button: the tick must come
        // back, and no edit may be left pending for Save.
        list()->item(0)->setCheckState(Qt::Unchecked);
        QCOMPARE(captions(), (QStringList{"All+", "Short"}));
        QCOMPARE(f->enabledCommands().contains("DokSaveCmd"), false);
        QTest::keyClick(list(), Qt::Key_K);
        QCOMPARE(list()->item(0)->text(), QStringLiteral("All"));
        QVERIFY(f->child<QToolButton>("SProfileAdd")->isEnabled());
    }

    void addNamesAreUnique()
    {
        // These two go straight into the database, so the page has to be refreshed and Age picked
        // again before the list shows them.
        dv::design::addProfile(*f->db, QStringLiteral("Profile1"));
        dv::design::addProfile(*f->db, QStringLiteral("PROFILE2"));
        QVERIFY(f->run("DokAktualCmd"));
        f->pick(QStringLiteral("Age"));
        click("SProfileAdd");
        // Profile1 is taken, and PROFILE2 blocks Profile2 because case is ignored, so the new name
        // is Profile3. It is appended as row 4, not sorted in.
        QCOMPARE(captions(), (QStringList{"All+", "Profile1", "PROFILE2", "Short", "Profile3"}));
        QCOMPARE(list()->currentRow(), 4);
        QCOMPARE(profileName()->text(), QStringLiteral("Profile3"));
        QCOMPARE(f->enabledCommands(), (QStringList{"DokCancelCmd", "DokSaveCmd"}));
    }

    void keys_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("selected");
        QTest::newRow("Insert adds") << 0 << int(Qt::Key_Insert) << QStringList{"All+", "Short", "Profile1"}
                                     << 2;
        // With rows 0 and 1, Down on row 1 has nowhere to go and adds a profile as row 2; from row
        // 0 it just moves to row 1.
        QTest::newRow("Down on the last adds")
            << 1 << int(Qt::Key_Down) << QStringList{"All+", "Short", "Profile1"} << 2;
        QTest::newRow("Down elsewhere moves") << 0 << int(Qt::Key_Down) << QStringList{"All+", "Short"} << 1;
        QTest::newRow("Delete removes") << 1 << int(Qt::Key_Delete) << QStringList{"All+"} << 0;
        QTest::newRow("Delete spares All") << 0 << int(Qt::Key_Delete) << QStringList{"All+", "Short"} << 0;
    }

    void keys()
    {
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(QStringList, after);
        QFETCH(int, selected);
        list()->setCurrentRow(row);
        QTest::keyClick(list(), Qt::Key(key));
        QCOMPARE(captions(), after);
        QCOMPARE(list()->currentRow(), selected);
    }

    void deleteSelectsTheNext_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("selected");
        // Deleting row 1 (Short) selects Profile1, which moves up into its place. Deleting row 4
        // (Profile3) leaves no next row, so the one before it, Profile2, is selected.
        QTest::newRow("second of five") << 1 << "Profile1";
        QTest::newRow("last") << 4 << "Profile2";
    }

    void deleteSelectsTheNext()
    {
        QFETCH(int, row);
        QFETCH(QString, selected);
        for (int i = 0; i < 3; ++i)
            click("SProfileAdd");
        QCOMPARE(captions(), (QStringList{"All+", "Short", "Profile1", "Profile2", "Profile3"}));
        list()->setCurrentRow(row);
        click("SProfileDel");
        QCOMPARE(list()->count(), 4);
        QCOMPARE(list()->currentItem()->text(), selected);
        QCOMPARE(profileName()->text(), selected);
    }

    void typingRenames()
    {
        list()->setCurrentRow(1);
        // The first key pressed in the list moves the focus to the name box and replaces the whole
        // name: Short becomes K, not ShortK. The following keys go to the box.
        QTest::keyClick(list(), Qt::Key_K);
        QVERIFY(profileName()->hasFocus());
        QCOMPARE(profileName()->text(), QStringLiteral("K"));
        QCOMPARE(list()->item(1)->text(), QStringLiteral("K"));
        QTest::keyClicks(profileName(), "ey");
        QCOMPARE(list()->item(1)->text(), QStringLiteral("Key"));
        QTest::keyClick(profileName(), Qt::Key_Return);
        QVERIFY(list()->hasFocus());
        QVERIFY(f->run("DokCancelCmd"));
        f->pick(QStringLiteral("Age"));
        QCOMPARE(captions(), (QStringList{"All+", "Short"}));
        QCOMPARE(stored(), QStringList{"Short"});
    }

    // Each edit of the list, saved with the field and read back.
    void saves_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("profiles");
        QTest::addColumn<QStringList>("shortTitles");
        QTest::addColumn<QStringList>("addedTitles");
        // Short starts with Street only. Ticking it for Age therefore gives Street and Age.
        QTest::newRow("tick") << "tick" << QStringList{"Short"} << QStringList{"Street", "Age"}
                              << QStringList();
        QTest::newRow("untick") << "untick" << QStringList{"Short"} << QStringList() << QStringList();
        QTest::newRow("add ticked") << "add" << QStringList{"Profile1", "Short"} << QStringList{"Street"}
                                    << QStringList{"Age"};
        // No profile is called Short after the rename, hence the empty list; saves() looks for
        // Street under Brief instead.
        QTest::newRow("rename") << "rename" << QStringList{"Brief"} << QStringList() << QStringList();
        QTest::newRow("remove") << "remove" << QStringList() << QStringList() << QStringList();
    }

    void saves()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, profiles);
        QFETCH(QStringList, shortTitles);
        QFETCH(QStringList, addedTitles);
        // Age is not in Short, so unticking needs Street, the field that is.
        if (kind == "untick")
            f->pick(QStringLiteral("Street"));
        list()->setFocus();
        if (kind == "tick" || kind == "untick") {
            list()->setCurrentRow(1);
            click("SProfileChk");
        } else if (kind == "add") {
            click("SProfileAdd");
            // Add leaves the new row current and unticked, so this click ticks the new profile.
            click("SProfileChk");
        } else if (kind == "rename") {
            list()->setCurrentRow(1);
            DbPageFixture::type(profileName(), "Brief");
        } else if (kind == "remove") {
            list()->setCurrentRow(1);
            click("SProfileDel");
        }
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList());
        QCOMPARE(stored(), profiles);
        QCOMPARE(titles(QStringLiteral("Short")), shortTitles);
        QCOMPARE(titles(QStringLiteral("Profile1")), addedTitles);
        if (kind == "rename")
            QCOMPARE(titles(QStringLiteral("Brief")), QStringList{"Street"});
        // What the list shows after Save is what it loads again, then in name order.
        QStringList shown = captions();
        // Leaving for another node first makes the next pick load the list again instead of
        // staying on the one just edited.
        f->pick(QStringLiteral("Kind"));
        f->pick(kind == "untick" ? QStringLiteral("Street") : QStringLiteral("Age"));
        QStringList loaded = captions();
        // Both are sorted because an added profile is last before the reload: All+, Short,
        // Profile1+ becomes All+, Profile1+, Short.
        shown.sort();
        loaded.sort();
        QCOMPARE(loaded, shown);
    }

    void refusedSaveIsKept()
    {
        list()->setCurrentRow(1);
        // The empty profile name makes Save refuse. The field's new name, Years, is valid by
        // itself and shows whether anything is written in part.
        DbPageFixture::type(profileName(), QString());
        DbPageFixture::type(f->fieldName(), "Years");
        // The command counts as run even when the save is refused; the one message box and the
        // unchanged tables show the refusal.
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(DbPageFixture::takeBoxTexts().size(), 1);
        QCOMPARE(stored(), QStringList{"Short"});
        QCOMPARE(f->fieldsOf("Person"), (QStringList{"Age", "Street"}));
        QCOMPARE(list()->item(1)->text(), QString());
        QCOMPARE(f->enabledCommands(), (QStringList{"DokCancelCmd", "DokSaveCmd"}));
        list()->setCurrentRow(1);
        DbPageFixture::type(profileName(), "Brief");
        // With the profile named, the same pending edit goes through, and the field name typed
        // before the refusal is stored with it.
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList());
        QCOMPARE(stored(), QStringList{"Brief"});
        QCOMPARE(f->fieldsOf("Person"), (QStringList{"Street", "Years"}));
    }
};

DV_GUI_TEST_MAIN(TestDbProfiles)
#include "test_dbprofiles.moc"
