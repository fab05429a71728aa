// The Win32 backend of the component library on the real API: windows,
// painting, the edit box's keys, focus, timers, modal forms and menus.
// The library's headers before <windows.h>, whose DEFAULT_CHARSET and
// ANSI_CHARSET macros would break their constants.
#include "main_window/MyMemory.h"
#include "tests/win32/PumpUntil.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

HWND Wnd(TControl* c) { return static_cast<HWND>(c->Handle()); }

std::string Text(HWND wnd) {
    char buf[256] = "";
    GetWindowTextA(wnd, buf, sizeof buf);
    return buf;
}

// Handles messages for about `ms` milliseconds.
void Pump(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
        Application->ProcessMessages();
        Sleep(5);
    }
}

class Win32Backend : public ::testing::Test {
protected:
    void SetUp() override {
        // Windows need a display (Wine's X11 driver); forms read their
        // stored data with the library's classes, which this registers.
        Application->Initialize();
        REQUIRE_APPLICATION_WINDOW();
    }

    std::unique_ptr<TForm> MakeForm(int w = 207, int h = 112) {
        auto form = std::make_unique<TForm>(nullptr);
        form->SetBorderIcons({TBorderIcon::biSystemMenu, TBorderIcon::biMinimize});
        form->SetBorderStyle(TBorderStyle::bsSingle);
        form->SetCaption("Backend test");
        form->SetClientHeight(h);
        form->SetClientWidth(w);
        form->SetColor(clBlack);
        return form;
    }

    // The client area as the form paints it, as 0x00RRGGBB pixels.
    static std::vector<std::uint32_t> Render(TForm* form) {
        const int w = form->ClientWidth(), h = form->ClientHeight();
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        HDC dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, bmp);
        SendMessageA(Wnd(form), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        GdiFlush();
        const auto* p = static_cast<const std::uint32_t*>(bits);
        std::vector<std::uint32_t> pixels(p, p + w * h);
        for (auto& px : pixels) px &= 0xFFFFFF;
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
        return pixels;
    }
};

TEST_F(Win32Backend, FormWindowHasTheBorderAndExactClientSize) {
    struct Case {
        TBorderStyle Border;
        LONG Present, Absent;
    } cases[] = {
        {TBorderStyle::bsSingle, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, WS_THICKFRAME | WS_MAXIMIZEBOX},
        {TBorderStyle::bsSizeable, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME, WS_MAXIMIZEBOX},
        {TBorderStyle::bsDialog, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Border));
        auto form = MakeForm();
        form->SetBorderStyle(c.Border);
        form->SetClientWidth(207);
        form->SetClientHeight(112);
        HWND wnd = Wnd(form.get());
        ASSERT_NE(wnd, nullptr);
        RECT client, outer;
        GetClientRect(wnd, &client);
        GetWindowRect(wnd, &outer);
        EXPECT_EQ(client.right, 207);
        EXPECT_EQ(client.bottom, 112);
        const LONG style = GetWindowLongA(wnd, GWL_STYLE);
        EXPECT_EQ(style & c.Present, c.Present);
        EXPECT_EQ(style & c.Absent, 0);
        EXPECT_EQ(form->Width(), outer.right - outer.left);
        EXPECT_EQ(form->Height(), outer.bottom - outer.top);
    }
}

