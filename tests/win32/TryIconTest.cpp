// The notification icon and the taskbar hiding of TAboutComp on the real
// Win32 shell (Wine's notification area), in process.
// The library's headers before <windows.h>, whose macros share their names.
#include "AboutComp/AboutComp.h"
#include "tests/win32/PumpUntil.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Handles what is queued now, and what that posts in turn.
void Drain() {
    for (int i = 0; i < 3; ++i) Application->ProcessMessages();
}

NOTIFYICONDATAA Record(const TAboutComp& comp) {
    NOTIFYICONDATAA nid{};
    nid.cbSize = NOTIFYICONDATAA_V1_SIZE;
    nid.hWnd = static_cast<HWND>(comp.TryIconData().hWnd);
    nid.uID = comp.TryIconData().uID;
    return nid;
}

// Whether the shell holds the component's icon: changing its tooltip
// succeeds only for an icon it has.
bool ShellHasIcon(const TAboutComp& comp) {
    NOTIFYICONDATAA nid = Record(comp);
    nid.uFlags = NIF_TIP;
    std::strcpy(nid.szTip, comp.TryIconToolTip().c_str());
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
    comp.SetTryIconToolTip("Win32 tray test");
    comp.SetTryIconActive(true);
    comp.SetTryIcon(&image);
    Drain();
    ASSERT_TRUE(ShellHasIcon(comp));
    const LONG styleBefore = GetWindowLongA(app, GWL_EXSTYLE);
    const bool visibleBefore = IsWindowVisible(app) != FALSE;

    NOTIFYICONDATAA gone = Record(comp);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &gone));
    ASSERT_FALSE(ShellHasIcon(comp));

    BroadcastTaskbarCreated();
    EXPECT_TRUE(PumpUntil([&] { return ShellHasIcon(comp); })) << "the icon did not come back";
    Drain();
    // There once: adding the same icon again is refused.
    NOTIFYICONDATAA again = Record(comp);
    again.uFlags = NIF_ICON | NIF_TIP;
    again.hIcon = static_cast<HICON>(comp.TryIcon()->Handle());
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &again)) << "the icon is there twice";
    // The taskbar entry is as it was.
    EXPECT_EQ(GetWindowLongA(app, GWL_EXSTYLE), styleBefore);
    EXPECT_EQ(IsWindowVisible(app) != FALSE, visibleBefore);

    // While the icon is there, the broadcast adds nothing more: the shell
    // refuses the add, the icon stays, and one delete takes it away.
    BroadcastTaskbarCreated();
    Drain();
    EXPECT_TRUE(ShellHasIcon(comp));
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &gone));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &gone)) << "a second icon was left";
}

TEST_F(Win32TryIcon, TaskbarCreatedAddsNothingOnceTheIconIsOff) {
    TAboutComp comp(nullptr);
    comp.SetTryIconToolTip("Win32 tray test off");
    comp.SetTryIconActive(true);
    Drain();
    ASSERT_TRUE(ShellHasIcon(comp));
    comp.SetTryIconActive(false);
    ASSERT_FALSE(ShellHasIcon(comp));
    BroadcastTaskbarCreated();
    Drain();
    EXPECT_FALSE(ShellHasIcon(comp));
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
