// The embedded system tray: the icon is a small frameless window of ours,
// docked with SYSTEM_TRAY_REQUEST_DOCK into the window that owns
// _NET_SYSTEM_TRAY_S<screen>. Qt paints it, shows its tooltip and reports
// its mouse releases; Xlib does the docking. Qt's own tray icon would take
// the D-Bus route where a StatusNotifier host runs as well, and such a host
// keeps right clicks for its own menu.
#include "os/linux/XEmbedTray.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <xcb/xproto.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "os/linux/X11.h"

namespace os::xembed {
namespace {

constexpr long SystemTrayRequestDock = 0;
constexpr long XEmbedMapped = 1;
// The size asked for; the tray gives the window the size it wants.
constexpr int RequestedSize = 22;
// Trays built on GtkSocket (xfce4-panel, lxpanel) read the icon's minimum
// size from its size hints; without one they take it for an empty icon and
// keep it out of sight.
constexpr int MinimumSize = 16;

using x11::XDisplay;

// A tray that hands the icon straight back to the root window each time is
// asked this many times, then left alone until a new manager announces itself.
constexpr int MaxRedocks = 3;

Atom SelectionAtom(Display* dpy) {
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(dpy));
    return XInternAtom(dpy, name.c_str(), False);
}

Window TrayOwner(Display* dpy) { return XGetSelectionOwner(dpy, SelectionAtom(dpy)); }

// A manager that composites its icons names a visual with alpha; an icon
// window of another depth is shown on the tray's own background.
bool TrayVisualHasAlpha(Display* dpy, Window owner) {
    const std::vector<long> visuals =
        x11::Property32(dpy, owner, XInternAtom(dpy, "_NET_SYSTEM_TRAY_VISUAL", False), XA_VISUALID, 1);
    const VisualID visual = visuals.empty() ? 0 : static_cast<VisualID>(visuals[0]);
    if (!visual) return false;
    XVisualInfo wanted{};
    wanted.visualid = visual;
    int n = 0;
    XVisualInfo* info = XGetVisualInfo(dpy, VisualIDMask, &wanted, &n);
    const bool alpha = info && n > 0 && info->depth == 32;
    if (info) XFree(info);
    return alpha;
}

// The window's parent, 0 when the window is gone.
Window ParentOf(Display* dpy, Window w) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    return parent;
}

// One channel of a TrueColor pixel, scaled to 8 bits.
int Channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    const unsigned long value = (pixel >> shift) & mask;
    return static_cast<int>(value * 255 / mask);
}

// What the tray shows behind an icon window of the tray's depth: the window
// takes its parent's background (ParentRelative, down to the panel's own),
// the X server paints it into the window, and it is read back. Null when
// the window is in no tray, or in one of another depth (whose background
// it cannot take), or is not wholly on the screen to be read.
QImage TrayBackground(Display* dpy, Window w) {
    const Window parent = ParentOf(dpy, w);
    if (!parent || parent == DefaultRootWindow(dpy)) return {};
    XWindowAttributes own{}, outer{};
    if (!XGetWindowAttributes(dpy, w, &own) || !XGetWindowAttributes(dpy, parent, &outer)) return {};
    if (own.depth != outer.depth || own.map_state != IsViewable || own.width <= 0 || own.height <= 0) return {};
    XSetWindowBackgroundPixmap(dpy, w, ParentRelative);
    XClearArea(dpy, w, 0, 0, 0, 0, False);
    // Fails (null) where part of the window is off the screen; Qt's handler
    // takes the X error.
    XImage* image = XGetImage(dpy, w, 0, 0, static_cast<unsigned>(own.width), static_cast<unsigned>(own.height),
                              AllPlanes, ZPixmap);
    if (!image) return {};
    QImage behind(own.width, own.height, QImage::Format_RGB32);
    for (int y = 0; y < own.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(behind.scanLine(y));
        for (int x = 0; x < own.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            line[x] = qRgb(Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                           Channel(pixel, image->blue_mask));
        }
    }
    XDestroyImage(image);
    return behind;
}

}  // namespace

