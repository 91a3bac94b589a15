#include "archive/busywait.h"

#include <atomic>

namespace archive {

namespace {
// Long enough for any write of another instance or the command line tool to finish.
std::atomic<int> g_limitMs{10000};
BusyWaitObserver g_observer;
} // namespace

int busyWaitLimit()
{
    return g_limitMs.load();
}

void setBusyWaitLimit(int ms)
{
    g_limitMs.store(ms);
}

void setBusyWaitObserver(BusyWaitObserver observer)
{
    g_observer = std::move(observer);
}

void notifyBusyWait(bool waiting)
{
    if (g_observer)
        g_observer(waiting);
}

} // namespace archive
