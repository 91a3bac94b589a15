#pragma once

#include <QString>
#include <functional>

class TMainWindow;

namespace dv {

class Application;

struct StartOptions
{
    // The program file that names the workspace; the running program's by default.
    QString programFile;
    // How long the splash stays after the main window is created.
    int splashWaitMs = 1000;
    // Called with the main window just before it is shown.
    std::function<void(TMainWindow&)> beforeShow;
};

// Where the program keeps its archive, named after the program file: next to the program. The
// user's data folder serves only when there is no archive next to the program and the program's
// folder cannot be written (an installed program); an archive next to the program is always the one
// used, so that no second archive appears silently in the data folder.
struct ArchivePlace
{
    QString path;
    // Why the archive at path cannot be changed; "" when it can.
    QString notice;
};
ArchivePlace archivePlace(const QString& programFile);

// Before the application object exists: unless a platform was chosen, the program runs on X11
// wherever an X server is reachable (also under Wayland, through its X server), as the office's
// view can be embedded in our window only there.
void preferX11Platform();

// The start-up sequence: splash, main window (FormCreate), the wait, splash gone, main window shown,
// message loop. Returns the loop's exit code.
int runProgram(Application& app, const StartOptions& options = {});

} // namespace dv