// A form that names its layout's pixels per inch follows its window's moves
// between monitors: WM_DPICHANGED scales the layout by new over old and
// the window takes the rectangle the message suggests.
TEST_F(Win32Backend, DpiChangesScaleTheLayoutAndTakeTheSuggestedRectangle) {
    auto form = MakeForm();
    form->SetPixelsPerInch(96);
    form->ScaleToScreen();  // the test's screen: unchanged at 96
    ASSERT_EQ(form->PixelsPerInch(), 96) << "the test expects a screen at 96 dpi";
    auto* label = new TLabel(form.get());
    label->SetBounds(8, 27, 0, 0);
    label->Font()->SetName("Courier New");
    label->Font()->SetHeight(-13);
    label->SetCaption("Try to free  :");
    label->SetParent(form.get());
    auto* edit = new TEdit(form.get());
    edit->SetAutoSize(false);
    edit->SetBounds(128, 86, 33, 17);
    edit->SetParent(form.get());  // takes the form's font
    form->Font()->SetHeight(-11);
    edit->SetParentFont(true);
    form->Show();
    HWND wnd = Wnd(form.get());
    struct Step {
        int Dpi;
        int ClientW, ClientH, LabelLeft, LabelTop, LabelFont, EditLeft, EditTop, EditW, EditH, FormFont;
    } steps[] = {
        {144, 311, 168, 12, 41, -20, 192, 129, 50, 26, -17},  // 96 -> 144
        {192, 415, 224, 16, 55, -27, 256, 172, 67, 35, -23},  // 144 -> 192, from the scaled values
        {96, 208, 112, 8, 28, -14, 128, 86, 34, 18, -12},     // and back: each step rounds again
    };
    int x = 40;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.Dpi);
        x += 30;
        // The rectangle the system would suggest: the scaled client area in
        // this frame, somewhere else.
        RECT suggested{x, 50, x + st.ClientW, 50 + st.ClientH};
        AdjustWindowRectEx(&suggested, GetWindowLongA(wnd, GWL_STYLE), FALSE, GetWindowLongA(wnd, GWL_EXSTYLE));
        SendMessageA(wnd, WM_DPICHANGED, MAKEWPARAM(st.Dpi, st.Dpi), reinterpret_cast<LPARAM>(&suggested));
        EXPECT_EQ(form->PixelsPerInch(), st.Dpi);
        RECT client, outer, editRect;
        GetClientRect(wnd, &client);
        GetWindowRect(wnd, &outer);
        EXPECT_EQ(client.right, st.ClientW);
        EXPECT_EQ(client.bottom, st.ClientH);
        EXPECT_EQ(form->ClientWidth(), st.ClientW);
        EXPECT_EQ(form->ClientHeight(), st.ClientH);
        EXPECT_EQ(outer.left, suggested.left);
        EXPECT_EQ(outer.top, suggested.top);
        EXPECT_EQ(outer.right - outer.left, suggested.right - suggested.left);
        EXPECT_EQ(label->Left(), st.LabelLeft);
        EXPECT_EQ(label->Top(), st.LabelTop);
        EXPECT_EQ(label->Font()->Height(), st.LabelFont);
        EXPECT_EQ(form->Font()->Height(), st.FormFont);
        EXPECT_EQ(edit->Font()->Height(), st.FormFont);
        EXPECT_TRUE(edit->ParentFont());
        GetWindowRect(Wnd(edit), &editRect);
        MapWindowPoints(nullptr, wnd, reinterpret_cast<POINT*>(&editRect), 2);
        EXPECT_EQ(editRect.left, st.EditLeft);
        EXPECT_EQ(editRect.top, st.EditTop);
        EXPECT_EQ(editRect.right - editRect.left, st.EditW);
        EXPECT_EQ(editRect.bottom - editRect.top, st.EditH);
        // The edit box's own window draws in the scaled font.
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(Wnd(edit), WM_GETFONT, 0, 0));
        LOGFONTA lf{};
        ASSERT_TRUE(font && GetObjectA(font, sizeof lf, &lf));
        EXPECT_EQ(lf.lfHeight, st.FormFont);
    }
}

