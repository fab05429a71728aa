// The Windows tray (os/win32/TrayIcon.cpp) and TAboutComp on it: which
// system calls they make, in which order and with which icon record. The
// calls go to a recorder that answers for the shell and keeps the
// application window's style and visibility; the windows are real, and what
// the system sends arrives as real messages through the icon's window.
// The library's headers before <windows.h>, whose macros share their names.
#include "AboutComp/AboutComp.h"
#include "tests/AboutComp/TrayTestSupport.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/Messages.h"
#include "vcl/Streaming.h"
// After the library's headers: it includes <windows.h>.
#include "tests/win32/PumpUntil.h"

#include "os/win32/TrayIcon.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using traytest::CaseName;
using traytest::Pump;
using traytest::SmallIcon;

using Events = std::vector<std::string>;
using os::win32::WM_TRYICONNOTIFY;

class RecordingCalls : public os::win32::TrayCalls {
public:
    struct Call {
        std::string What;  // "add", "modify", "delete", "setwindowlong", "showwindow"
        NOTIFYICONDATAA Record{};
        HWND Window = nullptr;
        int Index = 0;
        LONG Value = 0;
        // Whether the record's window existed when the call was made.
        bool WindowAlive = false;
    };

    std::vector<Call> Calls;
    Events* Log = nullptr;  // each call described here too, when set
    bool Accept = true;
    // Adds are refused even when Accept holds (an icon that is there already).
    bool RefuseAdds = false;
    POINT MessagePos{0, 0};
    POINT CursorPos{0, 0};
    LONG ExStyle = 0;
    // The application window's WS_VISIBLE, which ShowWindow changes.
    bool Visible = false;
    // Runs inside each ShowWindow, after it is recorded: what the system
    // sends meanwhile (showing a window may activate the program).
    std::function<void(int command)> DuringShowWindow;

    BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data) override {
        static const char* const names[] = {"add", "modify", "delete"};
        Call c;
        c.What = message <= NIM_DELETE ? names[message] : "nim " + std::to_string(message);
        c.Record = *data;
        c.Window = data->hWnd;
        c.WindowAlive = data->hWnd && IsWindow(data->hWnd);
        Record(c);
        return Accept && !(RefuseAdds && message == NIM_ADD);
    }
    LONG SetWindowLongA(HWND wnd, int index, LONG value) override {
        Call c;
        c.What = "setwindowlong";
        c.Window = wnd;
        c.Index = index;
        c.Value = value;
        Record(c);
        const LONG previous = ExStyle;
        if (index == GWL_EXSTYLE) ExStyle = value;
        return previous;
    }
    LONG GetWindowLongA(HWND, int index) override {
        if (index == GWL_STYLE) return Visible ? WS_VISIBLE : 0;
        return index == GWL_EXSTYLE ? ExStyle : 0;
    }
    BOOL ShowWindow(HWND wnd, int command) override {
        Call c;
        c.What = "showwindow";
        c.Window = wnd;
        c.Value = command;
        Record(c);
        const bool was = Visible;
        Visible = command != SW_HIDE;
        if (DuringShowWindow) DuringShowWindow(command);
        return was;
    }
    DWORD GetMessagePos() override { return MAKELONG(MessagePos.x, MessagePos.y); }
    BOOL GetCursorPos(POINT* point) override {
        *point = CursorPos;
        return TRUE;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Call& c : Calls) names.push_back(c.What);
        return names;
    }

private:
    // "add 'tip'", "setwindowlong 128", "showwindow 1", ...
    static std::string Describe(const Call& c) {
        if (c.What == "setwindowlong" || c.What == "showwindow") return c.What + " " + std::to_string(c.Value);
        return c.What + " '" + c.Record.szTip + "'";
    }
    void Record(const Call& c) {
        Calls.push_back(c);
        if (Log) Log->push_back(Describe(c));
    }
};

BOOL CALLBACK CollectWindow(HWND wnd, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(wnd);
    return TRUE;
}

// The top-level windows of this thread, hidden ones too: what a broadcast
// and an activation change reach.
std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Another program became active (false) or this one (true): the system
// sends WM_ACTIVATEAPP to each of the program's top-level windows.
void ActivationChange(bool active) {
    for (HWND wnd : TopLevelWindows()) SendMessageA(wnd, WM_ACTIVATEAPP, active, 0);
}

// The message registered under NAME, posted to every top-level window as
// the shell posts TaskbarCreated (to this program's only: the test's
// broadcast must not reach other programs).
void Broadcast(const char* name = os::win32::TaskbarCreatedName) {
    const UINT msg = RegisterWindowMessageA(name);
    ASSERT_NE(msg, 0u);
    for (HWND wnd : TopLevelWindows()) PostMessageA(wnd, msg, 0, 0);
}

HWND IconWindow(const TAboutComp& c) { return c.TryIconObject() ? os::win32::IconWindow(*c.TryIconObject()) : nullptr; }

// The shell's callback for the component's icon: the mouse message MOUSE.
void Click(const TAboutComp& c, UINT mouse) {
    ASSERT_NE(IconWindow(c), nullptr);
    ASSERT_TRUE(PostMessageA(IconWindow(c), WM_TRYICONNOTIFY, os::win32::IconId, mouse));
}

class TrayCalls : public ::testing::Test {
protected:
    void SetUp() override {
        // The library's classes, which stored form data names.
        Application->Initialize();
        REQUIRE_APPLICATION_WINDOW();
        app = static_cast<HWND>(Application->Handle());
        calls.Log = &events;
        previous = os::win32::SetTrayCalls(&calls);
        comp = new TAboutComp(nullptr);
    }
    void TearDown() override {
        delete comp;
        Pump();
        if (app) os::win32::SetTrayCalls(previous);
    }
    void Clear() {
        Pump();
        events.clear();
        calls.Calls.clear();
    }

    HWND app = nullptr;
    Events events;
    RecordingCalls calls;
    os::win32::TrayCalls* previous = nullptr;
    TAboutComp* comp = nullptr;
};

// ---- the tray on its own ----

