/* Print the window that owns an X selection (e.g. _NET_SYSTEM_TRAY_S0, the
 * system tray of screen 0) as 0x..., or exit 1 when nobody owns it.
 * xprop and xdotool cannot ask for selection owners, hence this helper. */
#include <X11/Xlib.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s SELECTION\n", argv[0]);
        return 2;
    }
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "%s: cannot open display\n", argv[0]);
        return 2;
    }
    Window owner = XGetSelectionOwner(dpy, XInternAtom(dpy, argv[1], False));
    XCloseDisplay(dpy);
    if (owner == None) return 1;
    printf("0x%lx\n", (unsigned long)owner);
    return 0;
}
