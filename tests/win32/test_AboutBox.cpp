// The about box on the Win32 backend: a picture of its client area read
// back from the window while it is open on the X display, closing it by the close box's and Alt+F4's messages,
// and no windows or GDI objects left behind after many openings.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "AboutComp/AboutComp.h"
#include "tests/AboutComp/AboutBoxHarness.h"
#include "tests/AboutComp/AboutBoxPixels.h"
#include "vcl/Forms.h"

#include <windows.h>
#include <winternl.h>

namespace {

struct TShot {
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;  // 0x00RRGGBB, top row first
    std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y * Width + x)]; }
};

// What the window's client area shows, read back from its device context.
// (Not from the screen's: under Wine the X window manager's frame can sit
// at another height than Wine's own idea of the frame, so the client area's
// screen position that Wine reports can be off by a title bar's difference.)
TShot ShootClient(HWND wnd) {
    TShot shot;
    RECT rc;
    GetClientRect(wnd, &rc);
    shot.Width = rc.right - rc.left;
    shot.Height = rc.bottom - rc.top;
    HDC window = GetDC(wnd);
    HDC mem = CreateCompatibleDC(window);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = shot.Width;
    bi.bmiHeader.biHeight = -shot.Height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, shot.Width, shot.Height, window, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    shot.Pixels.assign(p, p + shot.Width * shot.Height);
    for (std::uint32_t& px : shot.Pixels) px &= 0xFFFFFFu;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(wnd, window);
    return shot;
}

// Keeps a wrong picture for a look: a 32-bit top-down BMP.
void SaveBmp(const TShot& shot, const char* path) {
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = shot.Width;
    ih.biHeight = -shot.Height;
    ih.biPlanes = 1;
    ih.biBitCount = 32;
    ih.biCompression = BI_RGB;
    const DWORD bytes = static_cast<DWORD>(shot.Pixels.size() * 4);
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + bytes;
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(&fh, sizeof fh, 1, f);
        std::fwrite(&ih, sizeof ih, 1, f);
        std::fwrite(shot.Pixels.data(), 1, bytes, f);
        std::fclose(f);
    }
}

// Handles messages for a while, so the window has been mapped and painted
// before it is read.
void Settle(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        Application->ProcessMessages();
        Sleep(20);
    }
}

// GetGuiResources is a stub under Wine (always 0, ERROR_CALL_NOT_IMPLEMENTED),
// so the GDI objects are counted in the process's GDI handle table, which the
// PEB points to (its GdiSharedHandleTable field): Wine's entries are 24 bytes
// in 32- and 64-bit processes alike, with a non-zero type byte for each live
// object. The test first checks that the count follows a brush made and
// deleted, so a table read wrongly fails rather than proving nothing.
struct TGdiEntry {
    std::uint64_t Object;
    std::uint32_t Owner;
    std::uint16_t Unique;
    std::uint8_t Type;
    std::uint8_t Flags;
    std::uint64_t UserPointer;
};
static_assert(sizeof(TGdiEntry) == 24, "GDI handle table entry");

int LiveGdiObjects() {
    PROCESS_BASIC_INFORMATION info{};
    if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &info, sizeof info, nullptr) != 0)
        return -1;
    const auto* peb = reinterpret_cast<const std::uint8_t*>(info.PebBaseAddress);
    const std::size_t offset = sizeof(void*) == 8 ? 0xF8 : 0x94;
    const auto* table = *reinterpret_cast<const TGdiEntry* const*>(peb + offset);
    if (!table) return -1;
    int n = 0;
    for (int i = 0; i < 0x10000; ++i)
        if (table[i].Type) ++n;
    return n;
}

BOOL CALLBACK CountWindow(HWND wnd, LPARAM counter) {
    ++*reinterpret_cast<int*>(counter);
    EnumChildWindows(wnd, CountWindow, counter);
    return TRUE;
}

// This thread's windows, top-level and child.
int LiveWindows() {
    int n = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&n));
    return n;
}

class AboutBoxShot : public ::testing::Test {
protected:
    void SetUp() override {
        owner.reset(new TForm(nullptr));
        comp = new TAboutComp(owner.get());
    }
    std::unique_ptr<TForm> owner;
    TAboutComp* comp = nullptr;
};

