// The floor for the idle program with its window: the least a window doing
// its job costs. Plain Xlib, no toolkit: a black 207 x 112 window with six
// lines of white text and an icon name "Ridi Zur : N Mb"; every 500 ms it
// reads /proc/meminfo and /proc/self/status, and it draws a line, or writes
// the icon name, only when its text changed (and what an Expose asks for).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Reads until read returns 0 or fails, because one call need not deliver a whole /proc file. A
// file that can't be opened gives an empty string, which Kb turns into 0.
std::string ReadFile(const char* path) {
    char buf[8192];
    std::string text;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// KEY's figure in kB from a /proc text; 0 when missing.
unsigned long long Kb(const std::string& text, const char* key) {
    // The keys carry their colon, and strtoull skips the padding blanks and stops at the unit:
    // "MemTotal:   2048 kB" gives 2048.
    const std::size_t at = text.find(key);
    return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + std::strlen(key), nullptr, 10);
}

// Rounds to the nearest MiB, halves up: 1535 kB gives 2047 / 1024 = 1, and 1536 kB gives 2048 /
// 1024 = 2.
unsigned long long Mib(unsigned long long kb) { return (kb + 512) / 1024; }

// The monotonic clock keeps the tick schedule unaffected when the system time is set.
long long NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

}  // namespace

int main() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const int screen = DefaultScreen(d);
    const unsigned long black = BlackPixel(d, screen), white = WhitePixel(d, screen);
    const int w = 207, h = 112;
    const Window win = XCreateSimpleWindow(d, RootWindow(d, screen), (DisplayWidth(d, screen) - w) / 2,
                                           (DisplayHeight(d, screen) - h) / 2, w, h, 0, white, black);
    XStoreName(d, win, "Floor");
    XSizeHints* size = XAllocSizeHints();
    // Equal minimum and maximum sizes ask the window manager to keep the window at w x h.
    size->flags = PMinSize | PMaxSize;
    size->min_width = size->max_width = w;
    size->min_height = size->max_height = h;
    XSetWMNormalHints(d, win, size);
    XFree(size);
    // Xlib takes format 32 property data as an array of long, even where long has 64 bits, so the
    // pid must be held in one.
    const long pid = getpid();
    XChangeProperty(d, win, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // With this protocol set, a close request arrives as a ClientMessage, which needs no event
    // mask, and the loop below ends the program.
    Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, win, &del, 1);
    XSelectInput(d, win, ExposureMask);
    XFontStruct* font = XLoadQueryFont(d, "fixed");
    GC gc = XCreateGC(d, win, 0, nullptr);
    XSetForeground(d, gc, white);
    XSetBackground(d, gc, black);
    if (font) XSetFont(d, gc, font->fid);
    XMapWindow(d, win);
    const Atom netIconName = XInternAtom(d, "_NET_WM_ICON_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);

    rlimit as{};
    getrlimit(RLIMIT_AS, &as);
    // Without a limit, 2^47 bytes stand in for the address space, shown as 2^27 = 134217728 Mb.
    const unsigned long long space = as.rlim_cur == RLIM_INFINITY ? (1ULL << 47) : as.rlim_cur;
    std::string lines[6], title;
    const int lineHeight = 13;
    // XDrawString paints only the glyphs' own pixels, so the strip is cleared to the black
    // background first, or old digits would show through. The baseline lies 11 pixels below the
    // strip's top.
    auto drawLine = [&](int i) {
        XClearArea(d, win, 0, i * lineHeight, w, lineHeight, False);
        XDrawString(d, win, gc, 8, i * lineHeight + 11, lines[i].c_str(), static_cast<int>(lines[i].size()));
    };
    auto tick = [&] {
        const std::string mem = ReadFile("/proc/meminfo"), self = ReadFile("/proc/self/status");
        const unsigned long long total = Kb(mem, "MemTotal:"), avail = Kb(mem, "MemAvailable:"),
                                 swapTotal = Kb(mem, "SwapTotal:"), swapFree = Kb(mem, "SwapFree:");
        const unsigned long long figures[6] = {Mib(total),
                                               Mib(avail),
                                               Mib(total + swapTotal - avail - swapFree),
                                               Mib(avail + swapFree),
                                               space >> 20,
                                               Mib(Kb(self, "VmSize:"))};
        static const char* const names[6] = {"Total Memory  : ", "Available     : ", "Swap file     : ",
                                             "Avail. page   : ", "Disk usage    : ", "Total MemoryV : "};
        for (int i = 0; i < 6; ++i) {
            const std::string text = names[i] + std::to_string(figures[i]) + " Mb";
            // The lines start empty, so the first tick draws all six.
            if (text == lines[i]) continue;
            lines[i] = text;
            drawLine(i);
        }
        const std::string now = "Ridi Zur : " + std::to_string(figures[1]) + " Mb";
        if (now != title) {
            title = now;
            XSetIconName(d, win, title.c_str());
            XChangeProperty(d, win, netIconName, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        }
        // The loop goes on to poll, which does not send Xlib's buffered requests, so they are
        // flushed here.
        XFlush(d);
    };

    long long next = NowMs();
    for (;;) {
        // The queue is emptied before poll: events Xlib has already read no longer make the socket
        // readable.
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            // A count of 0 marks the last Expose of a series, so one redraw serves them all.
            if (e.type == Expose && e.xexpose.count == 0)
                for (int i = 0; i < 6; ++i) drawLine(i);
            if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == del) return 0;
        }
        XFlush(d);
        const long long now = NowMs();
        if (now >= next) {
            tick();
            next += 500;
            // Adding 500 keeps the rhythm despite small delays; after a long one the missed ticks
            // are dropped. With next at 1000, a tick at 1003 leads to 1500, but one at 1700 leads
            // to 2200.
            if (next <= now) next = now + 500;
        }
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, static_cast<int>(next - NowMs() > 0 ? next - NowMs() : 0));
    }
}
