// What the desktop tests read of X windows, through the test's own display
// connection.
// Include after GoogleTest: Xlib's macros (None, Bool) break its headers.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace testx11 {

// The 32-bit items of a window property (Xlib hands them over as longs);
// none when the window or the property is missing.
inline std::vector<unsigned long> Cardinals(Display* d, Window w, const char* name, Atom type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, LONG_MAX / 4, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        data && format == 32)
        values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return values;
}

// Before a test ends a program it has just started: the window manager must
// have taken up the child window the toolkit keeps the window's user time on
// (_NET_WM_USER_TIME_WINDOW, made at the window's first activation). Mutter
// and marco select input on that child when the property arrives, with no
// guard against an X error; a child gone by then (its program killed) ends
// the window manager, and GNOME Shell with it, on the BadWindow.
// True once something (the window manager) listens for PropertyChange on the
// user-time window that `w` names (the toolkit itself selects nothing
// there); always true under a window manager that does not list
// _NET_WM_USER_TIME_WINDOW as supported, where the toolkit makes none.
inline bool WindowManagerHasUserTimeWindow(Display* d, Window w) {
    const std::vector<unsigned long> supported = Cardinals(d, DefaultRootWindow(d), "_NET_SUPPORTED", XA_ATOM);
    if (std::find(supported.begin(), supported.end(), XInternAtom(d, "_NET_WM_USER_TIME_WINDOW", False)) ==
        supported.end())
        return true;
    const std::vector<unsigned long> named = Cardinals(d, w, "_NET_WM_USER_TIME_WINDOW", XA_WINDOW);
    XWindowAttributes attributes;
    return named.size() == 1 && XGetWindowAttributes(d, named[0], &attributes) &&
           (attributes.all_event_masks & PropertyChangeMask) != 0;
}

}  // namespace testx11
