// One resolution of 100 ties for one client: 60 fields in 3 user tables, 30 queries of one value,
// 10 queries of 20 rows. Prints the time per resolution and the time of the same statements run
// directly on an archive connection (medians of many runs).
//   build/bench/resolver/bench_resolver [runs, default 300]

#include "archive/archive.h"
#include "archive/catalogue.h"
#include "archive/keys.h"
#include "archive/query.h"
#include "archive/values.h"
#include "resolver/DB2List.h"
#include "resolver/macros.h"
#include "resolver/params.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace archive;

namespace {

// Turns a braced list of name and value pairs into a ParamList; the names are given without the
// colon they carry in the SQL.
ParamList params(std::initializer_list<std::pair<const char*, QVariant>> items)
{
    ParamList p;
    for (const auto& [k, v] : items)
        p.set(QString::fromLatin1(k), v);
    return p;
}

// Both values are in milliseconds.
struct Timing
{
    double median = 0;
    double mean = 0;
};

// Needs runs of at least 1: with 0 the median would index an empty vector and the mean divide by
// zero. main clamps the argument for this reason.
Timing measure(int runs, const std::function<void()>& op)
{
    // Ten untimed calls first, so first-use costs such as filling caches stay out of the samples.
    for (int i = 0; i < 10; ++i)
        op();
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        op();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    Timing r;
    // The upper of the two middle values when the count is even: with 300 runs it is t[150], the
    // 151st smallest. A few slow runs hardly move it, while they do raise the mean.
    r.median = t[t.size() / 2];
    for (double v : t)
        r.mean += v;
    r.mean /= double(t.size());
    return r;
}

// One request to the resolver together with what is needed to write its statement by hand. The
// query flag tells which strings are filled: table and field for a field tie, text for a query
// tie. The key is an ID_Field in both cases.
struct Tie
{
    QString bookmark;
    qint64 key;
    bool query;
    QString table, field; // fields
    QString text;         // queries
};

// 20 clients in one folder, three user tables of 20 fields with a row for each client, and the ties.
QVector<Tie> buildArchive(Connection& db, qint64* client, qint64* folder)
{
    const auto exec = [&](const QString& sql, const ParamList& p = {}) { db.execute(sql, p); };
    *folder = NextKey(db, QStringLiteral("ID"));
    exec(QString::fromLatin1(SqlInsertClient),
         params({{"ID", *folder}, {"ID_Parent", 0}, {"Name", QStringLiteral("Folder")}, {"Client", 0}}));
    QList<qint64> clients;
    // The number of clients sets the size of the table answers: the folder queries below give one
    // row per client, hence 20 rows.
    for (int i = 0; i < 20; ++i) {
        const qint64 id = NextKey(db, QStringLiteral("ID"));
        exec(QString::fromLatin1(SqlInsertClient), params({{"ID", id},
                                                           {"ID_Parent", *folder},
                                                           {"Name", QStringLiteral("Client %1").arg(i + 1)},
                                                           {"Client", 1}}));
        clients << id;
    }
    *client = clients.first();

    QVector<Tie> ties;
    // Indexed by f % 5, so F1_1 is LONG and F1_5 is VARCHAR. The switch that fills the rows uses
    // the same remainder; reordering this list without it would put values into columns of another
    // type.
    const char* types[] = {"VARCHAR(50)", "LONG", "DOUBLE", "DATETIME", "BIT"};
    for (int t = 1; t <= 3; ++t) {
        const QString table = QStringLiteral("Data%1").arg(t);
        const qint64 tableKey = NextKey(db, QStringLiteral("ID_Table"));
        // A user table takes two steps: the real table, then its row in the catalogue under the
        // same key. The columns below are made in the same pair of steps.
        exec(fillStatement(SqlCreateTable, {table, QString::number(tableKey)}));
        exec(QString::fromLatin1(SqlInsertTable), params({{"ID_Table", tableKey}, {"Table_Name", table}}));
        QStringList columns;
        for (int f = 1; f <= 20; ++f) {
            const QString column = QStringLiteral("F%1_%2").arg(t).arg(f);
            exec(fillStatement(SqlAddColumn, {table, column, QLatin1String(types[f % 5])}));
            const qint64 key = NextKey(db, QStringLiteral("ID_Field"));
            exec(QString::fromLatin1(SqlInsertField),
                 params({{"ID_Field", key}, {"ID_Table", tableKey}, {"Field_Name", column}}));
            columns << column;
            // Field ties are appended before the query ties, 3 tables of 20 fields giving the
            // first 60 entries.
            ties.append({QStringLiteral("B_%1").arg(column), key, false, table, column, {}});
        }
        // Runs after the columns exist, so one INSERT per client can fill the whole row.
        for (int c = 0; c < clients.size(); ++c) {
            ParamList p = params({{"ID", clients[c]}});
            QStringList holes;
            for (int f = 1; f <= 20; ++f) {
                // The placeholder is the column name with a colon and the value is set under the
                // same name, so the column list, the placeholders and the parameters stay in step.
                holes << u':' + columns[f - 1];
                // The values vary with field and client: for the first client (c = 0) field 3
                // holds 1990-01-01 plus 90 days, 1 April 1990, and for c = 4 field 7 holds 7 + 4 /
                // 8.0 = 7.5.
                switch (f % 5) {
                case 0:
                    p.set(columns[f - 1], QStringLiteral("Text %1 of client %2").arg(f).arg(c));
                    break;
                case 1:
                    p.set(columns[f - 1], f * 100 + c);
                    break;
                case 2:
                    p.set(columns[f - 1], f + c / 8.0);
                    break;
                case 3:
                    p.set(columns[f - 1], QDate(1990, 1, 1).addDays(f * 30 + c));
                    break;
                default:
                    p.set(columns[f - 1], (f + c) % 2 == 0);
                    break;
                }
            }
            exec(QStringLiteral("INSERT INTO %1 (ID,%2) VALUES (:ID,%3)")
                     .arg(table, columns.join(u','), holes.join(u',')),
                 p);
        }
    }

    // Stores a query under one key in three places: a Fields row with 1000000 as its table, a
    // place at the top of the tree, and the text. The key comes from the same counter as the
    // columns' keys, so a tie can name either kind by its number alone.
    const auto addQuery = [&](const QString& name, const QString& text) {
        const qint64 key = NextKey(db, QStringLiteral("ID_Field"));
        exec(QString::fromLatin1(SqlInsertField),
             params({{"ID_Field", key}, {"ID_Table", 1000000}, {"Field_Name", name}}));
        exec(QString::fromLatin1(SqlInsertQueryPlace),
             params({{"ID_Field", key}, {"ID_Parent", 0}, {"Dir", 0}}));
        exec(QString::fromLatin1(SqlInsertQueryText), params({{"ID_Field", key}, {"Query", text}}));
        ties.append({QStringLiteral("Q_%1").arg(name), key, true, {}, {}, text});
    };
    // The remainders walk through tables and fields together: q = 0 reads F1_1 from Data1, q = 29
    // reads F3_10 from Data3. With 30 steps no pair repeats. QString::arg replaces only the
    // numbered places, so %ID% stays in the text as a macro.
    for (int q = 0; q < 30; ++q) {
        const int t = q % 3 + 1;
        const int f = q % 20 + 1;
        addQuery(QStringLiteral("One%1").arg(q),
                 QStringLiteral("SELECT F%1_%2 FROM Data%1 WHERE ID=%ID%").arg(t).arg(f));
    }
    // The second column lies five after the first and so has the same type: q = 7 gives F2_3 and
    // F2_8 of Data2, both DATETIME. %ROWNUM% and %ID_PARENT% are left for the macro step.
    for (int q = 0; q < 10; ++q) {
        const int t = q % 3 + 1;
        addQuery(
            QStringLiteral("Rows%1").arg(q),
            QStringLiteral("SELECT '%ROWNUM%',Clients.Name,Data%1.F%1_%2,Data%1.F%1_%3 FROM Clients,Data%1 "
                           "WHERE Clients.ID=Data%1.ID AND Clients.ID_Parent=%ID_PARENT% ORDER BY Clients.ID")
                .arg(t)
                .arg(q % 5 + 1)
                .arg(q % 5 + 6));
    }
    return ties;
}

// The statements the resolver runs for the ties, macros filled as the owner answers them.
QStringList statementsFor(const QVector<Tie>& ties, const resolver::ResolverParams& owner, qint64 client,
                          bool lookups)
{
    // Asks the owner for a macro's value, with no list as the sender. If the owner leaves the
    // variant unset, the macro becomes empty text.
    const auto before = [&](const QString& name) {
        QVariant v;
        owner.DB2ListGetParamBefore(nullptr, name, v);
        return v.toString();
    };
    QStringList out;
    // With lookups both kinds of tie give three statements, two catalogue reads and the value
    // itself, so 100 ties make 300; without lookups they make 100.
    for (const Tie& t : ties) {
        const QString key = QString::number(t.key);
        if (lookups)
            out << QStringLiteral("Select Field_Name,ID_Table from Fields where ID_Field=%1").arg(key);
        if (t.query) {
            if (lookups)
                out << QStringLiteral("Select Query From Queries_SQL Where ID_Field=%1").arg(key);
            out << resolver::substituteMacros(t.text, before) + QStringLiteral("\r\n");
        } else {
            if (lookups)
                out << QStringLiteral(
                           "Select Tables.Table_Name from Tables,Fields where Fields.ID_Field=%1 and "
                           "Fields.ID_Table=Tables.ID_Table")
                           .arg(key);
            out << QStringLiteral("Select %1 From %2 Where ID=%3").arg(t.field, t.table).arg(client);
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 300;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Bench.db"));
    createIfMissing(path);
    auto db = open(path);
    qint64 client = 0, folder = 0;
    const QVector<Tie> ties = buildArchive(*db, &client, &folder);

    // Declared before the resolver it is attached to, so it is destroyed after it.
    resolver::ResolverParams owner;
    resolver::setUpForClient(owner, *db, client, 0);
    resolver::TDB2List resolver;
    // Attached before the first resolution, since the query texts hold macros that need the
    // client's values.
    owner.attach(resolver);
    resolver.SetConnectionString(connectionStringFor(path));

    dv::StringList requests;
    for (const Tie& t : ties)
        requests.append(t.bookmark + u'=' + QString::number(t.key));

    int answers = 0, tables = 0;
    // Handing over the request list is part of the timed work. The output list counted below is
    // the one left by the last run.
    const Timing resolve = measure(runs, [&] {
        resolver.SetInList(requests);
        resolver.SetActive(true);
    });
    for (int i = 0; i < resolver.OutList().count(); ++i) {
        ++answers;
        // The comparison is evaluated first and adds 1 for a table and 0 for another kind.
        tables += resolver.OutList().object(i) == resolver::KindTable;
    }

    // The same statements on a connection of their own, every cell read as text.
    auto direct = open(path);
    // Turns the cells into text so that the direct path also pays for conversion, not just for
    // fetching. The sum is of text lengths, and the timed calls drop it.
    const auto runAll = [&](const QStringList& statements) {
        qint64 cells = 0;
        for (const QString& sql : statements) {
            const RowSet rows = direct->select(sql);
            for (int r = 0; r < rows.rowCount(); ++r)
                for (int c = 0; c < rows.columns.size(); ++c)
                    cells += displayText(rows.at(r, c), rows.columns[c].type).size();
        }
        return cells;
    };
    // Both lists are made before timing, so filling the macros is not counted in the direct
    // figures.
    const QStringList all = statementsFor(ties, owner, client, true);
    const QStringList values = statementsFor(ties, owner, client, false);
    const Timing directAll = measure(runs, [&] { runAll(all); });
    const Timing directValues = measure(runs, [&] { runAll(values); });

    std::printf("ties: %d (60 fields in 3 tables, 30 one-value queries, 10 queries of 20 rows); runs: %d\n",
                int(ties.size()), runs);
    std::printf("answers: %d lines, %d of them tables\n", answers, tables);
    std::printf("resolution through TDB2List:           median %7.3f ms, mean %7.3f ms  (goal <= 10 ms)\n",
                resolve.median, resolve.mean);
    std::printf("same %3d statements run directly:      median %7.3f ms, mean %7.3f ms\n", int(all.size()),
                directAll.median, directAll.mean);
    std::printf("  of them the %3d value statements:    median %7.3f ms, mean %7.3f ms\n", int(values.size()),
                directValues.median, directValues.mean);
    // Divides by the time with the catalogue reads included, so the ratio shows what the resolver
    // adds to the same statements: 6 ms against 4 ms prints 1.50.
    std::printf("resolver / direct: %.2f (goal <= 2)\n", resolve.median / directAll.median);
    // The exit status checks the answers, one line per tie and ten tables, and not the time goals:
    // a slow but complete run still returns 0.
    return answers == 100 && tables == 10 ? 0 : 1;
}