TEST_F(Win32Backend, TheApplicationWindowCarriesTheTitleAndOwnsTheForms) {
    auto form = MakeForm();
    HWND app = static_cast<HWND>(Application->Handle());
    EXPECT_EQ(GetWindow(Wnd(form.get()), GW_OWNER), app);
    Application->SetTitle("Ridi Zur : 42 Mb");
    EXPECT_EQ(Text(app), "Ridi Zur : 42 Mb");
    EXPECT_EQ(Text(Wnd(form.get())), "Backend test");
    EXPECT_EQ(FindWindowA(nullptr, "Ridi Zur : 42 Mb"), app);
    form->SetCaption("Other");
    EXPECT_EQ(Text(Wnd(form.get())), "Other");
    EXPECT_EQ(Text(app), "Ridi Zur : 42 Mb");
}

TEST_F(Win32Backend, StayOnTopSetsAndClearsTopmost) {
    auto form = MakeForm();
    form->Show();
    HWND wnd = Wnd(form.get());
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == wnd; }));
    auto topmost = [wnd] { return (GetWindowLongA(wnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    EXPECT_FALSE(topmost());
    form->SetFormStyle(TFormStyle::fsStayOnTop);
    EXPECT_TRUE(topmost());
    Pump(300);  // the window manager's answers do not undo it
    EXPECT_TRUE(topmost());
    form->SetFormStyle(TFormStyle::fsNormal);
    EXPECT_FALSE(topmost());
    Pump(300);
    EXPECT_FALSE(topmost());
    EXPECT_EQ(GetWindow(wnd, GW_OWNER), static_cast<HWND>(Application->Handle()));
    RECT client;
    GetClientRect(wnd, &client);
    EXPECT_EQ(client.right, 207);
    EXPECT_TRUE(IsWindowVisible(wnd));
}

TEST_F(Win32Backend, LabelsPaintTheirCaptionInTheirFontAtTheirBounds) {
    auto form = MakeForm();
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->Font()->SetName("Courier New");
    label->Font()->SetHeight(-13);
    label->Font()->SetStyle({TFontStyle::fsBold});
    label->Font()->SetColor(clWhite);
    label->SetLeft(8);
    label->SetTop(20);
    label->SetCaption("MMMM");
    const auto px = Render(form.get());
    const int w = form->ClientWidth();
    int inside = 0, outside = 0;
    for (int y = 0; y < form->ClientHeight(); ++y)
        for (int x = 0; x < w; ++x) {
            const bool white = px[y * w + x] == 0xFFFFFF;
            const bool in = x >= label->Left() && x < label->Left() + label->Width() && y >= label->Top() &&
                            y < label->Top() + label->Height();
            (in ? inside : outside) += white;
        }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
    // Fixed pitch and auto size: four of the same width as any four.
    EXPECT_EQ(label->Width(), TextExtent(*label->Font(), "iiii").cx);
    EXPECT_EQ(label->Height(), TextExtent(*label->Font(), "").cy);
    EXPECT_GE(label->Height(), 13);

    // A changed caption, and a label taken off the form, are painted over
    // (a hidden window has nothing to repaint).
    form->Show();
    HWND wnd = Wnd(form.get());
    ASSERT_TRUE(PumpUntil([wnd] { return IsWindowVisible(wnd) != FALSE; }));
    auto pending = [wnd](RECT want) {
        RECT update{};
        GetUpdateRect(wnd, &update, FALSE);
        return update.left <= want.left && update.top <= want.top && update.right >= want.right &&
               update.bottom >= want.bottom;
    };
    const RECT before{label->Left(), label->Top(), label->Left() + label->Width(), label->Top() + label->Height()};
    ValidateRect(wnd, nullptr);
    label->SetCaption("MM");
    EXPECT_TRUE(pending(before));
    ValidateRect(wnd, nullptr);
    label->SetParent(nullptr);
    EXPECT_TRUE(pending(RECT{before.left, before.top, before.left + label->Width(), before.bottom}));
    delete label;
}

TEST_F(Win32Backend, ShapesPaintInCreationOrderWithThePenInside) {
    const TColor colours[2] = {clRed, clBlue};
    for (int first = 0; first < 2; ++first) {
        SCOPED_TRACE(first);
        auto form = MakeForm();
        for (int i = 0; i < 2; ++i) {
            auto* shape = new TShape(form.get());
            shape->SetParent(form.get());
            shape->SetBounds(i == 0 ? 20 : 40, 20, 40, 40);
            shape->Brush()->SetColor(colours[(first + i) % 2]);
            shape->Pen()->SetColor(clWhite);
        }
        const auto px = Render(form.get());
        const int w = form->ClientWidth();
        auto rgb = [](TColor c) {
            return static_cast<std::uint32_t>((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
        };
        // The overlap shows the later shape; each shape's pen is its outermost pixel.
        EXPECT_EQ(px[40 * w + 50], rgb(colours[(first + 1) % 2]));
        EXPECT_EQ(px[40 * w + 30], rgb(colours[first]));
        EXPECT_EQ(px[40 * w + 20], 0xFFFFFFu);
        EXPECT_EQ(px[40 * w + 79], 0xFFFFFFu);
        EXPECT_EQ(px[40 * w + 80], 0u);
    }
}

TEST_F(Win32Backend, PanelsFillWithTheirColour) {
    auto form = MakeForm();
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBevelOuter(TBevelCut::bvNone);
    panel->SetBounds(10, 10, 50, 30);
    panel->SetColor(clGreen);
    HWND wnd = Wnd(panel);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(GetParent(wnd), Wnd(form.get()));
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap(50, 30, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    SendMessageA(wnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    EXPECT_EQ(GetPixel(dc, 25, 15), RGB(0, 0x80, 0));
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST_F(Win32Backend, TypedCharactersReachKeyPressBeforeTheBox) {
    auto form = MakeForm();
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    std::string seen;
    edit->OnKeyPress = [&seen](TObject*, char& key) {
        seen += key;
        if (key == 'x') key = 0;    // swallowed
        if (key == 'a') key = 'b';  // passed on as changed
    };
    HWND wnd = Wnd(edit);
    ASSERT_NE(wnd, nullptr);
    SendMessageA(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    for (char c : std::string("1xa2\r")) SendMessageA(wnd, WM_CHAR, static_cast<unsigned char>(c), 1);
    EXPECT_EQ(seen, "1xa2\r");
    EXPECT_EQ(Text(wnd), "1b2");
    EXPECT_EQ(edit->Text(), "1b2");  // the user's edit reached the control
    edit->SetText("77");
    EXPECT_EQ(Text(wnd), "77");
}

TEST_F(Win32Backend, FirstActivationFocusesTheFirstControlInTabOrderAndRaisesOnActivateOnce) {
    auto form = MakeForm();
    auto* second = new TEdit(form.get());
    second->SetParent(form.get());
    second->SetTabOrder(1);
    auto* first = new TEdit(form.get());
    first->SetParent(form.get());
    first->SetTop(40);
    first->SetTabOrder(0);
    int activations = 0;
    form->OnActivate = [&activations](TObject*) { ++activations; };
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == Wnd(form.get()); }));
    EXPECT_TRUE(first->Focused());
    EXPECT_EQ(activations, 1);

    // Another form of the application takes the activation and gives it back.
    auto other = MakeForm();
    other->Show();
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == Wnd(other.get()); }));
    SetActiveWindow(Wnd(form.get()));
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == Wnd(form.get()); }));
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(first->Focused());  // the focus comes back where it was

    // Disabling the focused box hands the focus to the form; enabling it
    // again leaves it there.
    first->SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(Wnd(first)));
    EXPECT_EQ(GetFocus(), Wnd(form.get()));
    first->SetEnabled(true);
    EXPECT_TRUE(IsWindowEnabled(Wnd(first)));
    EXPECT_EQ(GetFocus(), Wnd(form.get()));

    // Tab goes round the controls in tab order, from the form to the first.
    const struct {
        TWinControl* From;
        TEdit* To;
    } tabs[] = {{form.get(), first}, {first, second}, {second, first}};
    for (const auto& tab : tabs) {
        SendMessageA(Wnd(tab.From), WM_KEYDOWN, VK_TAB, 1);
        SendMessageA(Wnd(tab.From), WM_CHAR, '\t', 1);
        EXPECT_TRUE(tab.To->Focused());
    }
    EXPECT_EQ(first->Text(), "");  // the Tab characters did not reach the boxes
    EXPECT_EQ(second->Text(), "");
}

