// Showing a document in place, warm office: from "show this document" (its bytes) to the document
// drawn inside our window: the office's window and frame made in ours, the document loaded into it,
// and the office done with laying out and painting it (it has nothing left to do; polling the
// screen instead would slow the X server the office paints on). Checks the picture, prints the
// medians.
// The same through the host control: from ActivateDocument (its protocol included) to the document
// drawn in place.
//   bench_embed [runs]      (needs an X server: DISPLAY, e.g. Xvfb)

#include "common/benchstats.h"
#include "wordhost/office/frame.h"
#include "wordhost/ui/mswordole.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace office;

namespace {

using bench::median;
using bench::msSince;
using bench::report;
using bench::timed;

// The same text on each call, so passes and program starts are comparable. Paragraphs are numbered
// 1 to 40.
QByteArray letter()
{
    QString body;
    for (int i = 0; i < 40; ++i)
        body += QStringLiteral("<text:p>Paragraph %1 of a letter to a client, long enough to wrap across "
                               "the line of the page at least once.</text:p>\n")
                    .arg(i + 1);
    return bench::flatOdt(body);
}

// Reads the pixels from the screen, because another process paints the document. QWidget::grab()
// would ask Qt to paint and would miss the office's part. The area has to be visible and uncovered
// for this to work.
QImage pictureOf(QWidget* area)
{
    return area->screen()->grabWindow(area->winId()).toImage();
}

// Whether our area shows more than an empty background: the office's tool bars and page.
bool drawn(const QImage& picture)
{
    // Every fourth pixel in both directions is enough to tell: an area of 1200 by 800 gives 300
    // times 200, or 60,000 samples.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 4) {
        for (int x = 0; x < picture.width(); x += 4)
            colours.insert(picture.pixel(x, y));
    }
    // An empty background has few colours, while smoothed text and tool bar icons bring many
    // shades. The limit says that something was painted, not that it is the right document.
    return colours.size() > 30;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 tells a missing display from a failed measurement, which returns 1.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
                     "bench_embed needs an X server (DISPLAY is not set), e.g. Xvfb :59 & DISPLAY=:59\n");
        return 2;
    }
    // Forces the X11 platform, so that winId() is an X window that another process can draw into.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* area = new QWidget;
    // Gives the area a window of its own. An ordinary child widget is painted as part of its
    // parent's window.
    area->setAttribute(Qt::WA_NativeWindow);
    layout->addWidget(area);
    window.resize(1200, 800);
    window.show();
    // The window appears through events, so they are processed by hand until it does; there is no
    // app.exec() in this program.
    while (!area->isVisible() || area->winId() == 0)
        QCoreApplication::processEvents();
    // One more round handles what is still queued, such as a resize, before the area's size is
    // taken.
    QCoreApplication::processEvents();

    QTemporaryDir dir;
    OfficeOptions options;
    options.dataDir = dir.path();
    options.headless = false;
    Office office(options);

    struct Sample
    {
        QString name;
        QByteArray bytes;
    };
    std::vector<Sample> samples = {{QStringLiteral("a letter of 40 paragraphs (odt)"), letter()}};
    // The real form is optional: when it cannot be opened, the letter alone is measured.
    QFile real(QStringLiteral(DORVALIS_FIXTURES_REAL "/014760.docx"));
    if (real.open(QIODevice::ReadOnly))
        samples.push_back({QStringLiteral("a real form, 122 fields, 3 tables (docx)"), real.readAll()});

    try {
        QElapsedTimer start;
        start.start();
        office.ensureRunning();
        std::printf("office with windows started in %.0f ms\n", msSince(start));

        // Qt sizes are in logical pixels, the office's window in those of the screen. At a ratio
        // of 1.5, 1200 by 800 becomes 1800 by 1200.
        const QSize size = area->size() * area->devicePixelRatio();
        for (const Sample& sample : samples) {
            std::vector<double> frame, load, settle, total, close, resize, focus;
            // Passes -2 and -1 are carried out and checked in full, then left out of the results.
            for (int i = -2; i < runs; ++i) { // two warm-up rounds
                QElapsedTimer t;
                t.start();
                // A new frame in each pass, so that making it is measured every time.
                EmbeddedFrame view(office, area->winId(), size);
                // made, loaded and shown are readings of one running clock. At 100, 250 and 400 ms
                // the steps are 100, 150 and 150 ms and the total is 400.
                const double made = msSince(t);
                std::unique_ptr<Document> doc = view.loadBytes(sample.bytes);
                const double loaded = msSince(t);
                // Loading returns before the page is necessarily painted, so the picture is taken
                // after this wait.
                view.settle();
                const double shown = msSince(t);
                // Taken after the last reading, which keeps the screen grab out of the total.
                if (!drawn(pictureOf(area))) {
                    std::fprintf(stderr, "the document was not drawn in our window\n");
                    return 1;
                }
                QElapsedTimer r;
                r.start();
                // Asks for a size that differs from the current one, so there is real work to
                // time. Going back to the full size below is not counted.
                view.resize(size - QSize(40, 40));
                const double resized = msSince(r);
                view.resize(size);
                r.restart();
                view.giveFocus();
                const double focused = msSince(r);
                QElapsedTimer c;
                c.start();
                // Closed explicitly to time it, instead of leaving it to the destructor at the end
                // of the pass.
                view.close();
                const double closed = msSince(c);
                if (i < 0)
                    continue;
                frame.push_back(made);
                load.push_back(loaded - made);
                settle.push_back(shown - loaded);
                total.push_back(shown);
                close.push_back(closed);
                resize.push_back(resized);
                focus.push_back(focused);
            }
            // What the document costs the office without any window, for comparison.
            std::vector<double> hidden;
            // No warm-up here, since the office has just loaded this sample in the passes above.
            // The clock is read while the document is still open, so closing it is not counted.
            for (int i = 0; i < runs; ++i) {
                QElapsedTimer t;
                t.start();
                const std::unique_ptr<Document> doc = office.loadBytes(sample.bytes);
                hidden.push_back(msSince(t));
            }
            std::printf("\n%s:\n", qPrintable(sample.name));
            report(QStringLiteral("  (loaded hidden, no window: for comparison)"), hidden);
            report(QStringLiteral("  window and frame made in ours"), frame);
            report(QStringLiteral("  loaded into the frame"), load);
            report(QStringLiteral("  laid out and painted"), settle);
            report(QStringLiteral("  shown and drawn in place (goal 500 ms)"), total);
            report(QStringLiteral("  resized"), resize);
            report(QStringLiteral("  keyboard given to it (until the office has taken it)"), focus);
            report(QStringLiteral("  closed (frame out of the Desktop, then the document)"), close);
        }

        // The host control in place of the bare area.
        layout->removeWidget(area);
        delete area;
        auto* control = new wordhost::TMSWordOle;
        // The control is given its office, folders and show mode before the first document is
        // activated.
        control->setOffice(&office);
        control->host().setProgramDir(dir.path());
        control->host().setDataDir(dir.path());
        control->SetDotFileName(QStringLiteral("Folvane.ott"));
        control->setShowMode(wordhost::TMSWordOle::ShowMode::InPlace);
        layout->addWidget(control);
        // Visible is not enough: the layout must also have given the control its height, or the
        // document would be drawn into a small area.
        while (!control->isVisible() || control->height() < 400)
            QCoreApplication::processEvents();
        for (const Sample& sample : samples) {
            std::vector<double> total;
            for (int i = -2; i < runs; ++i) {
                // The bytes are handed over before the clock starts, so the time begins at
                // ActivateDocument().
                control->host().LoadFromBytes(sample.bytes);
                QElapsedTimer t;
                t.start();
                control->ActivateDocument();
                // The frame is used just below, so a host that fell back to another state must
                // stop here.
                if (control->State() != wordhost::stUIActive || !control->embeddedFrame()) {
                    std::fprintf(stderr, "the host did not show the document in place\n");
                    return 1;
                }
                control->embeddedFrame()->settle();
                const double shown = msSince(t);
                if (!drawn(pictureOf(control))) {
                    std::fprintf(stderr, "the document was not drawn in the host\n");
                    return 1;
                }
                // Taken down after each pass, so that the next activation starts from nothing
                // shown.
                control->DestroyDocument();
                if (i >= 0)
                    total.push_back(shown);
            }
            std::printf("\n%s, through the host control:\n", qPrintable(sample.name));
            report(QStringLiteral("  ActivateDocument to drawn in place (goal 500 ms)"), total);
        }
        // Deleted while the office it was given still exists.
        delete control;
    } catch (const dv::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
