// The Test command of TabQueries and TabLinks on the real main window: the text in the editor, not
// saved, resolved for the client selected on the Documents page, its answer shown as a value or a
// grid with its kind, an engine error shown as its message, statements that write refused, and
// the test's savepoint rolled back also when the query succeeds.

#include "dbpagefixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "resolver/DB2List.h"

class TestDbQueryTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbPageFixture> f;
    qint64 anna = 0;
    qint64 bob = 0;

    QPlainTextEdit* querySql() const { return f->child<QPlainTextEdit>("QuerySQL"); }
    QPushButton* testCmd() const { return f->child<QPushButton>("QueryTestCmd"); }
    QString kind() const { return f->child<QLabel>("QueryTestKind")->text(); }
    QPlainTextEdit* valueBox() const { return f->child<QPlainTextEdit>("QueryTestValue"); }
    QTableWidget* grid() const { return f->child<QTableWidget>("QueryTestGrid"); }

    // Count as the user edits it: the text replaced, not saved.
    void edit(const QString& text)
    {
        f->pick(QStringLiteral("Count"));
        querySql()->setPlainText(text);
    }
    QString about() const { return QStringLiteral("For Anna (%1): ").arg(anna); }
    int personRows() { return f->scalar(QStringLiteral("SELECT Count(0) FROM Person")).toInt(); }

    // The window opened on the design with two clients, Anna selected on the Documents page.
    void open(bool selectAnna)
    {
        f = std::make_unique<DbPageFixture>();
        f->fillDesign();
        anna = f->addClient(QStringLiteral("Anna"));
        bob = f->addClient(QStringLiteral("Bob"));
        f->exec("INSERT INTO Person (ID, Street, Age) VALUES (:ID, 'Main St', 30)", {{"ID", anna}});
        f->exec("INSERT INTO Person (ID, Street, Age) VALUES (:ID, 'Side St', 40)", {{"ID", bob}});
        f->openWindow(f->dir.filePath(QStringLiteral("Dorvalis")), f->path);
        if (QTest::currentTestFailed())
            return;
        if (selectAnna)
            DbPageFixture::pickIn(f->child<QTreeWidget>("TreeClients"), QStringLiteral("Anna"));
        QVERIFY(f->run("DB"));
    }

