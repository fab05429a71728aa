// The notification icon and the taskbar hiding of TAboutComp on the real
// Win32 shell (Wine's notification area), in process.
// The library's headers before <windows.h>, whose macros share their names.
#include "AboutComp/AboutComp.h"
#include "tests/win32/PumpUntil.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

#include "os/win32/TrayIcon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Handles what is queued now, and what that posts in turn.
void Drain() {
    for (int i = 0; i < 3; ++i) Application->ProcessMessages();
}

// The component's icon window, while its icon is active.
HWND IconWindow(const TAboutComp& comp) {
    return comp.TryIconObject() ? os::win32::IconWindow(*comp.TryIconObject()) : nullptr;
}

// The shell knows an icon by its window and number.
NOTIFYICONDATAA Record(HWND icon) {
    NOTIFYICONDATAA nid{};
    nid.cbSize = NOTIFYICONDATAA_V1_SIZE;
    nid.hWnd = icon;
    nid.uID = os::win32::IconId;
    return nid;
}

// Whether the shell holds the icon of window ICON: changing its tooltip
// succeeds only for an icon it has.
bool ShellHasIcon(HWND icon, const std::string& tip) {
    NOTIFYICONDATAA nid = Record(icon);
    nid.uFlags = NIF_TIP;
    std::strncpy(nid.szTip, tip.c_str(), sizeof nid.szTip - 1);
    return Shell_NotifyIconA(NIM_MODIFY, &nid) != FALSE;
}

// The shell's broadcast after its notification area was made anew.
void BroadcastTaskbarCreated() {
    const UINT msg = RegisterWindowMessageA("TaskbarCreated");
    ASSERT_NE(msg, 0u);
    ASSERT_TRUE(PostMessageA(HWND_BROADCAST, msg, 0, 0));
}

std::vector<std::uint8_t> ProgramIcon() {
    std::vector<std::uint8_t> data;
    if (std::FILE* f = std::fopen(PELVORIN_ICO, "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) data.push_back(static_cast<std::uint8_t>(c));
        std::fclose(f);
    }
    return data;
}

class Win32TryIcon : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_APPLICATION_WINDOW();
        app = static_cast<HWND>(Application->Handle());
        style = GetWindowLongA(app, GWL_EXSTYLE);
    }
    void TearDown() override {
        if (!app) return;
        ShowWindow(app, SW_HIDE);
        SetWindowLongA(app, GWL_EXSTYLE, style);
        Drain();
    }
    HWND app = nullptr;
    LONG style = 0;
};

// The shell forgets every icon when it restarts (here: the icon is deleted
// behind the component's back, as the restart does); the broadcast brings
// it back, once: a second add of the same icon is refused.
TEST_F(Win32TryIcon, TaskbarCreatedAddsTheActiveIconAgainOnce) {
    TAboutComp comp(nullptr);
    TIcon image;
    image.SetData(ProgramIcon());
    ASSERT_NE(image.Handle(), nullptr) << PELVORIN_ICO;
    const std::string tip = "Win32 tray test";
    comp.SetTryIconToolTip(tip);
    comp.SetTryIconActive(true);
    comp.SetTryIcon(&image);
    Drain();
    const HWND icon = IconWindow(comp);
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(ShellHasIcon(icon, tip));
    const LONG styleBefore = GetWindowLongA(app, GWL_EXSTYLE);
    const bool visibleBefore = IsWindowVisible(app) != FALSE;

    NOTIFYICONDATAA gone = Record(icon);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &gone));
    ASSERT_FALSE(ShellHasIcon(icon, tip));

    BroadcastTaskbarCreated();
    EXPECT_TRUE(PumpUntil([&] { return ShellHasIcon(icon, tip); })) << "the icon did not come back";
    Drain();
    // There once: adding the same icon again is refused.
    NOTIFYICONDATAA again = Record(icon);
    again.uFlags = NIF_ICON | NIF_TIP;
    again.hIcon = static_cast<HICON>(comp.TryIcon()->Handle());
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &again)) << "the icon is there twice";
    // The taskbar entry is as it was.
    EXPECT_EQ(GetWindowLongA(app, GWL_EXSTYLE), styleBefore);
    EXPECT_EQ(IsWindowVisible(app) != FALSE, visibleBefore);
    EXPECT_TRUE(comp.TryIconObject()->Placed());

    // While the icon is there, the broadcast adds nothing more: the shell
    // refuses the add, the icon stays, and one delete takes it away.
    BroadcastTaskbarCreated();
    Drain();
    EXPECT_TRUE(ShellHasIcon(icon, tip));
    EXPECT_TRUE(comp.TryIconObject()->Placed()) << "refused but changed: the icon is still there";
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &gone));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &gone)) << "a second icon was left";
}

