#include "app/startup.h"

#include "pagekit/application.h"
#include "app/mainwindow.h"
#include "app/splash.h"

#include <QElapsedTimer>
#include <QEventLoop>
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

} // namespace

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
