// The program's command line: the work it does without a window.
#include "main_window/CommandLine.h"

bool RunCommandLine(int, char**, int& exitCode) {
    exitCode = 0;
    return false;
}
