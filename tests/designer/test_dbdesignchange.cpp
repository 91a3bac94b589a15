// The DB page while another program changes the design: the fixture's own connection to the
// archive file stands for that program and changes the design through the design steps. Save,
// Delete and showing a node then read the page again with a clear message, put the pending edit
// back where it still fits and name it where it does not; no engine message reaches the user.

#include "dbpagefixture.h"

#include <QPlainTextEdit>

using namespace dv::design;

// Each test leaves the page showing an older design, changes the archive behind it through f->db,
// and then acts on the page. The strings in save_data() select the branches of edit() and
// change(), so both sides must be spelled alike; an unknown string matches no branch and does
// nothing.
class TestDbDesignChange : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbPageFixture> f;

    QPlainTextEdit* querySql() const { return f->child<QPlainTextEdit>("QuerySQL"); }
    // The whole message when no edit was pending; save_data() appends a sentence on what became of
    // the edit.
    static QString read()
    {
        return QStringLiteral(
            "The design of the archive was changed by another program. The DB page has been "
            "read again as the archive has it now.");
    }

    // The other program's change.
    void change(const QString& what)
    {
        // The window is not told of this change; it has to find out by itself at the next command
        // or selection.
        archive::Connection& other = *f->db;
        if (what == "drop Street") {
            dropField(other, f->keys.value("Street"));
        } else if (what == "rename Age") {
            // Only the name is set. The field is addressed by its id, which is why keys still
            // finds it under "Age" after the rename.
            FieldChange c;
            c.name = QStringLiteral("Years");
            changeField(other, f->keys.value("Age"), c);
        } else if (what == "drop Pet") {
            dropTable(other, f->keys.value("Pet"));
        } else if (what == "add Boats") {
            addTable(other, QStringLiteral("Boats"));
        } else if (what == "drop Top") {
            dropFunction(other, FunctionKind::Query, f->keys.value("Top"));
        } else if (what == "drop Reports") {
            // Count goes first, so that Reports is empty when its turn comes.
            dropFunction(other, FunctionKind::Query, f->keys.value("Count"));
            dropFunction(other, FunctionKind::Query, f->keys.value("Reports"));
        }
    }

    // The edit made on the page before the change.
    void edit(const QString& what)
    {
        // No branch saves: each leaves its edit pending on the page, for the Save in save() to
        // meet the changed archive.
        if (what == "rename Street") {
            f->pick(QStringLiteral("Street"));
            DbPageFixture::type(f->fieldName(), "Road");
        } else if (what == "resize Street") {
            f->pick(QStringLiteral("Street"));
            // Street was made with size 40, so 30 is a real change.
            f->size()->setValue(30);
        } else if (what == "new field in Pet") {
            f->pick(QStringLiteral("Pet"));
            QVERIFY(f->run("DokNewCmd"));
            DbPageFixture::type(f->fieldName(), "Legs");
        } else if (what == "new table") {
            QVERIFY(f->run("DokNeuGroupCmd"));
            DbPageFixture::type(f->tableName(), "Cars");
        } else if (what == "text of Top") {
            f->pick(QStringLiteral("Top"));
            querySql()->setPlainText(QStringLiteral("SELECT 7"));
        } else if (what == "new query in Reports") {
            // The name is left as the page proposes it; the expected message therefore speaks of
            // "Reports1".
            f->pick(QStringLiteral("Reports"));
            QVERIFY(f->run("DokNewCmd"));
            querySql()->setPlainText(QStringLiteral("SELECT 8"));
        }
    }

