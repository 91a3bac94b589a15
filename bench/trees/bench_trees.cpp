// Building and first painting of a client tree of 100,000 clients in three levels, against the
// floor of the same machine: reading the clients statement and creating as many bare tree items.
//
//   bench_trees [clients] [--no-linear]   (default 100000; goal: build and paint <= 1.5 x floor)
//   --no-linear skips the comparison with the old linear lookup, which takes seconds.

#include "archive/archive.h"
#include "archive/catalogue.h"
#include "archive/query.h"
#include "archive/sqlite/sqliteconnection.h"
#include "trees/trees.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The defaults multiply to 50 x 40 x 50 = 100,000 clients.
struct Shape
{
    int folders = 50;    // top level
    int subfolders = 40; // in each folder
    int clients = 50;    // in each subfolder
};

Shape shapeFor(int clients)
{
    Shape s;
    // Only the clients per subfolder vary, and the division rounds down: 100,000 / 2,000 gives 50,
    // 10,000 gives 5, and 5,000 gives 2, so 4,000 clients in all. The lower bound of 1 makes 2,000
    // clients the smallest archive.
    s.clients = std::max(1, clients / (s.folders * s.subfolders));
    return s;
}

// The archive as a user makes it: folders, subfolders and clients with keys in the order made.
int fillArchive(archive::Connection& db, const Shape& shape)
{
    auto& sqlite = static_cast<archive::sqlite::SqliteConnection&>(db);
    // A single transaction for all rows, since a commit per insert would dominate the filling.
    sqlite.exec(QStringLiteral("BEGIN"));
    const QString insert = QString::fromLatin1(archive::SqlInsertClient);
    qint64 id = 0;
    int rows = 0;
    // Keys are counted here from 1 instead of being asked from the archive, so the archive must be
    // empty. Every parent gets its key before its children do, an order floorOnce relies on.
    const auto add = [&](qint64 parent, const QString& name, int client) {
        archive::ParamList p;
        p.set(QStringLiteral("ID"), ++id);
        p.set(QStringLiteral("ID_Parent"), parent);
        p.set(QStringLiteral("Name"), name);
        p.set(QStringLiteral("Client"), client);
        db.execute(insert, p);
        ++rows;
        return id;
    };
    for (int f = 0; f < shape.folders; ++f) {
        const qint64 folder = add(0, QStringLiteral("Region %1").arg(f + 1), 0);
        for (int s = 0; s < shape.subfolders; ++s) {
            const qint64 sub = add(folder, QStringLiteral("Office %1-%2").arg(f + 1).arg(s + 1), 0);
            // The name is built before add raises id, so id + 1 is the key the client will get:
            // the first folder is 1, its first subfolder 2, and the first client, Client 3, has
            // key 3.
            for (int c = 0; c < shape.clients; ++c)
                add(sub, QStringLiteral("Client %1, Surname %2").arg(id + 1).arg(c), 1);
        }
    }
    sqlite.exec(QStringLiteral("COMMIT"));
    // Counts folders and subfolders too: the default shape gives 50 + 2,000 + 100,000 = 102,050
    // rows.
    return rows;
}

QList<QIcon> pictures()
{
    QList<QIcon> list;
    for (int i = 0; i < 26; ++i) {
        QPixmap p(16, 16);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        // Steps of 37 degrees keep neighbouring pictures apart in hue: 0, 37, 74 and so on, with
        // picture 10 wrapping from 370 to 10.
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 180, 200));
        painter.drawRoundedRect(1, 1, 14, 14, 3, 3);
        list.append(QIcon(p));
    }
    return list;
}