TEST_F(TrayCalls, TheRecordIsTheShellsFirstAnsiRecord) {
    TIcon image;
    image.SetData(SmallIcon());
    ASSERT_NE(image.Handle(), nullptr);
    const struct {
        std::string Given, Tip;
    } rows[] = {
        {"abc", "abc"},
        {std::string(70, 'x'), std::string(63, 'x')},  // the field holds 64 bytes with the zero
        {std::string("ab\0cd", 5), "ab"},              // a zero byte ends the tip there
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Tip);
        os::TrayIconData data;
        data.Image = image.Handle();
        data.ToolTip = row.Given;
        auto icon = os::SystemTray().CreateIcon(app, {});
        const HWND wnd = os::win32::IconWindow(*icon);
        ASSERT_NE(wnd, nullptr);
        Clear();
        ASSERT_TRUE(icon->Show(data));
        ASSERT_EQ(calls.Names(), Events{"add"});
        const NOTIFYICONDATAA& r = calls.Calls[0].Record;
        EXPECT_EQ(r.cbSize, NOTIFYICONDATAA_V1_SIZE);
        EXPECT_EQ(r.hWnd, wnd);
        EXPECT_EQ(r.uID, 0u);
        EXPECT_EQ(r.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
        EXPECT_EQ(r.uCallbackMessage, 1025u);
        EXPECT_EQ(r.hIcon, image.Handle());
        EXPECT_EQ(std::string(r.szTip), row.Tip);
        EXPECT_TRUE(icon->Placed());
        // The window is one of its own class, top-level and never shown.
        char cls[64] = "";
        GetClassNameA(wnd, cls, sizeof cls);
        EXPECT_STREQ(cls, os::win32::IconWindowClass);
        EXPECT_EQ(GetAncestor(wnd, GA_PARENT), GetDesktopWindow());
        EXPECT_FALSE(IsWindowVisible(wnd));
        icon.reset();
        EXPECT_EQ(calls.Names(), (Events{"add", "delete"}));
        EXPECT_FALSE(IsWindow(wnd));
    }
}

// What each call does to the shell, and what it says, by the icon's state.
struct IconCase {
    const char* Name;
    bool ShellAccepts;
    std::function<void(os::TrayIcon&)> Setup;  // not recorded
    std::function<bool(os::TrayIcon&)> Act;
    bool Result;
    Events Expected;
    bool PlacedAfter;
};

os::TrayIconData Tip(const char* tip) {
    os::TrayIconData d;
    d.ToolTip = tip;
    return d;
}
void Shown(os::TrayIcon& i) { i.Show(Tip("a")); }
void Fresh(os::TrayIcon&) {}
bool ShowB(os::TrayIcon& i) { return i.Show(Tip("b")); }
bool UpdateB(os::TrayIcon& i) { return i.Update(Tip("b")); }
bool RemoveIt(os::TrayIcon& i) { return i.Remove(); }

const IconCase IconCases[] = {
    {"show adds", true, Fresh, ShowB, true, {"add 'b'"}, true},
    {"a refused show is not placed", false, Fresh, ShowB, false, {"add 'b'"}, false},
    {"a second show is refused and changes nothing", true, Shown, ShowB, false, {}, true},
    {"a show after a refused one adds again", false, Shown, ShowB, false, {"add 'b'"}, false},
    {"update changes the placed icon", true, Shown, UpdateB, true, {"modify 'b'"}, true},
    {"update of an icon never shown asks nothing", true, Fresh, UpdateB, false, {}, false},
    {"update of a refused icon asks nothing", false, Shown, UpdateB, false, {}, false},
    {"remove deletes", true, Shown, RemoveIt, true, {"delete 'a'"}, false},
    {"remove of a refused icon deletes all the same", false, Shown, RemoveIt, false, {"delete 'a'"}, false},
    {"remove of an icon never shown asks nothing", true, Fresh, RemoveIt, false, {}, false},
};

void PrintTo(const IconCase& c, std::ostream* os) { *os << c.Name; }

class IconCalls : public TrayCalls, public ::testing::WithParamInterface<IconCase> {};

TEST_P(IconCalls, AskTheShell) {
    const IconCase& c = GetParam();
    bool told = false;
    os::TrayIconEvents ev;
    ev.OnPlaced = [&] { told = true; };
    ev.OnGone = [&] { told = true; };
    auto icon = os::SystemTray().CreateIcon(app, ev);
    calls.Accept = c.ShellAccepts;
    c.Setup(*icon);
    Clear();
    EXPECT_EQ(c.Act(*icon), c.Result);
    EXPECT_EQ(events, c.Expected);
    EXPECT_EQ(icon->Placed(), c.PlacedAfter);
    Pump();
    EXPECT_FALSE(told) << "an event came from a call";
}

INSTANTIATE_TEST_SUITE_P(Tray, IconCalls, ::testing::ValuesIn(IconCases), CaseName<IconCase>);

