// The X11 properties Qt has no call for. Kept apart because Xlib's macros
// (Status, None, Bool) must not meet the library's headers.
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <string>

#include "vcl/qt/QtBridge.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

void qtbridge::SetX11IconName(QWidget* window, const String& name) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window) return;
    Display* display = x11->display();
    if (!display) return;
    const Window id = static_cast<Window>(window->winId());
    // WM_ICON_NAME is a STRING property, Latin-1 by the ICCCM.
    const QByteArray latin1 = ToQ(name).toLatin1();
    XChangeProperty(display, id, XA_WM_ICON_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.constData()), latin1.size());
    const Atom netIconName = XInternAtom(display, "_NET_WM_ICON_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, id, netIconName, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(name.size()));
    XFlush(display);
}
