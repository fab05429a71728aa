// The X11 properties Qt has no call for. Kept apart because Xlib's macros
// (Status, None, Bool) must not meet the library's headers.
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "vcl/qt/Private.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "os/linux/X11.h"

void qtbridge::SetX11IconName(QWidget* window, const String& name) {
    Display* display = os::x11::XDisplay();
    if (!display || !window) return;
    const Window id = static_cast<Window>(window->winId());
    // WM_ICON_NAME is a STRING property, Latin-1 by the ICCCM.
    const QByteArray latin1 = ToQ(name).toLatin1();
    // _NET_WM_ICON_NAME is Qt's (QWidget::setWindowIconText): written
    // here as well, it would reach the window manager twice.
    XChangeProperty(display, id, XA_WM_ICON_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.constData()), latin1.size());
    XFlush(display);
}

bool qtbridge::CanOpenX11Display(const char* name) {
    Display* display = XOpenDisplay(name);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

void qtbridge::SetX11FixedFrame(QWidget* window) {
    Display* display = os::x11::XDisplay();
    if (!display || !window) return;
    const Window id = static_cast<Window>(window->winId());
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    // flags, functions, decorations, input mode, status
    enum : unsigned long { HintFunctions = 1, HintDecorations = 2 };
    enum : unsigned long { FuncAll = 1, FuncResize = 2, FuncMaximize = 16 };
    enum : unsigned long { DecorAll = 1, DecorResize = 4, DecorMaximize = 64 };
    unsigned long hints[5] = {0, 0, 0, 0, 0};
    const std::vector<long> stored = os::x11::Property32(display, id, motif, motif, 5);
    const std::size_t count = stored.size();
    for (std::size_t i = 0; i < count; ++i) hints[i] = static_cast<unsigned long>(stored[i]);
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
