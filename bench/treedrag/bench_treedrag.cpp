// Dragging on the real main window (offscreen): copying a folder of 1,000 clients with three user
// tables of 20 fields each on the Utils page, and moving a folder of 10,000 clients in the client
// tree. Each run times the drop until the trees are painted again.
//
//   bench_treedrag [runs]   (default 5; goals: copy <= 1 s, move <= 200 ms)

#include "app/mainwindow.h"
#include "archive/archive.h"
#include "archive/catalogue.h"
#include "archive/keys.h"
#include "archive/sqlite/sqliteconnection.h"
#include "common/benchstats.h"
#include "pagekit/application.h"
#include "pagekit/dialogs.h"
#include "trees/treedrag.h"
#include "trees/trees.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// The last check in main counts the rows of Data3, so Tables must stay at 3 or more. The copy's
// report caption states 3 x 20 fields as fixed text and does not follow these two values.
constexpr int Tables = 3;
constexpr int FieldsPerTable = 20;

// Takes the key from NextKey before the insert, so that it can be returned and passed as the
// parent of further rows. A parent of 0 puts the row at the top level; client is 0 for folders and
// 1 for clients.
qint64 addClient(archive::Connection& db, const QString& name, qint64 parent, int client)
{
    const qint64 id = archive::NextKey(db, QStringLiteral("ID"));
    archive::ParamList p;
    p.set(QStringLiteral("ID"), id);
    p.set(QStringLiteral("ID_Parent"), parent);
    p.set(QStringLiteral("Name"), name);
    p.set(QStringLiteral("Client"), client);
    db.execute(QString::fromLatin1(archive::SqlInsertClient), p);
    return id;
}

void addUserTables(archive::Connection& db)
{
    for (int t = 0; t < Tables; ++t) {
        const QString name = QStringLiteral("Data%1").arg(t + 1);
        const qint64 key = archive::NextKey(db, QStringLiteral("ID_Table"));
        // Names of tables and columns cannot be bound as SQL parameters, so fillStatement puts
        // them into the statement text, while the rows that register them are bound as usual. The
        // names Data1 to Data3 and F1 to F20 must match the ones addFolder writes to.
        db.execute(archive::fillStatement(archive::SqlCreateTable, {name, QString::number(key)}));
        archive::ParamList p;
        p.set(QStringLiteral("ID_Table"), key);
        p.set(QStringLiteral("Table_Name"), name);
        db.execute(QString::fromLatin1(archive::SqlInsertTable), p);
        for (int f = 0; f < FieldsPerTable; ++f) {
            const QString column = QStringLiteral("F%1").arg(f + 1);
            db.execute(
                archive::fillStatement(archive::SqlAddColumn, {name, column, QStringLiteral("VARCHAR(50)")}));
            archive::ParamList fp;
            fp.set(QStringLiteral("ID_Field"), archive::NextKey(db, QStringLiteral("ID_Field")));
            fp.set(QStringLiteral("ID_Table"), key);
            fp.set(QStringLiteral("Field_Name"), column);
            db.execute(QString::fromLatin1(archive::SqlInsertField), fp);
        }
    }
}

// A folder of that many clients, each with a row in every user table when withData.
void addFolder(archive::Connection& db, const QString& name, int clients, bool withData)
{
    // The cast is unchecked, so db must really be a SQLite connection. One transaction spans all
    // the inserts; without it SQLite would commit after every statement, and filling 10,000
    // clients would take far longer.
    auto& sqlite = static_cast<archive::sqlite::SqliteConnection&>(db);
    sqlite.exec(QStringLiteral("BEGIN"));
    const qint64 folder = addClient(db, name, 0, 0);
    for (int i = 0; i < clients; ++i) {
        const qint64 id = addClient(db, QStringLiteral("Client %1").arg(i + 1), folder, 1);
        if (!withData)
            continue;
        // Writes one row per table with 21 columns, the client's key and F1 to F20. For the first
        // client the values run from 'value 0-0' to 'value 0-19'; they hold no quotes, so they can
        // stand in the statement text as they are.
        for (int t = 0; t < Tables; ++t) {
            QString columns = QStringLiteral("ID");
            QString values = QString::number(id);
            for (int f = 0; f < FieldsPerTable; ++f) {
                columns += QStringLiteral(",F%1").arg(f + 1);
                values += QStringLiteral(",'value %1-%2'").arg(i).arg(f);
            }
            sqlite.exec(
                QStringLiteral("INSERT INTO Data%1 (%2) VALUES (%3)").arg(t + 1).arg(columns, values));
        }
    }
    // Each call adds its own Target, so an archive filled by two calls has two of them at the top
    // level. topNamed returns the first it meets, which keeps the choice the same within one tree.
    addClient(db, QStringLiteral("Target"), 0, 0);
    sqlite.exec(QStringLiteral("COMMIT"));
}

