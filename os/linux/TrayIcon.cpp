// The Linux tray on Qt and X11: the icon docked into the embedded system
// tray (XEmbed), or a StatusNotifierItem of our own over D-Bus where no tray
// manager owns the tray selection; the taskbar entry is the main form's
// _NET_WM_STATE_SKIP_TASKBAR.
//
// The embedded tray comes first because every click on a docked icon
// reaches the program, with the place the X event gives; some StatusNotifier
// hosts (xfce4-panel's) keep the right click for a menu of their own.
//
// A docked icon goes into every new tray by itself (XEmbedTray.cpp): when
// its tray ends it is gone, and when a new one takes it it is placed again.
// An icon that found no tray at all waits for one, and is placed when a tray
// manager announces itself or a StatusNotifier host takes its item. The icon's events travel as posted messages to a
// hidden window of its own, so that they come from the event loop, after
// whatever call or event caused them, and wait while a release of memory is
// under way, as every posted message does.
//
// The taskbar entry stays with the form's X window, which does not exist
// while the main form is being read (that is when stored settings arrive)
// nor before it is first shown: the state is kept and applied once it is.
#include "os/TrayIcon.h"

// Before Xlib, whose macros share the library's names.
#include "vcl/Forms.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <set>
#include <vector>

#include <xcb/xproto.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "os/linux/StatusNotifierItem.h"
#include "os/linux/X11.h"
#include "os/linux/XEmbedTray.h"
#include "vcl/Messages.h"

namespace os {
namespace {

using x11::XDisplay;

// The entry follows _NET_WM_STATE_SKIP_TASKBAR (Qt::Tool does not remove
// it). A mapped window asks the window manager with a client message; an
// unmapped one carries the state in its own property, which the window
// manager reads when the window is mapped.
void WriteSkipTaskbar(QWidget* w, bool skip, bool mapped) {
    Display* dpy = XDisplay();
    if (!dpy || !w) return;
    const Window win = static_cast<Window>(w->winId());
    const Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
    const Atom skipAtom = XInternAtom(dpy, "_NET_WM_STATE_SKIP_TASKBAR", False);
    if (mapped) {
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

// The entry is away while HideFromTaskBar asks it, and while an icon of the
// program is in a notification area: the icon stands for the program then,
// as the Windows build's icon keeps its taskbar button away.
class LinuxTaskbar : public TaskbarEntry, public QObject, public QAbstractNativeEventFilter {
public:
    void SetHidden(void* window, bool hidden) override {
        Adopt(window);
        const bool was = Skips();
        FHidden = hidden;
        Apply(was);
    }

    bool Hidden(void*) const override { return Skips(); }

    void BringBack(void* window) override {
        Adopt(window);
        if (QWidget* w = FWidget) {
            w->showNormal();
            w->raise();
            w->activateWindow();
            Write();
        }
    }

    // An icon of the program went into a notification area, or left it.
    void HoldForIcon(bool held) {
        const bool was = Skips();
        FHeld = held;
        Apply(was);
    }

protected:
    // Each time the application window is shown, the window manager gets
    // its taskbar state again: a window that was unmapped may have lost it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->isWindow()) return false;
        if (!FWidget && FPending && IsMainWindowKind(w)) {
            FWidget = w;
            FPending = false;
        }
        if (w != FWidget) return false;
        // The Show event comes before Qt maps the window; the state goes
        // after the map request, on the same connection.
        QPointer<QWidget> target = w;
        QTimer::singleShot(0, this, [this, target] {
            if (target && target == FWidget) Write();
        });
        return false;
    }

    // During a remap: the window manager has let the window go (it is out of
    // the root's client list), or has mapped it again. Once mapped, it
    // manages the window and takes the state it may have missed meanwhile.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (!FRemapping || type != "xcb_generic_event_t") return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        QWidget* w = FWidget;
        if (!w) return false;
        const auto win = static_cast<xcb_window_t>(w->winId());
        switch (ev->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY:
                if (FUnmapped && !FMapQueued) {
                    QPointer<QWidget> target = w;
                    QTimer::singleShot(0, this, [this, target] {
                        if (target && target == FWidget && !Listed(target)) MapSoon();
                    });
                }
                break;
            case XCB_MAP_NOTIFY:
                if (reinterpret_cast<const xcb_map_notify_event_t*>(ev)->window != win || FUnmapped) break;
                FRemapping = false;
                QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(w)] {
                    if (target && target == FWidget) Write();
                });
                break;
            default:
                break;
        }
        return false;
    }

private:
    bool Skips() const { return FHidden || FHeld; }

    // Between the unmap and the map of a remap the window manager does not
    // manage the window: a request sent then would be lost, so the state
    // goes into the window's property, which it reads when it maps it.
    void Write() {
        if (QWidget* w = FWidget) WriteSkipTaskbar(w, Skips(), w->isVisible() && !FRemapping);
    }

    // The window manager lists the window among its clients.
    static bool Listed(QWidget* w) {
        Display* dpy = XDisplay();
        if (!dpy) return false;
        const auto win = static_cast<long>(w->winId());
        for (long c : x11::Property32(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_CLIENT_LIST", False),
                                      XA_WINDOW, 1 << 16))
            if (c == win) return true;
        return false;
    }

