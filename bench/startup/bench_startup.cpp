// bench_startup [runs]: starts the program's start-up sequence (without the 1000 ms splash wait) as a
// new process, in a fresh program folder each time, and measures from just before the process is
// started to the main window's first paint. Two cases: a first start, which writes the archive, and a
// start on an existing archive. Runs under the platform the environment gives (xcb with DISPLAY set,
// else offscreen).
//
// bench_startup [runs] office: the first start on a new data folder (XDG_DATA_HOME a new folder) with
// the office started in the background as the program does: from the first paint until the office
// is launched, the longest time the event loop did not turn (goal <= 100 ms), and the times to the
// office launched and answering.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

struct Run
{
    double total = 0;   // ms from process start to first paint
    double inside = 0;  // ms from main() to first paint, as the program saw it
    double created = 0; // ms from main() to the main window created (FormCreate done)
};

bool startOnce(const QString& program, Run& run)
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return false;
    QByteArray line;
    while (!line.contains('\n')) {
        if (!process.waitForReadyRead(20000))
            return false;
        line += process.readAllStandardOutput();
    }
    run.total = timer.nsecsElapsed() / 1e6;
    // "shown main=0 created=N painted=M"
    for (const QByteArray& part : line.trimmed().split(' ')) {
        if (part.startsWith("created="))
            run.created = part.mid(8).toDouble();
        else if (part.startsWith("painted="))
            run.inside = part.mid(8).toDouble();
    }
    process.waitForFinished(10000);
    return true;
}

void report(const char* name, QList<Run> runs)
{
    auto line = [&](const char* what, auto field) {
        QList<double> v;
        for (const Run& r : runs)
            v << r.*field;
        std::sort(v.begin(), v.end());
        std::printf("  %-34s min %7.1f  median %7.1f  max %7.1f ms\n", what, v.first(), v[v.size() / 2],
                    v.last());
    };
    std::printf("%s (%lld runs)\n", name, static_cast<long long>(runs.size()));
    line("process start -> window painted", &Run::total);
    line("main() -> main window created", &Run::created);
    line("main() -> window painted", &Run::inside);
}

struct OfficeRun
{
    double painted = 0, gap = 0, launched = 0, ready = 0;
};

bool officeOnce(const QString& program, const QString& dataHome, OfficeRun& run)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("--office")});
    if (!process.waitForStarted(10000))
        return false;
    QByteArray out;
    while (!out.contains("office ")) {
        if (!process.waitForReadyRead(120000))
            return false;
        out += process.readAllStandardOutput();
    }
    while (!out.endsWith('\n') && process.waitForReadyRead(10000))
        out += process.readAllStandardOutput();
    const QByteArray shown = out.left(out.indexOf('\n'));
    for (const QByteArray& part : shown.split(' '))
        if (part.startsWith("painted="))
            run.painted = part.mid(8).toDouble();
    const QByteArray line = out.mid(out.indexOf("office ")).trimmed();
    for (const QByteArray& part : line.split(' ')) {
        if (part.startsWith("gap="))
            run.gap = part.mid(4).toDouble();
        else if (part.startsWith("launched="))
            run.launched = part.mid(9).toDouble();
        else if (part.startsWith("ready="))
            run.ready = part.mid(6).toDouble();
    }
    process.waitForFinished(30000);
    return true;
}

int officeCase(int runs)
{
    std::printf(
        "first start on a new data folder, office started in the background; goal: no gap > 100 ms\n");
    QList<double> painted, gaps, launched, ready;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("dorvalis"));
        if (!QFile::copy(QStringLiteral(STARTUP_PROBE), program))
            return 2;
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        OfficeRun run;
        if (!officeOnce(program, folder.filePath(QStringLiteral("data")), run)) {
            std::fprintf(stderr, "the program did not report its office\n");
            return 2;
        }
        painted << run.painted;
        gaps << run.gap;
        launched << run.launched;
        ready << run.ready;
    }
    auto line = [](const char* what, QList<double> v) {
        std::sort(v.begin(), v.end());
        std::printf("  %-44s min %7.1f  median %7.1f  max %7.1f ms\n", what, v.first(), v[v.size() / 2],
                    v.last());
    };
    line("main() -> window painted", painted);
    line("longest event loop gap, first paint -> launched", gaps);
    line("first paint -> office launched", launched);
    line("first paint -> office answering", ready);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const bool office = argc > 2 && QByteArray(argv[2]) == "office";
    const QByteArray platform = qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM")
                                : qEnvironmentVariableIsSet("DISPLAY")       ? QByteArray("xcb")
                                                                             : QByteArray("offscreen");
    qputenv("QT_QPA_PLATFORM", platform);
    if (office)
        return officeCase(runs);
    std::printf("start-up to main window shown, platform %s, goal <= 500 ms\n", platform.constData());

    QList<Run> first, again;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("dorvalis"));
        if (!QFile::copy(QStringLiteral(STARTUP_PROBE), program)) {
            std::fprintf(stderr, "cannot copy the probe into %s\n", qPrintable(folder.path()));
            return 2;
        }
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Run run;
        if (!startOnce(program, run)) {
            std::fprintf(stderr, "the program did not show its window\n");
            return 2;
        }
        first << run;
        if (!startOnce(program, run)) {
            std::fprintf(stderr, "the program did not show its window\n");
            return 2;
        }
        again << run;
    }
    report("first start (archive written)", first);
    report("start on an existing archive", again);
    return 0;
}