// Override-redirect: the window manager never frames it, nor lists it in a
// taskbar, before or after the tray takes it.
class IconWindow : public QWidget {
public:
    IconWindow(bool alpha, const ClickHandler& onClick)
        : QWidget(nullptr,
                  Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
          FAlpha(alpha),
          FOnClick(onClick) {
        setObjectName(QStringLiteral("PelvorinTrayIcon"));
        setAttribute(Qt::WA_TranslucentBackground, alpha);  // picks a 32-bit visual
        setAttribute(Qt::WA_AlwaysShowToolTips);
        setAttribute(Qt::WA_QuitOnClose, false);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setMinimumSize(MinimumSize, MinimumSize);
        resize(RequestedSize, RequestedSize);
    }

    bool Alpha() const { return FAlpha; }

    // Back to the background Qt gives its windows (none), before a tray is
    // asked to take the window: one whose parent has another depth than the
    // window's cannot take a window that has its parent's background.
    void DropTrayBackground() {
        if (Display* dpy = XDisplay()) XSetWindowBackgroundPixmap(dpy, static_cast<Window>(winId()), None);
    }

    void SetImage(const QIcon& image) {
        FImage = image;
        update();
    }

    // Trays that show the icon's name (as its tooltip or title) read the
    // window's name: it is the tooltip's text.
    void SetTip(const QString& tip) {
        setToolTip(tip);
        setWindowTitle(tip);
    }

protected:
    // The tray may give the icon its size after the first paint; Qt then
    // does not always paint again by itself, and the old picture would stay
    // in a corner of the larger window.
    void resizeEvent(QResizeEvent*) override { update(); }
    // Moved within its tray, or shown again after being covered (Qt would
    // only put back what it painted last, which may hold what covered it):
    // what is behind it is read again.
    void moveEvent(QMoveEvent*) override {
        if (!FAlpha) update();
    }
    bool nativeEvent(const QByteArray& type, void* message, qintptr*) override {
        if (!FAlpha && type == "xcb_generic_event_t" &&
            (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_EXPOSE)
            update();
        return false;
    }

    // On a tray with a visual with alpha, the image over a transparent
    // window, which the tray composites; on any other, over what the tray
    // shows behind the window, as the X server paints the tray's background
    // into it (the window's own colour only where that cannot be had).
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (FAlpha) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(rect(), Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            Display* dpy = XDisplay();
            const QImage behind = dpy ? TrayBackground(dpy, static_cast<Window>(winId())) : QImage();
            if (behind.isNull())
                p.fillRect(rect(), palette().window());
            else
                p.drawImage(rect(), behind);
        }
        if (FImage.isNull()) return;
        // The image at its largest, scaled to the square the tray gives.
        const int side = qMin(width(), height());
        const QSize largest = FImage.actualSize(QSize(256, 256));
        const QPixmap pixmap = FImage.pixmap(largest);
        const QRect target((width() - side) / 2, (height() - side) / 2, side, side);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(target, pixmap);
    }

    // The release, as the shell reports a click on its icons.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!rect().contains(e->position().toPoint())) return;
        if ((e->button() == Qt::LeftButton || e->button() == Qt::RightButton) && FOnClick)
            FOnClick(e->button(), e->globalPosition().toPoint());
    }

private:
    bool FAlpha;
    ClickHandler FOnClick;
    QIcon FImage;
};

namespace {

// Follows the tray managers for every icon: a new manager announces itself
// with MANAGER on the root window, and every such announcement is docked
// into, whatever its window id (a tray that restarts may get the old one
// again); a manager that ends hands its icons back to the root window (they
// are in its save-set). An icon handed back while a manager still owns the
// selection docks again, a few times at most; one left with no manager is
// unmapped.
class Tracker : public QObject, public QAbstractNativeEventFilter {
public:
    static Tracker& Get() {
        static Tracker* tracker = new Tracker;  // outlives the application object, as the shell does
        return *tracker;
    }