    void MapSoon() {
        if (FMapQueued) return;
        FMapQueued = true;
        QTimer::singleShot(400, this, [this, target = QPointer<QWidget>(FWidget)] {
            if (target && target == FWidget) MapAgain();
        });
    }

    void MapAgain() {
        QWidget* w = FWidget;
        if (!w || !FUnmapped) return;
        FUnmapped = false;
        if (w->isVisible()) {
            // Shown meanwhile (brought back by a click on the icon).
            FRemapping = false;
            Write();
            return;
        }
        Write();  // into the property, for the window manager's map
        if (FRemapMinimised)
            w->showMinimized();
        else
            w->show();
    }

    void Apply(bool was) {
        QWidget* w = FWidget;
        if (!w || was == Skips()) return;
        if (was && w->isVisible()) {
            // Some task bars (LXQt's) never give a mapped window its button
            // back when it stops skipping the taskbar: they decide when the
            // window is mapped. So the window is unmapped and mapped again,
            // carrying the new state, as it was (a minimised one stays so).
            FRemapMinimised = w->isMinimized();
            w->hide();
            FRemapping = true;
            FUnmapped = true;
            FMapQueued = false;
            Write();
            // A task bar that reads the window manager's client list only
            // as it gets to it would miss a window that left it and came
            // back meanwhile: the window is mapped again once the window
            // manager has let it go and a moment has passed, or at the
            // latest after two seconds (a window manager without a client
            // list).
            QTimer::singleShot(2000, this, [this, target = QPointer<QWidget>(w)] {
                if (target && target == FWidget) MapAgain();
            });
            return;
        }
        Write();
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
            qGuiApp->installNativeEventFilter(this);
            FFiltering = true;
            // The client list changes as a PropertyNotify on the root; the
            // mask is per client, so Qt's own selection there is kept.
            if (Display* dpy = XDisplay()) {
                XWindowAttributes attrs{};
                if (XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &attrs))
                    XSelectInput(dpy, DefaultRootWindow(dpy), attrs.your_event_mask | PropertyChangeMask);
                XFlush(dpy);
            }
        }
        if (window) {
            if (QWidget* w = QWidget::find(reinterpret_cast<WId>(window))) {
                FWidget = w;
                FPending = false;
                return;
            }
        }
        if (!FWidget) FPending = true;
    }

    QPointer<QWidget> FWidget;
    bool FHidden = false;
    bool FHeld = false;
    bool FRemapping = false;  // unmapped to be mapped again, not mapped since
    bool FUnmapped = false;   // the remap's map is still to come
    bool FMapQueued = false;  // the client list let the window go: mapped shortly
    bool FRemapMinimised = false;
    bool FPending = false;
    bool FFiltering = false;
};

class LinuxIcon;

// The icons that wait for a tray manager, told when one announces itself.
class Waiting {
public:
    static Waiting& Get() {
        static Waiting* waiting = new Waiting;  // the tray tracker it listens to outlives the application too
        return *waiting;
    }
    void Add(LinuxIcon* icon) {
        if (!FListening) {
            FListening = true;
            xembed::OnNewManager([this] { NewManager(); });
        }
        FIcons.insert(icon);
    }
    void Remove(LinuxIcon* icon) { FIcons.erase(icon); }

private:
    void NewManager();
    std::set<LinuxIcon*> FIcons;
    bool FListening = false;
};

// Private messages of the icon's own hidden window.
enum : unsigned {
    MsgClick = 1024 + 1,  // WParam the button, LParam the point
    MsgPlaced,
    MsgGone,
};

std::intptr_t PackPoint(QPoint p) {
    return static_cast<std::intptr_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x())) << 32) |
                                      static_cast<std::uint32_t>(p.y()));
}

TrayPoint UnpackPoint(std::intptr_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    return TrayPoint{static_cast<int>(static_cast<std::int32_t>(u >> 32)),
                     static_cast<int>(static_cast<std::int32_t>(u & 0xFFFFFFFFu))};
}

class LinuxIcon : public TrayIcon {
public:
    LinuxIcon(LinuxTaskbar& taskbar, TrayIconEvents events) : FTaskbar(taskbar), FEvents(std::move(events)) {
        FTarget = AllocateHWnd([this](TMessage& m) { Handle(m); });
    }

    ~LinuxIcon() override {
        Remove();
        DeallocateHWnd(FTarget);
    }

    bool Show(const TrayIconData& data) override {
        FData = data;
        if (FPlaced) return false;
        FShown = true;
        if (PutIn()) return true;
        Waiting::Get().Add(this);
        return false;
    }

    bool Update(const TrayIconData& data) override {
        FData = data;
        Apply();
        return FPlaced;
    }

    bool Remove() override {
        const bool was = FPlaced;
        Waiting::Get().Remove(this);
        FShown = false;
        SetPlaced(false);
        FDocked.reset();
        FItem.reset();
        return was;
    }

    bool Placed() const override { return FPlaced; }

