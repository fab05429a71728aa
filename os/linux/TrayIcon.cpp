// Linux shell services on Qt and X11: the icon record shown in the
// embedded system tray (or with QSystemTrayIcon where no tray manager owns
// the tray selection), the application window's extended style and
// visibility mapped onto its taskbar presence, and the pointer position.
//
// The embedded tray comes first because its clicks reach the program: a
// StatusNotifier host (which QSystemTrayIcon prefers whenever one runs on
// the session bus) opens its own menu on a right click and tells the
// program nothing.
//
// The "application window" is the main form's X window. Its taskbar entry
// is hidden while the window is "hidden" (SW_HIDE) or its extended style is
// WS_EX_TOOLWINDOW, as a Windows owner window's button is; the form itself
// stays on screen, as the forms a hidden Windows owner window owns do.
// SW_SHOWNORMAL shows the form again (restored, raised) as well; SW_SHOWNA
// gives back the taskbar entry only, leaving the form as it is. So hiding the
// window, changing its style and showing it with SW_SHOWNA (what a Windows
// program does to move a visible window's button) never unmaps the form and
// ends in the taskbar state the style alone gives.
//
// Registered messages get numbers of our own, from the range Windows uses
// for them. When a new tray manager takes the tray selection, the docked
// icons dock with it by themselves (XEmbedTray.cpp) and Qt's tray icons
// follow their host, so every icon record stays valid. An add that found no
// tray at all is refused, as the Windows shell refuses one before its
// taskbar exists; when a tray manager then announces itself, the hidden
// window of each such add gets "TaskbarCreated", as Windows sends it when
// its taskbar is made, and adds its icon then.
//
// A docked icon whose tray ends with no other to take it (or that its tray
// keeps handing back) is in no notification area: its record counts as
// gone, as the Windows shell's records go with its taskbar, and its hidden
// window gets "TaskbarCreated" at once. The add that follows is refused, and
// so is a change to the record, until a tray has the icon again (the icon
// window docks into a new tray by itself): then the hidden window gets
// "TaskbarCreated" once more and its add is taken.
#include "os/NotifyIcon.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "os/linux/X11.h"
#include "os/linux/XEmbedTray.h"
#include "vcl/Messages.h"

