// The host's fill with a warm office: a template with 50 bookmarks, 2 tables of 20 rows and 2
// linked files made into a document, filled through the macro template and stored as bytes (the
// goal is 200 ms), with the time of each filling macro; the same with the linked files as Word
// files; the same from a Word template stored as a Word file; the same with every bookmark written
// call by call over the bridge instead; made and stored without filling (the office's floor); a real Word
// form of 122 text fields filled; and the office's cold start. Prints the median of several runs.
//   bench_wordhost [runs] [main]
// With "main" only the first kind of fill is run (for profiling the office, e.g. with perf).

#include "common/benchstats.h"
#include "common/filltemplate.h"
#include "wordhost/office/office.h"
#include "wordhost/wordhost.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace wordhost;

namespace {

using bench::median;
using bench::msSince;
using bench::report;
using bench::timed;

constexpr int bookmarkCount = 50;
constexpr int tableRows = 20;

// The parts of the fills of one kind: made, activated (filled), stored, and each filling macro
// (the host logs how long each took).
struct Split
{
    std::vector<double> parts[3];
    std::map<QString, std::vector<double>> macros;

    void report() const
    {
        ::report("  of which NewFromTemplate", parts[0]);
        ::report("  of which ActivateDocument (ties, fill, form fields)", parts[1]);
        ::report("  of which SaveToBytes", parts[2]);
        for (const auto& [macro, ms] : macros)
            ::report(qPrintable(QStringLiteral("    macro %1").arg(macro)), ms);
    }
};

std::map<QString, double>* currentMacroTimes = nullptr;

void collectMacroTimes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg && context.category && qstrcmp(context.category, "dorvalis.filling.times") == 0) {
        const QStringList words = message.split(QLatin1Char(' '));
        if (currentMacroTimes && words.size() == 3)
            (*currentMacroTimes)[words[0]] += words[1].toDouble();
        return;
    }
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

struct Setup
{
    QTemporaryDir dir;
    std::unique_ptr<office::Office> office;
    QString templatePath;
    QString wordTemplatePath;     // the same as .dotx
    dv::StringList answer;        // everything
    dv::StringList answerNoMarks; // tables and links only
    dv::StringList answerWord;    // everything, the linked files as .docx
    // A real Word form as a template, and values for some of its fields; empty without the file.
    QString formPath;
    dv::StringList formAnswer;

    std::unique_ptr<WordHost> host() const { return bench::benchHost(*office, dir.path()); }

    void make()
    {
        office::OfficeOptions options;
        options.dataDir = dir.filePath(QStringLiteral("data"));
        office = std::make_unique<office::Office>(options);
        office->ensureRunning();

        const bench::FillTemplate t =
            bench::makeFillTemplate(*office, dir.path(), QStringLiteral("bench"), bookmarkCount, tableRows,
                                    [this] { return host(); });
        templatePath = t.ott;
        wordTemplatePath = t.dotx;
        answer = t.answer();
        answerNoMarks = t.answer(false);
        answerWord = t.answer(true, true);

        const QString form = QStringLiteral(DORVALIS_FIXTURES_REAL "/014760.docx");
        if (QFileInfo::exists(form)) {
            formPath = dir.filePath(QStringLiteral("form.dotx"));
            office->loadFile(form)->storeToFile(formPath, office::Format::Dotx);
            for (int i = 1; i <= 20; ++i)
                formAnswer.append(QStringLiteral("Text%1=Value %1").arg(i), FillValue);
        }
    }

    // Made from the template and stored without activating it: what the office needs before any
    // filling.
    void madeAndStored(const QString& templ)
    {
        if (!kept)
            kept = host();
        kept->NewFromTemplate(templ);
        kept->SaveToBytes();
        kept->DestroyDocument();
    }

    // The documents tab keeps its host for the whole run.
    std::unique_ptr<WordHost> kept;

