// The notification-area icon and the hiding of the taskbar entry.
//
// Stored form data applies TryIconActive, TryIcon, TryIconToolTip and
// HideFromTaskBar in that order, so a form that stores TryIconActive True
// adds its icon before the image and tooltip are read. The icon is added
// without them; AddTryIcon then posts WM_TRYICONTIP, which applies the
// tooltip (and the image read meanwhile) once the message loop runs.
//
// When the shell's notification area is made anew (its process restarted),
// the shell tells every top-level window with its registered TaskbarCreated
// message; the icons it showed are gone, and the hidden window adds its icon
// again, with the image and tooltip of the moment. The taskbar entry keeps
// its state: the application window is left alone.
//
// The taskbar entry goes away for the icon only while the icon is really in
// a notification area: a program that no icon can bring back must stay on
// the taskbar. So when the shell refuses the icon (no notification area yet,
// or none at all) the hiding that switching the icon on does is taken back,
// and activation changes leave the application window alone. When a
// notification area comes later, the shell's TaskbarCreated adds the icon,
// and from then on both apply, as if the icon had gone in at once (unless
// HideFromTaskBar was set meanwhile, which then stands).
//
// An icon can also leave its notification area: after a TaskbarCreated the
// add is refused and the icon is not there to be changed either. Then what
// the icon hid comes back (the taskbar entry the switching on took away, the
// application window an activation change hid), and the next notification
// area takes the icon and applies the rules again, as above.
#include <algorithm>
#include <cstring>

#include "AboutComp/AboutComp.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"

namespace {

// szTip holds 64 bytes; the tooltip keeps at most 62 characters.
constexpr std::size_t MaxToolTip = 62;

void* ApplicationWindow() { return Application ? Application->Handle() : nullptr; }

}  // namespace

void TAboutComp::SetTryIconActive(bool value) {
    if (value == FTryIconActive) return;
    FTryIconActive = value;
    if (Designing()) return;
    if (value) {
        FTaskbarCreated = FShell->RegisterWindowMessageA(os::TaskbarCreatedMessageName);
        FTryIconWindow = AllocateHWnd([this](TMessage& m) { TryIconWndProc(m); });
        const bool wasHidden = FHideFromTaskBar;
        SetHideFromTaskBar(true);
        FTryIconHidTaskBar = !wasHidden;
        AddTryIcon();
    } else {
        SetHideFromTaskBar(false);
        // While the icon was active an activation change may have hidden the
        // application window; with the icon gone nothing else would bring it
        // back. The new style is in place already, so showing it now gives
        // the taskbar entry at once. SW_SHOWNA neither activates it nor
        // restores a minimised program.
        if (FTryIconHidApp) {
            FTryIconHidApp = false;
            FShell->ShowWindow(ApplicationWindow(), SW_SHOWNA);
        }
        DeleteTryIcon();
        FTryIconShown = false;
        DeallocateHWnd(FTryIconWindow);
        FTryIconWindow = nullptr;
    }
}

void TAboutComp::SetTryIcon(TIcon* value) {
    if (value == FTryIcon) return;
    FTryIcon->Assign(value);
    ModifyTryIcon();
}

void TAboutComp::SetTryIconToolTip(const String& value) {
    FTryIconToolTip = value.substr(0, MaxToolTip);
    ModifyTryIcon();
}

void TAboutComp::SetHideFromTaskBar(bool value) {
    // Set now, it decides, whatever the icon's late arrival or its leaving
    // would have done.
    FTryIconHidePending = false;
    FTryIconHidTaskBar = false;
    if (value == FHideFromTaskBar) return;
    FHideFromTaskBar = value;
    if (Designing()) return;
    void* const app = ApplicationWindow();
    // The shell reads the button style of a window when it is shown: a
    // visible window is hidden for the change and shown again, neither
    // activated nor restored when minimised (SW_SHOWNA). A hidden one gets
    // the style for its next showing.
    const bool visible = (FShell->GetWindowLongA(app, GWL_STYLE) & WS_VISIBLE) != 0;
    if (visible) FShell->ShowWindow(app, SW_HIDE);
    FShell->SetWindowLongA(app, GWL_EXSTYLE, value ? WS_EX_TOOLWINDOW : WS_EX_CONTROLPARENT);
    if (visible) FShell->ShowWindow(app, SW_SHOWNA);
}

