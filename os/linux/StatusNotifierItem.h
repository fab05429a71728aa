// A notification icon over D-Bus: a StatusNotifierItem of our own, shown by
// whatever tray host the session's StatusNotifierWatcher knows (Plasma's
// system tray, xfce4-panel's systray plugin, LXQt's panel, mate-panel's
// notification area, GNOME Shell's AppIndicator extension), for the shell's
// notification icon where no X11 tray manager takes embedded icons.
//
// Unlike QSystemTrayIcon, which goes the same way, it tells the program
// where the host says the click was, and asks the host for no menu of its
// own, so that a right click comes to the program as ContextMenu(x, y). GNOME
// Shell's extension alone is given a menu path with nothing behind it: it
// drops an item without one.
//
// Every event is delivered from the Qt event loop, never from inside one of
// the calls below; a handler may destroy the item that raised it.
#pragma once

#include <QIcon>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

namespace os::sni {

// A StatusNotifierWatcher is on the session bus and a host is registered
// with it.
bool HostPresent();

class Item {
public:
    // `onClick(button, at)`: Qt::LeftButton for the host's Activate,
    // Qt::RightButton for ContextMenu, Qt::MiddleButton for
    // SecondaryActivate; `at` in screen pixels, as the host gave it (most
    // give the pointer's place; mate-panel gives its panel's corner, in the
    // panel's own coordinates, whatever the icon's place).
    // `onPlaced` when a watcher (again) has the item registered and a host
    // shows it, after it had none; `onGone` when the watcher, or every host,
    // goes away. Neither comes before a first Register.
    Item(std::function<void(Qt::MouseButton, QPoint)> onClick, std::function<void()> onPlaced,
         std::function<void()> onGone);
    // Takes the item off the bus: its name and object go with it.
    ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // Puts the item on the bus and registers it with the watcher; false when
    // no watcher or no host takes it now (onPlaced then tells when one
    // does). True at once when it is registered already.
    bool Register();
    // Registered with a watcher that has a host.
    bool Registered() const;

    // What the host shows; kept for the next host when there is none now.
    void SetImage(const QIcon& image);
    void SetToolTip(const QString& tip);

    // The item's name on the session bus (org.kde.StatusNotifierItem-PID-N),
    // empty before the first Register.
    QString BusName() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

}  // namespace os::sni
