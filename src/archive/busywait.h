#pragma once

#include <functional>

// How a statement waits when another connection (a second program instance, the command line tool,
// the resolver's own connection) holds the archive's write lock.
namespace archive {

// The longest wait before a statement gives up with ArchiveBusy, in milliseconds.
int busyWaitLimit();
void setBusyWaitLimit(int ms);

// Told on the waiting thread once a wait has lasted a moment (true, then again every few
// milliseconds while it goes on) and when it is over (false). The window shows its busy cursor and
// keeps painting from here; it must not use the archive meanwhile.
using BusyWaitObserver = std::function<void(bool waiting)>;
void setBusyWaitObserver(BusyWaitObserver observer);
void notifyBusyWait(bool waiting);

} // namespace archive
