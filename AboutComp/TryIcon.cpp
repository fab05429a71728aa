// The notification-area icon and the hiding of the taskbar entry.
//
// Stored form data applies TryIconActive, TryIcon, TryIconToolTip and
// HideFromTaskBar in that order, so a form that stores TryIconActive True
// adds its icon before the image and tooltip are read. The icon is added
// without them; AddTryIcon then posts WM_TRYICONTIP, which applies the
// tooltip (and the image read meanwhile) once the message loop runs.
//
// The taskbar entry goes away for the icon only while the icon is really in
// a notification area: a program that no icon can bring back must stay on
// the taskbar. So when no area takes the icon (none yet, or none at all) the
// hiding that switching the icon on does is taken back. When an area takes
// it later, the entry goes, as if the icon had gone in at once (unless
// HideFromTaskBar was set meanwhile, which then stands).
//
// An icon can also leave its notification area (a panel or desktop shell
// that ends or restarts). Then the taskbar entry the switching on took away
// comes back, and when the next area takes the icon the entry goes again.
// Putting the icon into a new area is the tray's own work: it keeps the
// image and tooltip of the moment and says when the icon is placed again.
#include <algorithm>
#include <cstring>

#include "AboutComp/AboutComp.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"

namespace {

// The tooltip keeps at most 62 characters (the shell's field holds 64 bytes
// with its terminating zero).
constexpr std::size_t MaxToolTip = 62;

void* ApplicationWindow() { return Application ? Application->Handle() : nullptr; }

}  // namespace

void TAboutComp::SetTryIconActive(bool value) {
    if (value == FTryIconActive) return;
    FTryIconActive = value;
    if (Designing()) return;
    if (value) {
        FTryIconWindow = AllocateHWnd([this](TMessage& m) { TryIconWndProc(m); });
        os::TrayIconEvents events;
        events.OnClick = [this](os::TrayButton button, os::TrayPoint at) { TryIconClicked(button, at); };
        events.OnPlaced = [this] { TryIconPlaced(); };
        events.OnGone = [this] { TryIconGone(); };
        FTrayIcon = FTray->CreateIcon(ApplicationWindow(), std::move(events));
        const bool wasHidden = FHideFromTaskBar;
        SetHideFromTaskBar(true);
        FTryIconHidTaskBar = !wasHidden;
        AddTryIcon();
    } else {
        SetHideFromTaskBar(false);
        DeleteTryIcon();
        FTrayIcon.reset();
        FTryIconShown = false;
        FTryIconHidePending = false;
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
    FTray->Taskbar().SetHidden(ApplicationWindow(), value);
}

void TAboutComp::FillTryIconData() {
    FTryIconData = os::TrayIconData{};
    FTryIconData.Image = FTryIcon->Handle();
    // A zero byte inside the text ends the tip there.
    FTryIconData.ToolTip = FTryIconToolTip.substr(0, std::min(FTryIconToolTip.find('\0'), MaxToolTip));
}

bool TAboutComp::AddTryIcon() {
    FillTryIconData();
    const bool added = FTrayIcon && FTrayIcon->Show(FTryIconData);
    // Refused because the icon is in its area already (added again from
    // outside): it stays shown, with what it shows now.
    FTryIconShown = added || (FTrayIcon && FTrayIcon->Placed() && FTrayIcon->Update(FTryIconData));
    // Depends on the tooltip only: the message leads to a modify, never to a second add.
    if (FTryIconToolTip.empty()) PostWindowMessage(FTryIconWindow, WM_TRYICONTIP, 0, 0);
    if (!FTryIconShown) GiveBackWhatTheIconHid();
    return added;
}

void TAboutComp::GiveBackWhatTheIconHid() {
    if (FTryIconHidTaskBar) {
        SetHideFromTaskBar(false);
        FTryIconHidePending = true;
    }
}

bool TAboutComp::ModifyTryIcon() {
    FillTryIconData();
    if (!FTryIconActive) return true;
    // In design mode an active icon was never made: there is none to change.
    return FTrayIcon && FTrayIcon->Update(FTryIconData);
}

bool TAboutComp::DeleteTryIcon() { return FTrayIcon && FTrayIcon->Remove(); }

void TAboutComp::TryIconPlaced() {
    if (!FTryIconActive || FTryIconShown) return;
    FTryIconShown = true;
    if (FTryIconHidePending) {
        // In at last: the taskbar entry goes, as switching the icon on does.
        SetHideFromTaskBar(true);
        FTryIconHidTaskBar = true;
    }
}

void TAboutComp::TryIconGone() {
    if (!FTryIconActive || !FTryIconShown) return;
    FTryIconShown = false;
    GiveBackWhatTheIconHid();
}

void TAboutComp::TryIconClicked(os::TrayButton button, os::TrayPoint at) {
    switch (button) {
        case os::TrayButton::Left:
            if (TryIconOnClick) TryIconOnClick(this);
            // Whether or not a handler ran (and even when it switched the
            // icon off), the program comes back.
            FTray->Taskbar().BringBack(ApplicationWindow());
            break;
        case os::TrayButton::Right:
            if (TryIconOnRightClick) TryIconOnRightClick(this, TMouseButton::mbRight, TShiftState{}, at.X, at.Y);
            break;
        default:
            break;
    }
}

void TAboutComp::TryIconWndProc(TMessage& Message) {
    if (Message.Msg == WM_TRYICONTIP)
        SetTryIconToolTip(FTryIconToolTip);
    else
        Message.Result = DefaultWindowProc(FTryIconWindow, Message);
}