// A refused icon is placed by the next notification area with what it was
// last given, and says so; an area that keeps refusing an icon it had
// makes it gone. Each event's handler may destroy the icon.
TEST_F(TrayCalls, TheNextAreaPlacesARefusedIconAndSaysSo) {
    struct Row {
        const char* Name;
        bool DestroyInHandler;
    } rows[] = {{"kept", false}, {"destroyed by the handler", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        std::unique_ptr<os::TrayIcon> icon;
        Events told;
        os::TrayIconEvents ev;
        ev.OnPlaced = [&] {
            told.push_back("placed");
            if (row.DestroyInHandler) icon.reset();
        };
        icon = os::SystemTray().CreateIcon(app, ev);
        const HWND wnd = os::win32::IconWindow(*icon);
        calls.Accept = false;
        EXPECT_FALSE(icon->Show(Tip("first")));
        EXPECT_FALSE(icon->Update(Tip("later")));
        Clear();
        Broadcast();
        Pump();
        EXPECT_EQ(events, Events{"add 'later'"}) << "still refused";
        EXPECT_EQ(told, Events{});
        calls.Accept = true;
        Clear();
        Broadcast();
        Pump();
        EXPECT_EQ(told, Events{"placed"});
        if (row.DestroyInHandler) {
            EXPECT_EQ(events, (Events{"add 'later'", "delete 'later'"}));
            EXPECT_FALSE(IsWindow(wnd));
        } else {
            EXPECT_EQ(events, Events{"add 'later'"});
            EXPECT_TRUE(icon->Placed());
        }
        icon.reset();
    }
}

TEST_F(TrayCalls, AnAreaThatRefusesAnIconItHadMakesItGone) {
    struct Row {
        const char* Name;
        bool DestroyInHandler;
        Events AfterGone;
    } rows[] = {{"kept", false, {}}, {"destroyed by the handler", true, {"delete 'a'"}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        std::unique_ptr<os::TrayIcon> icon;
        Events told;
        os::TrayIconEvents ev;
        ev.OnPlaced = [&] { told.push_back("placed"); };
        ev.OnGone = [&] {
            told.push_back("gone");
            if (row.DestroyInHandler) icon.reset();
        };
        icon = os::SystemTray().CreateIcon(app, ev);
        ASSERT_TRUE(icon->Show(Tip("a")));
        calls.Accept = false;
        Clear();
        Broadcast();
        Pump();
        Events expected{"add 'a'", "modify 'a'"};
        expected.insert(expected.end(), row.AfterGone.begin(), row.AfterGone.end());
        EXPECT_EQ(events, expected);
        EXPECT_EQ(told, Events{"gone"});
        if (row.DestroyInHandler) continue;
        EXPECT_FALSE(icon->Placed());
        calls.Accept = true;
        told.clear();
        Clear();
        Broadcast();
        Pump();
        EXPECT_EQ(events, Events{"add 'a'"});
        EXPECT_EQ(told, Events{"placed"});
        EXPECT_TRUE(icon->Placed());
        icon.reset();
    }
}

// The callback message: which event, which button, and where.
struct MouseCase {
    const char* Name;
    UINT Mouse;
    std::string Expected;  // empty: no event
};

const MouseCase MouseCases[] = {
    {"left up", WM_LBUTTONUP, "click left 321 -45"},
    {"right up", WM_RBUTTONUP, "click right 321 -45"},
    {"middle up", WM_MBUTTONUP, "click middle 321 -45"},
    {"left double click", WM_LBUTTONDBLCLK, "double left 321 -45"},
    {"right double click", WM_RBUTTONDBLCLK, "double right 321 -45"},
    {"a button going down is no click", WM_LBUTTONDOWN, ""},
    {"the pointer moving is no click", WM_MOUSEMOVE, ""},
};

void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.Name; }

class MouseMessages : public TrayCalls, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(MouseMessages, BecomeTheIconsEvents) {
    const MouseCase& c = GetParam();
    Events told;
    auto say = [&](const char* what) {
        return [&told, what](os::TrayButton b, os::TrayPoint at) {
            const char* button = b == os::TrayButton::Left ? "left" : b == os::TrayButton::Right ? "right" : "middle";
            told.push_back(std::string(what) + " " + button + " " + std::to_string(at.X) + " " + std::to_string(at.Y));
        };
    };
    os::TrayIconEvents ev;
    ev.OnClick = say("click");
    ev.OnDoubleClick = say("double");
    auto icon = os::SystemTray().CreateIcon(app, ev);
    ASSERT_TRUE(icon->Show(Tip("a")));
    // A screen left of or above the first one has negative coordinates.
    calls.MessagePos = {321, -45};
    Clear();
    ASSERT_TRUE(PostMessageA(os::win32::IconWindow(*icon), WM_TRYICONNOTIFY, 0, c.Mouse));
    Pump();
    EXPECT_EQ(told, c.Expected.empty() ? Events{} : Events{c.Expected});
    EXPECT_EQ(events, Events{}) << "a click changed the shell or the window";
}

INSTANTIATE_TEST_SUITE_P(Tray, MouseMessages, ::testing::ValuesIn(MouseCases), CaseName<MouseCase>);

// A posted callback carries where the pointer was when it was posted; a
// sent one (from the shell's thread, as Wine's shell sends it) carries no
// place, and the pointer is read when it is handled.
TEST_F(TrayCalls, AClickIsPlacedByHowTheCallbackCame) {
    const struct {
        const char* Name;
        bool Sent;
        std::string Expected;
    } rows[] = {{"posted", false, "right 321 45"}, {"sent from another thread", true, "right -7 600"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Events told;
        os::TrayIconEvents ev;
        ev.OnClick = [&](os::TrayButton b, os::TrayPoint at) {
            told.push_back(std::string(b == os::TrayButton::Right ? "right " : "other ") + std::to_string(at.X) + " " +
                           std::to_string(at.Y));
        };
        auto icon = os::SystemTray().CreateIcon(app, ev);
        ASSERT_TRUE(icon->Show(Tip("a")));
        const HWND wnd = os::win32::IconWindow(*icon);
        calls.MessagePos = {321, 45};
        calls.CursorPos = {-7, 600};
        if (row.Sent) {
            BOOL sent = FALSE;
            std::thread shell([&] { sent = SendNotifyMessageA(wnd, WM_TRYICONNOTIFY, 0, WM_RBUTTONUP); });
            shell.join();
            ASSERT_TRUE(sent);
        } else {
            ASSERT_TRUE(PostMessageA(wnd, WM_TRYICONNOTIFY, 0, WM_RBUTTONUP));
        }
        ASSERT_TRUE(PumpUntil([&] { return !told.empty(); }));
        EXPECT_EQ(told, Events{row.Expected});
    }
}

// During a busy section a click on the icon is input, and dropped: neither
// handled while the work runs nor afterwards, whether the shell posted the
// callback or sent it from its own thread (as Wine's does, handled inside
// the keep-alive's PeekMessage). A click after the section is the icon's.
TEST_F(TrayCalls, AClickDuringABusySectionIsDropped) {
    const struct {
        const char* Name;
        bool Sent;
        UINT Mouse;
    } rows[] = {{"posted", false, WM_LBUTTONUP},
                {"sent from another thread", true, WM_RBUTTONUP},
                {"a double click, posted", false, WM_LBUTTONDBLCLK}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        int told = 0;
        os::TrayIconEvents ev;
        ev.OnClick = [&](os::TrayButton, os::TrayPoint) { ++told; };
        ev.OnDoubleClick = [&](os::TrayButton, os::TrayPoint) { ++told; };
        auto icon = os::SystemTray().CreateIcon(app, ev);
        ASSERT_TRUE(icon->Show(Tip("a")));
        const HWND wnd = os::win32::IconWindow(*icon);
        auto click = [&] {
            if (row.Sent) {
                BOOL sent = FALSE;
                std::thread shell([&] { sent = SendNotifyMessageA(wnd, WM_TRYICONNOTIFY, 0, row.Mouse); });
                shell.join();
                ASSERT_TRUE(sent);
            } else {
                ASSERT_TRUE(PostMessageA(wnd, WM_TRYICONNOTIFY, 0, row.Mouse));
            }
        };
        {
            TBusySection busy;
            click();
            Application->KeepAlive();
            EXPECT_EQ(told, 0) << "handled during the section";
        }
        Pump();
        Pump();
        EXPECT_EQ(told, 0) << "handled after the section";
        click();
        EXPECT_TRUE(PumpUntil([&] { return told == 1; })) << "a click after the section was not the icon's";
    }
}

// The taskbar entry: the application window's whole extended style; a
// shown window is hidden for the change and shown again, unactivated and
// as it was (SW_SHOWNA).
TEST_F(TrayCalls, TheTaskbarEntryIsTheApplicationWindowsStyle) {
    const struct {
        bool Visible, Hidden;
        Events Expected;
        bool HiddenAfter;
    } rows[] = {
        {false, true, {"setwindowlong 128"}, true},
        {false, false, {"setwindowlong 65536"}, true},  // not shown: not on the taskbar either
        {true, true, {"showwindow 0", "setwindowlong 128", "showwindow 8"}, true},
        {true, false, {"showwindow 0", "setwindowlong 65536", "showwindow 8"}, false},
    };
    os::TaskbarEntry& entry = os::SystemTray().Taskbar();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Visible ? "shown, " : "hidden, ") + (row.Hidden ? "hide" : "show"));
        calls.Visible = row.Visible;
        Clear();
        entry.SetHidden(app, row.Hidden);
        EXPECT_EQ(events, row.Expected);
        for (const auto& call : calls.Calls) EXPECT_EQ(call.Window, app);
        for (const auto& call : calls.Calls)
            if (call.What == "setwindowlong") {
                EXPECT_EQ(call.Index, GWL_EXSTYLE);
            }
        EXPECT_EQ(calls.Visible, row.Visible);
        EXPECT_EQ(entry.Hidden(app), row.HiddenAfter);
    }
    Clear();
    entry.BringBack(app);
    EXPECT_EQ(events, Events{"showwindow 1"});
}

