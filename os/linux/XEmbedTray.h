// An icon in the X11 embedded system tray (the window docked into whoever
// owns _NET_SYSTEM_TRAY_S<screen>), for the shell's notification icon.
// No Xlib names here: the file that includes this one also includes the
// library's headers.
#pragma once

#include <QIcon>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

namespace os::xembed {

// A tray manager owns the selection of the application's screen now.
bool TrayManagerPresent();

// Calls `onManager` each time a tray manager announces that it has taken
// the selection, once the icons have been docked into it.
void OnNewManager(std::function<void()> onManager);

class IconWindow;

// Qt::LeftButton or Qt::RightButton, released over the icon; `at` is where,
// on the screen, as the X event tells it (the pointer may have moved on since,
// or be one that a tray forwarding the click never moved).
using ClickHandler = std::function<void(Qt::MouseButton button, QPoint at)>;

// One icon: its own small window, docked into the tray when made and again
// whenever a new tray manager takes the selection.
class TrayIcon {
public:
    // `onLeave` runs when the icon, having been sent to a tray, is in none
    // any more (its tray ended, or kept handing it back); `onDock` when it is
    // sent to a tray again after that, or after no tray was there.
    explicit TrayIcon(ClickHandler onClick, std::function<void()> onLeave = {}, std::function<void()> onDock = {});
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    void SetImage(const QIcon& image);
    void SetToolTip(const QString& tip);

    // Asks the current tray manager to take the icon (again); false when no
    // manager owns the selection.
    bool Dock();
    // The tray let the icon window go (its manager ended): hidden until a
    // manager takes it again.
    void Undocked();
    // The icon window was reparented (into a tray, or handed back to the
    // root window): no request of ours is waiting any more.
    void Reparented() { FAsked = false; }
    // Sent to a tray and not let go since.
    bool InTray() const { return FInTray; }
    // The X window, 0 when there is none.
    unsigned long WindowId() const;
    // The manager the icon was last sent to.
    unsigned long Manager() const { return FManager; }
    // How often the icon was docked again since its manager took it, having
    // been handed back to the root window meanwhile.
    int Redocks() const { return FRedocks; }
    void SetRedocks(int n) { FRedocks = n; }

private:
    ClickHandler FOnClick;
    std::function<void()> FOnLeave;
    std::function<void()> FOnDock;
    bool FInTray = false;
    QIcon FImage;
    QString FToolTip;
    std::unique_ptr<IconWindow> FWindow;
    unsigned long FManager = 0;
    int FRedocks = 0;
    bool FAsked = false;  // a dock request sent to FManager, the window not moved since
};

}  // namespace os::xembed