// Looks only at the direct children of the first top-level item. It does not return null: qFatal
// ends the program when the name is missing, so callers use the result unchecked.
QTreeWidgetItem* topNamed(QTreeWidget* tree, const QString& name)
{
    QTreeWidgetItem* root = tree->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->text(0) == name)
            return root->child(i);
    }
    qFatal("no folder %s", qPrintable(name));
}

// A drag of node onto onto as the handlers see it, timed from the drop until both trees are painted.
double timedDrop(dv::TreeDrag* drag, QTreeWidget* source, QTreeWidgetItem* node, QTreeWidget* target,
                 QTreeWidgetItem* onto)
{
    // The node must be scrolled into view first, because visualItemRect gives an empty rectangle
    // for an item that is not visible, and its centre would not be a point on the node.
    source->scrollToItem(node);
    const QPoint from = source->visualItemRect(node).center();
    drag->TreeMouseDown(source, Qt::LeftButton, from);
    // One pixel beyond DragThreshold is enough to turn the press into a drag.
    if (!drag->TreeMouseMove(source, from + QPoint(0, dv::DragThreshold + 1)))
        qFatal("the drag did not start");
    // Scrolling may shift the source node when both trees are the same widget, as in the move.
    // That does no harm here, since from has already been used.
    target->scrollToItem(onto);
    const QPoint at = target->visualItemRect(onto).center();
    if (!drag->TreeDragOver(target, at))
        qFatal("the drop was refused");
    QElapsedTimer t;
    t.start();
    drag->TreeEndDrag(source, target, at);
    // repaint paints at once, where update would only queue the work until after the clock is
    // read. In the move both calls paint the same tree, and both count in the time.
    source->viewport()->repaint();
    target->viewport()->repaint();
    return bench::msSince(t);
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object is made, since Qt chooses its platform plugin then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    dv::Application app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    dv::Ui::setInteractive(false);

    std::vector<double> copies;
    std::vector<double> moves;
    for (int run = 0; run < runs; ++run) {
        // A new folder per run gives every drop the same starting data. Declared before the
        // window, it is removed only after the window is destroyed.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Dorvalis.db"));
        archive::createIfMissing(path);
        {
            // The inner block ends this connection's scope before the window is made on the same
            // folder.
            auto db = archive::open(path);
            addUserTables(*db);
            addFolder(*db, QStringLiteral("Copied"), 1000, true);
            addFolder(*db, QStringLiteral("Moved"), 10000, false);
        }
        TMainWindow window(dir.filePath(QStringLiteral("Dorvalis")));
        if (!window.startError().isEmpty())
            qFatal("%s", qPrintable(window.startError()));
        window.show();
        QCoreApplication::processEvents();

        // Documents page: the move.
        auto* clients = window.findChild<QTreeWidget*>(QStringLiteral("TreeClients"));
        auto* moveDrag = window.findChild<dv::TreeDrag*>(QStringLiteral("TreeClientsDrag"));
        moves.push_back(timedDrop(moveDrag, clients, topNamed(clients, QStringLiteral("Moved")), clients,
                                  topNamed(clients, QStringLiteral("Target"))));
        // Target was empty before the drop, so the moved folder is its first child and must still
        // have all its clients.
        if (topNamed(clients, QStringLiteral("Target"))->child(0)->childCount() != 10000)
            qFatal("the move lost clients");

        // Utils page: the copy.
        window.findChild<QAction*>(QStringLiteral("Utils"))->trigger();
        auto* source = window.findChild<QTreeWidget*>(QStringLiteral("TreeUtilsClients"));
        auto* destination = window.findChild<QTreeWidget*>(QStringLiteral("TreeUtilsClientsD"));
        auto* copyDrag = window.findChild<dv::TreeDrag*>(QStringLiteral("TreeUtilsClientsDrag"));
        QTreeWidgetItem* copied = topNamed(source, QStringLiteral("Copied"));
        QTreeWidgetItem* target = topNamed(destination, QStringLiteral("Target"));
        copies.push_back(timedDrop(copyDrag, source, copied, destination, target));
        if (!dv::Ui::takeShownBoxes().isEmpty())
            qFatal("the copy reported a problem");
        // Counts through a new connection, so the check reads what was stored and not what the
        // trees show. 1,000 original rows and 1,000 copies make 2,000; the clients of Moved have
        // no rows in the user tables.
        const auto rows = archive::open(path)->select(QStringLiteral("SELECT Count(0) FROM Data3"));
        if (rows.at(0, 0).toInt() != 2000)
            qFatal("the copy wrote %d rows of Data3", rows.at(0, 0).toInt());
    }
    bench::report(QStringLiteral("copy a folder of 1,000 clients, 3 x 20 fields (goal 1000 ms)"), copies);
    bench::report(QStringLiteral("move a folder of 10,000 clients (goal 200 ms)"), moves);
    return 0;
}