// ---- the component on the Windows tray ----

struct SetterCase {
    const char* Name;
    std::function<void(TAboutComp&)> Setup;  // its calls are not recorded
    std::function<void(TAboutComp&)> Act;
    Events Expected;
    std::function<void(TAboutComp&, const RecordingCalls&)> Check;
    // The application window is shown (from before Setup).
    bool AppVisible = false;
};

const std::string Long70(70, 'x');
const std::string Exactly62(62, 'y');

void Activate(TAboutComp& c) { c.SetTryIconActive(true); }
void Nothing(TAboutComp&) {}
void NoCheck(TAboutComp&, const RecordingCalls&) {}

const SetterCase SetterCases[] = {
    {"activating hides the taskbar entry, then adds",
     Nothing,
     Activate,
     {"setwindowlong 128", "add ''"},
     [](TAboutComp& c, const RecordingCalls& s) {
         EXPECT_TRUE(c.TryIconActive());
         EXPECT_TRUE(c.HideFromTaskBar());
         EXPECT_EQ(s.Calls[0].Window, Application->Handle());
         EXPECT_EQ(s.Calls[0].Index, GWL_EXSTYLE);
         EXPECT_EQ(s.Calls[1].Window, IconWindow(c));
         EXPECT_TRUE(s.Calls[1].WindowAlive);
     }},
    {"activating again does nothing", Activate, Activate, {}, NoCheck},
    {"activating with the entry already hidden only adds",
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     Activate,
     {"add ''"},
     NoCheck},
    {"switching off shows the entry, deletes, then drops the window",
     Activate,
     [](TAboutComp& c) { c.SetTryIconActive(false); },
     {"setwindowlong 65536", "delete ''"},
     [](TAboutComp& c, const RecordingCalls& s) {
         EXPECT_TRUE(s.Calls[1].WindowAlive) << "the window went before the icon";
         EXPECT_FALSE(IsWindow(s.Calls[1].Window)) << "the window is still there";
         EXPECT_EQ(c.TryIconWindow(), nullptr);
         EXPECT_FALSE(c.HideFromTaskBar());
     }},
    {"switching off when off does nothing", Nothing, [](TAboutComp& c) { c.SetTryIconActive(false); }, {}, NoCheck},
    {"a tooltip while inactive is only stored",
     Nothing,
     [](TAboutComp& c) { c.SetTryIconToolTip(Long70); },
     {},
     NoCheck},
    {"a tooltip of 62 stays whole",
     Activate,
     [](TAboutComp& c) { c.SetTryIconToolTip(Exactly62); },
     {"modify '" + Exactly62 + "'"},
     NoCheck},
    {"a tooltip of 63 loses its last character",
     Activate,
     [](TAboutComp& c) { c.SetTryIconToolTip(Exactly62 + "z"); },
     {"modify '" + Exactly62 + "'"},
     [](TAboutComp&, const RecordingCalls& s) { EXPECT_EQ(s.Calls[0].Record.szTip[62], '\0'); }},
    {"assigning the icon its own object does nothing",
     Activate,
     [](TAboutComp& c) { c.SetTryIcon(c.TryIcon()); },
     {},
     NoCheck},
    {"another icon while active is copied and shown",
     Activate,
     [](TAboutComp& c) {
         TIcon other;
         other.SetData(SmallIcon());
         c.SetTryIcon(&other);
     },
     {"modify ''"},
     [](TAboutComp& c, const RecordingCalls& s) {
         EXPECT_NE(c.TryIcon()->Handle(), nullptr);
         EXPECT_EQ(s.Calls[0].Record.hIcon, c.TryIcon()->Handle());
     }},
    {"another icon while inactive is only copied",
     Nothing,
     [](TAboutComp& c) {
         TIcon other;
         other.SetData(SmallIcon());
         c.SetTryIcon(&other);
     },
     {},
     NoCheck},
    {"HideFromTaskBar True",
     Nothing,
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     {"setwindowlong 128"},
     NoCheck},
    {"HideFromTaskBar back to False",
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     [](TAboutComp& c) { c.SetHideFromTaskBar(false); },
     {"setwindowlong 65536"},
     NoCheck},
    {"HideFromTaskBar to its current value", Nothing, [](TAboutComp& c) { c.SetHideFromTaskBar(false); }, {}, NoCheck},
    {"HideFromTaskBar True on a shown window hides, restyles, shows",
     Nothing,
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     {"showwindow 0", "setwindowlong 128", "showwindow 8"},
     [](TAboutComp&, const RecordingCalls& s) {
         for (const RecordingCalls::Call& call : s.Calls) EXPECT_EQ(call.Window, Application->Handle());
         EXPECT_TRUE(s.Visible);
         EXPECT_EQ(s.ExStyle, 0x80);
     },
     true},
    {"HideFromTaskBar back to False on a shown window",
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     [](TAboutComp& c) { c.SetHideFromTaskBar(false); },
     {"showwindow 0", "setwindowlong 65536", "showwindow 8"},
     [](TAboutComp&, const RecordingCalls& s) {
         EXPECT_TRUE(s.Visible);
         EXPECT_EQ(s.ExStyle, 0x10000);
     },
     true},
    {"HideFromTaskBar to its current value on a shown window",
     Nothing,
     [](TAboutComp& c) { c.SetHideFromTaskBar(false); },
     {},
     NoCheck,
     true},
    {"activating with a shown window restyles it around, then adds",
     Nothing,
     Activate,
     {"showwindow 0", "setwindowlong 128", "showwindow 8", "add ''"},
     NoCheck,
     true},
    {"switching off with a shown window restyles it around, then deletes",
     Activate,
     [](TAboutComp& c) { c.SetTryIconActive(false); },
     {"showwindow 0", "setwindowlong 65536", "showwindow 8", "delete ''"},
     [](TAboutComp&, const RecordingCalls& s) { EXPECT_TRUE(s.Visible); },
     true},
    {"design mode: HideFromTaskBar on a shown window only stored",
     [](TAboutComp& c) { c.SetDesigning(true); },
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     {},
     NoCheck,
     true},
    {"design mode: TryIconActive only stored",
     [](TAboutComp& c) { c.SetDesigning(true); },
     Activate,
     {},
     [](TAboutComp& c, const RecordingCalls&) { EXPECT_EQ(c.TryIconObject(), nullptr); }},
    // In design mode no icon was made: there is nothing to change.
    {"design mode: a tooltip asks the shell nothing",
     [](TAboutComp& c) {
         c.SetDesigning(true);
         c.SetTryIconActive(true);
     },
     [](TAboutComp& c) { c.SetTryIconToolTip(Long70); },
     {},
     NoCheck},
};

