// The single-instance guard end to end on Windows (run under Wine on Xvfb
// with IceWM): real copies of OnlyOneApp (its form stores OnlyOne = True),
// watched and driven through the Win32 API from this process.
#include "tests/Eventually.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using testwait::Eventually;

// The program's path as Windows sees it: Wine maps the Unix root to Z:.
std::string AppPath() {
    std::string path = ONLYONE_APP;
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// One running copy of the test program, its stdout read through a pipe.
class Copy {
public:
    explicit Copy(const std::string& title) : FTitle(title) {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE write = nullptr;
        if (!CreatePipe(&FOut, &write, &sa, 0)) return;
        SetHandleInformation(FOut, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = write;
        si.hStdError = write;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        std::string cmd = "\"" + AppPath() + "\" \"" + title + "\"";
        if (CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &FProcess))
            CloseHandle(FProcess.hThread);
        CloseHandle(write);
        char c;
        DWORD n = 0;
        while (ReadFile(FOut, &c, 1, &n, nullptr) && n == 1 && c != '\n')
            if (c != '\r') FLine += c;
    }
    ~Copy() {
        if (FProcess.hProcess) {
            if (WaitForSingleObject(FProcess.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(FProcess.hProcess, 1);
            CloseHandle(FProcess.hProcess);
        }
        if (FOut) CloseHandle(FOut);
    }
    // "runs", or "ends" when the guard found another copy.
    const std::string& Said() const { return FLine; }

    // The exit code once the copy ended by itself, -1 if it does not.
    int Wait() {
        if (WaitForSingleObject(FProcess.hProcess, 10000) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(FProcess.hProcess, &code);
        return static_cast<int>(code);
    }
    // Like Wait, and notes meanwhile whether one of the copy's windows was
    // ever the foreground window, or shown on the screen: a copy that was
    // told to end must leave the foreground to the copy it brought forward,
    // and a window of it that the window manager sees can take the focus.
    int WaitWatching(bool& wasForeground, bool& wasOnScreen) {
        wasForeground = wasOnScreen = false;
        for (int i = 0; i < 5000 && WaitForSingleObject(FProcess.hProcess, 0) != WAIT_OBJECT_0; ++i) {
            if (OwnsForeground()) wasForeground = true;
            if (ShowsOnScreen()) wasOnScreen = true;
            Sleep(2);
        }
        return Wait();
    }
    // Ends the copy without letting it run its destructors.
    void Kill() {
        TerminateProcess(FProcess.hProcess, 1);
        WaitForSingleObject(FProcess.hProcess, 10000);
    }

    // The copy's windows captioned with its title: its form and its
    // application window.
    std::vector<HWND> Windows() const {
        WindowSearch search{FProcess.dwProcessId, FTitle, {}};
        EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
        return search.Found;
    }
    // The visible window the user sees: the largest of them.
    HWND Form() const {
        HWND best = nullptr;
        LONG bestArea = 0;
        for (HWND w : Windows()) {
            RECT r;
            GetWindowRect(w, &r);
            const LONG area = (r.right - r.left) * (r.bottom - r.top);
            if (area > bestArea) best = w, bestArea = area;
        }
        return best;
    }
    bool Minimised() const {
        for (HWND w : Windows())
            if (IsIconic(w)) return true;
        return false;
    }
    // Whether a visible window of the copy, whatever its caption, lies on
    // the screen (a window of size 0 x 0 counts by its corner).
    bool ShowsOnScreen() const {
        ScreenSearch search{FProcess.dwProcessId, false};
        EnumWindows(OnScreen, reinterpret_cast<LPARAM>(&search));
        return search.Found;
    }
    bool OwnsForeground() const {
        DWORD pid = 0;
        GetWindowThreadProcessId(GetForegroundWindow(), &pid);
        return pid == FProcess.dwProcessId;
    }

private:
    struct WindowSearch {
        DWORD Pid;
        std::string Caption;
        std::vector<HWND> Found;
    };
    // A named function: EnumWindows wants a stdcall one on 32-bit Windows.
    static BOOL CALLBACK Collect(HWND w, LPARAM param) {
        auto* s = reinterpret_cast<WindowSearch*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        char text[256];
        const int n = GetWindowTextA(w, text, sizeof text);
        if (pid == s->Pid && std::string(text, n > 0 ? n : 0) == s->Caption) s->Found.push_back(w);
        return TRUE;
    }

    struct ScreenSearch {
        DWORD Pid;
        bool Found;
    };
    static BOOL CALLBACK OnScreen(HWND w, LPARAM param) {
        auto* s = reinterpret_cast<ScreenSearch*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        RECT r, screen, both;
        if (pid != s->Pid || !IsWindowVisible(w) || !GetWindowRect(w, &r)) return TRUE;
        if (r.right <= r.left) r.right = r.left + 1;
        if (r.bottom <= r.top) r.bottom = r.top + 1;
        screen.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
        screen.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        screen.right = screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
        screen.bottom = screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
        if (IntersectRect(&both, &r, &screen)) s->Found = true;
        return TRUE;
    }

    std::string FTitle;
    PROCESS_INFORMATION FProcess{};
    HANDLE FOut = nullptr;
    std::string FLine;
};

// A window as a failure message shows it: handle, process, class, caption.
std::string Describe(HWND w) {
    if (!w) return "none";
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[128] = "", text[128] = "";
    GetClassNameA(w, cls, sizeof cls);
    GetWindowTextA(w, text, sizeof text);
    char line[400];
    snprintf(line, sizeof line, "%p of process %lu, class '%s', caption '%s'%s", static_cast<void*>(w),
             static_cast<unsigned long>(pid), cls, text, IsWindowVisible(w) ? "" : " (hidden)");
    return line;
}

void CloseAndWait(Copy& copy) {
    HWND form = nullptr;
    ASSERT_TRUE(Eventually([&] { return (form = copy.Form()) != nullptr; }));
    PostMessageA(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(copy.Wait(), 0);
}

bool Marked(const std::string& title) { return GlobalFindAtomA(("OnlyOne" + title.substr(0, 20)).c_str()) != 0; }

TEST(OnlyOneCopies, SecondCopyEndsAndBringsTheFirstForward) {
    Copy first("Guard raise");
    ASSERT_EQ(first.Said(), "runs");
    ASSERT_TRUE(Eventually([&] { return first.Form() != nullptr && IsWindowVisible(first.Form()); }));
    Copy cover("Guard cover");
    ASSERT_EQ(cover.Said(), "runs");
    ASSERT_TRUE(Eventually([&] { return cover.OwnsForeground(); }));

    Copy second("Guard raise");
    EXPECT_EQ(second.Said(), "ends");
    bool secondWasForeground = false, secondWasOnScreen = false;
    EXPECT_EQ(second.WaitWatching(secondWasForeground, secondWasOnScreen), 0);
    EXPECT_FALSE(secondWasForeground) << "the copy that ended took the foreground";
    EXPECT_FALSE(secondWasOnScreen) << "the copy that ended showed a window on the screen";
    EXPECT_TRUE(Eventually([&] { return first.OwnsForeground(); }));

    CloseAndWait(cover);
    EXPECT_TRUE(Marked("Guard raise"));
    CloseAndWait(first);
    // Every copy, the one told to end included, deleted its reference.
    EXPECT_FALSE(Marked("Guard raise"));
    EXPECT_FALSE(Marked("Guard cover"));
}

// "OnlyOneApp" is also the caption in the program's stored form data, so the
// second copy's own form carries it while the guard searches; the test with
// that title shows the search passes over the copy's own windows.
class OnlyOneRestore : public ::testing::TestWithParam<const char*> {};

TEST_P(OnlyOneRestore, MinimisedFirstCopyIsRestored) {
    const std::string title = GetParam();
    Copy first(title);
    ASSERT_EQ(first.Said(), "runs");
    ASSERT_TRUE(Eventually([&] { return first.Form() != nullptr && IsWindowVisible(first.Form()); }));
    // As the form's minimise box does.
    PostMessageA(first.Form(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(Eventually([&] { return first.Minimised(); }));

    Copy second(title);
    EXPECT_EQ(second.Said(), "ends");
    bool secondWasForeground = false, secondWasOnScreen = false;
    EXPECT_EQ(second.WaitWatching(secondWasForeground, secondWasOnScreen), 0);
    EXPECT_FALSE(secondWasForeground) << "the copy that ended took the foreground";
    EXPECT_FALSE(secondWasOnScreen) << "the copy that ended showed a window on the screen";
    EXPECT_TRUE(Eventually([&] { return !first.Minimised(); })) << "the first copy stayed minimised";
    EXPECT_TRUE(Eventually([&] { return IsWindowVisible(first.Form()); })) << "the first copy's form stayed hidden";
    EXPECT_TRUE(Eventually([&] { return first.OwnsForeground(); }))
        << "the first copy is not the foreground window; that is " << Describe(GetForegroundWindow());
    CloseAndWait(first);
    EXPECT_FALSE(Marked(title));
}

INSTANTIATE_TEST_SUITE_P(Titles, OnlyOneRestore, ::testing::Values("Guard restore", "OnlyOneApp"));

TEST(OnlyOneCopies, NextCopyRunsAfterTheFirstEnded) {
    Copy first("Guard again");
    ASSERT_EQ(first.Said(), "runs");
    CloseAndWait(first);
    Copy next("Guard again");
    EXPECT_EQ(next.Said(), "runs");
    CloseAndWait(next);
    EXPECT_FALSE(Marked("Guard again"));
}

// The atom of a copy killed without its destructor stays, as global atoms
// do; with no window of a copy left to defer to, the next copy runs anyway.
TEST(OnlyOneCopies, KilledFirstCopyDoesNotBlockTheNext) {
    Copy first("Guard killed");
    ASSERT_EQ(first.Said(), "runs");
    ASSERT_TRUE(Eventually([&] { return first.Form() != nullptr; }));
    first.Kill();
    ASSERT_TRUE(Marked("Guard killed"));
    Copy next("Guard killed");
    EXPECT_EQ(next.Said(), "runs");
    Copy third("Guard killed");
    EXPECT_EQ(third.Said(), "ends");
    EXPECT_EQ(third.Wait(), 0);
    CloseAndWait(next);
}

struct SharedTitles {
    const char* First;
    const char* Second;
};

class OnlyOneSharedMark : public ::testing::TestWithParam<SharedTitles> {};

TEST_P(OnlyOneSharedMark, TitlesWithOneMarkBlockEachOther) {
    Copy first(GetParam().First);
    ASSERT_EQ(first.Said(), "runs");
    ASSERT_TRUE(Eventually([&] { return first.Form() != nullptr && IsWindowVisible(first.Form()); }));
    Copy second(GetParam().Second);
    EXPECT_EQ(second.Said(), "ends");
    EXPECT_EQ(second.Wait(), 0);
    CloseAndWait(first);
    EXPECT_FALSE(Marked(GetParam().First));
}

INSTANTIATE_TEST_SUITE_P(Titles, OnlyOneSharedMark,
                         ::testing::Values(SharedTitles{"Twenty characters ab-1", "Twenty characters ab-2"},
                                           SharedTitles{"Guard Letter Case", "gUARD lETTER cASE"}));

TEST(OnlyOneCopies, OnlyTheFirst20CharactersOfTheTitleCount) {
    Copy first("Twenty characters ab");
    ASSERT_EQ(first.Said(), "runs");
    ASSERT_TRUE(Eventually([&] { return first.Form() != nullptr && IsWindowVisible(first.Form()); }));
    Copy other("Twenty characters aB?");
    EXPECT_EQ(other.Said(), "ends");
    Copy third("Twenty characters a_");
    EXPECT_EQ(third.Said(), "runs");
    CloseAndWait(third);
    CloseAndWait(first);
}

}  // namespace
