// Judges the figure of a title "Ridi Zur : N Mb" that a program writes into
// a property of its window against what the system had when the program read
// it, while other programs move the memory by gigabytes a second:
//
//   figure_watch WINDOW PROPERTY SECONDS CHANGES
//
// Looks at PROPERTY again and again, each look between two readings of
// /proc/meminfo's MemAvailable, until CHANGES new figures have been seen or
// SECONDS have passed. Before each look it pings the program (_NET_WM_PING)
// and waits for its answer: the program answers between two of its ticks, on
// the connection it writes the property through, so once the answer is here
// the property holds what every tick before it wrote. A figure that differs
// from the one the look before saw thus came from a tick that ran after that
// look's ping, and so read the system after the reading taken before it, and
// before the reading that follows the look that first saw it: the figure
// must be what the program's rounding makes of a MemAvailable between the
// least and the most of the four readings around those two looks, give or
// take the kernel's own jitter (Jitter). When
// nothing changes for half a second, it takes another 32 MiB of its own
// (at most 20 blocks, given back at the end), so a quiet machine's figure
// moves too.
//
// Prints "first N" for the figure there at the start (read at some unknown
// time before) and "seen N lo LO hi HI" for each new one, "wrong" added when
// N is outside LO..HI. Exit 0 when every new figure agreed and CHANGES were
// seen, 1 otherwise, 77 without a display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

long long AvailableKiB() {
    std::ifstream meminfo("/proc/meminfo");
    long long kib = -1;
    for (std::string key; meminfo >> key;)
        if (key == "MemAvailable:") {
            meminfo >> kib;
            break;
        }
    return kib;
}

// The kernel's count moves by up to about 2 MiB and back within tens of
// microseconds (the per-CPU lists of free pages drained and refilled in
// batches), faster than any reading can follow: measured here, 440 such
// turns in 5 s of back-to-back reads, none above 1936 kB. A figure read at
// such a moment is this much off the readings around it at most.
constexpr long long JitterMiB = 8;

// Whole MiB as the program shows a count: a fraction of 0.5001 or more goes up.
long long ShownMiB(long long kib) { return static_cast<long long>(static_cast<long double>(kib) / 1024.0L + 0.4999L); }

// The N of "Ridi Zur : N Mb" in the property, -1 for any other text, -2
// when the window or the property is gone.
long long Figure(Display* d, Window w, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 256, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
            Success ||
        !data) {
        if (data) XFree(data);
        return -2;
    }
    const std::string text(reinterpret_cast<char*>(data), count);
    XFree(data);
    long long n = -1;
    char unit[8] = "";
    int used = 0;
    if (std::sscanf(text.c_str(), "Ridi Zur : %lld %7s%n", &n, unit, &used) != 2 || std::strcmp(unit, "Mb") != 0 ||
        static_cast<std::size_t>(used) != text.size())
        return -1;
    return n;
}

int xerrors = 0;
int CountError(Display*, XErrorEvent*) { return ++xerrors, 0; }

// Pings the program that owns `w` and waits for its answer (at most 5 s).
bool Ping(Display* d, Window w, Atom protocols, Atom ping, long serial) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(ping);
    e.xclient.data.l[1] = CurrentTime;  // the program keeps its own clock
    e.xclient.data.l[2] = static_cast<long>(w);
    e.xclient.data.l[3] = serial;  // handed back as it is
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        while (XPending(d)) {
            XNextEvent(d, &e);
            if (e.type == ClientMessage && e.xclient.message_type == protocols &&
                static_cast<Atom>(e.xclient.data.l[0]) == ping && e.xclient.data.l[3] == serial)
                return true;
        }
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, 50);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s WINDOW PROPERTY SECONDS CHANGES\n", argv[0]);
        return 2;
    }
    const Window w = std::strtoul(argv[1], nullptr, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
    const int wanted = std::atoi(argv[4]);
    Display* d = XOpenDisplay(nullptr);
    if (!d) return std::printf("no display: skipped\n"), 77;
    XSetErrorHandler(CountError);
    const Atom property = XInternAtom(d, argv[2], False);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    // The answer goes to the root window, for the clients that select
    // SubstructureRedirect there (the window manager) and, as Qt sends it,
    // StructureNotify; others send it with SubstructureNotify.
    XSelectInput(d, DefaultRootWindow(d), StructureNotifyMask | SubstructureNotifyMask);
    setvbuf(stdout, nullptr, _IOLBF, 0);

    std::vector<void*> blocks;
    const std::size_t block = std::size_t{32} << 20;
    auto lastChange = std::chrono::steady_clock::now();
    long long shown = LLONG_MIN, beforeLast = 0, afterLast = 0;
    int changes = 0, wrong = 0;
    for (long serial = 1; changes < wanted && std::chrono::steady_clock::now() < end; ++serial) {
        const long long before = AvailableKiB();
        if (!Ping(d, w, protocols, ping, serial)) {
            std::printf("the program did not answer a ping in 5 s\n");
            ++wrong;
            break;
        }
        const long long figure = Figure(d, w, property);
        const long long after = AvailableKiB();
        if (figure == -2 || xerrors) {
            std::printf("the window or its %s is gone\n", argv[2]);
            ++wrong;
            break;
        }
        if (shown == LLONG_MIN) {
            std::printf("first %lld\n", figure);
        } else if (figure != shown) {
            const long long lo = ShownMiB(std::min({beforeLast, afterLast, before, after})) - JitterMiB;
            const long long hi = ShownMiB(std::max({beforeLast, afterLast, before, after})) + JitterMiB;
            const bool agrees = figure >= lo && figure <= hi;
            std::printf("seen %lld lo %lld hi %lld%s\n", figure, lo, hi, agrees ? "" : " wrong");
            wrong += !agrees;
            ++changes;
            lastChange = std::chrono::steady_clock::now();
        }
        shown = figure, beforeLast = before, afterLast = after;
        if (std::chrono::steady_clock::now() - lastChange > std::chrono::milliseconds(500) && blocks.size() < 20) {
            void* b = mmap(nullptr, block, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (b != MAP_FAILED) blocks.push_back(b);
            lastChange = std::chrono::steady_clock::now();
        }
        usleep(5000);
    }
    for (void* b : blocks) munmap(b, block);
    XCloseDisplay(d);
    if (changes < wanted) std::printf("%d new figures seen, %d wanted\n", changes, wanted);
    return wrong || changes < wanted ? 1 : 0;
}
