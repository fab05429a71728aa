// Win32 backend of vcl/Forms.h: forms and the application object, and the
// DPI and message loop helpers the backend's files share.
//
// As in the VCL, the application owns a hidden top-level window: its text is
// the application title and it carries the taskbar button. Forms are created
// owned by it, so they get no taskbar button of their own.
#include "vcl/Forms.h"

#include <vector>

#include "vcl/win32/Private.h"

namespace win32 {

namespace {

// The DPI functions of newer systems, looked up once: the program must start
// where user32 and shcore do not have them.
struct DpiFunctions {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    GetDpiForWindowFn GetDpiForWindow = nullptr;
    GetDpiForMonitorFn GetDpiForMonitor = nullptr;
    AdjustWindowRectExForDpiFn AdjustWindowRectExForDpi = nullptr;

    DpiFunctions() {
        if (HMODULE user = GetModuleHandleA("user32.dll")) {
            GetDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
                reinterpret_cast<void (*)()>(GetProcAddress(user, "GetDpiForWindow")));
            AdjustWindowRectExForDpi = reinterpret_cast<AdjustWindowRectExForDpiFn>(
                reinterpret_cast<void (*)()>(GetProcAddress(user, "AdjustWindowRectExForDpi")));
        }
        if (!GetDpiForWindow)
            if (HMODULE shcore = LoadLibraryA("shcore.dll"))
                GetDpiForMonitor = reinterpret_cast<GetDpiForMonitorFn>(
                    reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetDpiForMonitor")));
    }
};

const DpiFunctions& Dpi() {
    static const DpiFunctions functions;
    return functions;
}

}  // namespace

UINT WindowDpi(HWND wnd) {
    const DpiFunctions& f = Dpi();
    if (wnd && f.GetDpiForWindow)
        if (const UINT dpi = f.GetDpiForWindow(wnd)) return dpi;
    if (wnd && f.GetDpiForMonitor) {
        UINT x = 0, y = 0;
        // MDT_EFFECTIVE_DPI (0): the one that applications lay out with.
        if (SUCCEEDED(f.GetDpiForMonitor(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), 0, &x, &y)) && y) return y;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
    const DpiFunctions& f = Dpi();
    if (f.AdjustWindowRectExForDpi && f.AdjustWindowRectExForDpi(&rect, style, FALSE, exStyle, dpi)) return;
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

// Escape goes to the form's key rule (it closes a modal box, as the Cancel
// of a dialog box does), whichever of the form's windows has the focus;
// taken before it is translated, so that no Escape character follows.
bool EscapeTaken(const MSG& msg);

void Dispatch(const MSG& msg) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && EscapeTaken(msg)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

}  // namespace win32

namespace {

struct TFormPeer;

// Where Windows parks minimised windows: outside every screen.
constexpr int OffScreen = -32000;

DWORD WindowStyle(const TForm& form) {
    const TBorderIcons icons = form.BorderIcons();
    const TBorderStyle border = form.BorderStyle();
    DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (border == TBorderStyle::bsNone) return style | WS_POPUP;
    style |= WS_CAPTION;
    if (border == TBorderStyle::bsSizeable || border == TBorderStyle::bsSizeToolWin) style |= WS_THICKFRAME;
    if (icons.Contains(TBorderIcon::biSystemMenu)) {
        style |= WS_SYSMENU;
        if (border == TBorderStyle::bsSingle || border == TBorderStyle::bsSizeable) {
            if (icons.Contains(TBorderIcon::biMinimize)) style |= WS_MINIMIZEBOX;
            if (icons.Contains(TBorderIcon::biMaximize)) style |= WS_MAXIMIZEBOX;
        }
    }
    return style;
}

DWORD WindowExStyle(const TForm& form) {
    DWORD ex = 0;
    const TBorderStyle border = form.BorderStyle();
    if (border == TBorderStyle::bsDialog) ex |= WS_EX_DLGMODALFRAME;
    if (border == TBorderStyle::bsToolWindow || border == TBorderStyle::bsSizeToolWin) ex |= WS_EX_TOOLWINDOW;
    if (form.FormStyle() == TFormStyle::fsStayOnTop) ex |= WS_EX_TOPMOST;
    return ex;
}

// The frame's metrics follow the monitor the window is on.
UINT FormDpi(const TForm& form) { return win32::WindowDpi(static_cast<HWND>(const_cast<TForm&>(form).Handle())); }

SIZE OuterSize(const TForm& form) {
    RECT r{0, 0, form.ClientWidth(), form.ClientHeight()};
    win32::AdjustWindowRectForDpi(r, WindowStyle(form), WindowExStyle(form), FormDpi(form));
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void MinimizeApplication();
void RestoreApplication();

struct TFormPeer : win32::TContainerPeer {
    explicit TFormPeer(TForm* form) : TContainerPeer(form), FForm(form) {
        const SIZE outer = OuterSize(*form);
        CreateOwnWindow("PelvorinForm", WindowExStyle(*form), WindowStyle(*form), form->Left(), form->Top(), outer.cx,
                        outer.cy, static_cast<HWND>(Application->Handle()));
        ApplyIcon();
    }

    void ApplyIcon() {
        HICON icon = static_cast<HICON>(FForm->Icon()->Handle());
        if (!icon) icon = win32::ProgramIcon();
        SendMessageA(FWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageA(FWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }

    void ApplyBounds() {
        const SIZE outer = OuterSize(*FForm);
        SetWindowPos(FWnd, nullptr, FForm->Left(), FForm->Top(), outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void ApplyStyle() {
        SetWindowLongA(FWnd, GWL_STYLE,
                       static_cast<LONG>(WindowStyle(*FForm) |
                                         (GetWindowLongA(FWnd, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED | WS_MINIMIZE))));
        // WS_EX_NOACTIVATE, once ShowNoActivate set it, stays.
        const DWORD kept = WS_EX_TOPMOST | WS_EX_NOACTIVATE;
        const DWORD ex = WindowExStyle(*FForm) & ~kept;
        SetWindowLongA(FWnd, GWL_EXSTYLE, static_cast<LONG>(ex | (GetWindowLongA(FWnd, GWL_EXSTYLE) & kept)));
        // WS_EX_TOPMOST cannot be set as a style: SetWindowPos moves the
        // window into or out of the topmost band and sets or clears it.
        const bool onTop = FForm->FormStyle() == TFormStyle::fsStayOnTop;
        const SIZE outer = OuterSize(*FForm);
        SetWindowPos(FWnd, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, outer.cx, outer.cy,
                     SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        HWND owner = GetWindow(FWnd, GW_OWNER);
        if (!onTop && owner && (GetWindowLongA(FWnd, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
            // Wine (8) keeps an owned window topmost through HWND_NOTOPMOST;
            // without its owner for the moment of the call, it leaves the band.
            SetWindowLongPtrA(FWnd, GWLP_HWNDPARENT, 0);
            SetWindowPos(FWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            SetWindowLongPtrA(FWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
            // Unowned for that call, the form was given a taskbar entry of
            // its own; Wine takes it away again only when the window is next
            // positioned, so that happens now, owned again.
            SetWindowPos(FWnd, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
    }

    void Changed(TChange what) override {
        if (!FWnd) return;
        switch (what) {
            case TChange::Bounds:
                if (!FSyncing) ApplyBounds();
                break;
            case TChange::Text:
                SetWindowTextA(FWnd, FForm->Caption().c_str());
                break;
            case TChange::Style:
                ApplyStyle();
                break;
            case TChange::Visible:
                if (FForm->Visible())
                    ShowForm();
                else
                    ShowWindow(FWnd, SW_HIDE);
                break;
            case TChange::Enabled:
                EnableWindow(FWnd, FForm->Enabled());
                break;
            default:
                InvalidateRect(FWnd, nullptr, FALSE);
                break;
        }
    }

    void ShowForm() {
        if (!FShownOnce) {
            FShownOnce = true;
            if (FForm->Position() == TPosition::poScreenCenter) {
                RECT r;
                GetWindowRect(FWnd, &r);
                const int w = r.right - r.left, h = r.bottom - r.top;
                FForm->SetBounds((GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2,
                                 FForm->Width(), FForm->Height());
            }
            if (Application->MainForm() == FForm) {
                // The taskbar button is the application window's: it is shown
                // with the main form, at size 0 x 0 in the screen's centre (as
                // the VCL does), which the task bar lists and the user never sees.
                HWND app = static_cast<HWND>(Application->Handle());
                SetWindowPos(app, nullptr, GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                             SWP_NOZORDER | SWP_NOACTIVATE);
                ShowWindow(app, SW_SHOWNOACTIVATE);
            }
        }
        if (GetWindowLongA(FWnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) {
            ShowWindow(FWnd, SW_SHOWNOACTIVATE);
            return;
        }
        ShowWindow(FWnd, SW_SHOW);
        SetForegroundWindow(FWnd);
    }

    void FocusOnActivation() {
        if (FSavedFocus && IsWindow(FSavedFocus) && IsWindowEnabled(FSavedFocus) && IsChild(FWnd, FSavedFocus)) {
            ::SetFocus(FSavedFocus);
            return;
        }
        if (!FFocusedOnce) {
            FFocusedOnce = true;
            if (TWinControl* first = FForm->SelectNext(nullptr)) {
                if (first->Focused()) return;
            }
        }
        ::SetFocus(FWnd);
    }

    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
        switch (msg) {
            case WM_ACTIVATE:
                if (LOWORD(wp) == WA_INACTIVE) {
                    HWND focus = GetFocus();
                    FSavedFocus = focus && IsChild(FWnd, focus) ? focus : nullptr;
                    return 0;
                }
                if (!HIWORD(wp)) {
                    const bool first = !FFocusedOnce;
                    FocusOnActivation();
                    FForm->Activate();
                    // The system told screen readers of the focus before
                    // OnActivate wrote into the focused control (the amount
                    // box's proposal): they are told again, and read it.
                    if (first) win32::FocusTold(GetFocus());
                }
                return 0;
            case WM_CLOSE:
                // The close box, Alt+F4, the window manager or another
                // program: through the gate, which defers it during a busy
                // section.
                Application->Gate().RequestClose(FForm);
                return 0;
            case WM_KEYDOWN:
                // The focus is on the form itself (after the focused box was
                // disabled): Tab brings it to the first control again.
                if (wp == VK_TAB) {
                    win32::FocusNextControl(FWnd, GetKeyState(VK_SHIFT) >= 0);
                    return 0;
                }
                break;
            case WM_SYSCOMMAND:
                if ((wp & 0xFFF0) == SC_MINIMIZE && Application && Application->MainForm() == FForm) {
                    MinimizeApplication();
                    return 0;
                }
                break;
            case WM_CONTEXTMENU: {
                // Right clicks on the form or a panel on it; other child windows
                // (the edit box) show their own menu.
                HWND target = reinterpret_cast<HWND>(wp);
                auto* targetPeer = static_cast<win32::TControlPeer*>(GetPropA(target, win32::PeerProp));
                if (target != FWnd && !(IsChild(FWnd, target) && dynamic_cast<win32::TContainerPeer*>(targetPeer)))
                    break;
                POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
                if (lp == -1) {  // from the keyboard: the menu opens at the client area's corner
                    p = POINT{0, 0};
                    ClientToScreen(FWnd, &p);
                }
                FForm->ContextPopup(p.x, p.y);
                return 0;
            }
            case WM_DPICHANGED: {
                // Moved to a monitor of another DPI: the layout scales by new
                // over old, and the window takes the rectangle the system
                // suggests for it there.
                const RECT suggested = *reinterpret_cast<const RECT*>(lp);
                FSyncing = true;
                FForm->ScreenDpiChanged(HIWORD(wp));
                FSyncing = false;
                SetWindowPos(FWnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                             suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
                return 0;
            }
            case WM_WINDOWPOSCHANGED: {
                // Keep the portable position in step with moves by the user.
                auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
                if (!(pos->flags & SWP_NOMOVE) && !IsIconic(FWnd)) {
                    RECT r;
                    GetWindowRect(FWnd, &r);
                    FSyncing = true;
                    FForm->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
                    FSyncing = false;
                }
                break;
            }
        }
        return TContainerPeer::WndProc(msg, wp, lp);
    }

    TForm* FForm;
    HWND FSavedFocus = nullptr;
    std::vector<HWND> FDisabled;  // what BeginModal disabled
    bool FShownOnce = false;
    bool FFocusedOnce = false;
    bool FSyncing = false;
};

// An EnumThreadWindows callback (a plain function: on i686 it is stdcall).
BOOL CALLBACK CollectEnabled(HWND wnd, LPARAM lp) {
    auto* list = reinterpret_cast<std::vector<HWND>*>(lp);
    if (IsWindowVisible(wnd) && IsWindowEnabled(wnd)) list->push_back(wnd);
    return TRUE;
}

TFormPeer* FormPeerOf(const TForm* form) { return dynamic_cast<TFormPeer*>(form->GetPeer()); }

BOOL CALLBACK CollectShownForms(HWND wnd, LPARAM lp) {
    if (IsWindowVisible(wnd) && GetWindow(wnd, GW_OWNER) == reinterpret_cast<HWND>(lp))
        win32::State().HiddenForms.push_back(wnd);
    return TRUE;
}

// As the VCL does: minimising the main form minimises the application
// window, whose taskbar button stays, and hides the forms. A form minimised
// on its own would get a taskbar button of its own from the window manager.
void MinimizeApplication() {
    HWND app = static_cast<HWND>(Application->Handle());
    std::vector<HWND>& hidden = win32::State().HiddenForms;
    hidden.clear();
    EnumThreadWindows(GetCurrentThreadId(), CollectShownForms, reinterpret_cast<LPARAM>(app));
    for (HWND form : std::vector<HWND>(hidden)) ShowWindow(form, SW_HIDE);
    ShowWindow(app, SW_MINIMIZE);
}

void RestoreApplication() {
    HWND app = static_cast<HWND>(Application->Handle());
    std::vector<HWND> forms;
    forms.swap(win32::State().HiddenForms);  // the calls below may come back here
    if (IsIconic(app)) ShowWindow(app, SW_RESTORE);
    for (HWND form : forms)
        if (IsWindow(form)) ShowWindow(form, SW_SHOW);
    HWND front = GetLastActivePopup(app);
    if (front == app && Application->MainForm()) front = static_cast<HWND>(Application->MainForm()->Handle());
    if (front && IsWindowVisible(front)) SetForegroundWindow(front);
}

LRESULT CALLBACK ApplicationProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_SYSCOMMAND:
            // The taskbar button restores the application (the window manager's
            // restore arrives so under Wine too).
            if ((wp & 0xFFF0) == SC_RESTORE) {
                RestoreApplication();
                return 0;
            }
            if ((wp & 0xFFF0) == SC_MINIMIZE) {
                MinimizeApplication();
                return 0;
            }
            break;
        case WM_ACTIVATE:
            // Activated while minimised (HIWORD set): the window stays so, and the
            // forms stay hidden, until it is restored.
            if (LOWORD(wp) == WA_INACTIVE || HIWORD(wp)) return 0;
            if (!win32::State().HiddenForms.empty()) {
                RestoreApplication();
                return 0;
            }
            // The taskbar button activates this hidden window: hand the
            // activation on to the form in front, restoring it when minimised.
            if (Application && Application->MainForm()) {
                HWND target = GetLastActivePopup(wnd);
                if (target == wnd) target = static_cast<HWND>(Application->MainForm()->Handle());
                if (target && target != wnd && IsWindowVisible(target)) {
                    if (IsIconic(target)) ShowWindow(target, SW_RESTORE);
                    SetActiveWindow(target);
                }
            }
            return 0;
        case WM_CLOSE:
            if (Application && Application->MainForm()) Application->Gate().RequestClose(Application->MainForm());
            return 0;
        case win32::WM_RELEASEHELD:
            if (Application) Application->Gate().DeliverHeld();
            return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

}  // namespace

void TForm::CreatePeer() { FPeer = new TFormPeer(this); }

bool win32::EscapeTaken(const MSG& msg) {
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    auto* peer =
        root ? dynamic_cast<TFormPeer*>(static_cast<win32::TControlPeer*>(GetPropA(root, win32::PeerProp))) : nullptr;
    if (!peer) return false;
    TShiftState shift;
    if (GetKeyState(VK_SHIFT) < 0) shift << TShiftKey::ssShift;
    if (GetKeyState(VK_MENU) < 0) shift << TShiftKey::ssAlt;
    if (GetKeyState(VK_CONTROL) < 0) shift << TShiftKey::ssCtrl;
    return peer->FForm->KeyDown(VK_ESCAPE, shift);
}

void win32::FocusNextControl(HWND from, bool forward) {
    HWND root = GetAncestor(from, GA_ROOT);
    auto* peer = dynamic_cast<TFormPeer*>(static_cast<win32::TControlPeer*>(GetPropA(root, win32::PeerProp)));
    if (!peer) return;
    auto* fromPeer = static_cast<win32::TControlPeer*>(GetPropA(from, win32::PeerProp));
    const auto* current = fromPeer ? dynamic_cast<TWinControl*>(fromPeer->FControl) : nullptr;
    peer->FForm->SelectNext(current, forward);
}

TSize TForm::FrameSize() const {
    RECT r{0, 0, 0, 0};
    win32::AdjustWindowRectForDpi(r, WindowStyle(*this), WindowExStyle(*this), FormDpi(*this));
    return TSize{r.right - r.left, r.bottom - r.top};
}

int TForm::ScreenPixelsPerInch() const { return static_cast<int>(FormDpi(*this)); }

void TForm::Show() {
    if (Visible()) {
        if (TFormPeer* peer = FormPeerOf(this)) peer->ShowForm();
        return;
    }
    SetVisible(true);
}

// Shown by a copy on its way out, which has handed the user over to another
// copy (the single-instance guard brought that one forward). Its window must
// not take the focus from that copy: under Wine the window manager focuses a
// newly mapped window whatever its hints say (IceWM does), the other copy
// loses the foreground, and once this window is gone the window manager may
// leave no window focused. So the form is shown where no screen is, which
// Wine does not map, and without the application window's taskbar button;
// it is visible all the same. WS_EX_NOACTIVATE as well, for Windows itself.
void TForm::ShowNoActivate() {
    TFormPeer* peer = FormPeerOf(this);
    if (!peer) return;
    SetWindowLongA(peer->FWnd, GWL_EXSTYLE, GetWindowLongA(peer->FWnd, GWL_EXSTYLE) | WS_EX_NOACTIVATE);
    peer->FShownOnce = true;
    SetWindowPos(peer->FWnd, nullptr, OffScreen, OffScreen, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Show();
}

// The application's other windows take no input meanwhile.
void TForm::BeginModal() {
    TFormPeer* peer = FormPeerOf(this);
    if (!peer) return;
    peer->FDisabled.clear();
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&peer->FDisabled));
    for (HWND wnd : peer->FDisabled) EnableWindow(wnd, FALSE);
}

// Enabled before the box hides, so that the activation goes back to the
// window the box was opened from and not to another program.
void TForm::EndModal() {
    TFormPeer* peer = FormPeerOf(this);
    if (!peer) return;
    std::vector<HWND> disabled;
    disabled.swap(peer->FDisabled);
    for (HWND wnd : disabled)
        if (IsWindow(wnd)) EnableWindow(wnd, TRUE);
}

TApplication::~TApplication() {
    if (FPeer) {
        if (FPeer->Wnd) DestroyWindow(FPeer->Wnd);
        delete FPeer;
    }
}

void TApplication::InitializePlatform(int, char**) { Handle(); }

// A Windows session always has its desktop.
bool TApplication::WindowSystemReachable(int, char**, String&) { return true; }

// The Win32 API takes no options from the command line.
std::size_t TApplication::ToolkitOption(const std::vector<String>&, std::size_t) { return 0; }

TApplication::Peer& TApplication::State() {
    if (!FPeer) FPeer = new Peer;
    return *FPeer;
}

TApplication::Peer& win32::State() { return Application->State(); }

// The gate's held messages and deferred closes; the windows are the
// objects' own, and go with them.
void TApplication::ResetState() {
    FGate.Reset();
    if (FPeer) {
        FPeer->QuitSeen = false;
        FPeer->HiddenForms.clear();
    }
}

void* TApplication::Handle() {
    State();
    if (!FPeer->Wnd) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ApplicationProc;
        wc.hInstance = win32::Instance();
        wc.hIcon = win32::ProgramIcon();
        wc.lpszClassName = "PelvorinApplication";
        RegisterClassExA(&wc);
        FPeer->Wnd = CreateWindowExA(0, wc.lpszClassName, FTitle.c_str(),
                                     WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, -100, -100,
                                     0, 0, nullptr, nullptr, win32::Instance(), nullptr);
    }
    return FPeer->Wnd;
}

void TApplication::FormCreated(TForm*) {}

void TApplication::TitleChanged() {
    if (FPeer && FPeer->Wnd) SetWindowTextA(FPeer->Wnd, FTitle.c_str());
}

void TApplication::RunLoop() {
    if (FPeer && FPeer->QuitSeen) return;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) win32::Dispatch(msg);
}

void TApplication::PostQuit() { PostQuitMessage(0); }

// A quit request taken here is the main loop's: it ends at once when it
// starts again.
bool TApplication::HandleMessage() {
    MSG msg;
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == -1) return false;
    if (got == 0) {
        Handle();
        FPeer->QuitSeen = true;
        FTerminated = true;
        return true;
    }
    win32::Dispatch(msg);
    return true;
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            Handle();
            FPeer->QuitSeen = true;
            FTerminated = true;
            return;
        }
        win32::Dispatch(msg);
    }
}

// Windows calls a window hung when its thread has not retrieved a message
// for 5 s. Here the thread retrieves the messages queued now and gives each
// to the gate (vcl/EventGate.h) by its kind: the keyboard and mouse messages
// are taken off and dropped (a screen reader's keyboard hook sees each key as
// it is taken), the timers' ticks skipped, the windows repaint what they
// show; a close request (the close box, the window manager's close, a
// WM_CLOSE) is deferred by the window's own procedure; the hidden windows
// (the application's, the message windows, the notification icon's) are
// given theirs, and their procedures ask the gate in turn. What else was
// posted to a form or a control stays queued, in order, for when the work is
// done. Messages sent by other threads (WM_GETOBJECT for a screen reader, a
// WM_CLOSE) are handled inside PeekMessage, as always.
void TApplication::KeepAlive() {
    BeginBusy();
    std::vector<MSG> later;
    bool quit = false;
    WPARAM quitCode = 0;
    MSG msg;
    // A window whose painting does not validate it is painted again at
    // once: a bounded number of rounds.
    int paints = 0;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = true;
            quitCode = msg.wParam;
            break;
        }
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
            if (!FGate.Admit(TEventKind::Key)) continue;
        } else if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
            if (!FGate.Admit(TEventKind::Pointer)) continue;
        } else if (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCXBUTTONDBLCLK) {
            // The frame's close box, clicked: a close request.
            if (msg.message == WM_NCLBUTTONUP && msg.wParam == HTCLOSE) {
                HWND root = GetAncestor(msg.hwnd, GA_ROOT);
                auto* peer =
                    dynamic_cast<TFormPeer*>(static_cast<win32::TControlPeer*>(GetPropA(root, win32::PeerProp)));
                if (peer) FGate.RequestClose(peer->FForm);
                continue;
            }
            if (!FGate.Admit(TEventKind::Pointer)) continue;
        } else if (msg.message == WM_TIMER) {
            if (!FGate.Admit(TEventKind::Tick)) continue;
        } else if (msg.message == WM_PAINT) {
            if (++paints > 32) break;
        } else if (msg.hwnd && GetPropA(msg.hwnd, win32::PeerProp) && msg.message != WM_CLOSE &&
                   msg.message != WM_SYSCOMMAND) {
            later.push_back(msg);
            continue;
        } else if (!msg.hwnd) {
            later.push_back(msg);
            continue;
        }
        win32::Dispatch(msg);
    }
    for (const MSG& m : later) {
        if (m.hwnd)
            PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
        else
            PostThreadMessageA(GetCurrentThreadId(), m.message, m.wParam, m.lParam);
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    EndBusy();
}