void TAboutComp::FillTryIconData() {
    FTryIconData = os::NotifyIconData{};
    FTryIconData.cbSize = 88;
    FTryIconData.hWnd = FTryIconWindow;
    FTryIconData.uID = 0;
    FTryIconData.uFlags = os::NifMessage | os::NifIcon | os::NifTip;
    FTryIconData.uCallbackMessage = WM_TRYICONNOTIFY;
    FTryIconData.hIcon = FTryIcon->Handle();
    // A zero byte inside the text ends the tip there, as it would for the shell.
    const std::size_t n = std::min(FTryIconToolTip.size(), sizeof FTryIconData.szTip - 1);
    std::memcpy(FTryIconData.szTip, FTryIconToolTip.data(), n);
    FTryIconData.szTip[n] = '\0';
}

bool TAboutComp::AddTryIcon() {
    FillTryIconData();
    const bool added = FShell->Shell_NotifyIconA(os::NotifyIconCommand::Add, FTryIconData);
    if (added) {
        FTryIconShown = true;
    } else if (FTryIconShown) {
        // Refused again after an add that worked: the icon is still there
        // when the shell can change it (a TaskbarCreated that was not for us).
        FTryIconShown = FShell->Shell_NotifyIconA(os::NotifyIconCommand::Modify, FTryIconData);
    }
    // Depends on the tooltip only: the message leads to a modify, never to a second add.
    if (FTryIconToolTip.empty()) PostWindowMessage(FTryIconWindow, WM_TRYICONTIP, 0, 0);
    if (FTryIconShown && FTryIconHidePending) {
        // In at last: the taskbar entry goes, as switching the icon on does.
        SetHideFromTaskBar(true);
        FTryIconHidTaskBar = true;
    } else if (!FTryIconShown) {
        GiveBackWhatTheIconHid();
    }
    return added;
}

void TAboutComp::GiveBackWhatTheIconHid() {
    if (FTryIconHidTaskBar) {
        SetHideFromTaskBar(false);
        FTryIconHidePending = true;
    }
    // SW_SHOWNA, as switching the icon off does: neither activated nor
    // restored when minimised.
    if (FTryIconHidApp) {
        FTryIconHidApp = false;
        FShell->ShowWindow(ApplicationWindow(), SW_SHOWNA);
    }
}

bool TAboutComp::ModifyTryIcon() {
    FillTryIconData();
    if (!FTryIconActive) return true;
    return FShell->Shell_NotifyIconA(os::NotifyIconCommand::Modify, FTryIconData);
}

bool TAboutComp::DeleteTryIcon() { return FShell->Shell_NotifyIconA(os::NotifyIconCommand::Delete, FTryIconData); }

void TAboutComp::TryIconWndProc(TMessage& Message) {
    // Activation changes in either direction hide the application window, so
    // its taskbar entry stays away while the icon is active and shown.
    if (Message.Msg == WM_ACTIVATEAPP && !Designing() && FTryIconActive && FTryIconShown) {
        FShell->ShowWindow(ApplicationWindow(), SW_HIDE);
        FTryIconHidApp = true;
    }

    // The shell's notification area is new and empty: the icon goes in again.
    if (FTaskbarCreated != 0 && Message.Msg == FTaskbarCreated && !Designing() && FTryIconActive) AddTryIcon();

    if (Message.Msg == WM_TRYICONTIP) {
        SetTryIconToolTip(FTryIconToolTip);
    } else if (Message.Msg == WM_TRYICONNOTIFY) {
        switch (Message.LParam) {
            case WM_LBUTTONUP:
                if (TryIconOnClick) TryIconOnClick(this);
                // Cleared first: showing the window activates the program, and
                // the WM_ACTIVATEAPP sent meanwhile hides it again.
                FTryIconHidApp = false;
                FShell->ShowWindow(ApplicationWindow(), SW_SHOWNORMAL);
                break;
            case WM_RBUTTONUP:
                if (TryIconOnRightClick) {
                    os::CursorPoint p;
                    FShell->GetCursorPos(p);
                    TryIconOnRightClick(this, TMouseButton::mbRight, TShiftState{}, p.X, p.Y);
                }
                break;
            default:
                break;
        }
    }

    if (Message.Msg != WM_TRYICONTIP && Message.Msg != WM_TRYICONNOTIFY)
        Message.Result = DefaultWindowProc(FTryIconWindow, Message);
}