    // Made from the template, filled with the answer and stored; byBridge writes the bookmarks
    // from here, one call each; fresh: in a host of its own, which reads the macro template first.
    QByteArray fill(const QString& templ, const dv::StringList& a, bool byBridge, Split* split = nullptr,
                    bool fresh = false)
    {
        std::unique_ptr<WordHost> own;
        if (fresh)
            own = host();
        else if (!kept)
            kept = host();
        WordHost* h = fresh ? own.get() : kept.get();
        h->SetOnGetBookMarks(
            [&a](WordHost*, const dv::StringList&, dv::StringList& dest) { dest.assign(a); });
        std::map<QString, double> runMacroTimes;
        currentMacroTimes = &runMacroTimes;
        QElapsedTimer t;
        t.start();
        h->NewFromTemplate(templ);
        const double made = double(t.nsecsElapsed()) / 1e6;
        h->SetTemplatePath(templ);
        h->SetFillOnActivate(true);
        h->ActivateDocument();
        if (byBridge) {
            office::Document& doc = *h->DocumentObject();
            for (int i = 0; i < bookmarkCount; ++i)
                doc.setBookmarkText(QStringLiteral("Mark%1").arg(i),
                                    QStringLiteral("Value number %1 for the client").arg(i));
        }
        const double filled = double(t.nsecsElapsed()) / 1e6;
        QByteArray bytes = h->SaveToBytes();
        const double stored = double(t.nsecsElapsed()) / 1e6;
        currentMacroTimes = nullptr;
        if (split) {
            for (const auto& [macro, ms] : runMacroTimes)
                split->macros[macro].push_back(ms);
            split->parts[0].push_back(made);
            split->parts[1].push_back(filled - made);
            split->parts[2].push_back(stored - filled);
        }
        h->DestroyDocument();
        return bytes;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral(
        "dorvalis.*.debug=false\ndorvalis.office.info=false\ndorvalis.filling.times.debug=true"));
    qInstallMessageHandler(collectMacroTimes);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const bool mainOnly = argc > 2 && qstrcmp(argv[2], "main") == 0;

    Setup setup;
    try {
        setup.make();
        const QString& templ = setup.templatePath;
        const bool withForm = !setup.formPath.isEmpty();
        // Warm the office and the macro template.
        for (int i = 0; i < 2; ++i) {
            setup.fill(templ, setup.answer, false);
            setup.fill(templ, setup.answerNoMarks, true);
            setup.fill(templ, setup.answerWord, false);
            setup.fill(setup.wordTemplatePath, setup.answerWord, false);
            if (withForm)
                setup.fill(setup.formPath, setup.formAnswer, false);
        }
        std::vector<double> whole, word, bridge, fresh, form, dotx, floor, floorDotx;
        Split wholeSplit, wordSplit, formSplit, dotxSplit;
        double officeCpu = 0;
        double ownCpu = 0;
        for (int i = 0; i < runs; ++i) {
            const qint64 officePid = setup.office->processId();
            const double officeBefore = bench::cpuMs(officePid);
            const double ownBefore = bench::cpuMs(QCoreApplication::applicationPid());
            whole.push_back(timed([&] { setup.fill(templ, setup.answer, false, &wholeSplit); }));
            officeCpu += bench::cpuMs(officePid) - officeBefore;
            ownCpu += bench::cpuMs(QCoreApplication::applicationPid()) - ownBefore;
            if (mainOnly)
                continue;
            word.push_back(timed([&] { setup.fill(templ, setup.answerWord, false, &wordSplit); }));
            bridge.push_back(timed([&] { setup.fill(templ, setup.answerNoMarks, true); }));
            dotx.push_back(
                timed([&] { setup.fill(setup.wordTemplatePath, setup.answerWord, false, &dotxSplit); }));
            floor.push_back(timed([&] { setup.madeAndStored(templ); }));
            floorDotx.push_back(timed([&] { setup.madeAndStored(setup.wordTemplatePath); }));
            fresh.push_back(timed([&] { setup.fill(templ, setup.answer, false, nullptr, true); }));
            if (withForm)
                form.push_back(
                    timed([&] { setup.fill(setup.formPath, setup.formAnswer, false, &formSplit); }));
        }
        std::printf(
            "%d bookmarks, 2 tables of %d rows, 2 linked files; .ott template, stored as .odt bytes\n",
            bookmarkCount, tableRows);
        report("made, filled through the macro template, stored (goal 200)", whole);
        wholeSplit.report();
        std::printf("  processor time per run: the office %.0f ms, this program %.0f ms (mean of %d runs)\n",
                    officeCpu / runs, ownCpu / runs, runs);
        if (mainOnly)
            return 0;
        report("the same, the linked files as .docx", word);
        wordSplit.report();
        report("the same from a .dotx template, stored as .docx bytes", dotx);
        dotxSplit.report();
        report("the same, bookmarks written call by call over the bridge", bridge);
        report("made and stored, nothing filled (.ott to .odt)", floor);
        report("made and stored, nothing filled (.dotx to .docx)", floorDotx);
        report("the first fill of a new host (macro template loaded)", fresh);
        if (withForm) {
            report("a real Word form (014760.docx, 122 text fields) as .dotx", form);
            formSplit.report();
        }

        std::vector<double> cold;
        for (int i = 0; i < std::min(runs, 3); ++i) {
            office::OfficeOptions options;
            options.dataDir = setup.dir.filePath(QStringLiteral("data"));
            cold.push_back(timed([&] {
                office::Office fresh(options);
                fresh.ensureRunning();
            }));
        }
        report("office cold start until usable (profile prepared)", cold);
    } catch (const dv::Error& e) {
        std::fprintf(stderr, "bench_wordhost: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
