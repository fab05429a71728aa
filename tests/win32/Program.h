// Starts Pelvorin.exe as a separate process and finds its windows, for the
// driven tests and the benchmarks (console programs run under Wine).
#pragma once

#include <windows.h>
// After <windows.h>, which it needs.
#include <winternl.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace driven {

// What the driver and the program both see of the machine's memory, in MiB.
// One thread at a time: Wine answers from a copy it keeps for a second and
// rewrites without a lock.
inline long long AvailPhysMiB() {
    static std::mutex one;
    const std::lock_guard<std::mutex> hold(one);
    MEMORYSTATUSEX m{};
    m.dwLength = sizeof m;
    GlobalMemoryStatusEx(&m);
    return static_cast<long long>(m.ullAvailPhys / 1048576);
}

// The machine's available physical memory in bytes, read afresh: the
// system's own count, which GlobalMemoryStatusEx answers from (available
// pages times the page size), without the copy that call keeps. Under Wine
// the copy is a process's own and up to a second old, so a program's figure
// and the driver's taken through that call can be read a second apart; this
// one is the system's at the moment of the call. 0 when it cannot be read.
inline unsigned long long FreshAvailPhys() {
    using QueryFn = NTSTATUS(WINAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<QueryFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    static const DWORD page = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
    }();
    SYSTEM_PERFORMANCE_INFORMATION perf{};
    if (!query || query(SystemPerformanceInformation, &perf, sizeof perf, nullptr) != 0) return 0;
    return static_cast<unsigned long long>(perf.AvailablePages) * page;
}

inline std::string WindowText(HWND wnd) {
    char text[256] = "";
    // SendMessageTimeout: a program stuck in its handler must not hang the driver.
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(wnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                             &length))
        return {};
    return std::string(text, length);
}

// Polls `done` every 20 ms until it holds or `ms` have passed.
template <typename F>
bool WaitFor(F done, DWORD ms = 15000) {
    const ULONGLONG end = GetTickCount64() + ms;
    for (;;) {
        if (done()) return true;
        if (GetTickCount64() > end) return false;
        Sleep(20);
    }
}

class Program {
public:
    ~Program() { Stop(); }

    // A Unix path (from CMake) is reached through Wine's Z: drive; `args`
    // go on the command line as they are.
    bool Start(std::string exe, const std::string& args = "") {
        if (!exe.empty() && exe[0] == '/') {
            exe = "Z:" + exe;
            for (char& c : exe)
                if (c == '/') c = '\\';
        }
        std::string command = "\"" + exe + "\"";
        if (!args.empty()) command += " " + args;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &Info)) {
            std::printf("cannot start %s (error %lu)\n", exe.c_str(), GetLastError());
            return false;
        }
        // The form: the visible top-level window of the process captioned
        // "Pelvorin" with a client area (the application window has none).
        if (!WaitFor([this] {
                return (Form = FindOwn([](HWND w) {
                            RECT r;
                            return IsWindowVisible(w) && GetClientRect(w, &r) && r.right > 0 &&
                                   WindowText(w) == "Pelvorin";
                        })) != nullptr;
            })) {
            std::printf("no window \"Pelvorin\" appeared\n");
            return false;
        }
        Edit = FindWindowExA(Form, nullptr, "Edit", nullptr);
        return true;
    }

    // The application window, once the first tick has written the title.
    HWND WaitForApplicationWindow() {
        WaitFor([this] {
            return (App = FindOwn([](HWND w) { return WindowText(w).rfind("Ridi Zur : ", 0) == 0; })) != nullptr;
        });
        return App;
    }

    void Stop() {
        if (!Info.hProcess) return;
        if (WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT) {
            if (Form) PostMessageA(Form, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(Info.hProcess, 10000) == WAIT_TIMEOUT) TerminateProcess(Info.hProcess, 1);
        }
        CloseHandle(Info.hThread);
        CloseHandle(Info.hProcess);
        Info = PROCESS_INFORMATION{};
    }

    HWND FocusedWindow() const {
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        return GetGUIThreadInfo(Info.dwThreadId, &gui) ? gui.hwndFocus : nullptr;
    }

    PROCESS_INFORMATION Info{};
    HWND Form = nullptr;
    HWND App = nullptr;
    HWND Edit = nullptr;

private:
    template <typename F>
    struct Search {
        DWORD Pid;
        F* Match;
        HWND Found;
    };
    // A plain function, not a lambda: on i686 the callback is stdcall.
    template <typename F>
    static BOOL CALLBACK Visit(HWND w, LPARAM lp) {
        auto* s = reinterpret_cast<Search<F>*>(lp);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == s->Pid && (*s->Match)(w)) {
            s->Found = w;
            return FALSE;
        }
        return TRUE;
    }

    template <typename F>
    HWND FindOwn(F match) {
        Search<F> s{Info.dwProcessId, &match, nullptr};
        EnumWindows(Visit<F>, reinterpret_cast<LPARAM>(&s));
        return s.Found;
    }
};

}  // namespace driven
