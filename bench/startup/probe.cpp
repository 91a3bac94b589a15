// The program's start-up sequence with no splash wait. It prints when the main window has painted
// for the first time, with the times of the steps since main() began, and ends.
// With --office it goes on until the office it starts in the background is launched, measuring the
// longest time the event loop did not turn meanwhile, then waits for the office to answer, prints
// "office gap=G launched=L ready=R" (ms) and ends.

#include "app/mainwindow.h"
#include "app/startup.h"
#include "pagekit/application.h"
#include "wordhost/office/office.h"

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
    TMainWindow* window = nullptr;
    bool watchOffice = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::printf("shown main=%lld created=%lld painted=%lld\n", 0LL, created, m_clock.elapsed());
            std::fflush(stdout);
            if (watchOffice)
                startWatching();
            else
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A zero timer fires on every turn of the event loop: the gaps between its shots are the times
    // the window could not react.
    void startWatching()
    {
        m_since.start();
        m_turn.start();
        auto* turns = new QTimer(this);
        turns->setInterval(0);
        connect(turns, &QTimer::timeout, this, [this, turns] {
            m_longest = std::max(m_longest, m_turn.restart());
            if (!window->officeInstance().isLaunched())
                return;
            turns->stop();
            const qint64 launched = m_since.elapsed();
            window->officeInstance().ensureRunning();
            std::printf("office gap=%lld launched=%lld ready=%lld\n", static_cast<long long>(m_longest),
                        static_cast<long long>(launched), static_cast<long long>(m_since.elapsed()));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        turns->start();
    }

    const QElapsedTimer& m_clock;
    bool m_done = false;
    QElapsedTimer m_since;
    QElapsedTimer m_turn;
    qint64 m_longest = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    dv::Application app(argc, argv);
    FirstPaint probe(clock);
    probe.watchOffice = app.arguments().contains(QStringLiteral("--office"));
    dv::StartOptions options;
    options.splashWaitMs = 0;
    options.beforeShow = [&](TMainWindow& window) {
        probe.created = clock.elapsed();
        probe.window = &window;
        window.installEventFilter(&probe);
    };
    return dv::runProgram(app, options);
}
