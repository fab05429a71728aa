// Pelvorin.com: the console program beside Pelvorin.exe, built from the
// same sources. cmd and PowerShell wait for a console program, give it their
// console for its output and redirections, and hand its exit status on to
// %ERRORLEVEL% and $LASTEXITCODE; for a GUI program (Pelvorin.exe) cmd does
// none of that when typed at its prompt. As cmd and PowerShell try ".COM"
// before ".EXE", "pelvorin --print" typed in the program's folder, or with
// it on PATH, runs this one. It does the command-line work itself; with
// nothing of that to do it starts the window (Pelvorin.exe, with the same
// arguments) and returns at once.
#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "main_window/CommandLine.h"
#include "os/Autostart.h"

namespace {

// The command line after the program's own name, as Windows splits it off:
// up to the closing quote when it starts with one, else up to a blank.
const char* ArgumentsOf(const char* line) {
    if (*line == '"') {
        ++line;
        while (*line && *line != '"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t') ++line;
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    if (RunCommandLine(argc, argv, exitCode)) return exitCode;

    std::string program;
    try {
        program = os::ProgramPath();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pelvorin: %s\n", e.what());
        return 1;
    }
    std::string line = "\"" + program + "\"" + ArgumentsOf(GetCommandLineA());
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "pelvorin: cannot start %s (error %lu)\n", program.c_str(), GetLastError());
        return 1;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}
