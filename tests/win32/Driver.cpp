// Drives the real Pelvorin.exe through the Win32 API, as a user and the
// taskbar would: `driver CHECK PATH-TO-Pelvorin.exe [DPI]`. With DPI, the
// screen must be at that many pixels per inch (the Wine prefix's LogPixels,
// set before the driver starts) and the checks expect the layout scaled to
// it. Exit code 0 when the check passes, 1 when it fails, 77 (skipped)
// without a display.
#include "PelvorinVersion.h"
#include "tests/win32/Program.h"

#include <psapi.h>
#include <tlhelp32.h>

#include "tests/win32/Msaa.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/AboutComp/AboutBoxPixels.h"
#include "tests/Eventually.h"
#include "tests/alive/KeepAliveLog.h"
#include "tests/main_window/MainWindowPixels.h"
#include "vcl/System.h"

using driven::Program;
using driven::WaitFor;
using driven::WindowText;

namespace {

int failures = 0;

#define EXPECT(cond, ...)                                                    \
    do {                                                                     \
        if (!(cond)) {                                                       \
            ++failures;                                                      \
            std::printf("%s:%d: failed: %s\n  ", __FILE__, __LINE__, #cond); \
            std::printf(__VA_ARGS__);                                        \
            std::printf("\n");                                               \
        }                                                                    \
    } while (0)

// The N of "Ridi Zur : N Mb", or -1.
long long TitleMiB(const std::string& title) {
    long long n = -1;
    char unit[8] = "";
    if (std::sscanf(title.c_str(), "Ridi Zur : %lld %7s", &n, unit) != 2 || std::strcmp(unit, "Mb") != 0) return -1;
    return n;
}

// The screen's pixels per inch, and a length of the 96 dpi layout on it.
int screenDpi = 96;
int S(int v) { return MulDivRound(v, screenDpi, 96); }

// The driver sees the program's windows in the program's own (per-monitor
// aware) pixels only when it is DPI aware itself: Wine, like Windows, maps
// the coordinates for programs that are not.
int BecomeDpiAware() {
    HMODULE user = GetModuleHandleA("user32.dll");
    using ContextFn = BOOL(WINAPI*)(HANDLE);
    using AwareFn = BOOL(WINAPI*)();
    auto context = reinterpret_cast<ContextFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(user, "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (!context || !context(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) {
        auto aware =
            reinterpret_cast<AwareFn>(reinterpret_cast<void (*)()>(GetProcAddress(user, "SetProcessDPIAware")));
        if (aware) aware();
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The client area of WND as its own device context holds it: the screen
// position Wine reports for it can be off by the difference between the
// window manager's frame and Wine's.
struct ClientShot {
    explicit ClientShot(HWND wnd) {
        RECT r;
        GetClientRect(wnd, &r);
        Width = r.right;
        Height = r.bottom;
        Pixels.resize(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height));
        if (Pixels.empty()) return;
        HDC window = GetDC(wnd);
        HDC mem = CreateCompatibleDC(window);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = Width;
        bi.bmiHeader.biHeight = -Height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(mem, 0, 0, Width, Height, window, 0, 0, SRCCOPY);
        GdiFlush();
        std::memcpy(Pixels.data(), bits, Pixels.size() * sizeof Pixels[0]);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        ReleaseDC(wnd, window);
    }
    std::uint32_t At(int x, int y) const {
        return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)] &
               0xFFFFFF;
    }
    // As a binary PPM, for a person to look at.
    void Save(const char* path) const {
        FILE* f = std::fopen(path, "wb");
        if (!f) return;
        std::fprintf(f, "P6\n%d %d\n255\n", Width, Height);
        for (std::uint32_t px : Pixels) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(px >> 16), static_cast<unsigned char>(px >> 8),
                                          static_cast<unsigned char>(px)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
    }
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;
};

// What `judge` finds wrong in pictures of WND's client area, taken until
// consecutive pictures get the same verdict and it finds nothing, or the
// time is up (a picture taken while the window is still being drawn is
// not the one judged). Each picture is kept as PELVORIN_SHOTS/NAME.
template <typename Judge>
std::vector<std::string> SettledVerdict(HWND wnd, const char* name, Judge judge) {
    std::vector<std::string> verdict{"the picture did not come to rest"};
    const auto read = [&](std::vector<std::string>& v) {
        const ClientShot shot(wnd);
        if (shot.Pixels.empty()) return false;
        v = judge(shot);
        if (const char* dir = std::getenv("PELVORIN_SHOTS")) shot.Save((std::string(dir) + "/" + name).c_str());
        return true;
    };
    WaitFor([&] { return testwait::Settled(read, &verdict, std::chrono::seconds(5)) && verdict.empty(); }, 10000);
    return verdict;
}

using Clock = std::chrono::steady_clock;

// Whole MiB as the program shows a byte count: a fraction of 0.5001 or
// more goes up.
long long ShownMiB(unsigned long long bytes) {
    return static_cast<long long>(static_cast<long double>(bytes) / 1048576.0L + 0.4999L);
}

// The kernel's count of free memory moves by up to about 2 MiB and back
// within tens of microseconds (the per-CPU lists of free pages drained and
// refilled in batches), faster than any reading can follow: a figure read at
// such a moment is this much off the readings around it at most.
constexpr long long JitterMiB = 8;

// The machine's available memory read afresh (driven::FreshAvailPhys) every
// 2 ms by a thread of the driver's, from before the program started until
// the check ends: what a figure the program shows is judged against. Other
// programs move the memory by gigabytes within a second, so the figure is
// compared with what the system had around the moment the program read it,
// the readings just before and just after that moment.
class MemoryRecord {
public:
    // Returns once the first reading is taken.
    MemoryRecord() : FThread([this] { Run(); }) {
        WaitFor([&] { return Last() != Clock::time_point{}; }, 5000);
        const std::lock_guard<std::mutex> hold(FLock);
        if (!FSamples.empty()) FStart = FSamples.front().At;
    }
    ~MemoryRecord() {
        FStop = true;
        FThread.join();
    }
    Clock::time_point Start() const { return FStart; }
    // The figures the program may show for a read of the system made
    // between `from` and `to`: its rounding of the least and the most
    // available from the last reading at or before `from` to the first at
    // or after `to` (waited for), give or take the kernel's jitter. False
    // when there is no such reading.
    bool Range(Clock::time_point from, Clock::time_point to, long long& lo, long long& hi) {
        WaitFor([&] { return Last() > to; }, 5000);
        const std::lock_guard<std::mutex> hold(FLock);
        unsigned long long least = ULLONG_MAX, most = 0;
        std::size_t first = 0;
        while (first + 1 < FSamples.size() && FSamples[first + 1].At <= from) ++first;
        for (std::size_t i = first; i < FSamples.size(); ++i) {
            least = std::min(least, FSamples[i].Bytes), most = std::max(most, FSamples[i].Bytes);
            if (FSamples[i].At >= to) break;
        }
        if (FSamples.empty() || FSamples[first].At > from || FSamples.back().At < to) return false;
        lo = ShownMiB(least) - JitterMiB, hi = ShownMiB(most) + JitterMiB;
        return true;
    }
    bool Agrees(long long mib, Clock::time_point from, Clock::time_point to, long long& lo, long long& hi) {
        lo = hi = -1;
        return Range(from, to, lo, hi) && mib >= lo && mib <= hi;
    }

private:
    struct Sample {
        Clock::time_point At;
        unsigned long long Bytes;
    };
    Clock::time_point Last() {
        const std::lock_guard<std::mutex> hold(FLock);
        return FSamples.empty() ? Clock::time_point{} : FSamples.back().At;
    }
    void Run() {
        while (!FStop) {
            const unsigned long long bytes = driven::FreshAvailPhys();
            const Clock::time_point at = Clock::now();
            {
                const std::lock_guard<std::mutex> hold(FLock);
                FSamples.push_back({at, bytes});
            }
            Sleep(2);
        }
    }

    Clock::time_point FStart;  // the first reading's
    std::mutex FLock;
    std::vector<Sample> FSamples;
    std::atomic<bool> FStop{false};
    std::thread FThread;  // last: it reads the members above
};
MemoryRecord* memoryRecord = nullptr;  // from before the program started

// GlobalMemoryStatusEx answers from a copy it renews when it is a second old
// (under Wine; Windows reads afresh): how old a status the program is given
// can be when it reads one.
constexpr auto CopyAge = std::chrono::milliseconds(1000);

// A figure the program shows (its title's, its box's), looked at again and
// again through messages its thread answers between two ticks. Each figure
// that differs from the one the look before saw is kept with the time span
// in which the system gave the status it came from:
// - after the figure before it was written: that is, after the look before
//   the one that first saw that figure;
// - once steady (the program reading the status on its ticks alone), after
//   the look before: the tick that wrote it ran after the program answered
//   that look, and a tick that renews the copy shows what it read; before
//   that, from a copy read at most CopyAge before that look (the figures
//   were refreshed when the form was first activated, and that copy may be
//   the one a later tick shows);
// - and before the look that first saw it was answered.
class FigureWatch {
public:
    struct Shown {
        long long MiB;
        Clock::time_point From, To;
    };
    FigureWatch(std::function<long long()> look, Clock::time_point since)
        : FLook(std::move(look)), FEarliest(since), FLookBefore(since) {}
    // From this time on the program reads the status on its ticks only.
    void SteadyFrom(Clock::time_point t) { FSteady = t; }
    // One look; true when it saw a figure other than the last one, which is
    // then the last of Seen.
    bool Look() {
        const Clock::time_point before = Clock::now();
        const long long mib = FLook();
        const Clock::time_point after = Clock::now();
        const bool changed = Seen.empty() || mib != Seen.back().MiB;
        if (changed) {
            Clock::time_point from = FEarliest;
            if (!Seen.empty()) from = std::max(from, FLookBefore >= FSteady ? FLookBefore : FLookBefore - CopyAge);
            Seen.push_back({mib, from, after});
            FEarliest = FLookBefore;
        }
        FLookBefore = before;
        return changed;
    }
    std::vector<Shown> Seen;

private:
    std::function<long long()> FLook;
    Clock::time_point FEarliest, FLookBefore;
    Clock::time_point FSteady = Clock::time_point::max();
};

// Milliseconds of a time from the start of the driver's record, for messages.
long long AtMs(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t - memoryRecord->Start()).count();
}

