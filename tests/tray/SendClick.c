/* A click on a tray icon the way a tray host forwards one, for the tray
 * checks: EnterNotify, ButtonPress, ButtonRelease and LeaveNotify sent with
 * XSendEvent to the icon's window (as GNOME Shell's XEmbed tray does, whose
 * icons are drawn by the shell and clicked through their X windows), with
 * the place of the click in the events and the real pointer left wherever
 * it is (under XWayland it is stale).
 *   SendClick WINDOW BUTTON X Y   X, Y on the screen (the events' x_root and
 *                                 y_root; x and y are the same point in the
 *                                 window's own coordinates)
 * Exit 0 once the server has taken the four events, 1 when it refused one
 * or the window is gone, 2 on a usage error or without a display. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int refused;
static int on_error(Display* dpy, XErrorEvent* e) {
    (void)dpy;
    (void)e;
    refused = 1;
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s WINDOW BUTTON X Y\n", argv[0]);
        return 2;
    }
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const unsigned button = (unsigned)atoi(argv[2]);
    const int xRoot = atoi(argv[3]), yRoot = atoi(argv[4]);
    if (!window || button < 1 || button > 5) {
        fprintf(stderr, "%s: bad window or button\n", argv[0]);
        return 2;
    }
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "%s: cannot open display\n", argv[0]);
        return 2;
    }
    XSetErrorHandler(on_error);
    const Window root = DefaultRootWindow(dpy);
    int x = 0, y = 0;
    Window child = None;
    if (!XTranslateCoordinates(dpy, root, window, xRoot, yRoot, &x, &y, &child) || refused) {
        fprintf(stderr, "%s: no window 0x%lx\n", argv[0], (unsigned long)window);
        return 1;
    }
    static const unsigned masks[] = {0, Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};

    XEvent e;
    memset(&e, 0, sizeof e);
    e.xcrossing.type = EnterNotify;
    e.xcrossing.window = window;
    e.xcrossing.root = root;
    e.xcrossing.time = CurrentTime;
    e.xcrossing.x = x;
    e.xcrossing.y = y;
    e.xcrossing.x_root = xRoot;
    e.xcrossing.y_root = yRoot;
    e.xcrossing.mode = NotifyNormal;
    e.xcrossing.detail = NotifyNonlinear;
    e.xcrossing.same_screen = True;
    /* Event mask 0: the events go to the client that made the window. */
    XSendEvent(dpy, window, False, 0, &e);

    memset(&e, 0, sizeof e);
    e.xbutton.type = ButtonPress;
    e.xbutton.window = window;
    e.xbutton.root = root;
    e.xbutton.time = CurrentTime;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.x_root = xRoot;
    e.xbutton.y_root = yRoot;
    e.xbutton.button = button;
    e.xbutton.same_screen = True;
    XSendEvent(dpy, window, False, 0, &e);
    e.xbutton.type = ButtonRelease;
    e.xbutton.state = masks[button];
    XSendEvent(dpy, window, False, 0, &e);

    memset(&e, 0, sizeof e);
    e.xcrossing.type = LeaveNotify;
    e.xcrossing.window = window;
    e.xcrossing.root = root;
    e.xcrossing.time = CurrentTime;
    e.xcrossing.x = x;
    e.xcrossing.y = y;
    e.xcrossing.x_root = xRoot;
    e.xcrossing.y_root = yRoot;
    e.xcrossing.mode = NotifyNormal;
    e.xcrossing.detail = NotifyNonlinear;
    e.xcrossing.same_screen = True;
    XSendEvent(dpy, window, False, 0, &e);

    XSync(dpy, False);
    XCloseDisplay(dpy);
    return refused ? 1 : 0;
}
