// The X11 properties Qt has no call for. Kept apart because Xlib's macros
// (Status, None, Bool) must not meet the library's headers.
#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <string>

#include "vcl/qt/Private.h"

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
    // _NET_WM_ICON_NAME is Qt's (QWidget::setWindowIconText): written
    // here as well, it would reach the window manager twice.
    XChangeProperty(display, id, XA_WM_ICON_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.constData()), latin1.size());
    XFlush(display);
}

void qtbridge::SetX11FixedFrame(QWidget* window) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window) return;
    Display* display = x11->display();
    if (!display) return;
    const Window id = static_cast<Window>(window->winId());
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    // flags, functions, decorations, input mode, status
    enum : unsigned long { HintFunctions = 1, HintDecorations = 2 };
    enum : unsigned long { FuncAll = 1, FuncResize = 2, FuncMaximize = 16 };
    enum : unsigned long { DecorAll = 1, DecorResize = 4, DecorMaximize = 64 };
    unsigned long hints[5] = {0, 0, 0, 0, 0};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, id, motif, 0, 5, False, motif, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32)
            for (unsigned long i = 0; i < count && i < 5; ++i) hints[i] = reinterpret_cast<unsigned long*>(data)[i];
        XFree(data);
    }
    unsigned long wanted[5] = {hints[0], hints[1], hints[2], hints[3], hints[4]};
    // With the "all" bit the listed functions are the ones taken away.
    if (!(wanted[0] & HintFunctions)) {
        wanted[0] |= HintFunctions;
        wanted[1] = FuncAll | FuncResize | FuncMaximize;
    } else if (wanted[1] & FuncAll) {
        wanted[1] |= FuncResize | FuncMaximize;
    } else {
        wanted[1] &= ~(FuncResize | FuncMaximize);
    }
    if (wanted[0] & HintDecorations) {
        if (wanted[2] & DecorAll)
            wanted[2] |= DecorResize | DecorMaximize;
        else
            wanted[2] &= ~(DecorResize | DecorMaximize);
    }
    if (count == 5 && std::equal(hints, hints + 5, wanted)) return;
    XChangeProperty(display, id, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(wanted), 5);
    XFlush(display);
}