// Judges a figure kept by a FigureWatch; `what` names it in the message.
void ExpectSystems(const FigureWatch::Shown& f, const char* what) {
    long long lo = 0, hi = 0;
    EXPECT(memoryRecord->Agrees(f.MiB, f.From, f.To, lo, hi),
           "%s %lld MiB, read from %lld to %lld ms, when the system had %lld to %lld MiB available", what, f.MiB,
           AtMs(f.From), AtMs(f.To), lo, hi);
}

// The box's proposal: once it is there, the form has been activated and
// the program reads the status on its ticks only.
long long Proposal(Program& p) { return std::atoll(WindowText(p.Edit).c_str()); }
Clock::time_point Activated(Program& p) {
    return WaitFor([&] { return Proposal(p) != 0; }) ? Clock::now() + CopyAge : Clock::time_point::max();
}

bool TopMost(HWND wnd) { return (GetWindowLongA(wnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// The form's rectangle on the screen and whether it is topmost: what "On
// Top" and "Normal" change (the band) and keep (the place).
struct FormState {
    RECT Place{};
    bool OnTop = false;
    bool operator==(const FormState& o) const { return EqualRect(&Place, &o.Place) && OnTop == o.OnTop; }
};
bool ReadState(HWND form, FormState& s) {
    s.OnTop = TopMost(form);
    return IsWindowVisible(form) && GetWindowRect(form, &s.Place);
}

int CheckWindow(Program& p) {
    // The box proposes what was available when the form was activated: looked
    // at from the start, while the form is being shown.
    FigureWatch proposal([&] { return p.Edit ? Proposal(p) : 0; }, memoryRecord->Start());
    WaitFor(
        [&] {
            proposal.Look();
            return proposal.Seen.back().MiB != 0;
        },
        15000);
    RECT client;
    GetClientRect(p.Form, &client);
    // At least the stored width, wider where the figures need it (the
    // screenshot check says whether every row fits).
    EXPECT(client.right >= S(207) && client.bottom == S(112), "client area %ld x %ld, expected %d or more x %d",
           client.right, client.bottom, S(207), S(112));
    const LONG style = GetWindowLongA(p.Form, GWL_STYLE);
    EXPECT((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU) && (style & WS_MINIMIZEBOX), "style %08lx",
           style);
    EXPECT(!(style & WS_THICKFRAME) && !(style & WS_MAXIMIZEBOX), "resizable or maximisable: style %08lx", style);
    HWND app = p.WaitForApplicationWindow();
    EXPECT(app != nullptr, "no application window titled \"Ridi Zur : N Mb\"");
    if (!app) return 1;
    EXPECT(GetWindow(p.Form, GW_OWNER) == app, "the form is not owned by the application window");
    EXPECT(FindWindowA(nullptr, WindowText(app).c_str()) == app, "FindWindowA does not find the title");
    EXPECT(WindowText(p.Form) == "Pelvorin", "form caption \"%s\"", WindowText(p.Form).c_str());
    // The form is centred on the screen, where the window manager leaves it.
    FormState placed;
    EXPECT(testwait::Settled([&](FormState& st) { return ReadState(p.Form, st); }, &placed),
           "the form did not come to rest");
    const RECT outer = placed.Place;
    const int dx = (outer.left + outer.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2;
    const int dy = (outer.top + outer.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2;
    // The window manager moves the frame a little to fit its own decoration.
    EXPECT(dx * dx + dy * dy <= 32 * 32, "window centre off the screen centre by %d, %d", dx, dy);
    // The amount box: a real EDIT at 128, 86, first to take the focus, which
    // proposes the available memory once the form has been activated.
    EXPECT(p.Edit != nullptr, "no edit box");
    if (!p.Edit) return 1;
    RECT edit;
    GetWindowRect(p.Edit, &edit);
    MapWindowPoints(nullptr, p.Form, reinterpret_cast<POINT*>(&edit), 2);
    EXPECT(
        edit.left == S(128) && edit.top == S(86) && edit.right - edit.left == S(56) && edit.bottom - edit.top == S(17),
        "edit box at %ld, %ld size %ld x %ld, expected %d, %d size %d x %d", edit.left, edit.top,
        edit.right - edit.left, edit.bottom - edit.top, S(128), S(86), S(56), S(17));
    EXPECT(proposal.Seen.back().MiB != 0, "the box proposes nothing");
    ExpectSystems(proposal.Seen.back(), "the box proposes");
    EXPECT(p.FocusedWindow() == p.Edit, "the focus is not in the edit box");
    return 0;
}

int CheckTitle(Program& p) {
    HWND app = p.WaitForApplicationWindow();
    EXPECT(app != nullptr, "no application window titled \"Ridi Zur : N Mb\"");
    if (!app) return 1;
    // Several ticks: each figure the title shows agrees with what the system
    // had when the program read it (see FigureWatch).
    FigureWatch title([&] { return TitleMiB(WindowText(app)); }, memoryRecord->Start());
    title.SteadyFrom(Activated(p));
    const ULONGLONG end = GetTickCount64() + 4000;
    while (GetTickCount64() < end) {
        if (title.Look()) EXPECT(title.Seen.back().MiB >= 0, "title \"%s\"", WindowText(app).c_str());
        EXPECT(WindowText(p.Form) == "Pelvorin", "form caption changed to \"%s\"", WindowText(p.Form).c_str());
        if (failures) return 1;
        Sleep(5);
    }
    for (const FigureWatch::Shown& f : title.Seen) ExpectSystems(f, "the title says");
    std::printf("title changed %zu times in 4 s; last \"%s\"\n", title.Seen.size() - 1, WindowText(app).c_str());
    return failures ? 1 : 0;
}

// Under Wine the commit counters of another process stay put, but its peak
// working set (the kernel's high-water mark of resident memory) is real: a
// block made resident lifts it above the current working set.
PROCESS_MEMORY_COUNTERS MemoryOf(HANDLE process) {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(process, &pmc, sizeof pmc);
    return pmc;
}

void ClickInto(HWND wnd) {
    // A click makes the edit box take the focus, as for the user.
    SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

int CheckAmount(Program& p) {
    if (!p.Edit || !p.WaitForApplicationWindow()) return std::printf("no edit box or no first tick\n"), 1;
    struct Case {
        const char* Text;
        long long MiB;  // what is made resident and released
    } cases[] = {{"5a", 0}, {" 5", 5}, {"$10", 16}};
    for (const Case& c : cases) {
        ClickInto(p.Edit);
        EXPECT(p.FocusedWindow() == p.Edit, "\"%s\": the click did not focus the box", c.Text);
        SendMessageA(p.Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        for (const char* ch = c.Text; *ch; ++ch) SendMessageA(p.Edit, WM_CHAR, static_cast<unsigned char>(*ch), 1);
        EXPECT(WindowText(p.Edit) == c.Text, "typed \"%s\", the box shows \"%s\"", c.Text, WindowText(p.Edit).c_str());
        const PROCESS_MEMORY_COUNTERS before = MemoryOf(p.Info.hProcess);
        // Returns once the handler (and TryFree) has run.
        SendMessageA(p.Edit, WM_CHAR, 13, 1);
        const PROCESS_MEMORY_COUNTERS after = MemoryOf(p.Info.hProcess);
        // Disabling the focused box sent the focus to the form; enabling it
        // again did not bring it back.
        EXPECT(p.FocusedWindow() == p.Form, "\"%s\": after Enter the focus is not on the form", c.Text);
        EXPECT(IsWindowEnabled(p.Edit), "\"%s\": the box stayed disabled", c.Text);
        EXPECT(WindowText(p.Edit) == c.Text, "\"%s\": Enter changed the text to \"%s\"", c.Text,
               WindowText(p.Edit).c_str());
        const long long above =
            (static_cast<long long>(after.PeakWorkingSetSize) - static_cast<long long>(before.WorkingSetSize)) /
            1048576;
        if (c.MiB == 0)
            EXPECT(after.PeakWorkingSetSize < before.PeakWorkingSetSize + 1048576, "\"%s\" made memory resident",
                   c.Text);
        else
            EXPECT(after.PeakWorkingSetSize > before.PeakWorkingSetSize && above >= c.MiB - 1,
                   "\"%s\": the peak working set rose %lld MiB above the working set", c.Text, above);
        std::printf("\"%s\": peak working set %lld MiB above the working set before\n", c.Text, above);
        // With the focus on the form, typed keys do not reach the box; Tab
        // brings the focus back to it.
        SendMessageA(p.Form, WM_CHAR, '7', 1);
        EXPECT(WindowText(p.Edit) == c.Text, "a key typed on the form reached the box");
        SendMessageA(p.Form, WM_KEYDOWN, VK_TAB, 1);
        EXPECT(p.FocusedWindow() == p.Edit, "\"%s\": Tab did not bring the focus back to the box", c.Text);
    }
    return failures ? 1 : 0;
}

HWND OpenPopupMenu(Program& p) {
    POINT at{20, 20};
    ClientToScreen(p.Form, &at);
    PostMessageA(p.Form, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(p.Form), MAKELPARAM(at.x, at.y));
    HWND menu = nullptr;
    WaitFor([&] {
        menu = FindWindowA("#32768", nullptr);
        return menu && IsWindowVisible(menu);
    });
    return menu;
}

bool Choose(Program& p, int downs) {
    HWND menu = OpenPopupMenu(p);
    if (!menu) return false;
    for (int i = 0; i < downs; ++i) PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
    return WaitFor([&] { return !IsWindow(menu) || !IsWindowVisible(menu); });
}

int CheckOnTop(Program& p) {
    const auto read = [&](FormState& s) { return ReadState(p.Form, s); };
    // Where the window manager put the form, once it stays there.
    FormState start;
    if (!testwait::Settled(read, &start)) return std::printf("the form did not come to rest\n"), 1;
    EXPECT(!start.OnTop, "topmost from the start");
    struct Step {
        const char* Item;
        int Downs;
        bool OnTop;
    } steps[] = {{"On Top", 1, true}, {"On Top", 1, true}, {"Normal", 2, false}, {"Normal", 2, false}};
    for (const Step& s : steps) {
        EXPECT(Choose(p, s.Downs), "the popup menu did not open or close for \"%s\"", s.Item);
        FormState now;
        const bool reached = WaitFor(
            [&] {
                return testwait::Settled(read, &now, std::chrono::seconds(5)) && now.OnTop == s.OnTop &&
                       EqualRect(&now.Place, &start.Place);
            },
            10000);
        EXPECT(reached, "after \"%s\" the form is at %ld,%ld, %s; it was at %ld,%ld, and should be %s", s.Item,
               now.Place.left, now.Place.top, now.OnTop ? "topmost" : "not topmost", start.Place.left, start.Place.top,
               s.OnTop ? "topmost" : "not topmost");
        EXPECT(WindowText(p.Form) == "Pelvorin", "the caption changed after \"%s\"", s.Item);
    }
    return failures ? 1 : 0;
}

int CheckScreenshot(Program& p) {
    if (!p.WaitForApplicationWindow()) return std::printf("no first tick\n"), 1;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatusEx(&status);
    // The driver's address space is the program's: both are x86_64 processes.
    const mainpixels::TRowLengths rows = mainpixels::SteadyRowLengths(status.ullTotalPhys, status.ullTotalVirtual);
    // The box opens with the proposal selected (drawn highlighted): a click
    // in it places the caret, and the picture shows the box's own colours.
    ClickInto(p.Edit);
    // The labels show their figures from the first tick on, once painted.
    for (const std::string& f : SettledVerdict(p.Form, "main-window.ppm", [&](const ClientShot& shot) {
             return mainpixels::Check([&](int x, int y) { return shot.At(x, y); }, shot.Width, shot.Height, screenDpi,
                                      rows);
         }))
        EXPECT(false, "%s", f.c_str());
    return failures ? 1 : 0;
}

// Runs `done` until it holds or `ms` have passed, moving the available memory
// meanwhile: every half second the driver commits and touches another block
// of its own, so the program's next ticks see less free memory. (On an idle
// machine the figure can stand still for longer than any wait, and a single
// 64 MiB block did not always move it either: seen here, the system's own
// figure unchanged with the block touched.) The driver's own messages are
// handled first each time (out-of-context event hooks are called from them).
// The blocks go again at the end; `takenMiB` says how much was held.
template <typename F>
bool PumpWhileMemoryMoves(F done, DWORD ms, SIZE_T* takenMiB = nullptr) {
    const SIZE_T size = SIZE_T{32} << 20;
    std::vector<void*> blocks;
    ULONGLONG next = 0;
    const bool held = WaitFor(
        [&] {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            if (done()) return true;
            if (GetTickCount64() >= next && blocks.size() < 20) {
                next = GetTickCount64() + 500;
                if (auto* block = static_cast<volatile char*>(
                        VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {
                    for (SIZE_T i = 0; i < size; i += 4096) block[i] = 1;
                    blocks.push_back(const_cast<char*>(block));
                }
            }
            return false;
        },
        ms);
    for (void* block : blocks) VirtualFree(block, 0, MEM_RELEASE);
    if (takenMiB) *takenMiB = blocks.size() * 32;
    return held;
}

// Waits until the application window's text changes, the memory moving.
// With `watch`, the title is looked at through it as well; `takenMiB` says
// how much the driver held.
bool TitleFollowsMemory(HWND app, FigureWatch* watch = nullptr, SIZE_T* takenMiB = nullptr) {
    const std::string first = WindowText(app);
    const long long start = driven::AvailPhysMiB();
    long long lowest = start;
    SIZE_T taken = 0;
    const bool changed = PumpWhileMemoryMoves(
        [&] {
            lowest = std::min(lowest, driven::AvailPhysMiB());
            if (watch) watch->Look();
            return WindowText(app) != first;
        },
        10000, &taken);
    if (takenMiB) *takenMiB = taken;
    if (!changed) {
        DWORD_PTR answer = 0;
        const bool answers = SendMessageTimeoutA(app, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer) != 0;
        std::printf(
            "title \"%s\" for 10 s; the system's figure went from %lld down to %lld MiB with %zu MiB taken; "
            "the program %s\n",
            first.c_str(), start, lowest, static_cast<std::size_t>(taken),
            answers ? "answers messages" : "does not answer");
    }
    return changed;
}

// Minimising the form minimises the application window and hides the form
// (no taskbar button of its own); the title keeps following the memory;
// restoring the application window brings the form back.
int CheckMinimise(Program& p) {
    HWND app = p.WaitForApplicationWindow();
    if (!app) return std::printf("no first tick\n"), 1;
    PostMessageA(p.Form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT(WaitFor([&] { return IsIconic(app) && !IsWindowVisible(p.Form); }, 5000),
           "after minimising: application window %s, form %s", IsIconic(app) ? "minimised" : "not minimised",
           IsWindowVisible(p.Form) ? "visible" : "hidden");
    FigureWatch title([&] { return TitleMiB(WindowText(app)); }, memoryRecord->Start());
    title.SteadyFrom(Activated(p));
    SIZE_T taken = 0;
    const bool followed = TitleFollowsMemory(app, &title, &taken);
    EXPECT(followed, "title \"%s\" while minimised", WindowText(app).c_str());
    // The title read right away still shows the driver's blocks, which are
    // gone again by now (as many as 20 x 32 MiB when the program's ticks come
    // late): the next figure shows the system's without them. (With none
    // taken, the figure that changed is judged.)
    const std::size_t before = title.Seen.size();
    const bool next = taken == 0 || WaitFor([&] { return title.Look(), title.Seen.size() > before; }, 5000);
    EXPECT(next, "the title stood at \"%s\" after %zu MiB were given back", WindowText(app).c_str(),
           static_cast<std::size_t>(taken));
    if (followed && next) ExpectSystems(title.Seen.back(), "minimised, the title says");
    PostMessageA(app, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT(WaitFor([&] { return !IsIconic(app) && IsWindowVisible(p.Form); }, 5000), "not restored");
    EXPECT(WindowText(p.Form) == "Pelvorin", "form caption \"%s\"", WindowText(p.Form).c_str());
    return failures ? 1 : 0;
}

// The About item opens the about box over the form, modal: the form takes no
// input meanwhile, the title keeps following the memory, and the close box's
// command closes the box; any number of times.
struct AboutSearch {
    DWORD Pid;
    HWND Found;
};
BOOL CALLBACK FindAbout(HWND w, LPARAM lp) {
    auto* s = reinterpret_cast<AboutSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == s->Pid && IsWindowVisible(w) && WindowText(w) == "About") {
        s->Found = w;
        return FALSE;
    }
    return TRUE;
}
HWND AboutBox(Program& p) {
    AboutSearch s{p.Info.dwProcessId, nullptr};
    EnumWindows(FindAbout, reinterpret_cast<LPARAM>(&s));
    return s.Found;
}

int CheckAbout(Program& p) {
    HWND app = p.WaitForApplicationWindow();
    if (!app) return std::printf("no first tick\n"), 1;
    for (int round = 1; round <= 3; ++round) {
        // "On Top", "Normal", the separator (skipped by the keyboard), "About".
        EXPECT(Choose(p, 3), "round %d: the popup menu did not open or close", round);
        HWND box = nullptr;
        EXPECT(WaitFor([&] { return (box = AboutBox(p)) != nullptr; }, 5000), "round %d: no window \"About\"", round);
        if (!box) return 1;
        RECT client;
        GetClientRect(box, &client);
        EXPECT(client.right == S(265) && client.bottom == S(258), "round %d: client area %ld x %ld", round,
               client.right, client.bottom);
        if (round == 1) {
            // Its picture: bands, logo and lines where the layout puts them
            // at this DPI, once the box has painted them.
            for (const std::string& f : SettledVerdict(box, "about.ppm", [](const ClientShot& shot) {
                     return aboutpixels::Check([&](int x, int y) { return shot.At(x, y); }, shot.Width, shot.Height, 0,
                                               screenDpi);
                 }))
                EXPECT(false, "about box: %s", f.c_str());
        }
        EXPECT(!IsWindowEnabled(p.Form), "round %d: the form takes input while the box is open", round);
        EXPECT(TitleFollowsMemory(app), "round %d: the title stood still at \"%s\"", round, WindowText(app).c_str());
        PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT(WaitFor([&] { return !IsWindow(box) && !AboutBox(p); }, 5000), "round %d: the box did not close", round);
        EXPECT(WaitFor([&] { return IsWindowEnabled(p.Form) != FALSE; }, 5000),
               "round %d: the form stayed disabled after the box closed", round);
    }
    return failures ? 1 : 0;
}

// ---- what a screen reader reads, and the keyboard ----

// The name changes the program raised for its form's client area, by child id.
struct NameChanges {
    HWND Form = nullptr;
    std::vector<LONG> Children;  // for the form's client area, in order
    int Others = 0;              // for other windows or objects (the title's window)
};
NameChanges* watchedNames = nullptr;
void CALLBACK OnNameChange(HWINEVENTHOOK, DWORD, HWND wnd, LONG object, LONG child, DWORD, DWORD) {
    if (!watchedNames) return;
    if (wnd == watchedNames->Form && object == OBJID_CLIENT)
        watchedNames->Children.push_back(child);
    else
        ++watchedNames->Others;
}

bool IsFigure(const std::string& name, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (name.compare(0, n, prefix) != 0 || name.size() < n + 4 || name.compare(name.size() - 3, 3, " Mb") != 0)
        return false;
    for (std::size_t i = n; i < name.size() - 3; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// The main window and the about box read from this process, as a screen
// reader reads them: the client area's object, its children by id, their
// roles, names and places, the box named by its label, and a name-change
// event for a figure that changed and none for those that stayed.
int CheckScreenReader(Program& p) {
    if (!p.WaitForApplicationWindow() || !p.Edit) return std::printf("no first tick or no edit box\n"), 1;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HRESULT hr = S_OK;
    msaa::Object form = msaa::Object::FromWindow(p.Form, OBJID_CLIENT, &hr);
    EXPECT(form, "AccessibleObjectFromWindow(form, OBJID_CLIENT) failed: 0x%08lx", static_cast<unsigned long>(hr));
    if (!form) return 1;
    EXPECT(form.Name() == "Pelvorin", "the client area is named \"%s\"", form.Name().c_str());
    EXPECT(form.Role() == ROLE_SYSTEM_CLIENT, "the client area's role is %ld", form.Role());
    // The system's own object would count the child windows only (1).
    const long count = form.ChildCount(&hr);
    EXPECT(count == 8, "%ld children (0x%08lx), expected the seven labels and the box", count,
           static_cast<unsigned long>(hr));
    if (count != 8) return 1;
    struct Row {
        const char* Prefix;  // of a figure; the last row is the box's label
        int Top;
    } rows[] = {{"Total Memory  : ", 0},  {"Ridi  Zurory  : ", 13}, {"Swap file     : ", 27}, {"Avail. page   : ", 40},
                {"Disk usage    : ", 54}, {"Total MemoryV : ", 68}, {"Try to free  :", 88}};
    POINT origin{0, 0};
    ClientToScreen(p.Form, &origin);
    long perChar = 0;
    for (int i = 0; i < 7; ++i) {
        const long id = i + 1;
        const std::string name = form.Name(id, &hr);
        EXPECT(i == 6 ? name == rows[i].Prefix : IsFigure(name, rows[i].Prefix), "child %ld is named \"%s\" (0x%08lx)",
               id, name.c_str(), static_cast<unsigned long>(hr));
        EXPECT(form.Role(id) == ROLE_SYSTEM_STATICTEXT, "child %ld \"%s\": role %ld", id, name.c_str(), form.Role(id));
        HRESULT childHr = S_OK;
        EXPECT(!form.Child(id, &childHr) && childHr == S_FALSE, "child %ld: get_accChild gave 0x%08lx, not S_FALSE", id,
               static_cast<unsigned long>(childHr));
        // Where the label is drawn: at its place in the layout, as wide as
        // its caption in the fixed-pitch face.
        const RECT r = form.Location(id);
        EXPECT(r.left == origin.x + S(8) && r.top == origin.y + S(rows[i].Top),
               "child %ld at %ld, %ld on the screen, expected %ld, %ld", id, r.left, r.top, origin.x + S(8),
               origin.y + S(rows[i].Top));
        EXPECT(r.bottom > r.top && r.bottom - r.top <= S(20), "child %ld is %ld px high", id, r.bottom - r.top);
        if (perChar == 0 && !name.empty()) perChar = (r.right - r.left) / static_cast<long>(name.size());
        EXPECT(perChar > 0 && r.right - r.left == perChar * static_cast<long>(name.size()),
               "child %ld \"%s\" is %ld px wide, %ld a character expected", id, name.c_str(), r.right - r.left,
               perChar);
    }
    // The available memory is the figure the same tick writes into the
    // title: read between two reads of a title that stood still.
    std::string title, figure;
    const bool sameTick = WaitFor(
        [&] {
            title = WindowText(p.App);
            figure = form.Name(2);
            return WindowText(p.App) == title;
        },
        5000);
    EXPECT(sameTick && TitleMiB(title) >= 0 && IsFigure(figure, rows[1].Prefix) &&
               std::atoll(figure.c_str() + std::strlen(rows[1].Prefix)) == TitleMiB(title),
           "child 2 is \"%s\", the title of the same tick \"%s\"", figure.c_str(), title.c_str());

    // The amount box: editable text named by the label in front of it, from
    // its parent's list and from its own window (as a focus event leads to it).
    RECT editRect;
    GetWindowRect(p.Edit, &editRect);
    msaa::Object fromParent = form.Child(8, &hr);
    EXPECT(fromParent, "get_accChild(8) gave no object (0x%08lx)", static_cast<unsigned long>(hr));
    msaa::Object fromWindow = msaa::Object::FromWindow(p.Edit, OBJID_CLIENT, &hr);
    EXPECT(fromWindow, "AccessibleObjectFromWindow(box) failed: 0x%08lx", static_cast<unsigned long>(hr));
    for (const msaa::Object* box : {&fromParent, &fromWindow}) {
        if (!*box) continue;
        const char* how = box == &fromParent ? "from the form" : "from its window";
        EXPECT(box->Name() == "Try to free  :", "the box %s is named \"%s\"", how, box->Name().c_str());
        EXPECT(box->Role() == ROLE_SYSTEM_TEXT, "the box %s has role %ld", how, box->Role());
        EXPECT(box->Value() == WindowText(p.Edit), "the box %s has the value \"%s\", it shows \"%s\"", how,
               box->Value().c_str(), WindowText(p.Edit).c_str());
        const RECT r = box->Location();
        EXPECT(EqualRect(&r, &editRect), "the box %s at %ld, %ld - %ld, %ld, its window at %ld, %ld - %ld, %ld", how,
               r.left, r.top, r.right, r.bottom, editRect.left, editRect.top, editRect.right, editRect.bottom);
    }
    EXPECT(form.Name(8) == "Try to free  :", "child 8 is named \"%s\"", form.Name(8).c_str());

    // Figures change as the memory moves: a name change for the label whose
    // caption changed, none for the labels whose caption stays (the machine's
    // total, the address space, the box's label).
    NameChanges seen;
    seen.Form = p.Form;
    watchedNames = &seen;
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, OnNameChange,
                                         p.Info.dwProcessId, 0, WINEVENT_OUTOFCONTEXT);
    EXPECT(hook != nullptr, "SetWinEventHook failed (%lu)", GetLastError());
    const std::string before = form.Name(2);
    const ULONGLONG start = GetTickCount64();
    const auto sawChild2 = [&] { return std::count(seen.Children.begin(), seen.Children.end(), 2L) > 0; };
    // Read while the memory is still held: once it is given back the figure
    // may well return to the MiB it started from.
    std::string during = before;
    PumpWhileMemoryMoves(
        [&] {
            if (!sawChild2()) return false;
            during = form.Name(2);
            return during != before;
        },
        10000);
    const bool changed = sawChild2();
    // Three more ticks, the memory left alone.
    const ULONGLONG quiet = GetTickCount64() + 1500;
    WaitFor(
        [&] {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            return GetTickCount64() >= quiet;
        },
        5000);
    const long ticks = static_cast<long>((GetTickCount64() - start) / 500) + 2;
    const std::string after = form.Name(2);
    if (hook) UnhookWinEvent(hook);
    watchedNames = nullptr;
    std::printf("name changes for the form's children:");
    for (LONG c : seen.Children) std::printf(" %ld", c);
    std::printf("; %d for other objects; \"%s\" -> \"%s\" -> \"%s\"\n", seen.Others, before.c_str(), during.c_str(),
                after.c_str());
    EXPECT(changed, "no EVENT_OBJECT_NAMECHANGE for child 2 reached this process (\"%s\" -> \"%s\")", before.c_str(),
           after.c_str());
    if (changed)
        EXPECT(during != before, "child 2 still read \"%s\" after its name-change event, the memory moving",
               during.c_str());
    for (LONG c : seen.Children) EXPECT(c >= 1 && c <= 7, "a name change for child %ld", c);
    for (long still : {1L, 5L, 7L})
        EXPECT(std::count(seen.Children.begin(), seen.Children.end(), still) == 0,
               "a name change for child %ld \"%s\", whose caption stays", still, form.Name(still).c_str());
    EXPECT(std::count(seen.Children.begin(), seen.Children.end(), 2L) <= ticks,
           "%ld name changes for child 2 in %ld ticks",
           static_cast<long>(std::count(seen.Children.begin(), seen.Children.end(), 2L)), ticks);

    // The about box: its client area holds the panel, which holds the
    // heading and the nine lines.
    EXPECT(Choose(p, 3), "the popup menu did not open or close");
    HWND about = nullptr;
    EXPECT(WaitFor([&] { return (about = AboutBox(p)) != nullptr; }, 5000), "no window \"About\"");
    if (!about) return 1;
    msaa::Object box = msaa::Object::FromWindow(about, OBJID_CLIENT, &hr);
    EXPECT(box, "AccessibleObjectFromWindow(about box) failed: 0x%08lx", static_cast<unsigned long>(hr));
    if (!box) return 1;
    EXPECT(box.Name() == "About", "the about box's client area is named \"%s\"", box.Name().c_str());
    EXPECT(box.ChildCount() == 1, "the about box has %ld children, expected the panel", box.ChildCount());
    msaa::Object panel = box.Child(1, &hr);
    EXPECT(panel, "get_accChild(1) of the about box gave no object (0x%08lx)", static_cast<unsigned long>(hr));
    if (!panel) return 1;
    EXPECT(panel.ChildCount() == 10, "the panel has %ld children, expected the heading and nine lines",
           panel.ChildCount());
    struct Line {
        const char* Name;
        int Left, Top;
    } lines[] = {{"Memory Watch", 38, 1},
                 {"Brevania - Vellmar", 8, 44},
                 {"14 Quillon Row, Vellmar 40217", 8, 60},
                 {"Tel/Fax : +00 555 0142 / +00 555 0143", 8, 76},
                 {"EMail : hello@pelvorin.example", 8, 92},
                 {"Web  : www.pelvorin.example", 8, 108},
                 {"Product : Pelvorin", 8, 130},
                 {"Version : " PELVORIN_VERSION_STRING, 8, 146},
                 {"Copyright : (c) 2026 Pelvorin Works", 8, 162},
                 {"Comments : ", 8, 178}};
    POINT boxOrigin{0, 0};
    ClientToScreen(about, &boxOrigin);
    for (int i = 0; i < 10; ++i) {
        const long id = i + 1;
        EXPECT(panel.Name(id) == lines[i].Name, "about box line %ld is named \"%s\", expected \"%s\"", id,
               panel.Name(id).c_str(), lines[i].Name);
        EXPECT(panel.Role(id) == ROLE_SYSTEM_STATICTEXT, "about box line %ld: role %ld", id, panel.Role(id));
        const RECT r = panel.Location(id);
        EXPECT(r.left == boxOrigin.x + S(lines[i].Left) && r.top == boxOrigin.y + S(lines[i].Top) && r.right > r.left &&
                   r.bottom > r.top,
               "about box line %ld at %ld, %ld - %ld, %ld, expected it from %ld, %ld", id, r.left, r.top, r.right,
               r.bottom, boxOrigin.x + S(lines[i].Left), boxOrigin.y + S(lines[i].Top));
    }
    PostMessageA(about, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT(WaitFor([&] { return !IsWindow(about); }, 5000), "the about box did not close");
    // The box is gone: what this process still holds of it answers an
    // error, and the program goes on.
    LONG n = 0;
    const HRESULT gone = panel->get_accChildCount(&n);
    EXPECT(FAILED(gone), "the closed box's panel still answers (0x%08lx, %ld children)",
           static_cast<unsigned long>(gone), n);
    EXPECT(form.ChildCount() == 8, "the form's object stopped answering after the about box closed");
    return failures ? 1 : 0;
}

// Real key presses (SendInput), as the user types them into the window in front.
void Press(std::initializer_list<WORD> chord) {
    std::vector<INPUT> in;
    for (WORD key : chord) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = key;
        in.push_back(i);
    }
    for (auto it = chord.end(); it != chord.begin();) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = *--it;
        i.ki.dwFlags = KEYEVENTF_KEYUP;
        in.push_back(i);
    }
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

HWND ShownMenu() {
    HWND menu = FindWindowA("#32768", nullptr);
    return menu && IsWindowVisible(menu) ? menu : nullptr;
}

// Opens a context menu with the keys, reads where it stands, closes it
// with Escape. An empty rectangle when none opened.
RECT MenuFromKeys(std::initializer_list<WORD> chord) {
    Press(chord);
    HWND menu = nullptr;
    RECT r{};
    if (!WaitFor([&] { return (menu = ShownMenu()) != nullptr; }, 5000)) return r;
    GetWindowRect(menu, &r);
    Press({VK_ESCAPE});
    WaitFor([&] { return !ShownMenu(); }, 5000);
    return r;
}

// The box's whole text is selected (EM_GETSEL answers across processes
// when given no pointers).
bool WholeTextSelected(HWND edit) {
    const DWORD sel = static_cast<DWORD>(SendMessageA(edit, EM_GETSEL, 0, 0));
    return LOWORD(sel) == 0 && HIWORD(sel) == WindowText(edit).size() && HIWORD(sel) > 0;
}

// The keyboard alone: the box opens with the proposal selected, so "100"
// typed replaces it, and Enter (100 MiB made resident and freed, the focus
// moved to the form) leaves "100" in the box; Tab brings the focus back, the text
// selected. In the box, Shift+F10 and the Menu key open the box's own edit
// menu; after Enter they open the program's popup at the form's corner,
// whose "About" opens the about box, and Escape closes the box.
int CheckKeyboard(Program& p) {
    if (!p.WaitForApplicationWindow() || !p.Edit) return std::printf("no first tick or no edit box\n"), 1;
    EXPECT(WaitFor([&] { return GetForegroundWindow() == p.Form && p.FocusedWindow() == p.Edit; }, 5000),
           "the form is not in front with the focus in the box");
    EXPECT(WaitFor([&] { return WindowText(p.Edit) != "0" && WholeTextSelected(p.Edit); }, 5000),
           "the proposal \"%s\" is not selected", WindowText(p.Edit).c_str());
    Press({'1'});
    Press({'0'});
    Press({'0'});
    if (!WaitFor([&] { return WindowText(p.Edit) == "100"; }, 5000))
        // Enter would free what the box holds instead.
        return std::printf("FAIL: typing 100 over the proposal made \"%s\"\n", WindowText(p.Edit).c_str()), 1;
    // What Enter makes resident shows in the process's peak working set
    // (under Wine the kernel's high-water mark of the Linux process).
    const PROCESS_MEMORY_COUNTERS before = MemoryOf(p.Info.hProcess);
    Press({VK_RETURN});
    EXPECT(WaitFor([&] { return p.FocusedWindow() == p.Form && IsWindowEnabled(p.Edit); }, 15000),
           "after Enter on 100 the box is not enabled again with the focus on the form");
    EXPECT(WindowText(p.Edit) == "100", "after Enter the box reads \"%s\"", WindowText(p.Edit).c_str());
    const long long grown = (static_cast<long long>(MemoryOf(p.Info.hProcess).PeakWorkingSetSize) -
                             static_cast<long long>(before.PeakWorkingSetSize)) /
                            1048576;
    std::printf("Enter on \"100\": the peak working set grew by %lld MiB\n", grown);
    EXPECT(grown >= 95 && grown < 120, "Enter on \"100\" made %lld MiB resident, not 100", grown);
    Press({VK_TAB});
    EXPECT(WaitFor([&] { return p.FocusedWindow() == p.Edit && WholeTextSelected(p.Edit); }, 5000),
           "Tab did not bring the focus to the box with \"100\" selected");
    POINT corner{0, 0};
    ClientToScreen(p.Form, &corner);
    RECT boxMenus[2];
    int k = 0;
    for (auto chord : {std::initializer_list<WORD>{VK_SHIFT, VK_F10}, std::initializer_list<WORD>{VK_APPS}}) {
        const char* keys = k == 0 ? "Shift+F10" : "the Menu key";
        const RECT r = boxMenus[k++] = MenuFromKeys(chord);
        EXPECT(!IsRectEmpty(&r), "%s in the box opened no menu", keys);
        EXPECT(p.FocusedWindow() == p.Edit, "after %s and Escape the focus is not in the box", keys);
    }
    // Enter on "0": nothing is freed, and the focus goes to the form.
    SendMessageA(p.Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("0"));
    Press({VK_RETURN});
    EXPECT(WaitFor([&] { return p.FocusedWindow() == p.Form; }, 5000), "after Enter the focus is not on the form");
    k = 0;
    for (auto chord : {std::initializer_list<WORD>{VK_SHIFT, VK_F10}, std::initializer_list<WORD>{VK_APPS}}) {
        const char* keys = k == 0 ? "Shift+F10" : "the Menu key";
        const RECT& boxMenu = boxMenus[k++];
        const RECT r = MenuFromKeys(chord);
        std::printf("%s: the box's menu %ld px high, the form's %ld px at %ld, %ld\n", keys,
                    boxMenu.bottom - boxMenu.top, r.bottom - r.top, r.left, r.top);
        EXPECT(!IsRectEmpty(&r), "%s on the form opened no menu", keys);
        if (IsRectEmpty(&r)) continue;
        // At the client area's corner (the window manager may shift it a little).
        EXPECT(std::abs(r.left - corner.x) <= 4 && std::abs(r.top - corner.y) <= 4,
               "%s: the menu at %ld, %ld, the client area's corner at %ld, %ld", keys, r.left, r.top, corner.x,
               corner.y);
        // Not the box's edit menu, which has more items than the program's four.
        EXPECT(IsRectEmpty(&boxMenu) || r.bottom - r.top < boxMenu.bottom - boxMenu.top,
               "%s: the form's menu is %ld px high, the box's %ld", keys, r.bottom - r.top,
               boxMenu.bottom - boxMenu.top);
        // "On Top", "Normal", the separator (skipped), "About": the about box,
        // which Escape closes as a dialog box.
        Press(chord);
        EXPECT(WaitFor([] { return ShownMenu() != nullptr; }, 5000), "%s did not open the menu again", keys);
        for (int i = 0; i < 3; ++i) Press({VK_DOWN});
        Press({VK_RETURN});
        HWND about = nullptr;
        EXPECT(WaitFor([&] { return (about = AboutBox(p)) != nullptr; }, 5000), "%s, Down x3, Enter: no about box",
               keys);
        if (!about) continue;
        EXPECT(WaitFor([&] { return GetForegroundWindow() == about; }, 5000), "the about box is not in front");
        Press({VK_ESCAPE});
        EXPECT(WaitFor([&] { return !IsWindow(about); }, 5000), "Escape did not close the about box");
        EXPECT(WaitFor([&] { return IsWindowEnabled(p.Form) && GetForegroundWindow() == p.Form; }, 5000),
               "the form is not enabled and in front after the box closed");
        // The about box's own check opened and closed it by the menu, not the keys.
        WaitFor([&] { return p.FocusedWindow() == p.Form; }, 2000);
    }
    return failures ? 1 : 0;
}

// ---- the focus as a screen reader hears of it ----

// EVENT_OBJECT_FOCUS as a screen reader receives it, out of context on a
// thread of its own, which reads the focused object's value as it is told.
struct FocusEvent {
    DWORD Pid;
    HWND Wnd;
    std::string Value;  // get_accValue of the object the event names
    HRESULT Hr;
};
struct FocusListener {
    std::mutex M;
    std::vector<FocusEvent> Seen;
    std::thread Thread;
    DWORD ThreadId = 0;
    std::atomic<bool> Ready{false};

    void Start() {
        Thread = std::thread([this] {
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            MSG m;
            PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue
            ThreadId = GetCurrentThreadId();
            HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, OnFocus, 0, 0,
                                                 WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
            if (!hook) std::printf("SetWinEventHook failed (%lu)\n", GetLastError());
            Ready = true;
            while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
            if (hook) UnhookWinEvent(hook);
            CoUninitialize();
        });
        WaitFor([this] { return Ready.load(); }, 5000);
    }
    void Stop() {
        if (!Thread.joinable()) return;
        PostThreadMessageA(ThreadId, WM_QUIT, 0, 0);
        Thread.join();
    }
    std::vector<FocusEvent> Copy() {
        const std::lock_guard<std::mutex> hold(M);
        return Seen;
    }

    static void CALLBACK OnFocus(HWINEVENTHOOK, DWORD, HWND wnd, LONG object, LONG child, DWORD, DWORD);
};
FocusListener* focusListener = nullptr;

void CALLBACK FocusListener::OnFocus(HWINEVENTHOOK, DWORD, HWND wnd, LONG object, LONG child, DWORD, DWORD) {
    if (!focusListener) return;
    FocusEvent e{0, wnd, {}, S_OK};
    GetWindowThreadProcessId(wnd, &e.Pid);
    IAccessible* acc = nullptr;
    VARIANT id;
    VariantInit(&id);
    e.Hr = AccessibleObjectFromEvent(wnd, static_cast<DWORD>(object), static_cast<DWORD>(child), &acc, &id);
    if (SUCCEEDED(e.Hr) && acc) {
        const msaa::Object o(acc);
        e.Value = o.Value(id.vt == VT_I4 ? id.lVal : CHILDID_SELF, &e.Hr);
    }
    const std::lock_guard<std::mutex> hold(focusListener->M);
    focusListener->Seen.push_back(e);
}

// When the window opens, a screen reader is told of the focus on the amount
// box with the proposal already in it: an EVENT_OBJECT_FOCUS for the box
// whose object, read as the event arrives, has the proposal as its value.
int CheckFocusEvent(Program& p) {
    if (!p.WaitForApplicationWindow() || !p.Edit) return std::printf("no first tick or no edit box\n"), 1;
    std::string proposal;
    EXPECT(WaitFor(
               [&] {
                   proposal = WindowText(p.Edit);
                   return !proposal.empty() && proposal != "0";
               },
               5000),
           "no proposal in the box");
    const auto told = [&] {
        for (const FocusEvent& e : focusListener->Copy())
            if (e.Pid == p.Info.dwProcessId && e.Wnd == p.Edit && e.Value == proposal) return true;
        return false;
    };
    if (!WaitFor(told, 5000)) {
        ++failures;
        std::printf(
            "FAIL: no focus event for the box with the proposal \"%s\" as its value; the program's focus "
            "events:\n",
            proposal.c_str());
        for (const FocusEvent& e : focusListener->Copy())
            if (e.Pid == p.Info.dwProcessId)
                std::printf("  window %p (%s), value \"%s\" (0x%08lx)\n", static_cast<void*>(e.Wnd),
                            e.Wnd == p.Edit   ? "the box"
                            : e.Wnd == p.Form ? "the form"
                                              : "another",
                            e.Value.c_str(), static_cast<unsigned long>(e.Hr));
    }
    return failures ? 1 : 0;
}

// What the amount box shows, read through the form's device context (the
// box's own gives black here, from another process): its client area.
struct BoxShot {
    explicit BoxShot(Program& p) {
        RECT r;
        GetClientRect(p.Edit, &r);
        MapWindowPoints(p.Edit, p.Form, reinterpret_cast<POINT*>(&r), 2);
        Width = r.right - r.left;
        Height = r.bottom - r.top;
        if (Width <= 0 || Height <= 0) return;
        // Not clipped to the form's own pixels: the child windows' are wanted.
        HDC form = GetDCEx(p.Form, nullptr, DCX_CACHE);
        HDC mem = CreateCompatibleDC(form);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = Width;
        bi.bmiHeader.biHeight = -Height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(mem, 0, 0, Width, Height, form, r.left, r.top, SRCCOPY);
        GdiFlush();
        const auto* px = static_cast<const std::uint32_t*>(bits);
        Pixels.assign(px, px + static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height));
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        ReleaseDC(p.Form, form);
    }
    bool Dark(int x, int y) const {
        const std::uint32_t px =
            Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)];
        return ((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF) < 3 * 96;
    }
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;
};

// The amount box's text at the screen's DPI: its digits stand at least 60%
// of the scaled font's character height (11 px at 96 dpi), whatever face
// draws them.
int CheckAmountFont(Program& p) {
    if (!p.WaitForApplicationWindow() || !p.Edit) return std::printf("no first tick or no edit box\n"), 1;
    SendMessageA(p.Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("888"));
    int top = -1, bottom = -1, width = 0, height = 0, background = 0;
    WaitFor(
        [&] {
            const BoxShot shot(p);
            top = bottom = -1;
            width = shot.Width;
            height = shot.Height;
            background = 0;
            // A row of the digits holds dark pixels of all three; the caret,
            // a line one or two pixels wide, is not counted.
            for (int y = 0; y < shot.Height; ++y) {
                int dark = 0;
                for (int x = 0; x < shot.Width; ++x) dark += shot.Dark(x, y);
                if (dark >= 4) {
                    if (top < 0) top = y;
                    bottom = y;
                }
                background += shot.Width - dark;
            }
            return top >= 0 && background > shot.Width * shot.Height / 2;
        },
        5000);
    const int ink = top < 0 ? 0 : bottom - top + 1;
    std::printf("the digits are %d px high in the %d x %d px box at %d dpi\n", ink, width, height, screenDpi);
    EXPECT(background > width * height / 2, "the box's client area is mostly dark: read wrongly");
    EXPECT(ink * 10 >= S(11) * 6 && ink < height, "the digits are %d px high, the font's characters %d", ink, S(11));
    return failures ? 1 : 0;
}

// ---- staying alive during a release (KeepAliveApp) ----

using keepalive::CountLines;
using keepalive::Ended;
using keepalive::LogLines;

// The text of another process's window as the system holds it: no message
// is sent, so it can be read while the program is busy.
std::string HeldText(HWND wnd) {
    char text[256] = "";
    GetWindowTextA(wnd, text, sizeof text);
    return text;
}

struct Watched {
    bool Started = false, Ended = false;
    bool Hung = false;        // IsHungAppWindow was TRUE at some poll
    bool TitleMoved = false;  // the application title changed during the call
    bool TicksAfter = false;  // the title changed again after it
    int Commits = 0;          // "commit start" lines, once the queue is handled
    int StatusDuring = 0;     // status reads between commit start and end
    double Seconds = 0;       // how long the call ran, as the driver saw it
    std::string Titles;       // the titles seen during the call
};

// Starts KeepAliveApp, waits for its ticks, types AMOUNT and Enter into the
// box, and watches the call from outside: IsHungAppWindow on the form and on
// the application window every 100 ms, the title, and the log. Keys are
// posted to the box during the call ("1", Enter: acted on, they would start
// another release once the box is enabled again).
Watched WatchRelease(const char* exe, const char* mode, bool keepAlive, long long amountMiB) {
    Watched w;
    char dir[MAX_PATH] = "";
    GetTempPathA(sizeof dir, dir);
    const std::string log = std::string(dir) + "keepalive-" + std::to_string(GetCurrentProcessId()) + "-" + mode +
                            (keepAlive ? "" : "-off") + ".log";
    DeleteFileA(log.c_str());
    Program p;
    if (!p.Start(exe, "\"" + log + "\" " + mode + (keepAlive ? "" : " --no-keepalive"))) return w;
    HWND app = p.WaitForApplicationWindow();
    EXPECT(app && p.Edit, "no application window or no edit box");
    if (!app || !p.Edit) return w;
    const std::string firstTitle = HeldText(app);
    EXPECT(WaitFor([&] { return HeldText(app) != firstTitle; }, 10000), "no tick changed the title \"%s\"",
           firstTitle.c_str());
    const std::string amount = std::to_string(amountMiB);
    SendMessageA(p.Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(amount.c_str()));
    PostMessageA(p.Edit, WM_CHAR, 13, 1);
    w.Started = WaitFor([&] { return CountLines(LogLines(log), "commit start") > 0; }, 20000);
    EXPECT(w.Started, "%s: the release did not start", mode);
    if (!w.Started) return w;
    const ULONGLONG start = GetTickCount64();
    const std::string title = HeldText(app);
    PostMessageA(p.Edit, WM_CHAR, '1', 1);
    PostMessageA(p.Edit, WM_CHAR, 13, 1);
    w.Ended = WaitFor(
        [&] {
            // Title and hung state taken first, the log read after: what was
            // seen while the log still shows the call running came during it.
            const bool hung = IsHungAppWindow(p.Form) || IsHungAppWindow(app);
            const std::string now = HeldText(app);
            const std::vector<std::string> lines = LogLines(log);
            if (Ended(lines) > 0) return true;
            if (hung) w.Hung = true;
            if (now != title) {
                w.TitleMoved = true;
                if (w.Titles.find("\"" + now + "\"") == std::string::npos) w.Titles += " \"" + now + "\"";
            }
            return false;
        },
        120000);
    w.Seconds = static_cast<double>(GetTickCount64() - start) / 1000.0;
    EXPECT(w.Ended, "%s: the release did not end", mode);
    // Two more ticks: the loop runs again and has handled what was queued.
    for (int tick = 0; tick < 2; ++tick) {
        const std::string before = HeldText(app);
        if (!WaitFor([&] { return HeldText(app) != before; }, 30000)) break;
        w.TicksAfter = tick == 1;
    }
    // A second release started by the queued keys runs to its end first.
    WaitFor(
        [&] {
            const std::vector<std::string> lines = LogLines(log);
            return CountLines(lines, "commit start") == Ended(lines);
        },
        30000);
    const std::vector<std::string> lines = LogLines(log);
    w.Commits = CountLines(lines, "commit start");
    w.StatusDuring = keepalive::StatusDuringCalls(lines);
    std::printf("%s%s: %.1f s; hung %d, title \"%s\" moved %d%s, ticks after %d, commits %d, status reads during %d\n",
                mode, keepAlive ? "" : " without keep-alive", w.Seconds, w.Hung, title.c_str(), w.TitleMoved,
                w.Titles.c_str(), w.TicksAfter, w.Commits, w.StatusDuring);
    DeleteFileA(log.c_str());
    return w;
}

// The 8 s release of a slow memory system: never hung, no tick, the keys
// typed meanwhile dropped. Without the keep-alive the same watch sees the
// window hung and the keys acted on afterwards, which shows it can.
int CheckAlive(const char* exe) {
    const Watched on = WatchRelease(exe, "slow", true, 100);
    EXPECT(on.Ended && !on.Hung, "IsHungAppWindow reported the window hung during the release");
    EXPECT(on.Ended && !on.TitleMoved && on.StatusDuring == 0, "a tick was handled during the release");
    EXPECT(on.TicksAfter, "the ticks did not resume after the release");
    EXPECT(on.Commits == 1, "%d releases: the keys typed during the first were acted on", on.Commits);
    const Watched off = WatchRelease(exe, "slow", false, 100);
    EXPECT(off.Ended && off.Hung, "without the keep-alive the window was never seen hung: the check sees nothing");
    EXPECT(off.Commits == 2, "without the keep-alive %d releases: the queued keys were not seen acted on", off.Commits);
    return failures ? 1 : 0;
}

// A real release that takes several seconds here (about 3 s a GiB under Wine).
int CheckAliveReal(const char* exe) {
    const long long amount = std::min(2048LL, driven::AvailPhysMiB() / 4);
    const Watched w = WatchRelease(exe, "real", true, amount);
    EXPECT(w.Ended && !w.Hung, "IsHungAppWindow reported the window hung during the %lld MiB release", amount);
    EXPECT(w.Ended && !w.TitleMoved && w.StatusDuring == 0, "a tick was handled during the release");
    EXPECT(w.Commits == 1, "%d releases", w.Commits);
    return failures ? 1 : 0;
}

int CheckClose(Program& p) {
    PostMessageA(p.Form, WM_CLOSE, 0, 0);
    const DWORD waited = WaitForSingleObject(p.Info.hProcess, 10000);
    EXPECT(waited == WAIT_OBJECT_0, "the program did not end after WM_CLOSE");
    DWORD code = 1;
    GetExitCodeProcess(p.Info.hProcess, &code);
    EXPECT(code == 0, "exit code %lu", code);
    return failures ? 1 : 0;
}

// The command line beside a running window, from cmd as a user types it:
// "pelvorin ARGS" (Pelvorin.com, found on PATH beside the exe) while the
// form runs behind a window of the driver's own, which has the foreground.
// After each command the driver's window still has it, the form is still
// below it in the z-order, where it was and answering, its title still
// ticking, no second Pelvorin.exe was started and no single-instance mark
// set. Last, "pelvorin" with no arguments opens a second window.
const char* programPath = nullptr;

LRESULT CALLBACK FrontProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

void PumpFor(HANDLE process, DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return;
        if (MsgWaitForMultipleObjects(process ? 1 : 0, process ? &process : nullptr, FALSE,
                                      static_cast<DWORD>(end - now), QS_ALLINPUT) == WAIT_OBJECT_0)
            return;
    }
}

// Where WND stands among the top-level windows, 0 the topmost; -1 if absent.
int ZIndex(HWND wnd) {
    int i = 0;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT), ++i)
        if (w == wnd) return i;
    return -1;
}

// How many processes run the exe named `name` (case ignored).
int ProcessesNamed(const char* name) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32 e{};
    e.dwSize = sizeof e;
    int n = 0;
    for (BOOL ok = Process32First(snap, &e); ok; ok = Process32Next(snap, &e))
        if (lstrcmpiA(e.szExeFile, name) == 0) ++n;
    CloseHandle(snap);
    return n;
}

// A visible "Pelvorin" form of a process other than Pid. A plain function,
// not a lambda: on i686 the callback is stdcall.
struct OtherForm {
    DWORD Pid;
    HWND Found;
};
BOOL CALLBACK FindOtherForm(HWND w, LPARAM lp) {
    auto* o = reinterpret_cast<OtherForm*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    RECT r;
    if (pid != o->Pid && IsWindowVisible(w) && GetClientRect(w, &r) && r.right > 0 && WindowText(w) == "Pelvorin") {
        o->Found = w;
        return FALSE;
    }
    return TRUE;
}

int CheckConsole(Program& p) {
    if (!p.WaitForApplicationWindow()) return std::printf("the title never showed the figure\n"), 1;
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrontProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PelvorinDriverFront";
    RegisterClassA(&wc);
    RECT formRect;
    GetWindowRect(p.Form, &formRect);
    // Beside the form, not over it: the z-order, not the covering, is read.
    HWND front = CreateWindowExA(0, wc.lpszClassName, "driver front", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 formRect.right + 40, formRect.top, 240, 120, nullptr, nullptr, wc.hInstance, nullptr);
    if (!front) return std::printf("cannot create the driver's window\n"), 1;
    const bool ahead = WaitFor([&] {
        PumpFor(nullptr, 0);
        if (GetForegroundWindow() != front) SetForegroundWindow(front);
        return GetForegroundWindow() == front && ZIndex(front) < ZIndex(p.Form);
    });
    if (!ahead) return std::printf("the driver's window did not get the foreground ahead of the form\n"), 1;
    FormState start;
    if (!testwait::Settled([&](FormState& st) { return ReadState(p.Form, st); }, &start))
        return std::printf("the form did not come to rest\n"), 1;

    // PATH: the exe's folder first, as an unpacked zip on PATH would be.
    std::string folder = programPath;
    if (!folder.empty() && folder[0] == '/') {
        folder = "Z:" + folder;
        for (char& c : folder)
            if (c == '/') c = '\\';
    }
    folder.erase(folder.find_last_of('\\'));
    char path[32767] = "";
    GetEnvironmentVariableA("PATH", path, sizeof path);
    SetEnvironmentVariableA("PATH", (folder + ";" + path).c_str());
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);

    const struct {
        const char* Args;
        DWORD Code;
    } commands[] = {{"--print", 0}, {"--print --json", 0}, {"--free 16", 0},         {"--autostart status", 0},
                    {"--help", 0},  {"--version", 0},      {"--free notanumber", 2}, {"--no-such-option", 2}};
    for (const auto& c : commands) {
        std::string line = std::string("cmd.exe /c \"pelvorin ") + c.Args + " > pelvorin-console.txt 2>&1\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, temp, &si, &pi)) {
            EXPECT(false, "cannot run %s (error %lu)", line.c_str(), GetLastError());
            continue;
        }
        // The driver's window keeps answering meanwhile, as a user's would.
        PumpFor(pi.hProcess, 20000);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(pi.hProcess, &code);
        if (code == STILL_ACTIVE) TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        EXPECT(code == c.Code, "pelvorin %s: %s %lu, not %lu", c.Args,
               code == STILL_ACTIVE ? "still running after 20 s, exit code" : "exit code", code, c.Code);
        EXPECT(ProcessesNamed("Pelvorin.exe") == 1, "pelvorin %s: %d Pelvorin.exe running, not the one", c.Args,
               ProcessesNamed("Pelvorin.exe"));
        // The single-instance guard's mark (the program runs without the
        // guard: nobody may have set it).
        EXPECT(GlobalFindAtomA("OnlyOnePelvorin") == 0, "pelvorin %s: the guard's mark OnlyOnePelvorin is set", c.Args);
        EXPECT(GetForegroundWindow() == front, "pelvorin %s: the foreground went to %p (\"%s\")", c.Args,
               static_cast<void*>(GetForegroundWindow()), WindowText(GetForegroundWindow()).c_str());
        EXPECT(ZIndex(front) < ZIndex(p.Form), "pelvorin %s: the form came ahead of the driver's window (%d, %d)",
               c.Args, ZIndex(p.Form), ZIndex(front));
        FormState now;
        EXPECT(ReadState(p.Form, now) && now == start && !IsIconic(p.Form),
               "pelvorin %s: the form moved, hid or changed band: %ld,%ld %s", c.Args, now.Place.left, now.Place.top,
               now.OnTop ? "topmost" : "");
        EXPECT(WindowText(p.Form) == "Pelvorin", "pelvorin %s: the form's caption is \"%s\"", c.Args,
               WindowText(p.Form).c_str());
    }
    // Still refreshing: the title is rewritten on the next ticks (a tick
    // that finds the same figure leaves the text as it was, so a changed
    // figure is not asked for; the form answering its messages is).
    EXPECT(TitleMiB(WindowText(p.App)) > 0, "the title is \"%s\"", WindowText(p.App).c_str());
    EXPECT(WaitForSingleObject(p.Info.hProcess, 0) == WAIT_TIMEOUT, "the program ended");

    // With nothing to do on the command line, "pelvorin" opens a window:
    // it starts Pelvorin.exe and returns at once.
    {
        std::string line = "cmd.exe /c pelvorin";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        EXPECT(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, temp, &si, &pi), "cannot run %s",
               line.c_str());
        PumpFor(pi.hProcess, 20000);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(pi.hProcess, &code);
        if (code == STILL_ACTIVE) TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        EXPECT(code == 0, "pelvorin with no arguments: exit code %lu, not 0 (259: still running)", code);
        OtherForm other{p.Info.dwProcessId, nullptr};
        EXPECT(WaitFor([&] {
                   other.Found = nullptr;
                   EnumWindows(FindOtherForm, reinterpret_cast<LPARAM>(&other));
                   return other.Found != nullptr;
               }),
               "pelvorin with no arguments opened no second window \"Pelvorin\"");
        if (other.Found) {
            PostMessageA(other.Found, WM_CLOSE, 0, 0);
            EXPECT(WaitFor([] { return ProcessesNamed("Pelvorin.exe") == 1; }),
                   "the window \"pelvorin\" opened did not close");
        }
    }
    DestroyWindow(front);
    if (!failures)
        std::printf(
            "%zu commands from cmd: the form stayed behind the foreground window, in place, alone; "
            "\"pelvorin\" alone opened a window\n",
            sizeof commands / sizeof commands[0]);
    return failures ? 1 : 0;
}

// The program's resources: its icon and its version information.
int CheckResources(const char* exe) {
    std::string path = exe;
    if (!path.empty() && path[0] == '/') {
        path = "Z:" + path;
        for (char& c : path)
            if (c == '/') c = '\\';
    }
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT(module != nullptr, "cannot open %s", path.c_str());
    if (!module) return 1;
    HRSRC group = FindResourceA(module, "MAINICON", reinterpret_cast<const char*>(RT_GROUP_ICON));
    EXPECT(group != nullptr, "no icon");
    // The group's directory: a 6-byte header, then 14-byte entries (width,
    // height, colours, 0, planes, bit count, size, resource id).
    const auto* dir = group ? static_cast<const BYTE*>(LockResource(LoadResource(module, group))) : nullptr;
    const DWORD dirSize = group ? SizeofResource(module, group) : 0;
    const int sizes[] = {16, 24, 32, 48, 256};
    const unsigned count = dir && dirSize >= 6 ? dir[4] | dir[5] << 8 : 0;
    EXPECT(count == 5 && dirSize >= 6 + 14 * count, "the icon group has %u images, not 5", count);
    for (unsigned i = 0; i < count && i < 5 && dirSize >= 6 + 14 * count; ++i) {
        const BYTE* entry = dir + 6 + 14 * i;
        const int width = entry[0] ? entry[0] : 256, bits = entry[6] | entry[7] << 8;
        EXPECT(width == sizes[i] && bits == 32, "icon image %u: %d px, %d bits", i, width, bits);
    }
    // Each size loads as itself (the 256 px image is a PNG).
    for (int n : sizes) {
        HICON icon = static_cast<HICON>(LoadImageA(module, "MAINICON", IMAGE_ICON, n, n, 0));
        EXPECT(icon != nullptr, "the icon does not load at %d x %d", n, n);
        if (!icon) continue;
        ICONINFO info{};
        BITMAP bm{};
        if (GetIconInfo(icon, &info)) {
            GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
            if (info.hbmColor) DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
        }
        EXPECT(bm.bmWidth == n, "the %d px icon loads as %ld px", n, bm.bmWidth);
        DestroyIcon(icon);
    }
    // The manifest the loader reads (RT_MANIFEST 1): per-monitor v2 DPI
    // awareness, and the classic controls (no common controls 6).
    HRSRC manifestRes = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    EXPECT(manifestRes != nullptr, "no application manifest");
    const std::string manifest =
        manifestRes ? std::string(static_cast<const char*>(LockResource(LoadResource(module, manifestRes))),
                                  SizeofResource(module, manifestRes))
                    : std::string();
    for (const char* part :
         {">true/pm</dpiAware>", ">PerMonitorV2,PerMonitor</dpiAwareness>", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT(manifest.find(part) != std::string::npos, "the manifest lacks %s", part);
    EXPECT(manifest.find("Common-Controls") == std::string::npos, "the manifest asks for common controls 6");
    FreeLibrary(module);

    DWORD ignored = 0;
    std::vector<char> info(GetFileVersionInfoSizeA(path.c_str(), &ignored));
    EXPECT(!info.empty() && GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()),
           "no version information");
    if (info.empty()) return 1;
    auto value = [&](const char* name) {
        char* text = nullptr;
        UINT length = 0;
        const std::string key = std::string("\\StringFileInfo\\040904E4\\") + name;
        return VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) && text
                   ? std::string(text)
                   : std::string();
    };
    EXPECT(value("ProductName") == "Pelvorin", "ProductName \"%s\"", value("ProductName").c_str());
    // The version the program's form data shows in the about box.
    EXPECT(value("ProductVersion") == PELVORIN_VERSION_STRING && value("FileVersion") == PELVORIN_VERSION_STRING,
           "ProductVersion \"%s\", FileVersion \"%s\"", value("ProductVersion").c_str(), value("FileVersion").c_str());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    EXPECT(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
               fixed->dwFileType == VFT_APP && HIWORD(fixed->dwFileVersionMS) == 1,
           "fixed file information");
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc != 3 && argc != 4)
        return std::printf(
                   "usage: driver "
                   "resources|window|title|amount|ontop|about|screenshot|minimise|close|screenreader|keyboard|"
                   "amountfont|console|focusevent "
                   "PELVORIN.EXE [DPI]\n"
                   "       driver alive|alive-real KEEPALIVEAPP.EXE\n"),
               2;
    if (std::string(argv[1]) == "resources") return CheckResources(argv[2]);
    if (!std::getenv("DISPLAY")) return std::printf("no DISPLAY: skipped\n"), 77;
    // These two drive KeepAliveApp, not Pelvorin.exe.
    if (std::string(argv[1]) == "alive") return CheckAlive(argv[2]);
    if (std::string(argv[1]) == "alive-real") return CheckAliveReal(argv[2]);
    screenDpi = BecomeDpiAware();
    if (argc == 4 && screenDpi != std::atoi(argv[3]))
        return std::printf("the screen is at %d pixels per inch, not %s\n", screenDpi, argv[3]), 1;
    const std::string check = argv[1];
    int (*run)(Program&) = check == "window"         ? CheckWindow
                           : check == "title"        ? CheckTitle
                           : check == "amount"       ? CheckAmount
                           : check == "ontop"        ? CheckOnTop
                           : check == "about"        ? CheckAbout
                           : check == "screenshot"   ? CheckScreenshot
                           : check == "minimise"     ? CheckMinimise
                           : check == "close"        ? CheckClose
                           : check == "screenreader" ? CheckScreenReader
                           : check == "keyboard"     ? CheckKeyboard
                           : check == "amountfont"   ? CheckAmountFont
                           : check == "console"      ? CheckConsole
                           : check == "focusevent"   ? CheckFocusEvent
                                                     : nullptr;
    if (!run) return std::printf("unknown check %s\n", argv[1]), 2;
    MemoryRecord record;
    memoryRecord = &record;
    programPath = argv[2];
    // The focus events are heard from before the program starts.
    FocusListener listener;
    if (run == CheckFocusEvent) {
        focusListener = &listener;
        listener.Start();
    }
    int rc = 1;
    {
        Program p;
        if (p.Start(argv[2])) rc = run(p);
    }
    listener.Stop();
    focusListener = nullptr;
    return rc || failures ? 1 : 0;
}
