// The program's command line: the work it does without a window.
#pragma once

// True when the arguments asked for command-line work: it has been done and
// exitCode holds the program's exit status. False when the window is to
// start.
bool RunCommandLine(int argc, char** argv, int& exitCode);