// Tab and Shift+Tab go round the library's tab order, into a panel's
// boxes, from the box and from the form itself.
TEST_F(Win32Backend, TabAndShiftTabFollowTheTabOrderThroughPanels) {
    auto form = MakeForm();
    auto edit = [&form](TWinControl* parent, int order, int top) {
        auto* e = new TEdit(form.get());
        e->SetParent(parent);
        e->SetTabOrder(order);
        e->SetTop(top);
        return e;
    };
    TEdit* last = edit(form.get(), 2, 80);
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(0, 30, 150, 40);
    panel->SetTabOrder(1);
    TEdit* inner = edit(panel, 0, 5);
    TEdit* first = edit(form.get(), 0, 0);
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == Wnd(form.get()); }));
    EXPECT_TRUE(first->Focused());
    const struct {
        bool Shift;
        TEdit* To;
    } steps[] = {{false, inner}, {false, last}, {false, first}, {true, last}, {true, inner}, {true, first}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.To == inner ? "inner" : step.To == last ? "last" : "first");
        HWND from = GetFocus();
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = step.Shift ? 0x80 : 0;
        SetKeyboardState(keys);
        SendMessageA(from, WM_KEYDOWN, VK_TAB, 1);
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        EXPECT_TRUE(step.To->Focused());
    }
}

