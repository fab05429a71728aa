// Qt on X11: a native event filter sees each event of the display connection
// as Qt handles it, the window manager's WM_PROTOCOLS/_NET_WM_PING client
// messages among them; it lets every event through.
#include "tests/alive/PingWatch.h"

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <X11/Xlib.h>

namespace pingwatch {
namespace {

class Filter : public QAbstractNativeEventFilter {
public:
    Filter(std::function<void(long)> handled, xcb_atom_t protocols, xcb_atom_t ping)
        : FHandled(std::move(handled)), FProtocols(protocols), FPing(ping) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !message) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format == 32 && client->type == FProtocols && client->data.data32[0] == FPing)
            FHandled(static_cast<long>(client->data.data32[1]));
        return false;
    }

private:
    std::function<void(long)> FHandled;
    xcb_atom_t FProtocols, FPing;
};

}  // namespace

void Watch(std::function<void(long)> handled) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return;
    const auto protocols = static_cast<xcb_atom_t>(XInternAtom(display, "WM_PROTOCOLS", False));
    const auto ping = static_cast<xcb_atom_t>(XInternAtom(display, "_NET_WM_PING", False));
    // Lives as long as the program.
    QCoreApplication::instance()->installNativeEventFilter(new Filter(std::move(handled), protocols, ping));
}

}  // namespace pingwatch
