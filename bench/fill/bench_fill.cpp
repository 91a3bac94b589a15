// Documents filled by the fill engine, bytes to bytes on one core, beside the office's fill of the
// same template: the benchmark template of the office fills (50 bookmarks, 2 tables of 20 rows, 2
// linked files) as .ott and .dotx; 1,000 bookmarks; 2,000 table rows; how the time grows from n to
// 2n bookmarks and rows (n = 250 ... 2,000); documents per second with 8 threads. Medians of
// several runs. While the engine cannot fill a template, its rows say so and the office is
// measured all the same.
//   bench_fill [runs]

#include <algorithm>
#include "common/benchstats.h"
#include "common/filltemplate.h"
#include "common/localtime.h"
#include "wordhost/documentmaker.h"
#include "wordhost/office/office.h"
#include "wordhost/wordhost.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace wordhost;

namespace {

using bench::median;
using bench::report;
using bench::timed;

// Fixed whatever the machine has; the batch line prints the number of cores beside it, as the rate
// depends on both.
constexpr int kThreads = 8;

// One office and one folder serve all the measurements. The folder is declared first, so it is
// removed after the office is gone.
struct Setup
{
    QTemporaryDir dir;
    std::unique_ptr<office::Office> office;

    // A new host on each call, all of them on the same office.
    std::unique_ptr<WordHost> host() const { return bench::benchHost(*office, dir.path()); }

    // The sizes are part of the name, as in "t50x20", so templates of different sizes do not
    // overwrite each other in the shared folder.
    bench::FillTemplate make(int bookmarks, int rowsPerTable)
    {
        return bench::makeFillTemplate(*office, dir.path(),
                                       QStringLiteral("t%1x%2").arg(bookmarks).arg(rowsPerTable), bookmarks,
                                       rowsPerTable, [this] { return host(); });
    }

    // The converter fetches the office through this object when it is called. The Setup must
    // therefore outlive the maker, and its office must be set by then.
    std::unique_ptr<DocumentMaker> maker(const QString& path) const
    {
        auto m = std::make_unique<DocumentMaker>(path);
        m->setConverter(DocumentMaker::officeConverter([this]() -> office::Office& { return *office; }));
        return m;
    }
};

// Gives the same answer whatever is asked, so that no archive lookup enters the times. The answer
// is captured by value and does not depend on the caller's list.
Resolve answering(const dv::StringList& answer)
{
    return [answer](const dv::StringList&) { return answer; };
}

// The engine's median ms per document over runs; nothing (and the reason printed) when the engine
// does not fill this template.
// The median of the runs, or their fastest (for growth, where a slow run is the machine's).
std::optional<double> engineMs(Setup& s, const QString& what, const QString& path,
                               const dv::StringList& answer, int runs, bool fastest = false)
{
    const auto maker = s.maker(path);
    // Asked before filling, so that a template the engine refuses prints its reason and the
    // remaining measurements go on.
    if (!maker->engineCanFill()) {
        std::printf("%-62s Unsupported: %s\n", qPrintable(what), qPrintable(maker->engineRefusal()));
        return std::nullopt;
    }
    const Resolve resolve = answering(answer);
    std::vector<double> ms;
    try {
        maker->fillByEngine(resolve); // linked files converted once
        for (int i = 0; i < runs; ++i)
            ms.push_back(timed([&] { maker->fillByEngine(resolve); }));
    } catch (const dv::Error& e) {
        // A failure in any run drops the whole series, including the times already taken.
        std::printf("%-62s Unsupported: %s\n", qPrintable(what), qPrintable(e.message()));
        return std::nullopt;
    }
    report(what, ms);
    // The printed line is the same either way; the flag changes just the returned value. Runs of
    // 5, 6 and 9 ms return 6, or 5 with fastest.
    return fastest ? *std::min_element(ms.begin(), ms.end()) : median(ms);
}

// Errors are not caught here: a failed office fill ends the benchmark in main(), whereas an engine
// failure costs one row.
double officeMs(Setup& s, const QString& what, const QString& path, const dv::StringList& answer, int runs)
{
    const auto host = s.host();
    DocumentMaker maker(path);
    const Resolve resolve = answering(answer);
    // The first fill is not timed. The host is kept for all the runs, so making it is not counted
    // either.
    maker.fillByOffice(*host, resolve);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i)
        ms.push_back(timed([&] { maker.fillByOffice(*host, resolve); }));
    report(what, ms);
    return median(ms);
}

// Documents per second of kThreads threads filling from one maker at once.
std::optional<double> batch(Setup& s, const QString& what, const QString& path, const dv::StringList& answer,
                            int docs)
{
    const auto maker = s.maker(path);
    if (!maker->engineCanFill()) {
        std::printf("%-62s Unsupported: %s\n", qPrintable(what), qPrintable(maker->engineRefusal()));
        return std::nullopt;
    }
    const Resolve resolve = answering(answer);
    try {
        // Filled once on this thread, so that first-time work and a failing template are dealt
        // with before the threads start.
        maker->fillByEngine(resolve);
    } catch (const dv::Error& e) {
        std::printf("%-62s Unsupported: %s\n", qPrintable(what), qPrintable(e.message()));
        return std::nullopt;
    }
    // Shared by all threads to hand out documents, so a quick thread takes more of them than a
    // slow one.
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    const double ms = timed([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                // fetch_add() returns the value before the increment, so each number from 0 to
                // docs - 1 goes to one thread. With 500 documents the counter ends at 508, as each
                // of the 8 threads draws one number too many and stops.
                while (next.fetch_add(1) < docs) {
                    try {
                        maker->fillByEngine(resolve);
                    } catch (const dv::Error&) {
                        // An exception leaving a thread's function would end the whole program, so
                        // it is counted instead.
                        ++failed;
                    }
                }
            });
        }
        // Joined inside the timed part, so the time runs until the last document is finished.
        for (std::thread& t : threads)
            t.join();
    });
    // 500 documents in 2,000 ms are 250.0 per second. Failed documents are part of that number,
    // which is why their count stands beside it.
    std::printf("%-62s %8.1f docs/s   (%d documents, %d failed, %d threads on %d cores)\n", qPrintable(what),
                docs * 1000.0 / ms, docs, failed.load(), kThreads, QThread::idealThreadCount());
    // Shows the line at once, even when the output goes to a pipe.
    std::fflush(stdout);
    return docs * 1000.0 / ms;
}

