// bench_startup [runs]: starts the program's start-up sequence (without the 1000 ms splash wait) as a
// new process, in a fresh program folder each time, and measures from just before the process is
// started to the main window's first paint. Two cases: a first start, which writes the archive, and a
// start on an existing archive. Runs under the platform the environment gives (xcb with DISPLAY set,
// else offscreen).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const QByteArray platform = qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM")
                                : qEnvironmentVariableIsSet("DISPLAY")       ? QByteArray("xcb")
                                                                             : QByteArray("offscreen");
    qputenv("QT_QPA_PLATFORM", platform);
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
