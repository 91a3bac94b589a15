#include "app/startup.h"
#include "common/datafolder.h"

#include "app/mainwindow.h"
#include "app/splash.h"
#include "pagekit/application.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <memory>

namespace dv {
namespace {

// Lets the window system map and paint the splash before the main window's creation keeps the
// loop busy; bounded, so a window system that never exposes it cannot stall the start.
void paintNow(QWidget& splash)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (splash.windowHandle() && splash.windowHandle()->isExposed())
            break;
    }
    splash.repaint();
}

// Whether SQLite can write the archive at path: the file, and its log files, which it makes in the
// archive's folder when they are not there.
bool archiveWritable(const QString& path)
{
    if (!QFileInfo(path).isWritable())
        return false;
    if (QFileInfo(QFileInfo(path).absolutePath()).isWritable())
        return true;
    return QFileInfo(path + QStringLiteral("-wal")).isWritable() &&
           QFileInfo(path + QStringLiteral("-shm")).isWritable();
}

} // namespace

ArchivePlace archivePlace(const QString& programFile)
{
    const QFileInfo program(programFile);
    const QString name = program.completeBaseName() + QStringLiteral(".db");
    const QString beside = program.absolutePath() + u'/' + name;
    if (QFileInfo::exists(beside)) {
        if (QFileInfo(beside).isFile() && !archiveWritable(beside))
            return {beside, QStringLiteral("The archive %1 cannot be written, as the file or its folder is "
                                           "read-only: no change can be saved.")
                                .arg(QDir::toNativeSeparators(beside))};
        return {beside, QString()};
    }
    if (QFileInfo(program.absolutePath()).isWritable())
        return {beside, QString()};
    const QString data = dv::userDataFolder();
    QDir().mkpath(data);
    return {data + u'/' + name, QString()};
}

void preferX11Platform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

int runProgram(Application& app, const StartOptions& options)
{
    auto splash = std::make_unique<TFSplash>();
    splash->show();
    paintNow(*splash);

    setApplicationTitle(QStringLiteral("Dorvalis"));
    TMainWindow window(options.programFile.isEmpty() ? QCoreApplication::applicationFilePath()
                                                     : options.programFile);

    if (options.splashWaitMs > 0) {
        QEventLoop wait;
        QTimer::singleShot(options.splashWaitMs, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    splash.reset();

    // The office boots while the user looks at the clients.
    window.setStartOfficeWhenShown(true);
    if (options.beforeShow)
        options.beforeShow(window);
    window.show();
    return app.exec();
}

} // namespace dv