// The close box (WM_CLOSE) on a form that is neither modal nor the main
// form hides it, the library's Visible with it; the next Show shows it.
TEST_F(Win32Backend, TheCloseBoxHidesAFormAndShowShowsItAgain) {
    auto form = MakeForm();
    HWND wnd = Wnd(form.get());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        form->Show();
        ASSERT_TRUE(PumpUntil([wnd] { return IsWindowVisible(wnd) != FALSE; }));
        EXPECT_TRUE(form->Visible());
        PostMessageA(wnd, WM_CLOSE, 0, 0);
        EXPECT_TRUE(PumpUntil([wnd] { return !IsWindowVisible(wnd); }));
        EXPECT_FALSE(form->Visible());
        EXPECT_FALSE(Application->Terminated());
    }
}

TEST_F(Win32Backend, TimersTickThroughTheMessageLoopAndStop) {
    TTimer timer(nullptr);  // before any window: the timer works anyway
    int ticks = 0;
    timer.SetInterval(10);
    timer.OnTimer = [&ticks](TObject*) { ++ticks; };
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    timer.SetEnabled(false);
    const int stopped = ticks;
    // A tick already queued is dropped by TTimer::Timer itself.
    for (int i = 0; i < 5; ++i) Application->ProcessMessages();
    EXPECT_EQ(ticks, stopped);
}

TEST_F(Win32Backend, ShowModalDisablesTheOtherFormsAndKeepsTimersTicking) {
    auto main = MakeForm();
    main->Show();
    auto box = MakeForm(100, 50);
    TTimer timer(nullptr);
    timer.SetInterval(10);
    int ticks = 0;
    bool mainDisabled = false, boxVisible = false;
    timer.OnTimer = [&](TObject*) {
        mainDisabled = !IsWindowEnabled(Wnd(main.get()));
        boxVisible = IsWindowVisible(Wnd(box.get()));
        if (++ticks == 3) PostMessageA(Wnd(box.get()), WM_CLOSE, 0, 0);  // as the close box does
    };
    EXPECT_EQ(box->ShowModal(), mrCancel);
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(boxVisible);
    EXPECT_TRUE(IsWindowEnabled(Wnd(main.get())));
    EXPECT_FALSE(IsWindowVisible(Wnd(box.get())));
    // And again: the box opens and closes any number of times.
    ticks = 0;
    EXPECT_EQ(box->ShowModal(), mrCancel);
    EXPECT_GE(ticks, 3);
}

