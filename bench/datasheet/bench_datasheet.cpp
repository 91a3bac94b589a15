// Switching the shown client on a data sheet of 20 fields (all six types, two of them linked, in
// two user tables): every row reads and shows the other client's value. Prints the medians of the
// switch alone and of the switch with the sheet painted, and of the statements alone.
//   build/bench/datasheet/bench_datasheet [runs, default 300]

#include "archive/archive.h"
#include "archive/catalogue.h"
#include "archive/keys.h"
#include "archive/query.h"
#include "clients/datasheet/datasheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace archive;

namespace {

// Builds a small archive of two clients with 20 fields in two user tables, shows it in a data
// sheet and times switching between the clients. The median helper hands each run its index, and
// the index's parity chooses the client, so consecutive calls always switch. The same switch is
// timed without and with painting, then painting and the SQL statements are timed separately to
// show what each contributes. The columns list and the fields list run in parallel, and later
// steps depend on their shared order.
ParamList params(std::initializer_list<std::pair<const char*, QVariant>> items)
{
    ParamList p;
    for (const auto& [k, v] : items)
        p.set(QString::fromLatin1(k), v);
    return p;
}

// Ten calls are made before timing so that first-use costs stay out of the figures. They end with
// index 9 and the timed loop starts at 0, so the parity still alternates. The result is in
// milliseconds; for an even count it is the upper of the two middle values, so 300 runs give
// sorted element 150. At least one run is needed.
double median(int runs, const std::function<void(int)>& op)
{
    for (int i = 0; i < 10; ++i)
        op(i);
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        op(i);
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// One field of the sheet: its name, the SQL type used to add the column, and a value for each
// client. The pointers refer to string literals, so they stay valid for the whole run.
struct SheetColumn
{
    const char* name;
    const char* type;
    QVariant a, b; // the two clients' values
};

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform when the application object is built, so the variable has to be set
    // before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for text that is no number, which the lower limit turns into 10 runs.
    const int runs = argc > 1 ? std::max(10, atoi(argv[1])) : 300;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Dorvalis.db"));
    createIfMissing(path);
    auto db = open(path);

    const qint64 a = NextKey(*db, QStringLiteral("ID"));
    const qint64 b = NextKey(*db, QStringLiteral("ID"));
    for (qint64 id : {a, b})
        db->execute(QString::fromLatin1(SqlInsertClient),
                    params({{"ID", id},
                            {"ID_Parent", 0},
                            {"Name", QStringLiteral("Client %1").arg(id)},
                            {"Client", 1}}));

    // Position matters here: entries 0 to 9 go to Sheet1 and 10 to 19 to Sheet2, and entries 3
    // (Town) and 14 (Phone) are linked further down. Client b has some empty values, so the switch
    // also covers rows that turn from filled to empty and back.
    const QList<SheetColumn> columns = {
        {"Surname", "VARCHAR(60)", QStringLiteral("Archer"), QStringLiteral("Baker")},
        {"Forename", "VARCHAR(60)", QStringLiteral("Ann"), QStringLiteral("Bert")},
        {"Street", "VARCHAR(120)", QStringLiteral("Main Street 1"), QStringLiteral("High Road 22")},
        {"Town", "VARCHAR(60)", QStringLiteral("Berlin"), QStringLiteral("Paris")},
        {"Age", "LONG", 31, 47},
        {"Children", "LONG", 2, QVariant()},
        {"Member", "BIT", -1, 0},
        {"Retired", "BIT", 0, -1},
        {"Weight", "DOUBLE", 61.5, 82.25},
        {"Income", "DOUBLE", 3250.0, 4100.5},
        {"Born", "DATETIME", 33000.0, 25000.0},
        {"Joined", "DATETIME", 45000.5, 44000.25},
        {"Notes", "LONGCHAR", QStringLiteral("first\nsecond"), QStringLiteral("one line")},
        {"History", "LONGCHAR", QString(400, u'h'), QString(200, u'k')},
        {"Phone", "VARCHAR(30)", QStringLiteral("030 1234"), QStringLiteral("01 5678")},
        {"Mail", "VARCHAR(80)", QStringLiteral("ann@example.org"), QStringLiteral("bert@example.org")},
        {"Title", "VARCHAR(20)", QStringLiteral("Dr."), QString()},
        {"Height", "LONG", 168, 181},
        {"Visited", "DATETIME", 45100.0, QVariant()},
        {"Active", "BIT", -1, -1},
    };
    QList<qint64> fields;
    for (int t = 0; t < 2; ++t) {
        const QString table = QStringLiteral("Sheet%1").arg(t + 1);
        const qint64 tableKey = NextKey(*db, QStringLiteral("ID_Table"));
        db->execute(fillStatement(SqlCreateTable, {table, QString::number(tableKey)}));
        db->execute(QString::fromLatin1(SqlInsertTable),
                    params({{"ID_Table", tableKey}, {"Table_Name", table}}));
        for (int c = t * 10; c < t * 10 + 10; ++c) {
            const QString name = QString::fromLatin1(columns[c].name);
            db->execute(fillStatement(SqlAddColumn, {table, name, QString::fromLatin1(columns[c].type)}));
            const qint64 f = NextKey(*db, QStringLiteral("ID_Field"));
            db->execute(QString::fromLatin1(SqlInsertField),
                        params({{"ID_Field", f}, {"ID_Table", tableKey}, {"Field_Name", name}}));
            // This places the field in profile 0, the same profile the sheet is asked for when it
            // is built.
            db->execute(
                QString::fromLatin1(SqlInsertOrder),
                params(
                    {{"ID_Profile", 0}, {"ID_Field", f}, {"ID_Order", NextOrder(*db, 0)}, {"Title", name}}));
            // Appended in the order of columns, so fields[i] is the key of columns[i].
            fields << f;
        }
        for (qint64 client : {a, b}) {
            // The insert of the first column creates the client's row in this table; the nine
            // updates after it would find nothing to change if they ran earlier.
            db->execute(fillStatement(SqlInsertValue, {table, QString::fromLatin1(columns[t * 10].name)}),
                        params({{"ID", client},
                                {"FieldValue", client == a ? columns[t * 10].a : columns[t * 10].b}}));
            for (int c = t * 10 + 1; c < t * 10 + 10; ++c)
                db->execute(
                    fillStatement(SqlUpdateValue, {table, QString::fromLatin1(columns[c].name)}),
                    params({{"ID", client}, {"FieldValue", client == a ? columns[c].a : columns[c].b}}));
        }
    }
    // Town takes its choices from Surname, Phone from a stored query; both clients chose an entry.
    db->execute(QString::fromLatin1(SqlSetFieldLink),
                params({{"ID_FieldLink", fields[0]}, {"ID_Field", fields[3]}}));
    // The stored query takes its key from the same counter as the fields, so a link in
    // ID_FieldLink can name either a field or a query without the two keys colliding.
    const qint64 query = NextKey(*db, QStringLiteral("ID_Field"));
    db->execute(
        QString::fromLatin1(SqlInsertField),
        params({{"ID_Field", query}, {"ID_Table", 1000000}, {"Field_Name", QStringLiteral("Names")}}));
    db->execute(QString::fromLatin1(SqlInsertQueryPlace),
                params({{"ID_Field", query}, {"ID_Parent", 0}, {"Dir", 0}}));
    db->execute(QString::fromLatin1(SqlInsertQueryText),
                params({{"ID_Field", query}, {"Query", QStringLiteral("SELECT ID, Name FROM Clients")}}));
    db->execute(QString::fromLatin1(SqlSetFieldLink),
                params({{"ID_FieldLink", query}, {"ID_Field", fields[14]}}));
    // Both clients choose the entry with key a. For Phone that is a row of the stored query, whose
    // ID column lists the clients.
    for (qint64 client : {a, b})
        for (qint64 f : {fields[3], fields[14]})
            db->execute(QString::fromLatin1(SqlInsertChoice),
                        params({{"ID", client}, {"ID_Field", f}, {"ID_Link", a}}));

    // Declared after db, so the window and the sheet it owns are destroyed first, while the
    // connection the sheet was given still exists.
    QWidget window;
    auto* sheet = new dv::TDataSheet(*db, &window);
    sheet->setGeometry(0, 0, 760, 900);
    window.resize(760, 900);
    window.show();
    dv::StringList list;
    list.setValue(QStringLiteral("ID"), QString::number(a));
    list.setValue(QStringLiteral("ID_Profile"), QStringLiteral("0"));
    QElapsedTimer build;
    build.start();
    sheet->BuildDBCrid(list);
    const double buildMs = double(build.nsecsElapsed()) / 1e6;
    // Handles the pending show, layout and paint events now, so they don't fall into the first
    // measurement.
    QApplication::processEvents();
    // The figures are meant for 20 rows; a sheet with fewer would look faster than it is, so the
    // run stops with exit code 1.
    if (sheet->rowCount() != 20) {
        std::fprintf(stderr, "expected 20 rows, got %d\n", sheet->rowCount());
        return 1;
    }

    // Odd indexes load a and even ones b. The sheet was built on a, so the very first call already
    // changes the client. The event loop doesn't run here, so posted repaints are left out of this
    // figure.
    const double loadOnly = median(runs, [&](int i) { sheet->LoadValue(i % 2 ? a : b); });
    // As in the program: the switch, then the event loop paints what changed.
    const double loadAndPaint = median(runs, [&](int i) {
        sheet->LoadValue(i % 2 ? a : b);
        QApplication::processEvents();
    });
    // The floor of painting: the whole sheet rendered once, values unchanged.
    const double paintOnly = median(runs, [&](int) { sheet->grab(); });
    // The same statements on the same connection, without the rows.
    Query q(*db);
    // Two statements for each of 20 fields make 40 per run. The table follows from the index: c =
    // 7 gives 7 / 10 + 1 = Sheet1, c = 14 gives Sheet2. The choice is queried for every field,
    // linked or not.
    const double statements = median(runs, [&](int i) {
        const QString client = QString::number(i % 2 ? a : b);
        for (int c = 0; c < 20; ++c) {
            q.setSql(fillStatement(SqlSelectValue, {QString::fromLatin1(columns[c].name),
                                                    QStringLiteral("Sheet%1").arg(c / 10 + 1), client}));
            q.open();
            q.setSql(QString::fromLatin1(SqlSelectChoice));
            q.setParam(QStringLiteral("ID"), client.toLongLong());
            q.setParam(QStringLiteral("ID_Field"), fields[c]);
            q.open();
        }
    });

    std::printf("data sheet of 20 fields, %d runs\n", runs);
    std::printf("  build (BuildDBCrid, once):            %8.3f ms\n", buildMs);
    std::printf("  switch client (LoadValue, all rows):  %8.3f ms median (goal <= 5 ms)\n", loadOnly);
    std::printf("  switch client and paint (event loop): %8.3f ms median\n", loadAndPaint);
    std::printf("  rendering the whole sheet (grab):     %8.3f ms median\n", paintOnly);
    std::printf("  the 40 statements alone:              %8.3f ms median\n", statements);
    return 0;
}
