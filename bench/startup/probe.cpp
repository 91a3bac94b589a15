// The program's start-up sequence with no splash wait. It prints when the main window has painted
// for the first time, with the times of the steps since main() began, and ends.

#include "pagekit/application.h"
#include "app/mainwindow.h"
#include "app/startup.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <cstdio>

namespace {

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(const QElapsedTimer& clock) : m_clock(clock) {}
    qint64 created = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::printf("shown main=%lld created=%lld painted=%lld\n", 0LL, created, m_clock.elapsed());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& m_clock;
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    dv::Application app(argc, argv);
    FirstPaint probe(clock);
    dv::StartOptions options;
    options.splashWaitMs = 0;
    options.beforeShow = [&](TMainWindow& window) {
        probe.created = clock.elapsed();
        window.installEventFilter(&probe);
    };
    return dv::runProgram(app, options);
}