TEST_F(AboutBoxShot, TheWindowShowsTheBandsLogoAndTexts) {
    std::vector<std::string> failures{"never shown"};
    ASSERT_TRUE(aboutharness::ShowAboutAnd(comp, owner.get(), [&](TForm* box) {
        HWND wnd = static_cast<HWND>(box->Handle());
        // The window may take a moment to be mapped and painted: look again a
        // few times before calling the picture wrong.
        for (int attempt = 0; attempt < 10 && !failures.empty(); ++attempt) {
            Settle(10);
            const TShot shot = ShootClient(wnd);
            failures = aboutpixels::Check([&](int x, int y) { return shot.At(x, y); }, shot.Width, shot.Height, 0);
            if (!failures.empty()) SaveBmp(shot, "about_box_shot-failed.bmp");
        }
    }));
    for (const auto& f : failures) ADD_FAILURE() << f;
}

TEST_F(AboutBoxShot, TheWindowIsFixedAndHasOnlyTheSystemMenu) {
    ASSERT_TRUE(aboutharness::ShowAboutAnd(comp, owner.get(), [&](TForm* box) {
        HWND wnd = static_cast<HWND>(box->Handle());
        const LONG style = GetWindowLongA(wnd, GWL_STYLE);
        EXPECT_TRUE(style & WS_SYSMENU);
        EXPECT_FALSE(style & WS_THICKFRAME);
        EXPECT_FALSE(style & WS_MINIMIZEBOX);
        EXPECT_FALSE(style & WS_MAXIMIZEBOX);
        RECT rc;
        GetClientRect(wnd, &rc);
        EXPECT_EQ(rc.right - rc.left, 265);
        EXPECT_EQ(rc.bottom - rc.top, 258);
        char caption[32] = {};
        GetWindowTextA(wnd, caption, sizeof caption);
        EXPECT_STREQ(caption, "About");
    }));
}

// The close box sends WM_SYSCOMMAND SC_CLOSE, Alt+F4 the same through the
// default window procedure, and both end in WM_CLOSE.
TEST_F(AboutBoxShot, TheCloseBoxAndAltF4CloseIt) {
    const struct {
        UINT msg;
        WPARAM wp;
    } closers[] = {{WM_SYSCOMMAND, SC_CLOSE}, {WM_CLOSE, 0}};
    for (const auto& c : closers) {
        const bool ran = aboutharness::ShowAboutAnd(
            comp, owner.get(), [](TForm*) {},
            [&](TForm* box) { PostMessageA(static_cast<HWND>(box->Handle()), c.msg, c.wp, 0); });
        EXPECT_TRUE(ran) << "message " << c.msg;
        EXPECT_EQ(aboutharness::FindBox(owner.get()), nullptr) << "message " << c.msg;
    }
}

// Alt+F4 typed on the keyboard, to the box as the foreground window.
TEST_F(AboutBoxShot, TypedAltF4ClosesIt) {
    auto typeAltF4 = [](TForm* box) {
        HWND wnd = static_cast<HWND>(box->Handle());
        SetForegroundWindow(wnd);
        Settle(5);
        INPUT keys[4] = {};
        const WORD vks[4] = {VK_MENU, VK_F4, VK_F4, VK_MENU};
        for (int i = 0; i < 4; ++i) {
            keys[i].type = INPUT_KEYBOARD;
            keys[i].ki.wVk = vks[i];
            keys[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
        }
        SendInput(4, keys, sizeof(INPUT));
    };
    EXPECT_TRUE(aboutharness::ShowAboutAnd(
        comp, owner.get(), [](TForm*) {}, typeAltF4));
    EXPECT_EQ(aboutharness::FindBox(owner.get()), nullptr);
}

TEST_F(AboutBoxShot, ManyOpeningsLeaveNoWindowsOrGdiObjects) {
    // The counter must see objects come and go, or the comparison below
    // would prove nothing.
    const int before = LiveGdiObjects();
    ASSERT_GT(before, 0);
    HBRUSH probe = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_EQ(LiveGdiObjects(), before + 1);
    DeleteObject(probe);
    EXPECT_EQ(LiveGdiObjects(), before);

    // The first openings may fill lasting caches (fonts, device contexts).
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(aboutharness::ShowAboutAnd(comp, owner.get(), [](TForm*) {}));
    Settle(5);
    const int gdi = LiveGdiObjects();
    const int windows = LiveWindows();
    const int components = owner->ComponentCount();
    int opened = 0, windowsWhileOpen = 0;
    for (int i = 0; i < 200; ++i)
        if (aboutharness::ShowAboutAnd(comp, owner.get(), [&](TForm*) { windowsWhileOpen = LiveWindows(); })) ++opened;
    Settle(5);
    EXPECT_EQ(opened, 200);
    EXPECT_GT(windowsWhileOpen, windows);
    EXPECT_EQ(LiveWindows(), windows);
    EXPECT_EQ(LiveGdiObjects(), gdi);
    EXPECT_EQ(owner->ComponentCount(), components);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Application->Initialize(argc, argv);
    return RUN_ALL_TESTS();
}
