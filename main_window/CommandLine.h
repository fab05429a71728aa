// The program's command line: the work it does without a window (print the
// figures, follow them, free memory, start at login).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace os {
class MemorySystem;
}

// True when the arguments asked for command-line work: it has been done and
// exitCode holds the program's exit status. False when the window is to
// start (no arguments).
bool RunCommandLine(int argc, char** argv, int& exitCode);

// The exit statuses of the command line.
enum TCommandExit {
    ceDone = 0,          // done; for --free, the whole amount was taken
    ceFailed = 1,        // the work could not be done (start at login unreadable or unwritable)
    ceUsage = 2,         // an unknown option, or a value that is not one
    ceStoppedEarly = 3,  // --free took part of the amount, then stopped
    ceRefused = 4,       // --free took nothing
};

// What the command line works with: the program's streams, memory and clock
// unless a test chooses others.
struct TCommandLineContext {
    std::FILE* Out = stdout;
    std::FILE* Err = stderr;
    os::MemorySystem* Memory = nullptr;  // the running system's when null
    // Waits `ms` milliseconds, or less once Stopping() holds.
    std::function<void(int ms)> Wait;
    // A request to end has come (SIGINT, SIGTERM); --watch then ends.
    std::function<bool()> Stopping;
    // The time since some fixed point, in seconds.
    std::function<double()> Clock;
};

// The command line's work for `args` (without the program's name): the exit
// status, or -1 when there is none to do and the window is to start.
int RunCommands(const std::vector<std::string>& args, TCommandLineContext& context);
