// The window manager's pings as the program handles them, for KeepAliveApp's
// log: where the window system has such a ping (_NET_WM_PING on X11),
// `handled` gets the ping's time stamp as the toolkit takes the ping from its
// queue, before the answer goes out. Elsewhere it is never called.
#pragma once

#include <functional>

namespace pingwatch {

void Watch(std::function<void(long)> handled);

}  // namespace pingwatch