    void Add(TrayIcon* icon) {
        Watch();
        FIcons.insert(icon);
    }
    void Remove(TrayIcon* icon) { FIcons.erase(icon); }
    void Listen(std::function<void()> onManager) {
        Watch();
        FListeners.push_back(std::move(onManager));
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || (FIcons.empty() && FListeners.empty())) return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        switch (ev->response_type & 0x7f) {
            case XCB_CLIENT_MESSAGE: {
                const auto* cm = reinterpret_cast<const xcb_client_message_event_t*>(ev);
                if (cm->format == 32 && cm->type == FManager && cm->data.data32[1] == FSelection) {
                    FAnnounced = true;
                    Schedule();
                }
                break;
            }
            case XCB_REPARENT_NOTIFY:
                if (TrayIcon* icon = Ours(reinterpret_cast<const xcb_reparent_notify_event_t*>(ev)->window)) {
                    icon->Reparented();
                    Schedule();
                }
                break;
            case XCB_DESTROY_NOTIFY:
                if (Ours(reinterpret_cast<const xcb_destroy_notify_event_t*>(ev)->window)) Schedule();
                break;
            default:
                break;
        }
        return false;  // Qt handles these events as well
    }

private:
    void Watch() {
        Display* dpy = XDisplay();
        if (!dpy || FWatching == qGuiApp) return;
        FWatching = qGuiApp;
        qGuiApp->installNativeEventFilter(this);
        FManager = XInternAtom(dpy, "MANAGER", False);
        FSelection = SelectionAtom(dpy);
        // MANAGER goes to the root window with StructureNotifyMask; the mask
        // is per client, so Qt's own selection on the root is kept.
        const Window root = DefaultRootWindow(dpy);
        XWindowAttributes attrs{};
        if (XGetWindowAttributes(dpy, root, &attrs))
            XSelectInput(dpy, root, attrs.your_event_mask | StructureNotifyMask);
        XFlush(dpy);
    }

    TrayIcon* Ours(std::uint32_t window) const {
        for (TrayIcon* icon : FIcons)
            if (icon->WindowId() == window) return icon;
        return nullptr;
    }

    // After the event has been handled: the icon's window may be replaced.
    void Schedule() {
        if (FScheduled) return;
        FScheduled = true;
        QTimer::singleShot(0, this, [this] {
            FScheduled = false;
            Recheck();
        });
    }

    void Recheck() {
        Display* dpy = XDisplay();
        if (!dpy) return;
        const bool announced = FAnnounced;
        FAnnounced = false;
        const Window owner = TrayOwner(dpy);
        const Window root = DefaultRootWindow(dpy);
        for (TrayIcon* icon : std::set<TrayIcon*>(FIcons)) {
            const Window w = icon->WindowId();
            const Window parent = w ? ParentOf(dpy, w) : 0;
            if (owner != None && owner != icon->Manager()) {
                icon->SetRedocks(0);
                icon->Dock();  // a new manager
            } else if (parent == root || parent == 0) {
                // Handed back to the root window: by a manager that ended,
                // before one (maybe of the same id) announced itself, or by
                // one that bounced it. An icon docked meanwhile is left
                // alone; one whose request is still on its way is asked
                // again without being unmapped (see Dock).
                if (announced) icon->SetRedocks(0);
                if (owner != None && icon->Redocks() < MaxRedocks) {
                    icon->SetRedocks(icon->Redocks() + 1);
                    icon->Dock();
                } else {
                    icon->Undocked();
                }
            }
        }
        if (announced && owner != None)
            for (const std::function<void()>& listener : std::vector<std::function<void()>>(FListeners)) listener();
    }

    std::set<TrayIcon*> FIcons;
    std::vector<std::function<void()>> FListeners;
    bool FAnnounced = false;
    QPointer<QGuiApplication> FWatching;
    Atom FManager = 0;
    Atom FSelection = 0;
    bool FScheduled = false;
};

}  // namespace