namespace os {
namespace {

// The application window has no X window while the main form is being read
// (that is when stored settings arrive) nor before it is first shown; the
// state is kept and applied to it once it is shown.
struct AppWindowState {
    QPointer<QWidget> Widget;
    bool Hidden = false;
    std::intptr_t ExStyle = 0;
    bool SkipTaskbar() const { return Hidden || (ExStyle & WS_EX_TOOLWINDOW) != 0; }
};

using x11::XDisplay;

// The taskbar entry follows _NET_WM_STATE_SKIP_TASKBAR (Qt::Tool does not
// remove it). A mapped window asks the window manager with a client
// message; an unmapped one carries the state in its own property, which the
// window manager reads when the window is mapped.
void SetSkipTaskbar(QWidget* w, bool skip) {
    Display* dpy = XDisplay();
    if (!dpy || !w) return;
    const Window win = static_cast<Window>(w->winId());
    const Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
    const Atom skipAtom = XInternAtom(dpy, "_NET_WM_STATE_SKIP_TASKBAR", False);
    if (w->isVisible()) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = win;
        e.xclient.message_type = state;
        e.xclient.format = 32;
        e.xclient.data.l[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
        e.xclient.data.l[1] = static_cast<long>(skipAtom);
        e.xclient.data.l[3] = 1;  // from a normal application
        XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
        // Another client may have written the property with another type or
        // format: that is dropped.
        std::vector<Atom> atoms;
        for (long a : x11::Property32(dpy, win, state, XA_ATOM, 1024))
            if (static_cast<Atom>(a) != skipAtom) atoms.push_back(static_cast<Atom>(a));
        if (skip) atoms.push_back(skipAtom);
        XChangeProperty(dpy, win, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(atoms.data()),
                        static_cast<int>(atoms.size()));
    }
    XFlush(dpy);
}

class LinuxShell : public Shell, public QObject {
public:
    bool Shell_NotifyIconA(NotifyIconCommand command, const NotifyIconData& data) override {
        const Key key{data.hWnd, data.uID};
        auto it = FIcons.find(key);
        switch (command) {
            case NotifyIconCommand::Add: {
                if (it != FIcons.end() && it->second.Gone) {
                    // Added again after it left its tray: taken once a tray has it.
                    Apply(it->second, data);
                    if (!it->second.Docked->InTray()) return Refused(key);
                    it->second.Gone = false;
                    FWaiting.erase(key);
                    return true;
                }
                if (it != FIcons.end() || !qGuiApp) return false;
                // Clicks reach the hidden window as the record's callback
                // message, the mouse message in LParam, as on Windows.
                const THandle wnd = data.hWnd;
                const unsigned msg = data.uCallbackMessage;
                const std::uintptr_t id = data.uID;
                const bool notify = (data.uFlags & NifMessage) != 0;
                Icon icon;
                if (xembed::TrayManagerPresent()) {
                    icon.Docked = std::make_unique<xembed::TrayIcon>(
                        [=](Qt::MouseButton button) {
                            if (notify)
                                PostWindowMessage(wnd, msg, id, button == Qt::LeftButton ? WM_LBUTTONUP : WM_RBUTTONUP);
                        },
                        [this, key] { LeftTray(key); });
                    Apply(icon, data);
                    if (!icon.Docked->Dock()) return Refused(key);
                } else if (QSystemTrayIcon::isSystemTrayAvailable()) {
                    icon.QtIcon = std::make_unique<QSystemTrayIcon>();
                    Apply(icon, data);
                    if (notify)
                        QObject::connect(icon.QtIcon.get(), &QSystemTrayIcon::activated, this,
                                         [wnd, msg, id](QSystemTrayIcon::ActivationReason reason) {
                                             if (reason == QSystemTrayIcon::Trigger)
                                                 PostWindowMessage(wnd, msg, id, WM_LBUTTONUP);
                                             else if (reason == QSystemTrayIcon::Context)
                                                 PostWindowMessage(wnd, msg, id, WM_RBUTTONUP);
                                         });
                    icon.QtIcon->show();
                } else {
                    return Refused(key);
                }
                FIcons[key] = std::move(icon);
                FWaiting.erase(key);
                return true;
            }
            case NotifyIconCommand::Modify:
                if (it == FIcons.end()) return false;
                Apply(it->second, data);
                return !it->second.Gone;
            case NotifyIconCommand::Delete:
                FWaiting.erase(key);
                if (it == FIcons.end()) return false;
                {
                    const bool shown = !it->second.Gone;
                    FIcons.erase(it);
                    return shown;
                }
        }
        return false;
    }

    std::intptr_t SetWindowLongA(void* window, int index, std::intptr_t value) override {
        if (index != GWL_EXSTYLE) return 0;
        Adopt(window);
        const std::intptr_t previous = FApp.ExStyle;
        FApp.ExStyle = value;
        SetSkipTaskbar(FApp.Widget, FApp.SkipTaskbar());
        return previous;
    }

    // GWL_STYLE tells WS_VISIBLE only: whether the taskbar entry is shown as
    // far as ShowWindow goes.
    std::intptr_t GetWindowLongA(void*, int index) override {
        if (index == GWL_EXSTYLE) return FApp.ExStyle;
        if (index == GWL_STYLE) return FApp.Hidden ? 0 : WS_VISIBLE;
        return 0;
    }

    bool ShowWindow(void* window, int command) override {
        Adopt(window);
        const bool wasVisible = !FApp.Hidden;
        if (command == SW_HIDE) {
            FApp.Hidden = true;
            SetSkipTaskbar(FApp.Widget, true);
        } else if (command == SW_SHOWNA) {
            FApp.Hidden = false;
            SetSkipTaskbar(FApp.Widget, FApp.SkipTaskbar());
        } else {
            FApp.Hidden = false;
            if (QWidget* w = FApp.Widget) {
                w->showNormal();
                w->raise();
                w->activateWindow();
            }
            SetSkipTaskbar(FApp.Widget, FApp.SkipTaskbar());
        }
        return wasVisible;
    }

    bool GetCursorPos(CursorPoint& point) override {
        if (!qGuiApp) return false;
        const QPoint p = QCursor::pos();
        point.X = p.x();
        point.Y = p.y();
        return true;
    }