TEST_F(Win32Backend, PopupMenuRunsTheChosenItemAfterClosing) {
    auto form = MakeForm();
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == Wnd(form.get()); }));
    TPopupMenu menu(form.get());
    std::vector<std::unique_ptr<TMenuItem>> items;
    std::string clicked;
    bool menuClosedWhenClicked = false;
    for (const char* caption : {"On Top", "Normal", "-", "About"}) {
        items.push_back(std::make_unique<TMenuItem>(nullptr));
        TMenuItem* item = items.back().get();
        item->SetCaption(caption);
        item->OnClick = [&, caption](TObject*) {
            clicked = caption;
            menuClosedWhenClicked =
                FindWindowA("#32768", nullptr) == nullptr || !IsWindowVisible(FindWindowA("#32768", nullptr));
        };
        menu.Items()->Add(item);
    }
    // While the menu tracks, a timer plays the user: down three times (the
    // separator is skipped) and Enter.
    TTimer keys(nullptr);
    keys.SetInterval(50);
    int entries = 0;
    keys.OnTimer = [&](TObject*) {
        HWND popup = FindWindowA("#32768", nullptr);
        if (!popup || !IsWindowVisible(popup)) return;
        if (GetMenuItemCount(reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0))) == 4) ++entries;
        for (int i = 0; i < 3; ++i) PostMessageA(popup, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 0);
        keys.SetEnabled(false);
    };
    POINT at{10, 10};
    ClientToScreen(Wnd(form.get()), &at);
    menu.Popup(at.x, at.y);
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(clicked, "About");
    EXPECT_TRUE(menuClosedWhenClicked);
}

TEST_F(Win32Backend, IconsComeFromIcoBytes) {
    std::FILE* f = std::fopen(PELVORIN_ICO, "rb");
    ASSERT_NE(f, nullptr) << PELVORIN_ICO;
    std::vector<std::uint8_t> data;
    for (int c; (c = std::fgetc(f)) != EOF;) data.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
    TIcon icon;
    EXPECT_EQ(icon.Handle(), nullptr);
    icon.SetData(data);
    HICON handle = static_cast<HICON>(icon.Handle());
    ASSERT_NE(handle, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(handle, &info));
    BITMAP bm{};
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 32);  // the image nearest to 32 x 32 of the file's
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // Broken bytes give no icon rather than a crash.
    data.resize(10);
    icon.SetData(data);
    EXPECT_EQ(icon.Handle(), nullptr);
}

// During a busy section the keep-alive repaints, drops the keys and clicks
// that came meanwhile, and leaves the rest queued: no tick, no posted
// message until the section ends.
TEST_F(Win32Backend, KeepAliveRepaintsDropsInputAndHoldsTheRest) {
    auto form = MakeForm();
    TEdit* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetText("12");
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetInterval(10);
    form->Show();
    Pump(200);
    const int ticksBefore = ticks;
    ASSERT_GT(ticksBefore, 0);
    HWND box = Wnd(edit);
    {
        TBusySection busy;
        PostMessageA(box, WM_CHAR, '7', 1);
        PostMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        PostMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        PostMessageA(Wnd(form.get()), WM_USER + 7, 0, 0);
        InvalidateRect(Wnd(form.get()), nullptr, TRUE);
        Sleep(50);  // the timer comes due
        Application->KeepAlive();
        RECT dirty;
        EXPECT_FALSE(GetUpdateRect(Wnd(form.get()), &dirty, FALSE)) << "the form was not repainted";
        MSG msg;
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) << "a key stayed queued";
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) << "a click stayed queued";
        EXPECT_TRUE(PeekMessageA(&msg, Wnd(form.get()), WM_USER + 7, WM_USER + 7, PM_NOREMOVE))
            << "the posted message was taken";
        EXPECT_EQ(ticks, ticksBefore);
    }
    EXPECT_TRUE(PumpUntil([&] { return ticks > ticksBefore; }));
    EXPECT_EQ(edit->Text(), "12") << "a key typed during the busy section reached the box";
}

