// The idle program and its start, each against its floor, in one run on the
// X display it is given (make bench starts one with scripts/xsession.sh):
//   - CPU over 60 s of the idle program against its floor, a toolkit-free
//     Xlib window that reads the same /proc files every 500 ms and draws a
//     line or writes its icon name only when it changed (and, below it, a
//     bare loop reading the files with no window at all), side by side,
//     once with the program's window active and once with both windows
//     minimised; CPU time is the kernel's count of nanoseconds on a CPU
//     (schedstat), summed over every thread, and wake-ups are the context
//     switches (each one a sleep ended or the CPU taken away);
//   - the time from the start to the first window mapped on the screen,
//     against an empty Qt window of the same size with one label and one
//     edit box; the median of several starts of each, taken in turns.
// Prints the figures and the ratios; asserts nothing.
//   idle_start_bench PELVORIN BARE_LOOP EMPTY_WINDOW FLOOR_WINDOW [IDLE_SECONDS [STARTS]]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const char* program) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Nanoseconds the process's threads have run, and their context switches.
struct Cpu {
    double Ns = 0;
    long Switches = 0;
};

Cpu CpuOf(pid_t pid) {
    Cpu cpu;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return cpu;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream sched(tasks + "/" + e->d_name + "/schedstat");
        double ns = 0;
        if (sched >> ns) cpu.Ns += ns;
        std::ifstream status(tasks + "/" + e->d_name + "/status");
        for (std::string key; status >> key;) {
            long n = 0;
            if ((key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") && status >> n)
                cpu.Switches += n;
        }
    }
    closedir(dir);
    return cpu;
}

long PidOf(Display* d, Window w) {
    static const Atom netPid = XInternAtom(d, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long n = 0, left;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d, w, netPid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &left, &data) == Success &&
        data && format == 32 && n == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // windows go away while they are looked at

// Milliseconds from the start of PROGRAM to the first window of its
// process that is mapped; negative when none comes within 30 s. A new
// top-level window is watched from its creation, and its map is seen as
// it happens.
double FirstWindowMs(Display* d, const char* program) {
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, True);
    const auto start = Clock::now();
    const pid_t pid = Spawn(program);
    double ms = -1;
    const auto until = start + std::chrono::seconds(30);
    while (ms < 0 && Clock::now() < until) {
        if (!XPending(d)) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 100);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        const auto at = Clock::now();
        Window mapped = 0;
        if (e.type == CreateNotify) {
            XSelectInput(d, e.xcreatewindow.window, StructureNotifyMask);
            XWindowAttributes a;
            if (XGetWindowAttributes(d, e.xcreatewindow.window, &a) && a.map_state != IsUnmapped)
                mapped = e.xcreatewindow.window;
        } else if (e.type == MapNotify) {
            mapped = e.xmap.window;
        }
        if (mapped && PidOf(d, mapped) == pid) ms = std::chrono::duration<double, std::milli>(at - start).count();
    }
    XSelectInput(d, root, NoEventMask);
    Stop(pid);
    return ms;
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// The CPU of the program, its floor window and the bare loop over the same
// seconds.
struct Idle {
    double Seconds = 0, ProgramMs = 0, FloorMs = 0, BareMs = 0, ProgramSwitches = 0, FloorSwitches = 0,
           BareSwitches = 0;
    double Ratio() const { return FloorMs > 0 ? ProgramMs / FloorMs : -1; }
    double Wakeups() const { return ProgramSwitches / Seconds; }
    void Print(const char* what) const {
        Line(what, ProgramMs, ProgramSwitches);
        Line("floor window", FloorMs, FloorSwitches);
        Line("bare /proc loop", BareMs, BareSwitches);
    }
    void Line(const char* what, double ms, double switches) const {
        std::printf("  %-22s %8.1f ms  %6.3f %%  %5.1f/s\n", what, ms, ms / Seconds / 10, switches / Seconds);
    }
};

Idle Measure(pid_t program, pid_t floor, pid_t bare, double seconds) {
    const Cpu p0 = CpuOf(program), f0 = CpuOf(floor), b0 = CpuOf(bare);
    const auto t0 = Clock::now();
    Pause(seconds);
    const Cpu p1 = CpuOf(program), f1 = CpuOf(floor), b1 = CpuOf(bare);
    Idle idle;
    idle.Seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    idle.ProgramMs = (p1.Ns - p0.Ns) / 1e6;
    idle.FloorMs = (f1.Ns - f0.Ns) / 1e6;
    idle.BareMs = (b1.Ns - b0.Ns) / 1e6;
    idle.ProgramSwitches = static_cast<double>(p1.Switches - p0.Switches);
    idle.FloorSwitches = static_cast<double>(f1.Switches - f0.Switches);
    idle.BareSwitches = static_cast<double>(b1.Switches - b0.Switches);
    return idle;
}

// The managed window of process PID (from the window manager's client
// list), 0 until there is one.
Window WindowOf(Display* d, pid_t pid) {
    const Atom list = XInternAtom(d, "_NET_CLIENT_LIST", False);
    Atom type;
    int format;
    unsigned long n = 0, left;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 4096, False, XA_WINDOW, &type, &format, &n, &left,
                           &data) == Success &&
        data && format == 32) {
        const auto* windows = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < n && !found; ++i)
            if (PidOf(d, windows[i]) == pid) found = windows[i];
    }
    if (data) XFree(data);
    return found;
}