void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.Name; }

class SetterRules : public TrayCalls, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(SetterRules, MakeTheseCalls) {
    const SetterCase& c = GetParam();
    calls.Visible = c.AppVisible;
    c.Setup(*comp);
    Clear();
    c.Act(*comp);
    EXPECT_EQ(events, c.Expected);
    c.Check(*comp, calls);
}

INSTANTIATE_TEST_SUITE_P(TryIcon, SetterRules, ::testing::ValuesIn(SetterCases), CaseName<SetterCase>);

// The tip message that adding with an empty tooltip posts changes a placed
// icon; a refused one has nothing to change.
TEST_F(TrayCalls, AnEmptyTooltipOnAddPostsOneModify) {
    struct Row {
        std::string Tip;
        bool Accept;
        Events AfterLoop;
    } rows[] = {{"", true, {"modify ''"}}, {"", false, {}}, {"set", true, {}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Tip + (row.Accept ? " accepted" : " refused"));
        comp->SetTryIconActive(false);
        comp->SetTryIconToolTip(row.Tip);
        Clear();
        calls.Accept = row.Accept;
        comp->SetTryIconActive(true);
        // A refused icon gives the taskbar entry back at once.
        Events onAdd{"setwindowlong 128", "add '" + row.Tip + "'"};
        if (!row.Accept) onAdd.push_back("setwindowlong 65536");
        EXPECT_EQ(events, onAdd);
        events.clear();
        Pump();
        EXPECT_EQ(events, row.AfterLoop);
    }
}

// The taskbar entry goes for the icon only while the shell has the icon: a
// refused icon (no notification area yet) leaves the entry and activation
// changes alone, and the shell's TaskbarCreated, once a notification area
// exists, adds it and applies both from then on, unless HideFromTaskBar was
// set meanwhile.
struct RefusedCase {
    const char* Name;
    std::function<void(TAboutComp&, RecordingCalls&)> Before;   // before the icon goes on
    std::function<void(TAboutComp&, RecordingCalls&)> Between;  // refused, before the area comes
    Events OnRefusal;                                           // switching on, refused
    Events OnArrival;                                           // TaskbarCreated, then accepted
    bool HiddenAfter;  // activation changes hide the application window at the end
};

void NoStep(TAboutComp&, RecordingCalls&) {}

const RefusedCase RefusedCases[] = {
    {"the area comes later",
     NoStep,
     NoStep,
     {"setwindowlong 128", "add 'tip'", "setwindowlong 65536"},
     {"add 'tip'", "setwindowlong 128"},
     true},
    {"HideFromTaskBar set meanwhile stands",
     NoStep,
     [](TAboutComp& c, RecordingCalls&) { c.SetHideFromTaskBar(false); },
     {"setwindowlong 128", "add 'tip'", "setwindowlong 65536"},
     {"add 'tip'"},
     true},
    {"hidden from the taskbar before: stays hidden",
     [](TAboutComp& c, RecordingCalls&) { c.SetHideFromTaskBar(true); },
     NoStep,
     {"add 'tip'"},
     {"add 'tip'"},
     true},
    {"still refused when the area comes",
     NoStep,
     [](TAboutComp&, RecordingCalls& s) { s.Accept = false; },
     {"setwindowlong 128", "add 'tip'", "setwindowlong 65536"},
     {"add 'tip'"},
     false},
    {"switched off before the area comes",
     NoStep,
     [](TAboutComp& c, RecordingCalls&) { c.SetTryIconActive(false); },
     {"setwindowlong 128", "add 'tip'", "setwindowlong 65536"},
     {},
     false},
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.Name; }

class RefusedIcon : public TrayCalls, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedIcon, KeepsTheTaskbarEntryUntilTheIconIsIn) {
    const RefusedCase& c = GetParam();
    comp->SetTryIconToolTip("tip");
    c.Before(*comp, calls);
    Clear();
    calls.Accept = false;
    comp->SetTryIconActive(true);
    EXPECT_EQ(events, c.OnRefusal);
    // Refused: activation changes leave the application window alone.
    Clear();
    ActivationChange(true);
    ActivationChange(false);
    Pump();
    EXPECT_EQ(events, Events{});

    calls.Accept = true;
    c.Between(*comp, calls);
    Clear();
    Broadcast();
    Pump();
    EXPECT_EQ(events, c.OnArrival);

    Clear();
    ActivationChange(true);
    Pump();
    EXPECT_EQ(events, c.HiddenAfter ? Events{"showwindow 0"} : Events{});
}

INSTANTIATE_TEST_SUITE_P(TryIcon, RefusedIcon, ::testing::ValuesIn(RefusedCases), CaseName<RefusedCase>);