private Q_SLOTS:
    void init() { open(true); }
    void cleanup() { closeDbPage(f); }

    void enabledForAQueryWithText()
    {
        f->pick(QStringLiteral("Reports"));
        QVERIFY(!testCmd()->isEnabled());
        f->pick(QStringLiteral("Top"));
        QVERIFY(!testCmd()->isEnabled()); // its text is empty
        QTest::keyClicks(querySql(), "SELECT 1");
        QVERIFY(testCmd()->isEnabled());
        // A new query, not yet saved, can be tried too.
        QVERIFY(f->run("DokCancelCmd"));
        f->pick(QStringLiteral("Queries"));
        QVERIFY(f->run("DokNewCmd"));
        QVERIFY(!testCmd()->isEnabled());
        QTest::keyClicks(querySql(), "SELECT 1");
        QVERIFY(testCmd()->isEnabled());
    }

    void answers_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("a value for the client") << "SELECT Street FROM Person WHERE ID=%ID%"
                                                << "a value."
                                                << "Main St" << QStringList();
        QTest::newRow("no row") << "SELECT Street FROM Person WHERE ID=-1"
                                << "an empty value."
                                << "" << QStringList();
        QTest::newRow("a table as a grid") << "SELECT Street, Age FROM Person ORDER BY Street"
                                           << "a table of 2 rows and 2 columns."
                                           << "" << QStringList{"Main St|30", "Side St|40"};
        QTest::newRow("macros in the values") << "SELECT '%ROWNUM%', Street FROM Person ORDER BY Street"
                                              << "a table of 2 rows and 2 columns."
                                              << "" << QStringList{"1|Main St", "2|Side St"};
    }

    void answers()
    {
        QFETCH(QString, query);
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(QStringList, rows);
        const QVariant stored = f->scalar(
            QStringLiteral("SELECT Query FROM Queries_SQL WHERE ID_Field=%1").arg(f->keys.value("Count")));
        edit(query);
        testCmd()->click();
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList());
        QCOMPARE(this->kind(), about() + kind);
        if (rows.isEmpty()) {
            QVERIFY(valueBox()->isVisible());
            QVERIFY(!grid()->isVisible());
            QCOMPARE(valueBox()->toPlainText(), value);
        } else {
            QVERIFY(grid()->isVisible());
            QVERIFY(!valueBox()->isVisible());
            QStringList shown;
            for (int r = 0; r < grid()->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < grid()->columnCount(); ++c)
                    cells << grid()->item(r, c)->text();
                shown << cells.join(u'|');
            }
            QCOMPARE(shown, rows);
        }
        // The test saved nothing: the edit is still pending and the stored text as it was.
        QVERIFY(f->enabledCommands().contains("DokSaveCmd"));
        QCOMPARE(f->scalar(QStringLiteral("SELECT Query FROM Queries_SQL WHERE ID_Field=%1")
                               .arg(f->keys.value("Count"))),
                 stored);
        // Another node clears the answer.
        QVERIFY(f->run("DokCancelCmd"));
        f->pick(QStringLiteral("Top"));
        QCOMPARE(this->kind(), QString());
    }

    void refusedOrFailed_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("message");
        QTest::newRow("engine error") << "SELECT Nope FROM Person"
                                      << "no such column: Nope";
        QTest::newRow("delete") << "DELETE FROM Person"
                                << "The statement DELETE would change the archive";
        QTest::newRow("insert") << "INSERT INTO Person (ID) VALUES (1)"
                                << "The statement INSERT would change the archive";
        QTest::newRow("update") << "UPDATE Person SET Age=0"
                                << "The statement UPDATE would change the archive";
        QTest::newRow("a write after a read") << "SELECT 1 FROM Clients\n%SQL%\nDELETE FROM Person"
                                              << "The statement DELETE would change the archive";
    }

    // The engine's message shown where the answer goes; every row stays where it was.
    void refusedOrFailed()
    {
        QFETCH(QString, query);
        QFETCH(QString, message);
        const QString before =
            f->column(QStringLiteral("SELECT Street & '/' & Age FROM Person ORDER BY 1")).join(u',');
        edit(query);
        testCmd()->click();
        QCOMPARE(DbPageFixture::takeBoxTexts(), QStringList());
        QCOMPARE(kind(), about() + QStringLiteral("the query failed."));
        QVERIFY2(valueBox()->toPlainText().contains(message), qPrintable(valueBox()->toPlainText()));
        QCOMPARE(personRows(), 2);
        QCOMPARE(f->column(QStringLiteral("SELECT Street & '/' & Age FROM Person ORDER BY 1")).join(u','),
                 before);
    }

    // The test runs in a transaction of the resolver's connection that is rolled back, never
    // committed, also when the query succeeds; the connection is free for others afterwards.
    void rolledBackOnSuccess()
    {
        edit(QStringLiteral("SELECT Street FROM Person WHERE ID=%ID%"));
        testCmd()->click();
        QCOMPARE(kind(), about() + QStringLiteral("a value."));
        auto* connection =
            dynamic_cast<archive::sqlite::SqliteConnection*>(f->window->valueResolver().connection());
        QVERIFY(connection);
        struct Counts
        {
            int commits = 0;
            int rollbacks = 0;
        } counts;
        sqlite3_commit_hook(
            connection->handle(),
            [](void* c) {
                ++static_cast<Counts*>(c)->commits;
                return 0;
            },
            &counts);
        sqlite3_rollback_hook(
            connection->handle(), [](void* c) { ++static_cast<Counts*>(c)->rollbacks; }, &counts);
        testCmd()->click();
        sqlite3_commit_hook(connection->handle(), nullptr, nullptr);
        sqlite3_rollback_hook(connection->handle(), nullptr, nullptr);
        QCOMPARE(valueBox()->toPlainText(), QStringLiteral("Main St"));
        QCOMPARE(counts.commits, 0);
        QCOMPARE(counts.rollbacks, 1);
        QVERIFY(sqlite3_get_autocommit(connection->handle()));
        QVERIFY(!connection->isReadOnly());
        // The resolver answers documents as before.
        f->exec("UPDATE Person SET Street='New St' WHERE ID=:ID", {{"ID", anna}});
        testCmd()->click();
        QCOMPARE(valueBox()->toPlainText(), QStringLiteral("New St"));
    }

    void linksAnswer()
    {
        f->pick(QStringLiteral("Letters"));
        auto* text = f->child<QPlainTextEdit>("LinksList");
        text->setPlainText(QStringLiteral("a.txt\nb.txt\n"));
        f->child<QPushButton>("LinkTestCmd")->click();
        QCOMPARE(f->child<QLabel>("LinkTestKind")->text(), QStringLiteral("Links, 2 entries."));
        QCOMPARE(f->child<QPlainTextEdit>("LinkTestValue")->toPlainText(), QStringLiteral("a.txt;b.txt;"));
    }

    // Without a client selected on the Documents page the test asks for one: OK takes the one
    // picked (the first by name), Cancel runs nothing.
    void clientPickedWhenNoneIsSelected()
    {
        closeDbPage(f);
        open(false);
        edit(QStringLiteral("SELECT Street FROM Person WHERE ID=%ID%"));
        testCmd()->click();
        QCOMPARE(dv::Ui::takeShownDialogs().size(), 1);
        QCOMPARE(kind(), QString());
        dv::Ui::setNextAnswer(QMessageBox::Ok);
        testCmd()->click();
        const auto shown = dv::Ui::takeShownDialogs();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].name, QStringLiteral("TestClient"));
        QCOMPARE(kind(), about() + QStringLiteral("a value."));
        QCOMPARE(valueBox()->toPlainText(), QStringLiteral("Main St"));
    }
};

DV_GUI_TEST_MAIN(TestDbQueryTest)
#include "test_dbquerytest.moc"