// format must take exactly one double. The result is text, so a missing figure fits the same
// column as a number.
QString figure(const std::optional<double>& value, const char* format)
{
    return value ? QString::asprintf(format, *value) : QStringLiteral("Unsupported");
}

} // namespace

int main(int argc, char** argv)
{
    dv::keepLocalTimeZone();
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false\ndorvalis.*.info=false"));
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    Setup s;
    try {
        office::OfficeOptions options;
        options.dataDir = s.dir.filePath(QStringLiteral("data"));
        s.office = std::make_unique<office::Office>(options);
        // Starting the office is kept out of the times.
        s.office->ensureRunning();

        // Used for the first comparison and again for the batches, so both describe the same
        // template.
        const bench::FillTemplate base = s.make(50, 20);
        std::printf("The benchmark template: 50 bookmarks, 2 tables of 20 rows, 2 linked files\n");
        const std::optional<double> engineOdt =
            engineMs(s, "engine, .ott to .odt bytes, one core", base.ott, base.answer(), runs);
        const std::optional<double> engineDocx =
            engineMs(s, "engine, .dotx to .docx bytes, one core", base.dotx, base.answer(true, true), runs);
        const double officeOdt =
            officeMs(s, "office, .ott to .odt bytes (warm office)", base.ott, base.answer(), runs);
        const double officeDocx = officeMs(s, "office, .dotx to .docx bytes (warm office)", base.dotx,
                                           base.answer(true, true), runs);

        // When the engine cannot fill the basic template, the larger ones of the same make are not
        // built at all.
        if (engineOdt) {
            std::printf("\nLarger templates (engine, .ott to .odt, one core)\n");
            const bench::FillTemplate marks = s.make(1000, 20);
            engineMs(s, "1,000 bookmarks", marks.ott, marks.answer(), runs);
            const bench::FillTemplate rows = s.make(50, 1000);
            engineMs(s, "2,000 table rows (2 tables of 1,000)", rows.ott, rows.answer(), runs);

            // Each series grows one thing; the ratio is of the fastest runs.
            const auto growth = [&](const char* title, const std::function<bench::FillTemplate(int)>& make) {
                // At least nine runs, even if fewer were asked for: the fastest of many is
                // steadier than the fastest of a few.
                std::printf("\nGrowth of %s, engine, .ott to .odt (ratios of the fastest of %d runs)\n", title,
                            std::max(9, runs));
                // The time of the size before, which is half the current one.
                std::optional<double> previous;
                for (const int n : {250, 500, 1000, 2000}) {
                    const bench::FillTemplate t = make(n);
                    const std::optional<double> ms = engineMs(s, QStringLiteral("n = %1").arg(n), t.ott, t.answer(),
                                                              std::max(9, runs), true);
                    // 2.0 ms at 250 and 4.0 ms at 500 print 2.00, which is linear growth;
                    // quadratic growth would tend towards 4.
                    if (ms && previous)
                        std::printf("%-62s time(%d)/time(%d) = %.2f\n", "", n, n / 2, *ms / *previous);
                    // Also stored when empty, so after a size that failed no ratio is printed
                    // across a gap.
                    previous = ms;
                }
            };
            growth("n bookmarks", [&](int n) { return s.make(n, 20); });
            // n counts the rows of both tables together: n = 500 builds two tables of 250.
            growth("n table rows (2 tables of n/2)", [&](int n) { return s.make(50, n / 2); });
        } else {
            std::printf("\nLarger templates and growth: not measured, the engine does not fill the benchmark "
                        "template.\n");
        }
        std::printf("\nBatch: %d threads filling from one template\n", kThreads);
        // The number of documents follows the number of runs: 500 for the default of 10.
        const std::optional<double> batchOdt = batch(s, ".ott to .odt", base.ott, base.answer(), 50 * runs);
        const std::optional<double> batchDocx =
            batch(s, ".dotx to .docx", base.dotx, base.answer(true, true), 50 * runs);

        std::printf("\n%-16s %18s %18s %28s\n", "per document", "engine (ms)", "office (ms)",
                    "engine, 8 threads (docs/s)");
        // The widths repeat those of the heading above, so a change in one needs the same change
        // in the other.
        std::printf("%-16s %18s %18.1f %28s\n", ".ott to .odt", qPrintable(figure(engineOdt, "%.1f")),
                    officeOdt, qPrintable(figure(batchOdt, "%.0f")));
        std::printf("%-16s %18s %18.1f %28s\n", ".dotx to .docx", qPrintable(figure(engineDocx, "%.1f")),
                    officeDocx, qPrintable(figure(batchDocx, "%.0f")));

        std::printf(
            "\n\"New documents\" OK to the filled document shown in place: bench_documents measures it (in "
            "place with DISPLAY); New fills by the engine wherever the engine takes the template.\n");
    } catch (const dv::Error& e) {
        std::fprintf(stderr, "bench_fill: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
