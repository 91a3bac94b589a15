// The Utils page on the real main window: the list of utilities, the two client trees and the status
// bar, and copying a client or folder with its data by dragging it onto the destination tree.
//
//   \            root
//     Akten      folder
//       Meier    client: Person (Schmidt, 40), Notes ("n1"), a linked choice in Ids
//       Kurz     client: Person (Kurz, 7), no Notes
//     Leer       folder, empty
//     Top        client, no data

#include "../archive/archivefixture.h"
#include "../clients/treetest.h"
#include "../common/dragevents.h"
#include "../common/pagefixture.h"
#include "utils/clientcopy.h"

#include <QLabel>
#include <QStackedWidget>

using dragtest::at;

// Builds a small archive, opens the real main window on it and drives the Utils page with
// simulated drags, then checks the outcome in the tree widgets, the status labels and the database
// itself. Each test gets a new fixture from init, which fills the archive before the window opens,
// so the trees already show the clients when a test begins. Tests name clients by caption: in()
// turns a name into a tree node for the drag, and keys or keysNamed turns it into database keys
// for the checks. A copy is judged from both sides, the outline of the trees and the rows in the
// tables.
struct UtilsFixture : FreshArchive, PageWindow
{
    // Keys of the clients and folders made through key(), by name. Copies made by the page are not
    // entered here; keysNamed finds those in the database.
    QHash<QString, qint64> keys;
    // Keys of Person's fields as addUserTable reports them; the first one serves as the field of
    // Meier's linked choice.
    QList<qint64> personFields;

    void fill()
    {
        // The last argument 0 makes a folder; the default 1 makes a client. Top is created last,
        // so its key is the newest one before a test starts, and copiesAFolderWithItsClients
        // relies on that.
        const qint64 akten = key(QStringLiteral("Akten"), 0, 0);
        key(QStringLiteral("Meier"), akten);
        key(QStringLiteral("Kurz"), akten);
        key(QStringLiteral("Leer"), 0, 0);
        key(QStringLiteral("Top"));
        addUserTable(QStringLiteral("Person"),
                     {{QStringLiteral("Surname"), QStringLiteral("VARCHAR(50)")},
                      {QStringLiteral("Age"), QStringLiteral("LONG")}},
                     &personFields);
        addUserTable(QStringLiteral("Notes"), {{QStringLiteral("Text"), QStringLiteral("VARCHAR(50)")}});
        execRaw(QStringLiteral("INSERT INTO Person (ID,Surname,Age) VALUES (%1,'Schmidt',40),(%2,'Kurz',7)")
                    .arg(keys[QStringLiteral("Meier")])
                    .arg(keys[QStringLiteral("Kurz")]));
        execRaw(QStringLiteral("INSERT INTO Notes (ID,Text) VALUES (%1,'n1')")
                    .arg(keys[QStringLiteral("Meier")]));
        // Gives Meier one row in Ids, so that the folder test can show the choice stays with the
        // original and is not copied.
        exec(archive::SqlInsertChoice,
             {{"ID", keys[QStringLiteral("Meier")]}, {"ID_Field", personFields[0]}, {"ID_Link", 1}});
    }
    qint64 key(const QString& name, qint64 parent = 0, int client = 1)
    {
        const qint64 id = addClient(name, parent, client);
        keys.insert(name, id);
        return id;
    }
    void start()
    {
        // A failed check inside openWindow only returns from openWindow, so the failure has to be
        // asked for here; otherwise the Utils command would run on a window that did not open
        // properly.
        openWindow(dir.filePath(QStringLiteral("Dorvalis")), path);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(run("Utils"));
    }
    QTreeWidget* source() const { return child<QTreeWidget>("TreeUtilsClients"); }
    QTreeWidget* destination() const { return child<QTreeWidget>("TreeUtilsClientsD"); }
    QTreeWidgetItem* in(QTreeWidget* tree, const QString& name) const
    {
        // The root is taken by position and the other nodes by caption. Captions stop being unique
        // once something is copied, so the tests find a copied node by its key instead.
        if (name == QLatin1String("\\"))
            return tree->topLevelItem(0);
        return findNode(tree, name);
    }
    // The rows of a client in a table, as text.
    QString rowsOf(const QString& table, qint64 client)
    {
        const auto r = select(QStringLiteral("SELECT * FROM %1 WHERE ID=%2").arg(table).arg(client));
        QStringList rows;
        for (int i = 0; i < r.rowCount(); ++i) {
            QStringList values;
            // Starts at column 1 to leave out the ID, the one value that must differ between a
            // client and its copy. Meier's Person row gives "Schmidt|40", and so must the copy's.
            // Several rows are joined with ";", and no row at all gives an empty string.
            for (int c = 1; c < r.columns.size(); ++c)
                values << r.at(i, c).toString();
            rows << values.join(u'|');
        }
        return rows.join(u';');
    }
    // The keys of the Clients rows of that name, in key order.
    QList<qint64> keysNamed(const QString& name)
    {
        // The order by ID matters to the callers: a copy gets a higher key than its original, so
        // after one copy index 0 is the original and index 1, or last(), is the copy.
        const auto r =
            select(QStringLiteral("SELECT ID FROM Clients WHERE Name=:Name ORDER BY ID"), {{"Name", name}});
        QList<qint64> out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.at(i, 0).toLongLong();
        return out;
    }
    QString status(const char* panel) const { return child<QLabel>(panel)->text(); }
};

class TestUtilsPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<UtilsFixture> f;

    // Drags a node of the source tree onto a node of the destination tree. The result tells
    // whether the drop was accepted, not whether the copy succeeded: aFailingCopyChangesNothing
    // expects true although nothing is written.
    bool copy(const QString& dragged, const QString& onto)
    {

        return dragtest::dragAndDrop(f->source(), f->in(f->source(), dragged), f->in(f->destination(), onto),
                                     f->destination());
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<UtilsFixture>();
        f->fill();
        f->start();
    }
    // Runs after a failed test too, so neither the window nor a changed Ui setting reaches the
    // next test.
    void cleanup()
    {
        f.reset();
        dv::Ui::reset();
    }

    void showsTheTwoTrees()
    {
        QVERIFY(f->window->windowTitle().endsWith(QLatin1String(" - Utilis")));
        const QString outline = QStringLiteral("\\(Akten(Meier,Kurz),Leer,Top)");
        QCOMPARE(treetest::outline(*f->source()), outline);
        QCOMPARE(treetest::outline(*f->destination()), outline);
        // The destination's nodes carry the source's very records.
        QCOMPARE(dv::clientRecord(f->in(f->destination(), QStringLiteral("Meier"))),
                 dv::clientRecord(f->in(f->source(), QStringLiteral("Meier"))));
        // An index of -1 means the parameter has no entry at all, which is stricter than an empty
        // value.
        QCOMPARE(f->window->paramsBefore().indexOfName(QStringLiteral("ID_Profile")), -1);
        QVERIFY(!f->window->paramsBefore().value(QStringLiteral("DATE")).isEmpty());
        // "Delete" shows an empty page, "Copy" the trees again.
        auto* list = f->child<QTreeWidget>("TreeUtils");
        auto* pages = f->child<QStackedWidget>("PageUtils");
        QCOMPARE(list->topLevelItemCount(), 2);
        // The second entry is picked before the first because setting an item that is already
        // current emits no change, and the page switch would then go untested.
        list->setCurrentItem(list->topLevelItem(1));
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabImport"));
        list->setCurrentItem(list->topLevelItem(0));
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabCopy"));
        // Leaving empties both trees.
        QVERIFY(f->run("Documents"));
        // Not even the root node remains, while the tree widgets themselves still exist and can be
        // found.
        QCOMPARE(f->source()->topLevelItemCount(), 0);
        QCOMPARE(f->destination()->topLevelItemCount(), 0);
    }

    // The status bar and the parameters follow the source tree's selection, whichever tree changes.
    void statusFollowsTheSource()
    {
        f->pickIn(f->source(), QStringLiteral("Meier"));
        const QString meier = QString::number(f->keys[QStringLiteral("Meier")]);
        QCOMPARE(f->status("StatusID"), QStringLiteral("ID:") + meier);
        QCOMPARE(f->status("StatusName"), QStringLiteral("NAME:Meier"));
        QCOMPARE(f->window->paramsBefore().value(QStringLiteral("ID")), meier);
        f->pickIn(f->destination(), QStringLiteral("Top"));
        QCOMPARE(f->status("StatusName"), QStringLiteral("NAME:Meier"));
        f->pickIn(f->source(), QStringLiteral("Akten"));
        // A folder is no client: its label shows no number, and the ID parameter is removed rather
        // than left at Meier's key.
        QCOMPARE(f->status("StatusID"), QStringLiteral("ID:"));
        QCOMPARE(f->window->paramsBefore().indexOfName(QStringLiteral("ID")), -1);
    }

    void drops_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("folder on a folder") << "Akten"
                                            << "Leer" << true;
        QTest::newRow("client on the root") << "Top"
                                            << "\\" << true;
        QTest::newRow("client on a client") << "Top"
                                            << "Meier" << false;
    }
    void drops()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, onto);
        QFETCH(bool, accepted);
        const qint64 clients = f->count(QStringLiteral("Clients"));
        QCOMPARE(copy(dragged, onto), accepted);
        // The row count has to agree with the answer of the drop. Akten on Leer adds three rows
        // (Akten, Meier, Kurz), Top on the root adds one, and Top on Meier adds none.
        QCOMPARE(f->count(QStringLiteral("Clients")) > clients, accepted);
        // No drag starts in the destination tree.
        dragtest::startDrag(f->destination(), f->in(f->destination(), QStringLiteral("Top")));
        // Both checks also cover the drop made just before, which must leave no pending drag and
        // no remembered node behind.
        QVERIFY(!f->window->DragPending);
        QCOMPARE(f->window->findChild<dv::TreeDrag*>(QStringLiteral("TreeUtilsClientsDrag"))->dragNode(),
                 nullptr);
        // Nothing is dropped onto the source tree itself.
        QVERIFY(!dragtest::dragAndDrop(f->source(), f->in(f->source(), QStringLiteral("Top")),
                                       f->in(f->source(), QStringLiteral("Leer"))));
    }

    // A folder with its clients: fresh keys, equal values, the source untouched, no linked choices.
    void copiesAFolderWithItsClients()
    {
        const qint64 meier = f->keys[QStringLiteral("Meier")];
        QVERIFY(copy(QStringLiteral("Akten"), QStringLiteral("Leer")));
        QVERIFY(f->takeBoxTexts().isEmpty());
        const QString outline = QStringLiteral("\\(Akten(Meier,Kurz),Leer(Akten(Meier,Kurz)),Top)");
        QCOMPARE(treetest::outline(*f->source()), outline);
        QCOMPARE(treetest::outline(*f->destination()), outline);
        const QList<qint64> akten = f->keysNamed(QStringLiteral("Akten"));
        const QList<qint64> meiers = f->keysNamed(QStringLiteral("Meier"));
        const QList<qint64> kurz = f->keysNamed(QStringLiteral("Kurz"));
        QCOMPARE(akten.size(), 2);
        QCOMPARE(meiers.size(), 2);
        QCOMPARE(kurz.size(), 2);
        const qint64 newMeier = meiers[1];
        // Top had the highest key before the copy, so a greater one proves that a new key was
        // drawn and no existing one reused.
        QVERIFY(newMeier > f->keys[QStringLiteral("Top")]);
        QCOMPARE(
            f->scalar(QStringLiteral("SELECT ID_Parent FROM Clients WHERE ID=%1").arg(akten[1])).toLongLong(),
            f->keys[QStringLiteral("Leer")]);
        // The copied client must hang under the copied folder. Had the old parent key been carried
        // over, the new Meier would sit in the original Akten.
        QCOMPARE(
            f->scalar(QStringLiteral("SELECT ID_Parent FROM Clients WHERE ID=%1").arg(newMeier)).toLongLong(),
            akten[1]);
        QCOMPARE(f->rowsOf(QStringLiteral("Person"), newMeier), QStringLiteral("Schmidt|40"));
        QCOMPARE(f->rowsOf(QStringLiteral("Notes"), newMeier), QStringLiteral("n1"));
        QCOMPARE(f->rowsOf(QStringLiteral("Person"), kurz[1]), QStringLiteral("Kurz|7"));
        QCOMPARE(f->rowsOf(QStringLiteral("Notes"), kurz[1]), QString());
        QCOMPARE(f->rowsOf(QStringLiteral("Person"), meier), QStringLiteral("Schmidt|40"));
        // Two rows from fill plus one for each copied client; the originals were neither moved nor
        // doubled.
        QCOMPARE(f->count(QStringLiteral("Person")), 4);
        QCOMPARE(f->count(QStringLiteral("Ids"), QStringLiteral("ID=%1").arg(newMeier)), 0);
        QCOMPARE(f->count(QStringLiteral("Ids"), QStringLiteral("ID=%1").arg(meier)), 1);
        // The new nodes carry the new keys.
        QTreeWidgetItem* copied = dv::FindNodeByKey(f->source(), newMeier);
        QVERIFY(copied);
        QCOMPARE(dv::clientRecord(copied->parent())->ID, akten[1]);
        QCOMPARE(dv::nodeImage(copied), 19);
    }

    // Dropped onto its own counterpart, a folder is copied once, as it was.
    void copyOntoTheDraggedNodesCounterpart()
    {
        const qint64 clients = f->count(QStringLiteral("Clients"));
        // The node dropped on stands for the same folder as the one dragged, so the copy becomes a
        // child of the folder being copied. Exactly three new rows show that the copy does not
        // take in its own new nodes and go on copying itself.
        QVERIFY(copy(QStringLiteral("Akten"), QStringLiteral("Akten")));
        QCOMPARE(treetest::outline(*f->source()),
                 QStringLiteral("\\(Akten(Meier,Kurz,Akten(Meier,Kurz)),Leer,Top)"));
        QCOMPARE(f->count(QStringLiteral("Clients")), clients + 3);
    }

    // A table that cannot be copied is left out and named; the rest of the copy stands.
    void aTableThatCannotBeCopiedIsNamed()
    {
        const qint64 t =
            f->scalar(QStringLiteral("SELECT ID_Table FROM Tables WHERE Table_Name='Notes'")).toLongLong();
        // Registers a field for Notes without adding a column of that name to the table, so
        // copying by the registered fields fails for Notes while Person stays intact.
        f->exec(archive::SqlInsertField, {{"ID_Field", archive::NextKey(*f->db, QStringLiteral("ID_Field"))},
                                          {"ID_Table", t},
                                          {"Field_Name", QStringLiteral("Missing")}});
        QVERIFY(copy(QStringLiteral("Meier"), QStringLiteral("Leer")));
        const qint64 copied = f->keysNamed(QStringLiteral("Meier")).last();
        QCOMPARE(f->rowsOf(QStringLiteral("Person"), copied), QStringLiteral("Schmidt|40"));
        QCOMPARE(f->rowsOf(QStringLiteral("Notes"), copied), QString());
        const QString box = f->takeOneBoxText();
        // The box gives each table left out a line of its own, beginning with the table's name.
        // Person was copied and so must not appear.
        QVERIFY2(box.contains(QLatin1String("\nNotes: ")), qPrintable(box));
        QVERIFY2(!box.contains(QLatin1String("Person")), qPrintable(box));
    }

    // Any other failure leaves the archive and the trees as they were, and is shown.
    void aFailingCopyChangesNothing()
    {
        // The trigger is set after fill, so the original Kurz is already stored and only its copy
        // is refused. Kurz is the last node in Akten: in a copy that goes in tree order, the new
        // Akten and Meier are written before the failure and must be undone.
        f->refuseWrites(QStringLiteral("BEFORE INSERT ON Clients WHEN NEW.Name='Kurz'"),
                        QStringLiteral("copy refused"));
        const qint64 clients = f->count(QStringLiteral("Clients"));
        const qint64 persons = f->count(QStringLiteral("Person"));
        const QString outline = treetest::outline(*f->source());
        QVERIFY(copy(QStringLiteral("Akten"), QStringLiteral("Leer")));
        QCOMPARE(f->count(QStringLiteral("Clients")), clients);
        QCOMPARE(f->count(QStringLiteral("Person")), persons);
        QCOMPARE(treetest::outline(*f->source()), outline);
        QCOMPARE(treetest::outline(*f->destination()), outline);
        const QString box = f->takeOneBoxText();
        QVERIFY2(box.contains(QLatin1String("copy refused")), qPrintable(box));
    }

    // A user table without fields still gets a row holding only the new key.
    void aTableWithoutFieldsGetsTheKey()
    {
        f->addUserTable(QStringLiteral("Bare"), {});
        f->execRaw(QStringLiteral("INSERT INTO Bare (ID) VALUES (%1)").arg(f->keys[QStringLiteral("Top")]));
        const qint64 fresh = f->addClient(QStringLiteral("Fresh"));
        // Calls the copy function directly, between two clients that already exist, so neither a
        // drag nor the trees take part.
        QVERIFY(dv::utils::CopyClientData(*f->db, f->keys[QStringLiteral("Top")], fresh).isEmpty());
        QCOMPARE(f->count(QStringLiteral("Bare"), QStringLiteral("ID=%1").arg(fresh)), 1);
        // Top has no Person row, so Fresh gets none either: a row is made only where the source
        // client has one.
        QCOMPARE(f->count(QStringLiteral("Person"), QStringLiteral("ID=%1").arg(fresh)), 0);
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so its moc output has to be included
// after it, or the meta-object code would be missing when linking.
DV_GUI_TEST_MAIN(TestUtilsPage)
#include "test_utilspage.moc"