private Q_SLOTS:
    void init() { openDbPage(f); }
    void cleanup() { closeDbPage(f); }

    void save_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("saved"); // what a second Save leaves in the archive; empty: nothing kept
        QTest::newRow("field renamed here, dropped there")
            << "rename Street"
            << "drop Street"
            << read() + " Your changes to \"Street\" could not be kept: its item is no longer in the archive."
            << "";
        // Both changes concern Person but different fields, so the edit still fits, and the second
        // Save has to give Street its new size.
        QTest::newRow("another field renamed there")
            << "resize Street"
            << "rename Age"
            << read() + " Your changes to \"Street\" are kept: check them and press Save again."
            << "VARCHAR(30)";
        // A new field has no item in the archive yet; what it loses is the table it was to go
        // into, so the message speaks of its place, not its item.
        QTest::newRow("new field of a table dropped there")
            << "new field in Pet"
            << "drop Pet"
            << read() +
                   " Your changes to the new field \"Legs\" could not be kept: its place is no longer in the "
                   "archive."
            << "";
        QTest::newRow("new table beside one made there")
            << "new table"
            << "add Boats"
            << read() + " Your changes to the new table \"Cars\" are kept: check them and press Save again."
            << "Cars";
        QTest::newRow("query text of a query dropped there")
            << "text of Top"
            << "drop Top"
            << read() + " Your changes to \"Top\" could not be kept: its item is no longer in the archive."
            << "";
        // The field has nothing to do with the query being edited, yet Save must still stop and
        // read the page again.
        QTest::newRow("query text beside a field dropped there")
            << "text of Top"
            << "drop Street" << read() + " Your changes to \"Top\" are kept: check them and press Save again."
            << "SELECT 7";
        QTest::newRow("new query of a folder dropped there")
            << "new query in Reports"
            << "drop Reports"
            << read() +
                   " Your changes to the new query \"Reports1\" could not be kept: its place is no longer in "
                   "the archive."
            << "";
    }

    void save()
    {
        QFETCH(QString, edit);
        QFETCH(QString, change);
        QFETCH(QString, said);
        QFETCH(QString, saved);
        // The fetched strings hide the methods of the same name, hence this->.
        this->edit(edit);
        this->change(change);
        // Taken after the other program's change and before Save, so the comparison below shows
        // that the first Save neither added, renamed nor dropped a field. With "drop Street", for
        // instance, Street is already gone from it and must not come back, nor may "Road" appear.
        const QString before =
            f->column(QStringLiteral("SELECT Field_Name FROM Fields ORDER BY 1")).join(u',');

        // run() is false for a disabled command, so this also checks that the edit made Save
        // available. The comparison of the boxes wants exactly one, so an extra engine message
        // would fail it.
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList{said});
        QCOMPARE(f->column(QStringLiteral("SELECT Field_Name FROM Fields ORDER BY 1")).join(u','), before);
        // The tree is the archive's now.
        if (change == "rename Age")
            QVERIFY(f->node(QStringLiteral("Years")));
        if (change == "add Boats")
            QVERIFY(f->node(QStringLiteral("Boats")));
        if (change == "drop Pet")
            QVERIFY(!f->node(QStringLiteral("Pet")));

        // Save stays enabled exactly when the edit survived the new reading; a lost edit leaves
        // nothing to save.
        QCOMPARE(f->enabledCommands().contains("DokSaveCmd"), !saved.isEmpty());
        if (saved.isEmpty())
            return;
        // The page now matches the archive, so the same edit goes through without a message.
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList());
        // Where the result shows depends on the edit: the column's declared type, the list of
        // tables, or the stored SQL. The last branch can ask for Top alone, because the other
        // query row keeps nothing and has returned above.
        if (edit == "resize Street")
            QCOMPARE(f->declared(QStringLiteral("Person"), QStringLiteral("Street")), saved);
        else if (edit == "new table")
            QVERIFY(f->tables().contains(saved));
        else
            QCOMPARE(f->scalar(QStringLiteral("SELECT Query FROM Queries_SQL WHERE ID_Field=%1")
                                   .arg(f->keys.value("Top")))
                         .toString(),
                     saved);
    }

    // Delete reads the page again instead of dropping what it shows.
    void deleteAfterAChange()
    {
        // Age is selected before the rename, so the page still shows the old name when Delete
        // runs.
        f->pick(QStringLiteral("Age"));
        change(QStringLiteral("rename Age"));
        // The answer has to be set beforehand, since the question comes up while run() is still
        // working.
        dv::Ui::setNextAnswer(QMessageBox::Yes);
        QVERIFY(f->run("DokDelCmd"));
        // Taking the texts also clears them, so they are held here for both checks.
        const QStringList boxes = DbPageFixture::takeBoxTexts();
        QCOMPARE(boxes.size(), 2); // the question, then what happened
        QCOMPARE(boxes.last(), read());
        // Despite the Yes, the field is still there under its new name.
        QVERIFY(f->fieldsOf(QStringLiteral("Person")).contains(QStringLiteral("Years")));
        // No node is called "Age" any more, so the selection has followed the field and not its
        // caption.
        QCOMPARE(f->selected(), QStringLiteral("Years"));
    }

    // Showing a node of a table dropped meanwhile: the page is read again, with no engine message.
    void showAfterAChange()
    {
        f->pick(QStringLiteral("Street"));
        change(QStringLiteral("drop Pet"));
        // Kind can still be picked because the tree has not been read since Pet was dropped.
        f->pick(QStringLiteral("Kind"));
        // Lets work that the selection may have posted to the event loop finish before the boxes
        // are counted.
        QCoreApplication::processEvents();
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList{read()});
        QVERIFY(!f->node(QStringLiteral("Pet")));
        QVERIFY(!f->node(QStringLiteral("Kind")));
        // The page must be usable again: another node shows its data, and the change already
        // reported is not reported twice.
        f->pick(QStringLiteral("Age"));
        QCOMPARE(f->fieldName()->text(), QStringLiteral("Age"));
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList());
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output is included after it.
DV_GUI_TEST_MAIN(TestDbDesignChange)
#include "test_dbdesignchange.moc"