TEST_F(Win32TryIcon, TaskbarCreatedAddsNothingOnceTheIconIsOff) {
    TAboutComp comp(nullptr);
    const std::string tip = "Win32 tray test off";
    comp.SetTryIconToolTip(tip);
    comp.SetTryIconActive(true);
    Drain();
    const HWND icon = IconWindow(comp);
    ASSERT_TRUE(ShellHasIcon(icon, tip));
    comp.SetTryIconActive(false);
    ASSERT_FALSE(ShellHasIcon(icon, tip));
    EXPECT_FALSE(IsWindow(icon)) << "the icon's window outlived its icon";
    BroadcastTaskbarCreated();
    Drain();
    EXPECT_FALSE(ShellHasIcon(icon, tip));
}

// The icon's window is a top-level window of its own class, found by it
// from any process (the checks' helper deletes the icon so).
TEST_F(Win32TryIcon, TheIconWindowIsFoundByItsClass) {
    TAboutComp comp(nullptr);
    comp.SetTryIconActive(true);
    Drain();
    const HWND icon = IconWindow(comp);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, os::win32::IconWindowClass, nullptr), icon);
    EXPECT_EQ(GetAncestor(icon, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(GetWindow(icon, GW_OWNER), nullptr);
    EXPECT_FALSE(IsWindowVisible(icon));
}

// A click is reported where the pointer was when the shell sent it, not
// where it is when the message is handled.
TEST_F(Win32TryIcon, AClickIsWhereThePointerWasWhenItWasSent) {
    TAboutComp comp(nullptr);
    comp.SetTryIconActive(true);
    Drain();
    const HWND icon = IconWindow(comp);
    ASSERT_NE(icon, nullptr);
    std::vector<POINT> seen;
    comp.TryIconOnRightClick = [&](TObject*, TMouseButton, TShiftState, int x, int y) { seen.push_back({x, y}); };
    POINT p{};
    if (!SetCursorPos(123, 45) || !GetCursorPos(&p) || p.x != 123 || p.y != 45)
        GTEST_SKIP() << "the pointer cannot be moved here";
    ASSERT_TRUE(PostMessageA(icon, os::win32::WM_TRYICONNOTIFY, os::win32::IconId, WM_RBUTTONUP));
    ASSERT_TRUE(SetCursorPos(200, 150));
    ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].x, 123);
    EXPECT_EQ(seen[0].y, 45);
}

// HideFromTaskBar on the application window as the system sees it: a shown
// window stays shown, neither activated nor restored, with the new style; a
// hidden one stays hidden.
TEST_F(Win32TryIcon, HideFromTaskBarKeepsTheApplicationWindowAsItWas) {
    struct Row {
        const char* Name;
        int Show;  // how the application window is shown first; -1: hidden
    } rows[] = {{"shown", SW_SHOWNA}, {"minimised", SW_SHOWMINNOACTIVE}, {"hidden", -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TForm front(nullptr);
        front.SetCaption("Win32 tray test front");
        front.Show();
        SetForegroundWindow(static_cast<HWND>(front.Handle()));
        ShowWindow(app, SW_HIDE);
        if (row.Show >= 0) ShowWindow(app, row.Show);
        Drain();
        const HWND active = GetActiveWindow();
        const bool visible = IsWindowVisible(app) != FALSE;
        const bool iconic = IsIconic(app) != FALSE;
        ASSERT_EQ(visible, row.Show >= 0);

        TAboutComp comp(nullptr);
        for (bool hide : {true, false}) {
            SCOPED_TRACE(hide ? "hide" : "show again");
            comp.SetHideFromTaskBar(hide);
            Drain();
            const LONG ex = GetWindowLongA(app, GWL_EXSTYLE);
            EXPECT_EQ(ex & (WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT), hide ? WS_EX_TOOLWINDOW : WS_EX_CONTROLPARENT);
            EXPECT_EQ(IsWindowVisible(app) != FALSE, visible);
            EXPECT_EQ(IsIconic(app) != FALSE, iconic);
            EXPECT_EQ(GetActiveWindow(), active);
        }
    }
}

}  // namespace