// A WM_CLOSE sent by another thread (as another program sends it) during a
// busy section is answered inside the keep-alive and deferred: the form
// closes once the section has ended. The same from the window manager's
// close (WM_SYSCOMMAND SC_CLOSE) and from the frame's close box; Alt+F4 is
// a key, dropped with the others.
TEST_F(Win32Backend, ACloseRequestDuringABusySectionWaitsForItsEnd) {
    const struct {
        const char* Name;
        std::function<void(HWND)> Ask;
        bool Closes;
    } rows[] = {
        {"WM_CLOSE sent from another thread",
         [](HWND wnd) {
             std::atomic<bool> answered{false};
             std::thread other([wnd, &answered] {
                 SendMessageA(wnd, WM_CLOSE, 0, 0);
                 answered = true;
             });
             // Answered by the keep-alive, which the thread waits for.
             const ULONGLONG end = GetTickCount64() + 10000;
             while (!answered && GetTickCount64() < end) {
                 Application->KeepAlive();
                 Sleep(1);
             }
             other.join();
             EXPECT_TRUE(answered) << "the keep-alive did not answer the sent message";
         },
         true},
        {"WM_CLOSE posted", [](HWND wnd) { PostMessageA(wnd, WM_CLOSE, 0, 0); }, true},
        {"the window manager's close", [](HWND wnd) { PostMessageA(wnd, WM_SYSCOMMAND, SC_CLOSE, 0); }, true},
        {"the close box", [](HWND wnd) { PostMessageA(wnd, WM_NCLBUTTONUP, HTCLOSE, 0); }, true},
        {"Alt+F4", [](HWND wnd) { PostMessageA(wnd, WM_SYSKEYDOWN, VK_F4, 1 << 29); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        auto form = MakeForm();
        form->Show();
        Pump(50);
        ASSERT_TRUE(IsWindowVisible(Wnd(form.get())));
        {
            TBusySection busy;
            row.Ask(Wnd(form.get()));
            Application->KeepAlive();
            Application->KeepAlive();
            EXPECT_TRUE(IsWindowVisible(Wnd(form.get()))) << "closed during the section";
            EXPECT_TRUE(form->Visible());
        }
        Pump(100);
        EXPECT_EQ(form->Visible(), !row.Closes);
        EXPECT_EQ(IsWindowVisible(Wnd(form.get())) != FALSE, !row.Closes);
    }
}

// The main window's amount box shows seven digits whole: their extent in
// the box's font fits its formatting rectangle (inside the border and the
// margins).
TEST_F(Win32Backend, TheAmountBoxShowsSevenDigits) {
    TMyMemory* form = new TMyMemory(nullptr);
    form->Timer1->SetEnabled(false);
    HWND box = Wnd(form->TryToFree);
    SetWindowTextA(box, "9999999");
    RECT r{};
    SendMessageA(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32A(dc, "9999999", 7, &extent);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    std::printf("\"9999999\" is %ld px wide; the box %d px, its text area %ld px\n", extent.cx,
                form->TryToFree->Width(), r.right - r.left);
    EXPECT_GT(extent.cx, 7 * 4);
    EXPECT_LE(extent.cx, r.right - r.left);
    delete form;
}

TEST(Win32Colors, SystemColoursResolveAndOthersAreMasked) {
    EXPECT_EQ(ColorToRGB(clWindow), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(ColorToRGB(clWindowText), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
    EXPECT_EQ(ColorToRGB(0x12345678), 0x345678u);
}

}  // namespace
