// Office timings: a cold start until the office is usable, and the warm path of making a document:
// a new document from a template with 100 bookmarks, filled by one Basic call or call by call over
// the bridge, stored as docx bytes. Prints the median of several runs.
//   bench_office [runs]

#include "common/benchstats.h"
#include "wordhost/office/office.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace office;

namespace {

using bench::median;
using bench::msSince;
using bench::report;
using bench::timed;

// The labels printed at the end and the check on Mark99 are written for 100; a smaller count would
// leave no Mark99 and end the run with an error.
constexpr int bookmarkCount = 100;

QByteArray templateSource()
{
    return bench::flatOdt(bench::bookmarkParagraphs(bookmarkCount));
}

// The filling macro as the macro template would carry it: element 0 holds the count.
const char* const fillSource = "Function Fill(Values)\n"
                               "  Dim i As Integer, marks As Object\n"
                               "  marks = ThisComponent.Bookmarks\n"
                               "  For i = 1 To Values(0)(0)\n"
                               "    marks.getByName(Values(i)(0)).Anchor.String = Values(i)(1)\n"
                               "  Next i\n"
                               "  Fill = Values(0)(0)\n"
                               "End Function\n"
                               "Function FillFor(Doc, Values)\n"
                               "  Dim i As Integer, marks As Object\n"
                               "  marks = Doc.Bookmarks\n"
                               "  For i = 1 To Values(0)(0)\n"
                               "    marks.getByName(Values(i)(0)).Anchor.String = Values(i)(1)\n"
                               "  Next i\n"
                               "  FillFor = Values(0)(0)\n"
                               "End Function\n";

// Builds the argument both Basic functions expect: pair i sits at index i + 1, behind the count,
// so Mark0 is element 1 and Mark99 element 100, which is where the Basic loop from 1 to 100 stops.
QVariantList fillValues()
{
    QVariantList values{QVariantList{bookmarkCount}};
    // The QVariant around the pair keeps it one nested element; appending a bare QVariantList
    // would join its two strings to the outer list and shift the indices.
    for (int i = 0; i < bookmarkCount; ++i)
        values.append(QVariant(
            QVariantList{QStringLiteral("Mark%1").arg(i), QStringLiteral("Value number %1").arg(i)}));
    return values;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number, and max turns that into one run, so the medians
    // have at least one sample.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // Declared before the try block, so the folder outlives the offices that keep their data in
    // it.
    QTemporaryDir dir;
    OfficeOptions options;
    options.dataDir = dir.path();

    try {
        std::printf("Office benchmark, %d runs each\n\n", runs);
        {
            // Timed apart because the folder is still empty here. The block ends this office
            // before the cold runs, which then find the folder already set up.
            Office first(options);
            const double ms = timed([&] { first.ensureRunning(); });
            std::printf("%-58s %8.1f ms\n", "first start on a new data folder (master profile made)", ms);
        }
        std::vector<double> cold, coldDocument;
        // A new Office per round makes the start cold again. Its constructor runs before the
        // timer, so only ensureRunning and what follows count.
        for (int i = 0; i < runs; ++i) {
            Office office(options);
            QElapsedTimer t;
            t.start();
            office.ensureRunning();
            cold.push_back(double(t.nsecsElapsed()) / 1e6);
            office.newDocument()->appendParagraph(QStringLiteral("usable"));
            // Read from the same timer without a restart, so this figure includes the connection:
            // 900 ms to connect and 50 ms for the document give 950, not 50.
            coldDocument.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        report("cold start until connected", cold);
        report("cold start until a first document is made", coldDocument);

        Office office(options);
        office.ensureRunning();
        LoadOptions trusted;
        trusted.trusted = true;
        const QString templatePath = dir.filePath(QStringLiteral("hundred.ott"));
        {
            const auto t = office.loadBytes(templateSource(), trusted);
            // The module name is the prefix of the macro calls below, Filling.Fill and
            // Filling.FillFor; renaming it here alone would break both.
            t->setBasicModule(QStringLiteral("Filling"), QString::fromLatin1(fillSource));
            t->storeToFile(templatePath, Format::Ott);
        }
        // Opened once, without asTemplate, and held through the loop: FillFor runs from this
        // document and writes into another one passed to it, while Fill works on ThisComponent.
        const auto macroTemplate = office.loadFile(templatePath, trusted);
        LoadOptions fromTemplate = trusted;
        fromTemplate.asTemplate = true;
        const QVariantList values = fillValues();

        std::vector<double> newDoc, basicFill, storeDocx, basicTotal, bridgeFill, bridgeTotal,
            macroTemplateFill;
        // One extra round, dropped below as warm-up: 7 runs make 8 rounds and 7 samples. Its check
        // on the filled text still applies.
        for (int i = 0; i < runs + 1; ++i) {
            const bool warmUp = i == 0;
            // Declared outside the timed lambda so the document stays alive for the fill and the
            // store, and its release falls outside those times.
            std::unique_ptr<Document> doc;
            QByteArray bytes;
            const double a = timed([&] { doc = office.loadFile(templatePath, fromTemplate); });
            const double b =
                timed([&] { doc->callMacro(QStringLiteral("Filling.Fill"), {QVariant(values)}); });
            const double c = timed([&] { bytes = doc->storeToBytes(Format::Docx); });
            // Reads the docx bytes back, outside the timings. Mark99 is the last pair, so finding
            // its text shows that the Basic loop reached its end and that the bookmark survived
            // the conversion.
            if (office.loadBytes(bytes)->bookmarkText(QStringLiteral("Mark99")) !=
                QStringLiteral("Value number 99"))
                throw dv::Error(QStringLiteral("the Basic fill did not reach the document"));

            // A fresh document, so the second route starts from unfilled bookmarks too. Its load
            // and store times go into the bridge total alone, not into the separate medians for
            // loading and storing.
            std::unique_ptr<Document> other;
            const double d1 = timed([&] { other = office.loadFile(templatePath, fromTemplate); });
            // The names and texts are built inside this timing, whereas the Basic route gets a
            // list made once before the loop.
            const double d2 = timed([&] {
                for (int k = 0; k < bookmarkCount; ++k) {
                    other->setBookmarkText(QStringLiteral("Mark%1").arg(k),
                                           QStringLiteral("Value number %1").arg(k));
                }
            });
            const double d3 = timed([&] { bytes = other->storeToBytes(Format::Docx); });
            // Loaded outside the timing, as this route is compared by its fill alone and has no
            // total.
            std::unique_ptr<Document> third = office.loadFile(templatePath, fromTemplate);
            const double e = timed([&] {
                macroTemplate->callMacroFor(*third, QStringLiteral("Filling.FillFor"), {QVariant(values)});
            });
            if (warmUp)
                continue;
            newDoc.push_back(a);
            basicFill.push_back(b);
            storeDocx.push_back(c);
            // Summed per round before the median is taken, so the printed total can differ from
            // the sum of the three printed medians.
            basicTotal.push_back(a + b + c);
            bridgeFill.push_back(d2);
            bridgeTotal.push_back(d1 + d2 + d3);
            macroTemplateFill.push_back(e);
        }
        std::printf("\n");
        report("warm: new document from the .ott template", newDoc);
        report("warm: 100 bookmarks filled by one Basic call", basicFill);
        report("warm: 100 bookmarks filled by the macro template's call", macroTemplateFill);
        report("warm: 100 bookmarks filled call by call over the bridge", bridgeFill);
        report("warm: stored as docx bytes", storeDocx);
        report("warm total: new + one Basic call + docx bytes", basicTotal);
        report("warm total: new + call by call + docx bytes", bridgeTotal);
    } catch (const dv::Error& e) {
        // Errors go to stderr, apart from the timings on stdout, and a failed check ends with
        // status 1 before the warm medians are printed.
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