Window WaitWindowOf(Display* d, pid_t pid) {
    for (int i = 0; i < 100; ++i) {
        if (const Window w = WindowOf(d, pid)) return w;
        Pause(0.1);
    }
    return 0;
}

// Asks the window manager to activate W, as a pager does.
void Activate(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s PELVORIN BARE_LOOP EMPTY_WINDOW FLOOR_WINDOW [IDLE_SECONDS [STARTS]]\n",
                     argv[0]);
        return 2;
    }
    const char *program = argv[1], *bare = argv[2], *empty = argv[3], *floorWindow = argv[4];
    const double idleSeconds = argc > 5 ? std::atof(argv[5]) : 60;
    const int starts = argc > 6 ? std::atoi(argv[6]) : 5;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "%s: no X display (make bench starts one)\n", argv[0]);
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);

    // The first window, in turns, each start on a quiet display.
    std::vector<double> own, floor;
    for (int i = 0; i < starts; ++i) {
        own.push_back(FirstWindowMs(d, program));
        Pause(1);
        floor.push_back(FirstWindowMs(d, empty));
        Pause(1);
    }
    std::printf("First window (ms from the start until it is mapped), %d starts each:\n", starts);
    std::printf("  Pelvorin      ");
    for (double v : own) std::printf(" %7.1f", v);
    std::printf("   median %7.1f\n  empty window  ", Median(own));
    for (double v : floor) std::printf(" %7.1f", v);
    std::printf("   median %7.1f\n", Median(floor));

    // Idle, side by side with the floor, once all have settled: first with
    // the program's window active (the amount box has the focus; its caret
    // rests 5 s after the last input), then with both windows minimised.
    const pid_t f = Spawn(floorWindow), b = Spawn(bare);
    const Window floorWin = WaitWindowOf(d, f);
    const pid_t p = Spawn(program);
    const Window programWin = WaitWindowOf(d, p);
    if (!floorWin || !programWin) std::fprintf(stderr, "%s: a window did not come\n", argv[0]);
    Activate(d, programWin);
    Pause(8);
    const Idle active = Measure(p, f, b, idleSeconds);
    XIconifyWindow(d, programWin, DefaultScreen(d));
    XIconifyWindow(d, floorWin, DefaultScreen(d));
    XFlush(d);
    Pause(3);
    const Idle minimised = Measure(p, f, b, idleSeconds);
    Stop(p);
    Stop(f);
    Stop(b);
    std::printf("Idle over %.0f s each (CPU time, %% of one core, wake-ups a second):\n", active.Seconds);
    active.Print("Pelvorin, active");
    minimised.Print("Pelvorin, minimised");

    std::printf("\nRatios (goal in brackets):\n");
    std::printf("  idle CPU, Pelvorin active / floor window         %8.2f  (at most 1.5)\n", active.Ratio());
    std::printf("  idle CPU, Pelvorin minimised / floor window      %8.2f  (at most 1.5)\n", minimised.Ratio());
    std::printf("  wake-ups a second, Pelvorin active               %8.2f  (at most 4)\n", active.Wakeups());
    std::printf("  wake-ups a second, Pelvorin minimised            %8.2f  (at most 4)\n", minimised.Wakeups());
    std::printf("  first window, Pelvorin / empty Qt window         %8.2f  (at most 1.1)\n",
                Median(floor) > 0 ? Median(own) / Median(floor) : -1.0);
    XCloseDisplay(d);
    return 0;
}