// A TaskbarCreated that finds the icon still there (sent by someone else):
// the shell refuses the second add but still changes the icon, so the icon
// counts as shown and activation changes go on hiding the application window.
TEST_F(TrayCalls, AnIconStillThereAfterARefusedAddStaysShown) {
    comp->SetTryIconToolTip("tip");
    comp->SetTryIconActive(true);
    Clear();
    calls.RefuseAdds = true;
    Broadcast();
    Pump();
    EXPECT_EQ(events, (Events{"add 'tip'", "modify 'tip'"}));
    Clear();
    ActivationChange(false);
    Pump();
    EXPECT_EQ(events, Events{"showwindow 0"});
    // Refused both ways: gone; what the icon hid comes back, and activation
    // changes hide nothing from now on.
    calls.Accept = false;
    Broadcast();
    Pump();
    Clear();
    ActivationChange(true);
    Pump();
    EXPECT_EQ(events, Events{});
}

// The icon leaves its notification area: a TaskbarCreated whose add the
// shell refuses, with no icon left to change. What the icon hid comes back
// (the taskbar entry switching it on took away, the application window an
// activation change hid) and activation changes hide nothing; the next
// notification area takes the icon and the rules apply again.
struct LeavingCase {
    const char* Name;
    std::function<void(TAboutComp&)> After;  // after the icon went in
    bool ActivatedBefore;                    // an activation change hid the application window
    Events OnLeaving;
    Events OnReturn;
};

void NoChange(TAboutComp&) {}

const LeavingCase LeavingCases[] = {
    {"the entry and the window come back",
     NoChange,
     true,
     {"add 'tip'", "modify 'tip'", "setwindowlong 65536", "showwindow 8"},
     {"add 'tip'", "showwindow 0", "setwindowlong 128", "showwindow 8"}},
    {"nothing hidden by an activation change",
     NoChange,
     false,
     {"add 'tip'", "modify 'tip'", "setwindowlong 65536"},
     {"add 'tip'", "setwindowlong 128"}},
    {"HideFromTaskBar False after the icon: the window only",
     [](TAboutComp& c) { c.SetHideFromTaskBar(false); },
     true,
     {"add 'tip'", "modify 'tip'", "showwindow 8"},
     {"add 'tip'"}},
    {"HideFromTaskBar True after the icon stands",
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     true,
     {"add 'tip'", "modify 'tip'", "showwindow 8"},
     {"add 'tip'"}},
};

void PrintTo(const LeavingCase& c, std::ostream* os) { *os << c.Name; }

class LeavingIcon : public TrayCalls, public ::testing::WithParamInterface<LeavingCase> {
protected:
    Events AfterActivationChange() {
        Clear();
        ActivationChange(false);
        Pump();
        return events;
    }
};

TEST_P(LeavingIcon, GivesBackWhatItHidUntilItIsInAgain) {
    const LeavingCase& c = GetParam();
    comp->SetTryIconToolTip("tip");
    comp->SetTryIconActive(true);
    c.After(*comp);
    if (c.ActivatedBefore) {
        ASSERT_EQ(AfterActivationChange(), Events{"showwindow 0"});
    }

    Clear();
    calls.Accept = false;
    Broadcast();
    Pump();
    EXPECT_EQ(events, c.OnLeaving);
    EXPECT_EQ(AfterActivationChange(), Events{})
        << "out of the notification area an activation change still hid the window";
    // Still no notification area: nothing more comes back, nothing is hidden.
    Clear();
    Broadcast();
    Pump();
    EXPECT_EQ(events, Events{"add 'tip'"});

    calls.Accept = true;
    Clear();
    Broadcast();
    Pump();
    EXPECT_EQ(events, c.OnReturn);
    EXPECT_EQ(AfterActivationChange(), Events{"showwindow 0"})
        << "in again, activation changes no longer hide the window";
}

INSTANTIATE_TEST_SUITE_P(TryIcon, LeavingIcon, ::testing::ValuesIn(LeavingCases), CaseName<LeavingCase>);

// Switched off while out of the notification area: the taskbar entry is
// there already, and a later notification area gets no icon.
TEST_F(TrayCalls, SwitchedOffWhileOutOfTheAreaAddsNothingLater) {
    comp->SetTryIconToolTip("tip");
    comp->SetTryIconActive(true);
    calls.Accept = false;
    Broadcast();
    Pump();
    Clear();
    comp->SetTryIconActive(false);
    EXPECT_EQ(events, Events{"delete 'tip'"});
    calls.Accept = true;
    Clear();
    Broadcast();
    Pump();
    EXPECT_EQ(events, Events{});
}

// What reaches the icon's window, and the component's own tip message.
struct WndProcCase {
    const char* Name;
    std::function<void(TAboutComp&)> Send;
    bool Handlers;
    Events Expected;
};

const WndProcCase WndProcCases[] = {
    {"activation hides the application window", [](TAboutComp&) { ActivationChange(true); }, true, {"showwindow 0"}},
    {"deactivation hides it too", [](TAboutComp&) { ActivationChange(false); }, true, {"showwindow 0"}},
    {"left click runs the handler, then shows",
     [](TAboutComp& c) { Click(c, WM_LBUTTONUP); },
     true,
     {"onclick", "showwindow 1"}},
    {"left click without a handler still shows",
     [](TAboutComp& c) { Click(c, WM_LBUTTONUP); },
     false,
     {"showwindow 1"}},
    {"right click hands over where the pointer was",
     [](TAboutComp& c) { Click(c, WM_RBUTTONUP); },
     true,
     {"onrightclick 321 45 right noshift"}},
    {"right click without a handler does nothing", [](TAboutComp& c) { Click(c, WM_RBUTTONUP); }, false, {}},
    {"other mouse messages are ignored", [](TAboutComp& c) { Click(c, WM_MOUSEMOVE); }, true, {}},
    {"the tip message applies the tooltip again",
     [](TAboutComp& c) { ASSERT_TRUE(PostWindowMessage(c.TryIconWindow(), TAboutComp::WM_TRYICONTIP, 0, 0)); },
     true,
     {"modify 'tip'"}},
};

void PrintTo(const WndProcCase& c, std::ostream* os) { *os << c.Name; }

class WindowProcedure : public TrayCalls, public ::testing::WithParamInterface<WndProcCase> {};

