// What the Linux files that talk to the X server share: the application's
// own display connection and the reading of window properties.
// Include it after the Qt headers: Xlib's macros (Status, None, Bool) must
// not meet them.
#pragma once

#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace os::x11 {

// The connection Qt opened for the application; null without one (no
// application object yet, or another platform than X11).
Display* XDisplay();

// A window property of 32-bit items, which Xlib hands over as longs, at
// most `maxItems` of them. Empty when the property is missing, is of another
// type than `type` or another format: what another client wrote there is
// never read past its end.
std::vector<long> Property32(Display* dpy, Window w, Atom name, Atom type, long maxItems = 1 << 20);

// A property of 8-bit items (text), with the same rules.
std::string Property8(Display* dpy, Window w, Atom name, Atom type, long maxItems = 1 << 20);

}  // namespace os::x11
