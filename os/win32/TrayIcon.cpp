// The Windows tray (os/TrayIcon.h): SystemTray(), its icons and the
// application window's taskbar entry.
//
// An icon is one record in the shell's notification area (Shell_NotifyIconA,
// in the record's first version, which every shell knows), whose callback
// message goes to a hidden top-level window of the icon's own. That window's
// procedure turns what arrives into the icon's events:
//   - the callback message: a button went up (or was double-clicked) over
//     the icon;
//   - the shell's TaskbarCreated, which it sends to every top-level window
//     when its notification area has been made anew (the shell restarted):
//     the icons it had are gone, and the icon is added again with what it
//     shows now;
//   - WM_ACTIVATEAPP, in either direction, while the icon is placed: the
//     application window is hidden, which keeps its taskbar button away
//     while the icon is there to bring the program back. Once the icon is
//     removed or gone, a window hidden so is shown again.
// The taskbar entry is the application window's button: the window's whole
// extended style says whether it has one.
//
// All the tray's state is in TrayData; each icon holds its own.
#include "vcl/Forms.h"  // before <windows.h>, whose macros share its names

#include "os/win32/TrayIcon.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace os {
namespace {

class Win32Taskbar : public TaskbarEntry {
public:
    void SetHidden(void* applicationWindow, bool hidden) override;
    bool Hidden(void* applicationWindow) const override;
    void BringBack(void* applicationWindow) override;
};

class Win32Tray : public Tray {
public:
    std::unique_ptr<TrayIcon> CreateIcon(void* applicationWindow, TrayIconEvents events) override;
    TaskbarEntry& Taskbar() override { return FTaskbar; }

private:
    Win32Taskbar FTaskbar;
};

struct TrayData {
    win32::TrayCalls SystemCalls;
    win32::TrayCalls* Calls = &SystemCalls;
    // The shell's TaskbarCreated, registered with the first icon; 0 (no
    // message has that number) until then or when the system gives none.
    UINT TaskbarCreated = 0;
    bool ClassRegistered = false;
    // Application windows that an icon's activation rule hid and that
    // nothing has shown since.
    std::vector<HWND> HiddenByActivation;
    // Set while there was no application window: applies to the first
    // window named afterwards.
    std::optional<bool> HiddenWithoutWindow;
    Win32Tray Tray;
};

TrayData& Data() {
    static TrayData data;
    return data;
}

win32::TrayCalls& Calls() { return *Data().Calls; }

// Forgets that the activation rule hid WND; true when it had.
bool ForgetHiddenByActivation(HWND wnd) {
    std::vector<HWND>& hidden = Data().HiddenByActivation;
    auto it = std::find(hidden.begin(), hidden.end(), wnd);
    if (it == hidden.end()) return false;
    hidden.erase(it);
    return true;
}

void RememberHiddenByActivation(HWND wnd) {
    std::vector<HWND>& hidden = Data().HiddenByActivation;
    if (std::find(hidden.begin(), hidden.end(), wnd) == hidden.end()) hidden.push_back(wnd);
}

void Restyle(HWND app, bool hidden) {
    win32::TrayCalls& calls = Calls();
    // The shell reads a window's button style when the window is shown: a
    // visible window is hidden for the change and shown again, neither
    // activated nor restored when minimised (SW_SHOWNA). A hidden one gets
    // the style for its next showing.
    const bool visible = (calls.GetWindowLongA(app, GWL_STYLE) & WS_VISIBLE) != 0;
    if (visible) calls.ShowWindow(app, SW_HIDE);
    calls.SetWindowLongA(app, GWL_EXSTYLE, hidden ? WS_EX_TOOLWINDOW : WS_EX_CONTROLPARENT);
    if (visible) calls.ShowWindow(app, SW_SHOWNA);
}

// What was set while there was no application window goes to the first
// one named.
void AdoptWindow(HWND app) {
    TrayData& data = Data();
    if (!app || !data.HiddenWithoutWindow) return;
    const bool hidden = *data.HiddenWithoutWindow;
    data.HiddenWithoutWindow.reset();
    Restyle(app, hidden);
}

LRESULT CALLBACK IconWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

class Win32Icon : public TrayIcon {
public:
    Win32Icon(HWND app, TrayIconEvents events) : FApp(app), FEvents(std::move(events)) {
        FWnd = CreateWindowExA(WS_EX_TOOLWINDOW, win32::IconWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        if (FWnd) SetWindowLongPtrA(FWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    ~Win32Icon() override {
        Remove();
        if (!FWnd) return;
        // Detached first: what DestroyWindow sends goes to the default procedure.
        SetWindowLongPtrA(FWnd, GWLP_USERDATA, 0);
        DestroyWindow(FWnd);
    }

    bool Show(const TrayIconData& data) override {
        if (FPlaced) return false;
        Keep(data);
        FShown = true;
        if (!FWnd) return false;
        NOTIFYICONDATAA record = Record();
        FPlaced = Calls().Shell_NotifyIconA(NIM_ADD, &record) != FALSE;
        return FPlaced;
    }

    bool Update(const TrayIconData& data) override {
        Keep(data);
        if (!FPlaced) return false;
        NOTIFYICONDATAA record = Record();
        return Calls().Shell_NotifyIconA(NIM_MODIFY, &record) != FALSE;
    }

    bool Remove() override {
        if (!FShown) return false;
        FShown = false;
        FPlaced = false;
        // The window first: the program is never out of reach, not even
        // between the two calls.
        GiveBackTheApplicationWindow();
        // Also when the icon counts as gone: the shell may hold it after all.
        NOTIFYICONDATAA record = Record();
        return Calls().Shell_NotifyIconA(NIM_DELETE, &record) != FALSE;
    }

    bool Placed() const override { return FPlaced; }

    HWND Window() const { return FWnd; }

    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == win32::WM_TRYICONNOTIFY) {
            Notified(static_cast<UINT>(lp));
            return 0;
        }
        if (msg == WM_ACTIVATEAPP && FPlaced && FApp) {
            Calls().ShowWindow(FApp, SW_HIDE);
            RememberHiddenByActivation(FApp);
            return 0;
        }
        if (Data().TaskbarCreated != 0 && msg == Data().TaskbarCreated) {
            AreaMadeAnew();
            return 0;
        }
        return DefWindowProcA(FWnd, msg, wp, lp);
    }

private:
    // The shell's record sizes its tip field at 64 bytes with the zero.
    static constexpr std::size_t MaxTip = 63;

    void Keep(const TrayIconData& data) {
        FData = data;
        FData.ToolTip.resize(std::min({FData.ToolTip.size(), FData.ToolTip.find('\0'), MaxTip}));
    }

    NOTIFYICONDATAA Record() const {
        NOTIFYICONDATAA record{};
        record.cbSize = NOTIFYICONDATAA_V1_SIZE;
        record.hWnd = FWnd;
        record.uID = win32::IconId;
        record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        record.uCallbackMessage = win32::WM_TRYICONNOTIFY;
        record.hIcon = static_cast<HICON>(const_cast<void*>(FData.Image));
        std::memcpy(record.szTip, FData.ToolTip.data(), FData.ToolTip.size());
        record.szTip[FData.ToolTip.size()] = '\0';
        return record;
    }

    // The callback message: LPARAM is the mouse message (records before
    // the fourth version), and the place is where the pointer was when the
    // message was posted: by the time it is handled the pointer may be
    // elsewhere, and a menu opened there would not be at the icon. A shell
    // may send it instead (Wine's does, with SendNotifyMessage): a sent
    // message has no place of its own, and GetMessagePos would give that of
    // an older message (seen under Wine: the previous click's). It is
    // handled as soon as this thread looks for messages, so the pointer of
    // that moment is the nearest there is.
    void Notified(UINT mouse) {
        // A click is input, which a busy section drops (vcl/EventGate.h).
        if (Application && !Application->Gate().Admit(TEventKind::TrayClick)) return;
        TrayPoint at;
        if ((InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_NOTIFY)) != 0) {
            POINT p{};
            if (Calls().GetCursorPos(&p)) at = TrayPoint{p.x, p.y};
        } else {
            const DWORD pos = Calls().GetMessagePos();
            at = TrayPoint{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
        }
        switch (mouse) {
            case WM_LBUTTONUP:
                Raise(FEvents.OnClick, TrayButton::Left, at);
                break;
            case WM_RBUTTONUP:
                Raise(FEvents.OnClick, TrayButton::Right, at);
                break;
            case WM_MBUTTONUP:
                Raise(FEvents.OnClick, TrayButton::Middle, at);
                break;
            case WM_LBUTTONDBLCLK:
                Raise(FEvents.OnDoubleClick, TrayButton::Left, at);
                break;
            case WM_RBUTTONDBLCLK:
                Raise(FEvents.OnDoubleClick, TrayButton::Right, at);
                break;
            case WM_MBUTTONDBLCLK:
                Raise(FEvents.OnDoubleClick, TrayButton::Middle, at);
                break;
            default:
                break;
        }
    }

    // The shell's notification area is new: the icons of the old one are
    // gone from it, unless the message came from someone else and the shell
    // still has them.
    void AreaMadeAnew() {
        if (!FShown) return;
        NOTIFYICONDATAA record = Record();
        if (Calls().Shell_NotifyIconA(NIM_ADD, &record)) {
            if (!FPlaced) {
                FPlaced = true;
                Raise(FEvents.OnPlaced);
            }
            return;
        }
        // Refused, and not there before either: it waits for the next area.
        if (!FPlaced) return;
        // Refused while placed: the icon is still there when the shell can
        // change it (the message was not sent for a restart).
        if (Calls().Shell_NotifyIconA(NIM_MODIFY, &record)) return;
        FPlaced = false;
        // Told before the window comes back, so that the owner's taskbar
        // change finds it still hidden and needs no hiding of its own.
        if (!Raise(FEvents.OnGone)) return;
        GiveBackTheApplicationWindow();
    }

    // The icon no longer brings the program back: an application window its
    // activation rule hid is shown again, neither activated nor restored
    // when minimised (SW_SHOWNA).
    void GiveBackTheApplicationWindow() {
        if (FApp && ForgetHiddenByActivation(FApp)) Calls().ShowWindow(FApp, SW_SHOWNA);
    }

    // Runs an event's handler, which may destroy this icon; false when it
    // did (nothing of the icon may be touched then).
    template <typename... Params, typename... Args>
    bool Raise(const std::function<void(Params...)>& event, Args... args) {
        if (!event) return true;
        const std::weak_ptr<char> alive = FAlive;
        const std::function<void(Params...)> handler = event;  // the icon's copy may go meanwhile
        handler(args...);
        return !alive.expired();
    }

    HWND FWnd = nullptr;
    HWND FApp;
    TrayIconEvents FEvents;
    TrayIconData FData;
    // Show was called and Remove not since: the icon belongs in an area.
    bool FShown = false;
    bool FPlaced = false;
    std::shared_ptr<char> FAlive = std::make_shared<char>();
};

LRESULT CALLBACK IconWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* icon = reinterpret_cast<Win32Icon*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    if (!icon) return DefWindowProcA(wnd, msg, wp, lp);
    // An exception must not unwind through the system's frames.
    try {
        return icon->WndProc(msg, wp, lp);
    } catch (...) {
        return 0;
    }
}

std::unique_ptr<TrayIcon> Win32Tray::CreateIcon(void* applicationWindow, TrayIconEvents events) {
    TrayData& data = Data();
    if (!data.ClassRegistered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = IconWndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = win32::IconWindowClass;
        data.ClassRegistered = RegisterClassA(&wc) != 0;
    }
    if (data.TaskbarCreated == 0) data.TaskbarCreated = RegisterWindowMessageA(win32::TaskbarCreatedName);
    HWND app = static_cast<HWND>(applicationWindow);
    AdoptWindow(app);
    return std::make_unique<Win32Icon>(app, std::move(events));
}

void Win32Taskbar::SetHidden(void* applicationWindow, bool hidden) {
    HWND app = static_cast<HWND>(applicationWindow);
    if (!app) {
        Data().HiddenWithoutWindow = hidden;
        return;
    }
    Data().HiddenWithoutWindow.reset();
    Restyle(app, hidden);
}

bool Win32Taskbar::Hidden(void* applicationWindow) const {
    HWND app = static_cast<HWND>(applicationWindow);
    if (!app) return Data().HiddenWithoutWindow.value_or(false);
    AdoptWindow(app);
    win32::TrayCalls& calls = Calls();
    return (calls.GetWindowLongA(app, GWL_STYLE) & WS_VISIBLE) == 0 ||
           (calls.GetWindowLongA(app, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
}

void Win32Taskbar::BringBack(void* applicationWindow) {
    HWND app = static_cast<HWND>(applicationWindow);
    if (!app) return;
    AdoptWindow(app);
    // Forgotten first: showing the window activates the program, and the
    // WM_ACTIVATEAPP sent meanwhile hides it again; that hiding must count.
    ForgetHiddenByActivation(app);
    Calls().ShowWindow(app, SW_SHOWNORMAL);
}

}  // namespace

Tray& SystemTray() { return Data().Tray; }

namespace win32 {

TrayCalls* SetTrayCalls(TrayCalls* calls) {
    TrayData& data = Data();
    TrayCalls* const previous = data.Calls;
    data.Calls = calls ? calls : &data.SystemCalls;
    return previous;
}

HWND IconWindow(const os::TrayIcon& icon) {
    const auto* own = dynamic_cast<const Win32Icon*>(&icon);
    return own ? own->Window() : nullptr;
}

}  // namespace win32
}  // namespace os
