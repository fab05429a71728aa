/* A small embedded-tray manager for the tray checks, driven line by line on
 * its standard input, so that what real trays do now and then (restart with
 * the same window id, hand an icon back while they run, size icons as they
 * like) happens on cue:
 *   acquire       take _NET_SYSTEM_TRAY_S0 with the tray's window (the same
 *                 window every time) and announce it with MANAGER
 *   restart       what a tray that ends and starts again does: every icon
 *                 back to the root window (mapped, as the save-set does),
 *                 the selection released, then taken again with the same
 *                 window and announced again
 *   bounce        every icon back to the root while the tray keeps the
 *                 selection
 *   leave         every icon back to the root, and the selection released
 *   size N        the size given to icons, now and from then on
 *   refuse        from now on every icon that docks is handed back to the
 *                 root at once ("refused 0x..." instead of "docked")
 *   quit
 * While it owns the selection it docks what asks (SYSTEM_TRAY_REQUEST_DOCK)
 * into its mapped window, side by side, and says "docked 0x..." for each. After each command it says
 * "ok COMMAND". */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_ICONS 16

static Display* dpy;
static Window tray;
static Atom selection, manager, opcode;
static Window icons[MAX_ICONS];
static int nicons;
static int size = 22;
static int refusing;
static int owning;

static void place(void) {
    for (int i = 0; i < nicons; ++i) XMoveResizeWindow(dpy, icons[i], i * size, 0, size, size);
}

static void announce(void) {
    XSetSelectionOwner(dpy, selection, tray, CurrentTime);
    owning = 1;
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = DefaultRootWindow(dpy);
    e.xclient.message_type = manager;
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = (long)selection;
    e.xclient.data.l[2] = (long)tray;
    XSendEvent(dpy, DefaultRootWindow(dpy), False, StructureNotifyMask, &e);
}

/* As a tray that ends hands its icons back: reparented to the root and
 * mapped there. */
static void hand_back(void) {
    for (int i = 0; i < nicons; ++i) {
        XReparentWindow(dpy, icons[i], DefaultRootWindow(dpy), 0, 0);
        XMapWindow(dpy, icons[i]);
        XRemoveFromSaveSet(dpy, icons[i]);
    }
    nicons = 0;
}

static void dock(Window icon) {
    for (int i = 0; i < nicons; ++i)
        if (icons[i] == icon) return;
    if (nicons == MAX_ICONS) return;
    XSelectInput(dpy, icon, StructureNotifyMask);
    XAddToSaveSet(dpy, icon);
    XReparentWindow(dpy, icon, tray, nicons * size, 0);
    icons[nicons++] = icon;
    place();
    XMapWindow(dpy, icon);
    if (refusing) {
        hand_back();
        printf("refused 0x%lx\n", (unsigned long)icon);
        return;
    }
    printf("docked 0x%lx\n", (unsigned long)icon);
}

static void forget(Window icon) {
    for (int i = 0; i < nicons; ++i)
        if (icons[i] == icon) {
            icons[i] = icons[--nicons];
            place();
            return;
        }
}

static int command(char* line) {
    line[strcspn(line, "\r\n")] = 0;
    if (!strcmp(line, "acquire")) {
        announce();
    } else if (!strcmp(line, "restart")) {
        hand_back();
        XSetSelectionOwner(dpy, selection, None, CurrentTime);
        owning = 0;
        XSync(dpy, False);
        announce();
    } else if (!strcmp(line, "bounce")) {
        hand_back();
    } else if (!strcmp(line, "leave")) {
        hand_back();
        XSetSelectionOwner(dpy, selection, None, CurrentTime);
        owning = 0;
    } else if (!strncmp(line, "size ", 5)) {
        size = atoi(line + 5);
        if (size < 1) size = 1;
        XResizeWindow(dpy, tray, 8 * size, size);
        place();
    } else if (!strcmp(line, "refuse")) {
        refusing = 1;
    } else if (!strcmp(line, "quit")) {
        return 0;
    } else {
        printf("unknown %s\n", line);
        return 1;
    }
    XSync(dpy, False);
    printf("ok %s\n", line);
    return 1;
}

int main(void) {
    dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "TestTray: cannot open display\n");
        return 2;
    }
    setvbuf(stdout, NULL, _IOLBF, 0);
    selection = XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False);
    manager = XInternAtom(dpy, "MANAGER", False);
    opcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
    XSetWindowAttributes a;
    a.override_redirect = True;
    a.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
    a.event_mask = SubstructureNotifyMask;
    tray = XCreateWindow(dpy, DefaultRootWindow(dpy), 600, 700, 8 * size, size, 0, CopyFromParent, InputOutput,
                         CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
    XStoreName(dpy, tray, "TestTray");
    XMapWindow(dpy, tray);
    XSync(dpy, False);
    printf("tray 0x%lx\n", (unsigned long)tray);

    struct pollfd fds[2] = {{0, POLLIN, 0}, {ConnectionNumber(dpy), POLLIN, 0}};
    char line[256];
    for (;;) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            /* A manager that gave up the selection takes no more icons. */
            if (e.type == ClientMessage && e.xclient.message_type == opcode && e.xclient.data.l[1] == 0 && owning)
                dock((Window)e.xclient.data.l[2]);
            else if (e.type == DestroyNotify)
                forget(e.xdestroywindow.window);
            else if (e.type == ReparentNotify && e.xreparent.parent != tray)
                forget(e.xreparent.window);
        }
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            if (!fgets(line, sizeof line, stdin) || !command(line)) break;
        }
    }
    XCloseDisplay(dpy);
    return 0;
}