    // Names compare without regard to case, as Windows compares them.
    unsigned RegisterWindowMessageA(const char* name) override {
        if (!name || !*name) return 0;
        std::string key(name);
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto it = FMessages.find(key);
        if (it != FMessages.end()) return it->second;
        if (FNextMessage > LastRegisteredMessage) return 0;
        return FMessages[key] = FNextMessage++;
    }

protected:
    // Each time the application window is shown, the window manager gets
    // its taskbar state again: a window that was unmapped may have lost it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->isWindow()) return false;
        if (!FApp.Widget && FPending && IsMainWindowKind(w)) {
            FApp.Widget = w;
            FPending = false;
        }
        if (w != FApp.Widget) return false;
        // The Show event comes before Qt maps the window; the state goes
        // after the map request, on the same connection.
        QPointer<QWidget> target = w;
        QTimer::singleShot(0, this, [this, target] {
            if (target && target == FApp.Widget) SetSkipTaskbar(target, FApp.SkipTaskbar());
        });
        return false;
    }

private:
    using Key = std::pair<void*, std::uint32_t>;

    // No tray took the icon: its window hears of the next one.
    bool Refused(const Key& key) {
        FWaiting.insert(key);
        if (!FListening) {
            FListening = true;
            xembed::OnNewManager([this] { TrayCreated(); });
        }
        return false;
    }

    // The docked icon is in no tray now: gone, as far as its window knows.
    void LeftTray(const Key& key) {
        auto it = FIcons.find(key);
        if (it == FIcons.end() || it->second.Gone) return;
        it->second.Gone = true;
        Refused(key);
        PostWindowMessage(key.first, RegisterWindowMessageA(TaskbarCreatedMessageName), 0, 0);
    }

    void TrayCreated() {
        const unsigned msg = RegisterWindowMessageA(TaskbarCreatedMessageName);
        const std::set<Key> waiting = std::move(FWaiting);
        FWaiting.clear();
        for (const Key& key : waiting) PostWindowMessage(key.first, msg, 0, 0);
    }

    // The tray's own windows and popups are never the application window.
    static bool IsMainWindowKind(const QWidget* w) {
        const Qt::WindowFlags f = w->windowFlags();
        const Qt::WindowType type = w->windowType();
        return (type == Qt::Window || type == Qt::Dialog) &&
               !(f & (Qt::FramelessWindowHint | Qt::BypassWindowManagerHint | Qt::X11BypassWindowManagerHint));
    }

    void Adopt(void* window) {
        if (!FFiltering && qGuiApp) {
            qGuiApp->installEventFilter(this);
            FFiltering = true;
        }
        if (window) {
            if (QWidget* w = QWidget::find(reinterpret_cast<WId>(window))) {
                FApp.Widget = w;
                FPending = false;
                return;
            }
        }
        if (!FApp.Widget) FPending = true;
    }

    // One of the two: docked into the embedded tray, or Qt's tray icon.
    struct Icon {
        std::unique_ptr<xembed::TrayIcon> Docked;
        std::unique_ptr<QSystemTrayIcon> QtIcon;
        // The docked icon left its tray, and no add has been taken since.
        bool Gone = false;
    };

    static void Apply(Icon& icon, const NotifyIconData& data) {
        if (data.uFlags & NifIcon) {
            QIcon image;
            if (data.hIcon) image = *static_cast<const QIcon*>(data.hIcon);
            // The shell shows an empty slot for a record without an image;
            // Qt shows nothing at all, so it gets a plain square.
            if (image.isNull()) {
                QPixmap square(16, 16);
                square.fill(Qt::gray);
                image = QIcon(square);
            }
            if (icon.Docked) icon.Docked->SetImage(image);
            if (icon.QtIcon) icon.QtIcon->setIcon(image);
        }
        if (data.uFlags & NifTip) {
            const QString tip =
                QString::fromLatin1(data.szTip, static_cast<int>(qstrnlen(data.szTip, sizeof data.szTip)));
            if (icon.Docked) icon.Docked->SetToolTip(tip);
            if (icon.QtIcon) icon.QtIcon->setToolTip(tip);
        }
    }

    // 0xC000 to 0xFFFF: clear of WM_USER's and the application's ranges.
    static constexpr unsigned FirstRegisteredMessage = 0xC000;
    static constexpr unsigned LastRegisteredMessage = 0xFFFF;

    std::map<Key, Icon> FIcons;
    std::set<Key> FWaiting;
    bool FListening = false;
    std::map<std::string, unsigned> FMessages;
    unsigned FNextMessage = FirstRegisteredMessage;
    AppWindowState FApp;
    bool FPending = false;
    bool FFiltering = false;
};

}  // namespace

Shell& SystemShell() {
    static LinuxShell* shell = new LinuxShell;  // outlives the icons' QApplication on purpose
    return *shell;
}

}  // namespace os
