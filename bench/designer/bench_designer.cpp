// The database designer's costs.
//   build/bench/designer/bench_designer [runs, default 3]
// 1. Renaming a field and changing its type on a user table of 20 fields (texts of 30 characters,
//    numbers, dates) with 100,000 rows, against the bare SQLite rebuild of that table (create,
//    INSERT ... SELECT, drop, rename) measured beside it. Goals: at most 2 s and 3 x the rebuild.
// 2. Entering the DB page with 200 user tables x 20 fields, 1,000 queries and 500 link lists: the
//    designer tree built and shown. Goal: at most 150 ms. Needs widgets (offscreen without DISPLAY).

#include "app/mainwindow.h"
#include "archive/archive.h"
#include "archive/query.h"
#include "common/benchstats.h"
#include "designer/steps/functions.h"
#include "designer/steps/tables.h"
#include "pagekit/application.h"
#include "pagekit/dialogs.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace dv::design;

namespace {

// Measures two costs of the database designer, each on its own temporary archive. The first part
// fills one large user table, then in each run times a hand-written rebuild, a rename and a type
// change on it, so the two changes can be compared with the rebuild. The second part writes many
// tables, queries and link lists, closes that connection, opens the main window on the archive and
// times entering the DB page. Filling is kept outside the timers in both parts.
archive::ParamList params(std::initializer_list<std::pair<const char*, QVariant>> items)
{
    archive::ParamList p;
    for (const auto& [k, v] : items)
        p.set(QString::fromLatin1(k), v);
    return p;
}

// Carries the keys of the table and of the two fields under test. The changes address a field by
// key, so they keep working while its name goes back and forth.
struct BigTable
{
    qint64 table = 0;
    qint64 renamed = 0; // a text field, renamed back and forth
    qint64 retyped = 0; // an integer field, made Float and back
    QStringList columns;
};

// One transaction covers the table, its fields and all rows, so SQLite doesn't commit each of the
// two inserts per row by itself.
BigTable makeBigTable(archive::Connection& db, int rows)
{
    BigTable t;
    archive::Transaction tx(db);
    t.table = addTable(db, QStringLiteral("Person"));
    for (int i = 0; i < 20; ++i) {
        // Fields 0 to 7 are texts, 8 to 13 integers, 14 to 16 floats and 17 to 19 dates. The
        // values bound below use the same limits, so both places must change together.
        const FieldKind kind = i < 8    ? FieldKind::Text
                               : i < 14 ? FieldKind::Integer
                               : i < 17 ? FieldKind::Float
                                        : FieldKind::DateTime;
        const QString name = QStringLiteral("F%1").arg(i);
        const qint64 key = addField(db, t.table, name, kind,
                                    kind == FieldKind::Text ? std::optional<int>(30) : std::nullopt);
        if (i == 0)
            t.renamed = key;
        if (i == 8)
            t.retyped = key;
        t.columns << name;
    }
    // Ten characters three times give 30, exactly the length the text fields are created with.
    const QString text = QStringLiteral("abcdefghij").repeated(3);
    QStringList marks;
    for (int i = 0; i < 20; ++i)
        marks << QStringLiteral(":p%1").arg(i);
    // Expands to the columns ID,F0,...,F19 with the values :ID,:p0,...,:p19, so one statement text
    // serves all rows.
    const QString insert = QStringLiteral("INSERT INTO Person (ID,%1) VALUES (:ID,%2)")
                               .arg(t.columns.join(u','), marks.join(u','));
    for (int r = 1; r <= rows; ++r) {
        db.execute(
            QStringLiteral("INSERT INTO Clients (ID, ID_Parent, Name, Client) VALUES (:ID, 0, :Name, 1)"),
            params({{"ID", r}, {"Name", QStringLiteral("Client %1").arg(r)}}));
        // For r = 3, p8 is 3 * 7 + 8 = 29, p14 is 1.0 and p17 is 40003.5.
        archive::ParamList p;
        p.set(QStringLiteral("ID"), r);
        for (int i = 0; i < 20; ++i)
            p.set(QStringLiteral("p%1").arg(i), i < 8    ? QVariant(text)
                                                : i < 14 ? QVariant(r * 7 + i)
                                                : i < 17 ? QVariant(r / 3.0)
                                                         : QVariant(40000.5 + r % 1000));
        db.execute(insert, p);
    }
    // The clients above got their keys straight from the loop, so the counter is moved beyond
    // them: with 100,000 rows it is set to 100001.
    db.execute(QStringLiteral("UPDATE Sequence SET ID=:ID"), params({{"ID", rows + 1}}));
    tx.commit();
    return t;
}

// The three timings share one table and alternate within each run, so all of them see the same
// data and similar conditions on the machine.
void fieldChanges(int runs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    archive::createIfMissing(path);
    auto db = archive::open(path);
    std::printf("filling a user table of 20 fields with 100,000 rows...\n");
    std::fflush(stdout);
    const BigTable t = makeBigTable(*db, 100000);

    std::vector<double> bare, rename, retype;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        {
            // The floor: the same rebuild written by hand. Its INSERT ... SELECT * between tables of
            // one definition copies the records undecoded, which no type change can do.
            db->query(QStringLiteral("PRAGMA foreign_keys=OFF"));
            archive::Transaction tx(*db);
            // Read anew in every run, because the rename and the type change of the run before
            // have altered the definition.
            const QString sql = db->query(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='Person'"))
                                    .at(0, 0)
                                    .toString();
            QString copy = sql;
            // Only the first occurrence, the table's own name, is replaced; 6 is the length of
            // "Person".
            copy.replace(copy.indexOf(QStringLiteral("Person")), 6, QStringLiteral("Person_new"));
            db->query(copy);
            db->query(QStringLiteral("INSERT INTO Person_new SELECT * FROM Person"));
            db->query(QStringLiteral("DROP TABLE Person"));
            db->query(QStringLiteral("ALTER TABLE Person_new RENAME TO Person"));
            // Dropping the old table also dropped its indexes, so building one belongs to the cost
            // of every rebuild.
            db->query(QStringLiteral("CREATE INDEX IF NOT EXISTS bench_Person_ID ON Person(ID)"));
            tx.commit();
            db->query(QStringLiteral("PRAGMA foreign_keys=ON"));
        }
        bare.push_back(bench::msSince(timer));

        FieldChange name;
        // Run 0 renames F0 to G0 and run 1 turns it back, so each run makes a real change. The
        // type below alternates the same way, Float first and then Integer.
        name.name = run % 2 ? QStringLiteral("F0") : QStringLiteral("G0");
        timer.restart();
        changeField(*db, t.renamed, name);
        rename.push_back(bench::msSince(timer));

        FieldChange type;
        type.type = run % 2 ? FieldKind::Integer : FieldKind::Float;
        timer.restart();
        changeField(*db, t.retyped, type);
        retype.push_back(bench::msSince(timer));
    }
    bench::report(QStringLiteral("bare SQLite rebuild of the table (floor)"), bare);
    bench::report(QStringLiteral("rename a field (goal <= 2000 ms, <= 3 x floor)"), rename);
    bench::report(QStringLiteral("change a field's type Integer <-> Float (same goals)"), retype);
    std::printf("  ratios to the floor: rename %.2f x, type change %.2f x\n",
                bench::median(rename) / bench::median(bare), bench::median(retype) / bench::median(bare));
}

// The first entry is made but not counted, so runs + 1 entries give runs figures.
void enterPage(int runs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Dorvalis.db"));
    archive::createIfMissing(path);
    {
        // The inner block ends the transaction and closes this connection before the window opens
        // the same archive.
        auto db = archive::open(path);
        archive::Transaction tx(*db);
        // Tables and fields written directly: through the steps, 4,000 columns added one by one
        // would take minutes to set up.
        qint64 field = 5000000;
        // Names are padded with zeros, Table000 to Table199, so sorting them as text keeps their
        // numeric order. Table keys run from 100 to 299 and field keys from 5000001 to 5004000.
        for (int t = 0; t < 200; ++t) {
            const qint64 table = 100 + t;
            const QString name = QStringLiteral("Table%1").arg(t, 3, 10, QLatin1Char('0'));
            QStringList columns{QStringLiteral("ID LONG")};
            db->query(QStringLiteral("INSERT INTO Tables (ID_Table, Table_Name) VALUES (%1, '%2')")
                          .arg(table)
                          .arg(name));
            for (int f = 0; f < 20; ++f) {
                const QString column = QStringLiteral("Field%1").arg(f, 2, 10, QLatin1Char('0'));
                columns << column + QStringLiteral(" VARCHAR(250)");
                db->query(QStringLiteral("INSERT INTO Fields (ID_Field, ID_Table, Field_Name, ID_FieldLink) "
                                         "VALUES (%1, %2, '%3', 0)")
                              .arg(++field)
                              .arg(table)
                              .arg(column));
            }
            // Created once the column list is complete, with ID and the 20 fields in a single
            // statement.
            db->query(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns.join(u',')));
        }
        for (int folder = 0; folder < 10; ++folder) {
            // The returned key is the parent of the functions added next. Ten folders with 100
            // queries and ten with 50 link lists give the 1,000 and 500 of the goal.
            const qint64 q =
                addFolder(*db, FunctionKind::Query, QStringLiteral("Queries %1").arg(folder), kQueryRoot);
            for (int i = 0; i < 100; ++i)
                addFunction(*db, FunctionKind::Query, QStringLiteral("Query %1").arg(i), q,
                            QStringLiteral("SELECT Name FROM Clients WHERE ID=%ID%"));
            const qint64 l =
                addFolder(*db, FunctionKind::Links, QStringLiteral("Links %1").arg(folder), kLinksRoot);
            for (int i = 0; i < 50; ++i)
                addFunction(*db, FunctionKind::Links, QStringLiteral("Links %1").arg(i), l,
                            QStringLiteral("a.odt"));
        }
        tx.commit();
    }
    dv::Ui::setInteractive(false);
    // The window takes the archive's path without the .db ending.
    TMainWindow window(dir.filePath(QStringLiteral("Dorvalis")));
    window.show();
    QCoreApplication::processEvents();
    // The actions, like the tree TreeDB below, are looked up by object name, so renaming them in
    // the window has to be matched here.
    QAction* db = window.findChild<QAction*>(QStringLiteral("DB"));
    QAction* documents = window.findChild<QAction*>(QStringLiteral("Documents"));
    std::vector<double> ms;
    int nodes = 0;
    for (int run = 0; run < runs + 1; ++run) {
        window.updateActions();
        // Going to another page first, outside the timer, makes the trigger below a real entry
        // each time.
        documents->trigger();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        window.updateActions();
        db->trigger();
        // Shown: the page laid out and painted.
        if (auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("TreeDB"))) {
            // repaint draws at once, whereas update would only queue the work and leave it out of
            // the measured time.
            tree->repaint();
            QTreeWidgetItemIterator it(tree);
            // The iterator visits nested items too. The count restarts in every run, so the number
            // printed is that of the last one, and the walk itself is part of the measured time.
            for (nodes = 0; *it; ++it)
                ++nodes;
        }
        if (run > 0) // the first entry also builds the page
            ms.push_back(bench::msSince(timer));
    }
    bench::report(QStringLiteral("enter the DB page, tree built and painted (goal <= 150 ms)"), ms);
    std::printf("  %d nodes in the designer tree\n", nodes);
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen is chosen only if there is neither a display nor an explicit platform, and before
    // the application object reads the setting.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    dv::Application app(argc, argv);
    // Text that is no number becomes 0 and then 1, so the medians always have at least one value.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    fieldChanges(runs);
    // Entering the page is quick next to filling and rebuilding the table, so at least five
    // entries are timed even with the default of 3 runs.
    enterPage(std::max(runs, 5));
    return 0;
}
