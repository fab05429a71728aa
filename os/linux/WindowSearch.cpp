// Window search for Linux on X11, through the window manager's EWMH hints:
// the managed top-level windows from _NET_CLIENT_LIST on the root window
// (this process's own told apart by _NET_WM_PID),
// their captions from _NET_WM_NAME (UTF-8) or WM_NAME and, since an
// application's title is its main window's icon name on X11, from
// _NET_WM_ICON_NAME or WM_ICON_NAME as well; minimised from
// WM_STATE or _NET_WM_STATE_HIDDEN, and restore/raise by asking the window
// manager to activate the window (_NET_ACTIVE_WINDOW). Each call opens a
// display connection of its own and closes it again, so it works whether or
// not the caller's toolkit has a connection yet.
#include "os/WindowSearch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "os/linux/X11.h"

#include <unistd.h>

#include <cstdint>
#include <vector>

namespace os {
namespace {

// A window can be destroyed between the moment we learn of it and the
// moment we read it; Xlib's default handler would end the process on the
// BadWindow error that follows, so errors are ignored while we talk.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

class Display_ {
public:
    Display_() : FDisplay(XOpenDisplay(nullptr)), FOldHandler(XSetErrorHandler(IgnoreXError)) {}
    ~Display_() {
        if (FDisplay) XCloseDisplay(FDisplay);
        XSetErrorHandler(FOldHandler);
    }
    Display_(const Display_&) = delete;
    Display_& operator=(const Display_&) = delete;
    Display* Get() const { return FDisplay; }
    Atom Intern(const char* name) const { return XInternAtom(FDisplay, name, False); }

private:
    Display* FDisplay;
    XErrorHandler FOldHandler;
};

using x11::Property32;
using x11::Property8;

// A window's name, and its icon name: the EWMH UTF-8 property, or the
// ICCCM one when that is missing.
std::string Name(const Display_& dpy, Window w, const char* netName, Atom icccmName) {
    const std::string utf8 = Property8(dpy.Get(), w, dpy.Intern(netName), dpy.Intern("UTF8_STRING"));
    if (!utf8.empty()) return utf8;
    return Property8(dpy.Get(), w, icccmName, XA_STRING);
}

std::vector<std::string> Captions(const Display_& dpy, Window w) {
    return {Name(dpy, w, "_NET_WM_NAME", XA_WM_NAME), Name(dpy, w, "_NET_WM_ICON_NAME", XA_WM_ICON_NAME)};
}

// The windows the window manager manages (mapped, or minimised), or with no
// window manager the root's children, less those of this process.
std::vector<Window> OthersTopLevel(const Display_& dpy) {
    const Window root = DefaultRootWindow(dpy.Get());
    std::vector<long> list = Property32(dpy.Get(), root, dpy.Intern("_NET_CLIENT_LIST"), XA_WINDOW);
    if (list.empty()) {
        Window rootReturn, parent, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(dpy.Get(), root, &rootReturn, &parent, &children, &n) && children) {
            list.assign(children, children + n);
            XFree(children);
        }
    }
    std::vector<Window> windows;
    const Atom pidAtom = dpy.Intern("_NET_WM_PID");
    for (long item : list) {
        const Window w = static_cast<Window>(item);
        const std::vector<long> pid = Property32(dpy.Get(), w, pidAtom, XA_CARDINAL);
        if (pid.empty() || pid[0] != static_cast<long>(getpid())) windows.push_back(w);
    }
    return windows;
}

std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

WindowHandle ToHandle(Window w) { return reinterpret_cast<WindowHandle>(static_cast<std::uintptr_t>(w)); }
Window ToWindow(WindowHandle h) { return static_cast<Window>(reinterpret_cast<std::uintptr_t>(h)); }

void Activate(Window w) {
    Display_ dpy;
    if (!dpy.Get()) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = dpy.Intern("_NET_ACTIVE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // source: a pager, which window managers obey without focus-stealing checks
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy.Get(), DefaultRootWindow(dpy.Get()), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(dpy.Get(), False);
}

class X11Windows : public WindowSearch {
public:
    WindowHandle FindTopLevel(const std::string& caption) override {
        Display_ dpy;
        if (!dpy.Get()) return nullptr;
        for (Window w : OthersTopLevel(dpy))
            for (const std::string& c : Captions(dpy, w))
                if (c == caption) return ToHandle(w);
        return nullptr;
    }

    // Letter case is compared for ASCII letters, as the marks compare names.
    bool HasCaptionHead(const std::string& head, std::size_t length) override {
        Display_ dpy;
        if (!dpy.Get()) return false;
        const std::string wanted = LowerAscii(head.substr(0, length));
        for (Window w : OthersTopLevel(dpy))
            for (const std::string& c : Captions(dpy, w))
                if (LowerAscii(c.substr(0, length)) == wanted) return true;
        return false;
    }

    bool IsMinimised(WindowHandle window) override {
        Display_ dpy;
        if (!dpy.Get() || !window) return false;
        const Window w = ToWindow(window);
        const Atom wmState = dpy.Intern("WM_STATE");
        const std::vector<long> state = Property32(dpy.Get(), w, wmState, wmState);
        if (!state.empty() && state[0] == IconicState) return true;
        const Atom hidden = dpy.Intern("_NET_WM_STATE_HIDDEN");
        for (long a : Property32(dpy.Get(), w, dpy.Intern("_NET_WM_STATE"), XA_ATOM))
            if (static_cast<Atom>(a) == hidden) return true;
        return false;
    }

    void Restore(WindowHandle window) override {
        if (window) Activate(ToWindow(window));
    }

    void Raise(WindowHandle window) override {
        if (window) Activate(ToWindow(window));
    }
};

}  // namespace

WindowSearch& SystemWindows() {
    static X11Windows windows;
    return windows;
}

}  // namespace os
