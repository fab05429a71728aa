// The notification icon and the application's taskbar entry, in the words
// of what happens to them: an icon is shown, changed and removed, is placed
// in a notification area or gone from one, and is clicked at a place on the
// screen; the taskbar entry is hidden or shown, and the program is brought
// back to the front.
//
// Each platform translates its own events once, in its own file: Windows
// (os/win32) the shell's icon records, its hidden callback window, the
// shell's word that it has started again, and the application window's
// extended style;
// Linux (os/linux) the X11 embedded tray, StatusNotifierItem over D-Bus and
// _NET_WM_STATE_SKIP_TASKBAR; the null build (os/null) a system with no
// notification area at all.
//
// When the icon is taken, what a new notification area does to it (a desktop
// shell or panel that restarts) and when a click arrives are the platform's
// business: it tells its owner through the events, always from the event
// loop, never from inside one of the calls below. An event's handler may
// destroy the icon that raised it.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace os {

enum class TrayButton { Left, Right, Middle };

// A place on the screen, in the screen's pixels.
struct TrayPoint {
    int X = 0;
    int Y = 0;
};

// What the icon shows. `Image` is an icon handle of the component library
// (TIcon::Handle(): a HICON on Windows, a QIcon on Qt), null for none: the
// area then shows an empty slot. The tooltip ends at its first zero byte.
struct TrayIconData {
    const void* Image = nullptr;
    std::string ToolTip;
};

// What an icon tells its owner.
struct TrayIconEvents {
    // A button went up over the icon; `at` is where the pointer was then.
    std::function<void(TrayButton button, TrayPoint at)> OnClick;
    std::function<void(TrayButton button, TrayPoint at)> OnDoubleClick;
    // A notification area took the icon after Show was refused, or after
    // the icon had gone from its area: it is in one now.
    std::function<void()> OnPlaced;
    // The icon is in no notification area any more (its area ended, or keeps
    // handing it back). The platform shows it again in the next area that
    // comes, and then says OnPlaced.
    std::function<void()> OnGone;
};

// One icon. Destroying it removes it.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    // Puts the icon into the notification area; false when no area takes it
    // now (OnPlaced then tells when one does). A second Show while the icon
    // is placed is refused and changes nothing.
    virtual bool Show(const TrayIconData& data) = 0;
    // Changes what the placed icon shows; false when it is in no area. What
    // was given is kept for the next area in either case.
    virtual bool Update(const TrayIconData& data) = 0;
    // Takes the icon away; false when it was in no area. No event comes
    // after it, and Show may put it in again.
    virtual bool Remove() = 0;
    // In a notification area now.
    virtual bool Placed() const = 0;
};

// The taskbar entry of the application window: the window whose entry the
// taskbar shows (TApplication::Handle()). Null while that window does not
// exist yet: what is set then applies once it does.
class TaskbarEntry {
public:
    virtual ~TaskbarEntry() = default;
    // Takes the entry off the taskbar or gives it back; the program's
    // windows stay as they are (a minimised program stays minimised).
    virtual void SetHidden(void* applicationWindow, bool hidden) = 0;
    virtual bool Hidden(void* applicationWindow) const = 0;
    // Shows the program again, restored and in front: what a click on its
    // icon asks for.
    virtual void BringBack(void* applicationWindow) = 0;
};

class Tray {
public:
    virtual ~Tray() = default;
    // A new icon of the program whose application window is given; not yet
    // shown.
    virtual std::unique_ptr<TrayIcon> CreateIcon(void* applicationWindow, TrayIconEvents events) = 0;
    virtual TaskbarEntry& Taskbar() = 0;
};

// The running system's.
Tray& SystemTray();

}  // namespace os