// Shows the tree and returns once its viewport has painted.
class PaintWaiter : public QObject
{
public:
    // The filter sits on the viewport because an item view draws its items there, not on the tree
    // widget itself.
    explicit PaintWaiter(QTreeWidget& tree) : m_tree(tree) { tree.viewport()->installEventFilter(this); }
    void wait()
    {
        // Cleared first, so that an earlier paint does not count. The loop has no time limit: the
        // tree must be shown, or no paint event arrives and it does not end.
        m_painted = false;
        m_tree.viewport()->update();
        while (!m_painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The flag is set just before the viewport handles the event, but the painting happens
        // inside the same processEvents call, so wait returns only after it is done.
        if (e->type() == QEvent::Paint)
            m_painted = true;
        return QObject::eventFilter(o, e);
    }

private:
    QTreeWidget& m_tree;
    bool m_painted = false;
};

// Takes a copy, so the caller's values keep their order. With 11 values it returns index 5, the
// middle one; with an even count, the upper of the two middle ones. The list must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Floor
{
    double read = 0;
    double items = 0;
};

// The least any build must do: read the statement's rows and make one captioned item per row,
// placed under its parent's item.
Floor floorOnce(archive::Connection& db)
{
    QElapsedTimer t;
    t.start();
    archive::Query q(db);
    q.setSql(QString::fromLatin1(archive::SqlSelectClients));
    q.open();
    struct Row
    {
        qint64 id, parent;
        QString name;
    };
    std::vector<Row> rows;
    rows.reserve(q.recordCount());
    // The field positions are looked up once, so the loop over 100,000 rows does not search by
    // name.
    const int id = q.fieldIndex(QStringLiteral("ID"));
    const int parent = q.fieldIndex(QStringLiteral("ID_Parent"));
    const int name = q.fieldIndex(QStringLiteral("Name"));
    const int client = q.fieldIndex(QStringLiteral("Client"));
    // Summing the Client values gives their reads a use, so the optimiser cannot drop them. The
    // sum is not negative, as the values are 0 or 1, so the test at the end prints nothing.
    qint64 sink = 0;
    for (q.first(); !q.eof(); q.next()) {
        rows.push_back({q.field(id).asInteger(), q.field(parent).asInteger(), q.field(name).asString()});
        sink += q.field(client).asInteger();
    }
    Floor f;
    f.read = t.nsecsElapsed() / 1e6;

    t.restart();
    auto* top = new QTreeWidgetItem;
    QHash<qint64, QTreeWidgetItem*> byKey;
    byKey.reserve(int(rows.size()));
    // Top-level rows have parent key 0, so the bare root is entered under 0 and they need no
    // special case.
    byKey.insert(0, top);
    // Parents here were made before their children, so ordered by parent key every parent's row
    // comes before its children's.
    for (const Row& r : rows) {
        auto* item = new QTreeWidgetItem(byKey.value(r.parent, top));
        item->setText(0, r.name);
        byKey.insert(r.id, item);
    }
    f.items = t.nsecsElapsed() / 1e6;
    // Deletes every item below it as well, after the time was taken, so the clean-up is not part
    // of the floor.
    delete top;
    if (sink < 0)
        std::puts("");
    return f;
}

struct Build
{
    double build = 0;
    double paint = 0;
};

Build buildOnce(archive::Connection& db, QTreeWidget& tree, PaintWaiter& waiter)
{
    // The old tree is removed and its pending events are handled before the clock starts, so a run
    // does not pay for the one before it.
    dv::clearTree(&tree);
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    archive::Query q(db);
    q.setSql(QString::fromLatin1(archive::SqlSelectClients));
    q.open();
    dv::buildClientTree(&tree, q, QStringLiteral("\\"));
    Build b;
    b.build = t.nsecsElapsed() / 1e6;
    waiter.wait();
    // The clock runs on through the wait, so the build time is subtracted to leave the part up to
    // the end of the first paint.
    b.paint = t.nsecsElapsed() / 1e6 - b.build;
    return b;
}

// The old lookup: a scan from the first node for every row.
double quadraticBuildOnce(archive::Connection& db)
{
    QTreeWidget tree;
    QElapsedTimer t;
    t.start();
    archive::Query q(db);
    q.setSql(QString::fromLatin1(archive::SqlSelectClients));
    q.open();
    // The root's record has key 0, the parent key of top-level rows, so scan finds it for them as
    // its first node.
    auto* root = new dv::TreeNode(QStringLiteral("\\"), dv::makeRecord(dv::TTreeClientData{0, -1, {}, 0}));
    tree.addTopLevelItem(root);
    dv::TreeRowGroups groups = dv::readClientRows(q);
    // Rebuild the depth-first order by hand, looking each parent up linearly.
    std::function<QTreeWidgetItem*(qint32)> scan = [&](qint32 key) -> QTreeWidgetItem* {
        // Walks the tree depth first from the top and stops at the first match, so a lookup costs
        // more the more nodes are already placed, and the whole build grows roughly with the
        // square of the rows.
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            if (const dv::TreeRecord* r = dv::recordOf(*it); r && dv::recordKey(*r) == key)
                return *it;
        return nullptr;
    };
    // Only the lookups' cost matters here: place rows by parent key in reading order.
    q.first();
    for (; !q.eof(); q.next()) {
        QTreeWidgetItem* parent = scan(qint32(q.field(QStringLiteral("ID_Parent")).asInteger()));
        auto* n = new dv::TreeNode(
            q.field(QStringLiteral("Name")).asString(),
            dv::makeRecord(dv::TTreeClientData{qint32(q.field(QStringLiteral("ID")).asInteger()), 0, {}, 0}));
        (parent ? parent : root)->addChild(n);
    }
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int wanted = argc > 1 ? std::atoi(argv[1]) : 100000;
    const Shape shape = shapeFor(wanted);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Bench.db"));
    archive::createIfMissing(path);
    auto db = archive::open(path);
    QElapsedTimer t;
    t.start();
    const int rows = fillArchive(*db, shape);
    std::printf("archive: %d folders x %d subfolders x %d clients = %d clients, %d rows (made in %.0f ms)\n",
                shape.folders, shape.subfolders, shape.clients,
                shape.folders * shape.subfolders * shape.clients, rows, t.nsecsElapsed() / 1e6);

    QTreeWidget tree;
    tree.setObjectName(QStringLiteral("TreeClients"));
    tree.setHeaderHidden(true);
    tree.resize(300, 700);
    dv::setTreeImages(&tree, dv::SelectedImagesTrees, pictures());
    tree.show();
    PaintWaiter waiter(tree);
    // Gets the first showing of the window out of the way, so its one-time costs do not fall on
    // the first measured run.
    waiter.wait();

    // An odd number, so that each median is a value really measured.
    const int runs = 11;
    std::vector<double> reads, items, floors, builds, paints, totals;
    for (int i = 0; i < runs; ++i) {
        const Floor f = floorOnce(*db);
        reads.push_back(f.read);
        items.push_back(f.items);
        // Sums are kept per run and their median taken later, so the printed medians of the parts
        // need not add up to the printed total.
        floors.push_back(f.read + f.items);
        const Build b = buildOnce(*db, tree, waiter);
        builds.push_back(b.build);
        paints.push_back(b.paint);
        totals.push_back(b.build + b.paint);
    }
    const double floor = median(floors);
    const double total = median(totals);
    std::printf("floor (median of %d): %.1f ms  = statement read %.1f ms + %d bare items %.1f ms\n", runs,
                floor, median(reads), rows, median(items));
    std::printf("tree  (median of %d): %.1f ms  = build %.1f ms + first paint %.1f ms\n", runs, total,
                median(builds), median(paints));
    std::printf("ratio: %.2f x floor (goal <= 1.50)  %s\n", total / floor,
                total <= 1.5 * floor ? "met" : "NOT met");

    // Refresh and Enter in the filter box: clearing a full tree, and each filter on a rebuilt one.
    {
        std::vector<double> clears, names, queries, misses;
        QStringList someKeys;
        // Spreads 20 keys evenly over the archive. With 102,050 rows the step is 5,102 and the
        // start 2,551, giving 2,551, 7,653 and so on to 99,489; keys run from 1 to rows, so each
        // one exists.
        for (int i = 0; i < 20; ++i)
            someKeys.append(QString::number(rows / 20 * i + rows / 40));
        const auto rebuild = [&] {
            archive::Query q(*db);
            q.setSql(QString::fromLatin1(archive::SqlSelectClients));
            q.open();
            dv::buildClientTree(&tree, q, QStringLiteral("\\"));
        };
        const auto timeFilter = [&](const std::function<void()>& filter) {
            // A filter changes the tree it works on, so each starts from a freshly built one, and
            // the rebuild stays outside the clock.
            rebuild();
            QElapsedTimer f;
            f.start();
            filter();
            waiter.wait();
            return f.nsecsElapsed() / 1e6;
        };
        for (int i = 0; i < 5; ++i) {
            rebuild();
            QElapsedTimer c;
            c.start();
            dv::clearTree(&tree);
            clears.push_back(c.nsecsElapsed() / 1e6);
            names.push_back(timeFilter([&] { dv::FilterTreeByName(&tree, QStringLiteral("Surname 7")); }));
            // The callback returns a ready list of keys and runs no statement, so the time is that
            // of the filter and the paint alone.
            queries.push_back(timeFilter([&] {
                dv::FilterTreeByQuery(&tree, 1,
                                      [&](qint64) { return someKeys.join(QStringLiteral("%CR%")); });
            }));
            misses.push_back(timeFilter([&] { dv::FilterTreeByName(&tree, QStringLiteral("nobody")); }));
        }
        std::printf(
            "clear a full tree %.1f ms; filter and paint after a rebuild: by name (2 clients in 50 kept) "
            "%.1f ms, by a query of 20 keys %.1f ms, matching nothing %.1f ms\n",
            median(clears), median(names), median(queries), median(misses));
    }

    // For scale: the linear lookup on a tenth of the rows.
    if (!app.arguments().contains(QStringLiteral("--no-linear"))) {
        // shapeFor keeps all folders and subfolders, so 10,000 clients, 5 per subfolder, come to
        // 12,050 rows. The slow build runs once, without a median, and neither figure printed here
        // includes painting.
        QTemporaryDir small;
        const QString smallPath = small.filePath(QStringLiteral("Small.db"));
        archive::createIfMissing(smallPath);
        auto sdb = archive::open(smallPath);
        const int smallRows = fillArchive(*sdb, shapeFor(wanted / 10));
        std::printf("linear lookup, %d rows: %.0f ms (the indexed build of %d rows above: %.0f ms)\n",
                    smallRows, quadraticBuildOnce(*sdb), rows, median(builds));
    }
    return 0;
}
