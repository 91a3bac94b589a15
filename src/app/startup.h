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

// The start-up sequence: splash, main window (FormCreate), the wait, splash gone, main window shown,
// message loop. Returns the loop's exit code.
int runProgram(Application& app, const StartOptions& options = {});

} // namespace dv
