// The running program's memory after 5 s: starts Pelvorin.exe, waits, and
// prints its private bytes and working set as the system reports them.
#include <cstdio>
#include <cstdlib>

#include "tests/win32/Program.h"

#include <psapi.h>

int main(int argc, char** argv) {
    if (argc != 2) return std::printf("usage: %s PELVORIN.EXE\n", argv[0]), 2;
    if (!std::getenv("DISPLAY")) return std::printf("no DISPLAY: nothing measured\n"), 77;
    driven::Program p;
    if (!p.Start(argv[1])) return 1;
    Sleep(5000);
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(p.Info.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc))
        return std::printf("GetProcessMemoryInfo failed (%lu)\n", GetLastError()), 1;
    const double MiB = 1048576.0;
    std::printf("after 5 s: private bytes %.1f MiB, working set %.1f MiB (peak %.1f MiB)\n",
                static_cast<double>(pmc.PrivateUsage) / MiB, static_cast<double>(pmc.WorkingSetSize) / MiB,
                static_cast<double>(pmc.PeakWorkingSetSize) / MiB);
    // Wine gives another process's private bytes as 0: private-working-set.sh
    // measures them from Linux's side.
    return 0;
}
