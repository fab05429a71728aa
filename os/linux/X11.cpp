/*
 * Reads window properties through Xlib, on the caller's own connection or Qt's; a missing property
 * and one of another type or format both give an empty result.
 */
#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include "os/linux/X11.h"

namespace os::x11 {
namespace {

// The raw property: its items when it has this type and format.
template <typename Item>
std::vector<Item> Read(Display* dpy, Window w, Atom name, Atom type, int wantedFormat, long maxItems) {
    std::vector<Item> items;
    if (!dpy || !w) return items;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units.
    const long length = wantedFormat == 32 ? maxItems : (maxItems + 3) / 4;
    if (XGetWindowProperty(dpy, w, name, 0, length, False, type, &actualType, &format, &count, &after, &data) !=
            Success ||
        !data)
        return items;
    if (actualType == type && format == wantedFormat) {
        const auto* first = reinterpret_cast<const Item*>(data);
        // Rounding up to whole units can fetch too much: for 5 bytes, two units bring up to 8, and
        // the count is cut back to 5.
        items.assign(first, first + std::min<unsigned long>(count, static_cast<unsigned long>(maxItems)));
    }
    XFree(data);
    return items;
}

}  // namespace

// Null without a QGuiApplication or when Qt runs on another platform than X11; the connection
// stays Qt's, so callers must not close it.
Display* XDisplay() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// Xlib returns format 32 items as C longs, 8 bytes each on 64-bit Linux, so a 32-bit item type
// would misread them.
std::vector<long> Property32(Display* dpy, Window w, Atom name, Atom type, long maxItems) {
    return Read<long>(dpy, w, name, type, 32, maxItems);
}

std::string Property8(Display* dpy, Window w, Atom name, Atom type, long maxItems) {
    const std::vector<char> bytes = Read<char>(dpy, w, name, type, 8, maxItems);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace os::x11
