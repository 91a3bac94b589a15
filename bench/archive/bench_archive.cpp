// Archive statements on a large archive: 100,000 clients in a three-level folder tree and three user
// tables of 20 fields. Prints microseconds per operation (medians).
//   build/bench/archive/bench_archive [folder for the archive, default a temporary one]

#include "archive/archive.h"
#include "archive/catalogue.h"
#include "archive/keys.h"
#include "archive/query.h"
#include "archive/sqlite/sqliteconnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace archive;

namespace {

// Fills a fresh archive inside one transaction, closes and reopens it, then times typical
// statements and prints a median for each. medianMicros runs an operation and picks the middle of
// the sorted times; params turns name and value pairs into the bound parameters of a statement.
// The client keys collected during the fill drive the later measurements, which pick their clients
// from that list. The order of the steps matters: the full read checks the row count, so it has to
// come before the deletes, which run last.
double medianMicros(int runs, const std::function<void()>& op)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        op();
        t.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The names are given without the colon that marks them in the SQL text, so "ID" fills :ID.
ParamList params(std::initializer_list<std::pair<const char*, QVariant>> items)
{
    ParamList p;
    for (const auto& [k, v] : items)
        p.set(QString::fromLatin1(k), v);
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    // Without an argument the archive goes away with the temporary folder at exit; in a given
    // folder bench.db stays behind.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString path = folder + QStringLiteral("/bench.db");
    // A file left by an earlier run would already hold Table1 to Table3 and its clients, so the
    // fill has to start from nothing.
    QFile::remove(path);
    createIfMissing(path);
    auto conn = open(path);
    // The cast is unchecked and relies on open giving an SQLite connection. The pointer dies with
    // conn, so it must not be used after the reset below.
    auto* raw = static_cast<sqlite::SqliteConnection*>(conn.get());

    QElapsedTimer fill;
    fill.start();
    // Outside a transaction SQLite commits every statement by itself, which would make a fill of
    // more than 100,000 inserts wait for the disk each time.
    raw->exec(QStringLiteral("BEGIN"));
    QStringList tables;
    QList<QStringList> fields;
    for (int t = 1; t <= 3; ++t) {
        const QString name = QStringLiteral("Table%1").arg(t);
        const qint64 key = NextKey(*conn, QStringLiteral("ID_Table"));
        conn->execute(fillStatement(SqlCreateTable, {name, QString::number(key)}));
        conn->execute(SqlInsertTable, params({{"ID_Table", key}, {"Table_Name", name}}));
        QStringList cols;
        for (int f = 1; f <= 20; ++f) {
            const QString col = QStringLiteral("F%1_%2").arg(t).arg(f);
            conn->execute(fillStatement(SqlAddColumn, {name, col, QStringLiteral("VARCHAR(100)")}));
            const qint64 fk = NextKey(*conn, QStringLiteral("ID_Field"));
            conn->execute(SqlInsertField, params({{"ID_Field", fk}, {"ID_Table", key}, {"Field_Name", col}}));
            cols << col;
        }
        tables << name;
        fields << cols;
    }
    QList<qint64> clients;
    // Ten regions with 100 offices of 100 clients each give 100,000 clients and 10 + 1,000 = 1,010
    // folders. A parent is inserted before its children because they store its key.
    for (int a = 0; a < 10; ++a) {
        const qint64 f1 = NextKey(*conn, QStringLiteral("ID"));
        conn->execute(
            SqlInsertClient,
            params(
                {{"ID", f1}, {"ID_Parent", 0}, {"Name", QStringLiteral("Region %1").arg(a)}, {"Client", 0}}));
        for (int b = 0; b < 100; ++b) {
            const qint64 f2 = NextKey(*conn, QStringLiteral("ID"));
            conn->execute(SqlInsertClient, params({{"ID", f2},
                                                   {"ID_Parent", f1},
                                                   {"Name", QStringLiteral("Office %1").arg(b)},
                                                   {"Client", 0}}));
            for (int c = 0; c < 100; ++c) {
                const qint64 id = NextKey(*conn, QStringLiteral("ID"));
                conn->execute(SqlInsertClient,
                              params({{"ID", id},
                                      {"ID_Parent", f2},
                                      {"Name", QStringLiteral("Client %1-%2-%3").arg(a).arg(b).arg(c)},
                                      {"Client", 1}}));
                clients << id;
            }
        }
    }
    // Values for every 10th client in every table.
    for (int t = 0; t < 3; ++t) {
        // Only the ID is bound; the 20 values are literals in the text, and their number must
        // match the 20 columns made above.
        const QString sql = QStringLiteral("INSERT INTO %1 (ID,%2) VALUES (:ID,%3)")
                                .arg(tables[t], fields[t].join(QLatin1Char(',')),
                                     QStringList(20, QStringLiteral("'some value of moderate length'"))
                                         .join(QLatin1Char(',')));
        // Indexes 0, 10, ... 99990 get a row, so each user table holds 10,000 rows.
        for (int i = 0; i < clients.size(); i += 10)
            conn->execute(sql, params({{"ID", clients[i]}}));
    }
    raw->exec(QStringLiteral("COMMIT"));
    std::printf("archive built: %lld clients, %lld folders in %.1f s\n", (long long)clients.size(), 1010LL,
                double(fill.elapsed()) / 1000.0);
    // Measured as the program meets the archive: opened anew, its log written back into the file.
    conn.reset();
    // The old connection is released first because a plain assignment would open the new one while
    // the old was still alive.
    conn = open(path);

    // A row count other than 100,000 + 1,010 = 101,010 aborts the run, so no time is printed for
    // an incomplete read.
    const double readAll = medianMicros(15, [&] {
        Query q(*conn);
        q.setSql(QString::fromLatin1(SqlSelectClients));
        q.open();
        if (q.recordCount() != clients.size() + 1010)
            std::abort();
    });
    std::printf("clients statement read whole (%lld rows): %.0f us (goal <= 50000)\n",
                (long long)clients.size() + 1010, readAll);

    int probe = 0;
    const double values = medianMicros(201, [&] {
        // The prime step scatters the probes over the list: indexes 0, 7919, 15838 and so on. It
        // shares no factor with 100,000, so the 201 runs meet 201 different clients.
        const qint64 id = clients[(probe++ * 7919) % clients.size()];
        Query q(*conn);
        for (const QString& col : fields[1]) {
            // Column and table names can't be bound as parameters in SQL, so they are filled into
            // the text.
            q.setSql(fillStatement(SqlSelectValue, {col, tables[1], QString::number(id)}));
            q.open();
        }
    });
    std::printf("one client's 20 values by the data sheet statement: %.0f us (goal <= 1000)\n", values);

    const double key = medianMicros(101, [&] { NextKey(*conn, QStringLiteral("ID")); });
    // The disk's own flush time beside it: a small write and fdatasync in the same folder.
    const QByteArray flushFile = (folder + QStringLiteral("/flush.tmp")).toLocal8Bit();
    // A failed open needs no check of its own: pwrite on descriptor -1 fails and the first run
    // aborts.
    const int fd = ::open(flushFile.constData(), O_CREAT | O_WRONLY, 0600);
    const double flush = medianMicros(101, [&] {
        if (::pwrite(fd, "x", 1, 0) != 1 || ::fdatasync(fd) != 0)
            std::abort();
    });
    ::close(fd);
    ::unlink(flushFile.constData());
    std::printf("NextKey, durable commit: %.0f us; the disk's flush alone: %.0f us\n", key, flush);

    int victim = 0;
    // Steps of ten (indexes 0, 10, ... 1000) pick just the clients that were given rows in the
    // user tables, so each delete has rows to cascade to.
    const double del = medianMicros(101, [&] {
        conn->execute(SqlDeleteClient, params({{"ID", clients[(victim++ * 10) % clients.size()]}}));
    });
    std::printf("client delete with cascades (documents, choices, 3 user tables): %.0f us\n", del);
    return 0;
}