TEST_P(WindowProcedure, Reacts) {
    const WndProcCase& c = GetParam();
    comp->SetTryIconToolTip("tip");
    comp->SetTryIconActive(true);
    calls.MessagePos = {321, 45};
    if (c.Handlers) {
        comp->TryIconOnClick = [this](TObject* sender) {
            EXPECT_EQ(sender, comp);
            events.push_back("onclick");
        };
        comp->TryIconOnRightClick = [this](TObject* sender, TMouseButton b, TShiftState s, int x, int y) {
            EXPECT_EQ(sender, comp);
            events.push_back("onrightclick " + std::to_string(x) + " " + std::to_string(y) +
                             (b == TMouseButton::mbRight ? " right" : " other") + (s.Empty() ? " noshift" : " shift"));
        };
    }
    Clear();
    c.Send(*comp);
    Pump();
    EXPECT_EQ(events, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(TryIcon, WindowProcedure, ::testing::ValuesIn(WndProcCases), CaseName<WndProcCase>);

// Activation changes hide the application window only while there is an
// active icon: none after it was switched off, none in design mode.
TEST_F(TrayCalls, ActivationChangesAreIgnoredWithoutAnActiveIcon) {
    const struct {
        const char* Name;
        std::function<void(TAboutComp&)> Setup;
    } rows[] = {
        {"icon switched off",
         [](TAboutComp& c) {
             c.SetTryIconActive(true);
             const HWND wnd = IconWindow(c);
             c.SetTryIconActive(false);
             EXPECT_FALSE(IsWindow(wnd)) << "the icon's window outlived it";
         }},
        {"design mode, icon stored as active",
         [](TAboutComp& c) {
             c.SetDesigning(true);
             c.SetTryIconActive(true);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        comp->SetDesigning(false);
        comp->SetTryIconActive(false);
        row.Setup(*comp);
        Clear();
        ActivationChange(true);
        ActivationChange(false);
        Pump();
        EXPECT_EQ(events, Events{});
    }
}

// The shell's TaskbarCreated: its notification area is new, so an active
// icon is added again with the image and tooltip of the moment, and the
// taskbar entry is left as it is.
struct TaskbarCreatedCase {
    const char* Name;
    std::function<void(TAboutComp&)> Setup;
    const char* Message;  // the name whose registered number arrives
    Events Expected;
    bool AppVisible = false;
};

void ActivateThenChange(TAboutComp& c) {
    c.SetTryIconToolTip("first");
    c.SetTryIconActive(true);
    c.SetTryIconToolTip("later");
    TIcon other;
    other.SetData(SmallIcon());
    c.SetTryIcon(&other);
}

const TaskbarCreatedCase TaskbarCreatedCases[] = {
    {"active: added again as it is now", ActivateThenChange, "TaskbarCreated", {"add 'later'"}},
    {"active on a shown application window: added, window left alone",
     ActivateThenChange,
     "TaskbarCreated",
     {"add 'later'"},
     true},
    {"active, taskbar entry given back meanwhile: added, entry stays",
     [](TAboutComp& c) {
         ActivateThenChange(c);
         c.SetHideFromTaskBar(false);
     },
     "TaskbarCreated",
     {"add 'later'"},
     true},
    {"active with an empty tooltip: added", Activate, "TaskbarCreated", {"add ''"}},
    {"active: another registered message is not it", ActivateThenChange, "TaskbarChanged", {}},
    {"inactive again",
     [](TAboutComp& c) {
         c.SetTryIconActive(true);
         c.SetTryIconActive(false);
     },
     "TaskbarCreated",
     {}},
    {"never active", Nothing, "TaskbarCreated", {}},
    {"design mode, active stored",
     [](TAboutComp& c) {
         c.SetDesigning(true);
         c.SetTryIconActive(true);
     },
     "TaskbarCreated",
     {}},
};

void PrintTo(const TaskbarCreatedCase& c, std::ostream* os) { *os << c.Name; }

class TaskbarCreated : public TrayCalls, public ::testing::WithParamInterface<TaskbarCreatedCase> {};

TEST_P(TaskbarCreated, AddsAnActiveIconAgain) {
    const TaskbarCreatedCase& c = GetParam();
    calls.Visible = c.AppVisible;
    c.Setup(*comp);
    Clear();
    const LONG style = calls.ExStyle;
    const bool visible = calls.Visible;
    Broadcast(c.Message);
    Pump();
    EXPECT_EQ(events, c.Expected);
    EXPECT_EQ(calls.ExStyle, style);
    EXPECT_EQ(calls.Visible, visible);
    if (!calls.Calls.empty() && calls.Calls[0].What == "add") {
        const NOTIFYICONDATAA& d = calls.Calls[0].Record;
        EXPECT_EQ(d.hWnd, IconWindow(*comp));
        EXPECT_TRUE(calls.Calls[0].WindowAlive);
        EXPECT_EQ(d.uFlags, 7u);
        EXPECT_EQ(d.uCallbackMessage, 1025u);
        EXPECT_EQ(d.hIcon, comp->TryIcon()->Handle());
    }
}

INSTANTIATE_TEST_SUITE_P(TryIcon, TaskbarCreated, ::testing::ValuesIn(TaskbarCreatedCases),
                         CaseName<TaskbarCreatedCase>);

// Switching the icon off must leave the program reachable: when an
// activation change hid the application window and no left click showed it
// since, it is shown again, unactivated and as it was (SW_SHOWNA, 8). A
// window that is shown at the time gets its new style hidden and shown again
// around the change.
TEST_F(TrayCalls, SwitchingOffShowsAnApplicationWindowTheIconHid) {
    struct Row {
        const char* Name;
        std::vector<std::function<void(TAboutComp&)>> Before;
        Events Expected;
    } rows[] = {
        {"no activation change", {}, {"setwindowlong 65536", "delete 'tip'"}},
        {"an activation change",
         {[](TAboutComp&) { ActivationChange(false); }},
         {"setwindowlong 65536", "showwindow 8", "delete 'tip'"}},
        {"a left click after it",
         {[](TAboutComp&) { ActivationChange(false); }, [](TAboutComp& c) { Click(c, WM_LBUTTONUP); }},
         {"showwindow 0", "setwindowlong 65536", "showwindow 8", "delete 'tip'"}},
        {"an activation change after a click",
         {[](TAboutComp& c) { Click(c, WM_LBUTTONUP); }, [](TAboutComp&) { ActivationChange(false); }},
         {"setwindowlong 65536", "showwindow 8", "delete 'tip'"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        calls.Visible = false;
        comp->SetTryIconToolTip("tip");
        comp->SetTryIconActive(true);
        for (const auto& step : row.Before) {
            step(*comp);
            Pump();
        }
        Clear();
        comp->SetTryIconActive(false);
        EXPECT_EQ(events, row.Expected);
        for (const RecordingCalls::Call& c : calls.Calls)
            if (c.What == "showwindow") {
                EXPECT_EQ(c.Window, Application->Handle());
            }
        // Once shown, a second round starts afresh.
        Clear();
        Events again;
        auto restyle = [&](const std::string& style) {
            if (calls.Visible) again.push_back("showwindow 0");
            again.push_back("setwindowlong " + style);
            if (calls.Visible) again.push_back("showwindow 8");
        };
        restyle("128");
        again.push_back("add 'tip'");
        restyle("65536");
        again.push_back("delete 'tip'");
        comp->SetTryIconActive(true);
        comp->SetTryIconActive(false);
        EXPECT_EQ(events, again);
    }
}

// Showing the application window on a left click activates the program, and
// the WM_ACTIVATEAPP that comes inside that ShowWindow hides it again:
// switching the icon off must still show it.
TEST_F(TrayCalls, AnActivationInsideTheClicksShowStillCounts) {
    comp->SetTryIconToolTip("tip");
    comp->SetTryIconActive(true);
    calls.DuringShowWindow = [](int command) {
        if (command == SW_SHOWNORMAL) ActivationChange(true);
    };
    Clear();
    Click(*comp, WM_LBUTTONUP);
    Pump();
    ASSERT_EQ(events, (Events{"showwindow 1", "showwindow 0"}));
    calls.DuringShowWindow = nullptr;
    events.clear();
    comp->SetTryIconActive(false);
    EXPECT_EQ(events, (Events{"setwindowlong 65536", "showwindow 8", "delete 'tip'"}));
    EXPECT_TRUE(calls.Visible);
}

// A handler that switches the icon off runs inside the icon's own window
// procedure: the icon and its window go, and nothing of them is used after.
TEST_F(TrayCalls, AHandlerMaySwitchTheIconOff) {
    const struct {
        const char* Name;
        UINT Mouse;
        Events Expected;
    } rows[] = {
        {"right click", WM_RBUTTONUP, {"setwindowlong 65536", "delete ''"}},
        // The program comes back all the same.
        {"left click", WM_LBUTTONUP, {"setwindowlong 65536", "delete ''", "showwindow 1"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        comp->SetTryIconActive(true);
        comp->TryIconOnRightClick = [this](TObject*, TMouseButton, TShiftState, int, int) {
            comp->SetTryIconActive(false);
        };
        comp->TryIconOnClick = [this](TObject*) { comp->SetTryIconActive(false); };
        const HWND wnd = IconWindow(*comp);
        Clear();
        Click(*comp, row.Mouse);
        Pump();
        EXPECT_EQ(events, row.Expected);
        EXPECT_EQ(comp->TryIconObject(), nullptr);
        EXPECT_FALSE(IsWindow(wnd));
    }
}

TEST_F(TrayCalls, DestructionRemovesAnActiveIconOnly) {
    struct Row {
        bool Designing, Active;
        Events Expected;
    } rows[] = {{false, true, {"delete 'tip'"}}, {false, false, {}}, {true, true, {}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Designing ? "designing " : "") + (row.Active ? "active" : "inactive"));
        auto* c = new TAboutComp(nullptr);
        c->SetDesigning(row.Designing);
        c->SetTryIconToolTip("tip");
        c->SetTryIconActive(row.Active);
        const HWND wnd = IconWindow(*c);
        Clear();
        delete c;
        EXPECT_EQ(events, row.Expected);
        if (wnd) {
            EXPECT_FALSE(IsWindow(wnd));
        }
    }
}

// ---- stored form data ----

class TTrayRoot : public TComponent {
public:
    using TComponent::TComponent;
};

const std::string IconHex = [] {
    std::string hex;
    for (std::uint8_t b : SmallIcon()) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}();

std::string StoredForm(const std::string& props) {
    return "object Root: TTrayRoot\n  object AboutComp: TAboutComp\n" + props + "  end\nend\n";
}

struct StoredCase {
    const char* Name;
    std::string Props;
    Events WhileRead;
    Events AfterLoop;
    LONG FinalStyle;
};

const StoredCase StoredCases[] = {
    {"active with image and tooltip",
     "    TryIconActive = True\n    TryIcon.Data = {" + IconHex +
         "}\n    TryIconToolTip = 'Stored tip'\n    HideFromTaskBar = False\n",
     {"setwindowlong 128", "add ''", "modify 'Stored tip'", "setwindowlong 65536"},
     {"modify 'Stored tip'"},
     0x10000},
    {"active with image, no tooltip",
     "    TryIconActive = True\n    TryIcon.Data = {" + IconHex + "}\n    HideFromTaskBar = False\n",
     {"setwindowlong 128", "add ''", "setwindowlong 65536"},
     {"modify ''"},
     0x10000},
    {"active and hidden from the taskbar",
     "    TryIconActive = True\n    TryIcon.Data = {" + IconHex +
         "}\n    TryIconToolTip = 'Stored tip'\n    HideFromTaskBar = True\n",
     {"setwindowlong 128", "add ''", "modify 'Stored tip'"},
     {"modify 'Stored tip'"},
     0x80},
    {"only hidden from the taskbar",
     "    TryIconActive = False\n    HideFromTaskBar = True\n",
     {"setwindowlong 128"},
     {},
     0x80},
    {"both off", "    TryIconActive = False\n    HideFromTaskBar = False\n", {}, {}, 0},
};

void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.Name; }

class StoredData : public TrayCalls, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredData, AppliesInStoredOrder) {
    const StoredCase& c = GetParam();
    TAboutComp::Register();
    RegisterClassInfo<TTrayRoot>("TTrayRoot", "TComponent");
    Clear();
    TTrayRoot root(nullptr);
    TAboutComp* stored = nullptr;
    TFormBindings b;
    b.Field("AboutComp", stored);
    ReadComponentRes(&root, StoredForm(c.Props), b);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(events, c.WhileRead);
    events.clear();
    Pump();
    EXPECT_EQ(events, c.AfterLoop);
    EXPECT_EQ(calls.ExStyle, c.FinalStyle);
    if (stored->TryIconActive()) {
        // Added before the image was read; the last change carries it.
        EXPECT_EQ(calls.Calls[1].Record.hIcon, nullptr);
        EXPECT_NE(calls.Calls.back().Record.hIcon, nullptr);
        EXPECT_EQ(calls.Calls.back().Record.hIcon, stored->TryIcon()->Handle());
    }
}

INSTANTIATE_TEST_SUITE_P(TryIcon, StoredData, ::testing::ValuesIn(StoredCases), CaseName<StoredCase>);

}  // namespace