    // A tray manager announced itself: an icon still waiting goes in.
    void ManagerCame() {
        if (!FShown || FPlaced) return;
        if (PutIn()) {
            Waiting::Get().Remove(this);
            Post(MsgPlaced, 0, 0);
        }
    }

private:
    // Into the embedded tray, or a StatusNotifier host's; false when neither
    // is there. A waiting icon's item stays on the bus, and says when a host
    // comes; a tray manager that comes first takes the icon instead.
    bool PutIn() {
        if (!qGuiApp) return false;
        if (xembed::TrayManagerPresent()) {
            FItem.reset();
            if (!FDocked)
                FDocked = std::make_unique<xembed::TrayIcon>(
                    [this](Qt::MouseButton button, QPoint at) { Clicked(button, at); }, [this] { Left(); },
                    [this] { Docked(); });
            Apply();
            FPutting = true;
            const bool docked = FDocked->Dock();
            FPutting = false;
            if (!docked) return false;
        } else {
            if (!FItem)
                FItem = std::make_unique<sni::Item>([this](Qt::MouseButton button, QPoint at) { Clicked(button, at); },
                                                    [this] { Docked(); }, [this] { Left(); });
            Apply();
            FPutting = true;
            const bool registered = FItem->Register();
            FPutting = false;
            if (!registered) return false;
        }
        SetPlaced(true);
        return true;
    }

    void SetPlaced(bool placed) {
        if (placed == FPlaced) return;
        FPlaced = placed;
        FTaskbar.HoldForIcon(placed);
    }

    void Apply() {
        QIcon image;
        if (FData.Image) image = *static_cast<const QIcon*>(FData.Image);
        // A notification area shows an empty slot for an icon without an
        // image; Qt would show nothing at all, so it gets a plain square.
        if (image.isNull()) {
            QPixmap square(16, 16);
            square.fill(Qt::gray);
            image = QIcon(square);
        }
        const QString tip = QString::fromStdString(FData.ToolTip);
        if (FDocked) {
            FDocked->SetImage(image);
            FDocked->SetToolTip(tip);
        }
        if (FItem) {
            FItem->SetImage(image);
            FItem->SetToolTip(tip);
        }
    }

    // A click on the docked icon or the item's Activate, SecondaryActivate
    // or ContextMenu: input, which a busy section drops (vcl/EventGate.h).
    void Clicked(Qt::MouseButton button, QPoint at) {
        if (Application && !Application->Gate().Admit(TEventKind::TrayClick)) return;
        const TrayButton b = button == Qt::LeftButton    ? TrayButton::Left
                             : button == Qt::RightButton ? TrayButton::Right
                                                         : TrayButton::Middle;
        Post(MsgClick, static_cast<std::uintptr_t>(b), PackPoint(at));
    }

    // The docked icon's tray ended, or keeps handing it back; or the item's
    // host went.
    void Left() {
        if (!FPlaced) return;
        SetPlaced(false);
        Post(MsgGone, 0, 0);
    }

    // A tray has the docked icon again (it docks into a new one by itself),
    // or a host shows the item.
    void Docked() {
        if (FPutting || FPlaced || !FShown) return;
        SetPlaced(true);
        Waiting::Get().Remove(this);
        Post(MsgPlaced, 0, 0);
    }

    void Post(unsigned msg, std::uintptr_t w, std::intptr_t l) { PostWindowMessage(FTarget, msg, w, l); }

    void Handle(TMessage& m) {
        // Copied first: a handler may destroy this icon.
        switch (m.Msg) {
            case MsgClick:
                if (auto onClick = FEvents.OnClick) onClick(static_cast<TrayButton>(m.WParam), UnpackPoint(m.LParam));
                break;
            case MsgPlaced:
                if (FPlaced)
                    if (auto onPlaced = FEvents.OnPlaced) onPlaced();
                break;
            case MsgGone:
                if (!FPlaced)
                    if (auto onGone = FEvents.OnGone) onGone();
                break;
            default:
                break;
        }
    }

    LinuxTaskbar& FTaskbar;
    TrayIconEvents FEvents;
    THandle FTarget = nullptr;
    TrayIconData FData;
    std::unique_ptr<xembed::TrayIcon> FDocked;
    std::unique_ptr<sni::Item> FItem;
    bool FShown = false;    // Show was called and no Remove since
    bool FPlaced = false;   // in a notification area now
    bool FPutting = false;  // inside our own dock request
};

void Waiting::NewManager() {
    for (LinuxIcon* icon : std::set<LinuxIcon*>(FIcons))
        if (FIcons.count(icon)) icon->ManagerCame();
}

class LinuxTray : public Tray {
public:
    std::unique_ptr<TrayIcon> CreateIcon(void*, TrayIconEvents events) override {
        return std::make_unique<LinuxIcon>(FTaskbar, std::move(events));
    }
    TaskbarEntry& Taskbar() override { return FTaskbar; }

private:
    LinuxTaskbar FTaskbar;
};

}  // namespace

Tray& SystemTray() {
    static LinuxTray* tray = new LinuxTray;  // outlives the icons' QApplication on purpose
    return *tray;
}

}  // namespace os