bool TrayManagerPresent() {
    Display* dpy = XDisplay();
    return dpy && TrayOwner(dpy) != None;
}

void OnNewManager(std::function<void()> onManager) { Tracker::Get().Listen(std::move(onManager)); }

TrayIcon::TrayIcon(ClickHandler onClick, std::function<void()> onLeave, std::function<void()> onDock)
    : FOnClick(std::move(onClick)), FOnLeave(std::move(onLeave)), FOnDock(std::move(onDock)) {
    Tracker::Get().Add(this);
}

TrayIcon::~TrayIcon() { Tracker::Get().Remove(this); }

void TrayIcon::SetImage(const QIcon& image) {
    FImage = image;
    if (FWindow) FWindow->SetImage(image);
}

void TrayIcon::SetToolTip(const QString& tip) {
    FToolTip = tip;
    if (FWindow) FWindow->SetTip(tip);
}

unsigned long TrayIcon::WindowId() const { return FWindow ? static_cast<unsigned long>(FWindow->winId()) : 0; }

bool TrayIcon::Dock() {
    Display* dpy = XDisplay();
    if (!dpy) return false;
    const Window owner = TrayOwner(dpy);
    if (owner == None) return false;
    // A window's visual is fixed when it is made: a manager that wants the
    // other kind gets a new window (the old one leaves its tray with it).
    const bool alpha = TrayVisualHasAlpha(dpy, owner);
    if (FWindow && (FWindow->Alpha() != alpha || !ParentOf(dpy, static_cast<Window>(FWindow->winId()))))
        FWindow.reset();
    if (!FWindow) {
        FWindow = std::make_unique<IconWindow>(alpha, FOnClick);
        FWindow->SetImage(FImage);
        FWindow->SetTip(FToolTip);
        FAsked = false;
    }
    const Window w = static_cast<Window>(FWindow->winId());
    // Asked again before the window moved (a tray that announces itself
    // just after taking the first request, or one that restarted with the
    // same id before it came to it): the window is as the first request
    // left it, unmapped on the root, or already docked and mapped by the
    // tray, and is not to be unmapped now. Trays take a window they hold
    // already only once.
    if (!FAsked || FManager != owner) {
        if (!FWindow->Alpha() && ParentOf(dpy, w) == DefaultRootWindow(dpy)) FWindow->DropTrayBackground();
        const Atom info = XInternAtom(dpy, "_XEMBED_INFO", False);
        const long infoData[2] = {0, XEmbedMapped};  // protocol version 0, to be mapped by the tray
        XChangeProperty(dpy, w, info, info, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(infoData), 2);
        // Shown for Qt, but not mapped until the tray maps it: a GtkSocket
        // that sees its new icon unmapped by the reparenting counts it as
        // hidden and keeps it out of sight. Off screen, the short map shows
        // nowhere.
        FWindow->move(-10 * RequestedSize, -10 * RequestedSize);
        FWindow->show();
        XUnmapWindow(dpy, w);
    }

    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = owner;
    e.xclient.message_type = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = SystemTrayRequestDock;
    e.xclient.data.l[2] = static_cast<long>(w);
    XSendEvent(dpy, owner, False, NoEventMask, &e);
    XFlush(dpy);
    FManager = owner;
    const bool was = FInTray;
    FInTray = true;
    FAsked = true;
    if (!was && FOnDock) FOnDock();
    return true;
}

void TrayIcon::Undocked() {
    FAsked = false;
    if (FWindow) {
        FWindow->hide();
        // The tray mapped the window, not Qt, and the save-set maps it again
        // on the root window: Qt's hide alone has been seen to leave it there.
        if (Display* dpy = XDisplay()) {
            XUnmapWindow(dpy, static_cast<Window>(FWindow->winId()));
            XFlush(dpy);
        }
    }
    if (!FInTray) return;
    FInTray = false;
    if (FOnLeave) FOnLeave();
}

}  // namespace os::xembed
