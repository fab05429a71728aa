// KeepAliveApp (the real main window, tests/alive/KeepAliveApp.cpp) on X11
// under a window manager, watched through the test's own display connection
// while it releases memory: the window answers the window manager's ping
// (_NET_WM_PING, sent as a window manager sends it), no tick changes its
// title, and keys typed meanwhile are dropped. Without the keep-alive the
// same watch sees the pings wait for the end of the call and the keys acted
// on afterwards, which shows what it catches. And idle ticks that change
// nothing write nothing and draw nothing (as the DAMAGE extension reports
// what is drawn on the window), while a tick that changes a figure draws
// that figure's row alone.
// GoogleTest first: Xlib's macros (None, Bool) break its headers.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/Eventually.h"
#include "tests/alive/KeepAliveLog.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using testwait::Eventually;

using keepalive::CountLines;
using keepalive::Ended;
using keepalive::LogLines;

class App {
public:
    App(const std::string& log, const char* mode, bool keepAlive) {
        FPid = fork();
        if (FPid == 0) {
            execl(KEEPALIVE_APP, KEEPALIVE_APP, log.c_str(), mode, keepAlive ? nullptr : "--no-keepalive",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~App() {
        if (FPid <= 0) return;
        kill(FPid, SIGTERM);
        for (int i = 0; i < 100 && waitpid(FPid, nullptr, WNOHANG) == 0; ++i) usleep(50000);
        if (waitpid(FPid, nullptr, WNOHANG) == 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
    }
    pid_t Pid() const { return FPid; }

private:
    pid_t FPid = -1;
};

void Xdotool(const std::string& args) {
    const std::string command = "xdotool " + args + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
}

struct Watched {
    bool Started = false, Finished = false;
    int PingsSent = 0;
    int SentLogged = 0;      // "sent" lines in the whole log (the tally counts the call's alone)
    int AnsweredDuring = 0;  // replies received while the log showed the call running
    int AnsweredAfter = 0;   // replies received once it had ended
    bool TitleMoved = false;
    bool TicksAfter = false;
    int Commits = 0;
    int StatusDuring = 0;
    double Seconds = 0;
    keepalive::PingTally Pings;  // from the log: sent, handled during the call, owed
};

// A line of the test's own in KeepAliveApp's log, after the program's lines
// written so far (both append).
void AppendLine(const std::string& log, const std::string& text) {
    std::ofstream out(log, std::ios::app);
    out << "0 " << text << '\n';
}

class KeepAliveX11 : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
        FDisplay = XOpenDisplay(nullptr);
        if (!FDisplay) GTEST_SKIP() << "cannot open the display";
        FRoot = DefaultRootWindow(FDisplay);
        if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";
        if (!Property(FRoot, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).size()) GTEST_SKIP() << "no window manager";
        // The ping's answer goes to the root window for the clients that
        // select SubstructureRedirect there (the window manager) and, as Qt
        // sends it, StructureNotify; others send it with SubstructureNotify.
        XSelectInput(FDisplay, FRoot, StructureNotifyMask | SubstructureNotifyMask);
        FProtocols = XInternAtom(FDisplay, "WM_PROTOCOLS", False);
        FPing = XInternAtom(FDisplay, "_NET_WM_PING", False);
    }
    void TearDown() override {
        if (FDisplay) XCloseDisplay(FDisplay);
    }

    std::vector<unsigned long> Property(Window w, const char* name, Atom type) {
        Atom actual;
        int format;
        unsigned long n = 0, left;
        unsigned char* data = nullptr;
        std::vector<unsigned long> out;
        if (XGetWindowProperty(FDisplay, w, XInternAtom(FDisplay, name, False), 0, 4096, False, type, &actual, &format,
                               &n, &left, &data) == Success &&
            data && format == 32)
            out.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + n);
        if (data) XFree(data);
        return out;
    }

    std::string Text(Window w, const char* name) {
        Atom actual;
        int format;
        unsigned long n = 0, left;
        unsigned char* data = nullptr;
        std::string out;
        if (XGetWindowProperty(FDisplay, w, XInternAtom(FDisplay, name, False), 0, 1024, False, AnyPropertyType,
                               &actual, &format, &n, &left, &data) == Success &&
            data && format == 8)
            out.assign(reinterpret_cast<char*>(data), n);
        if (data) XFree(data);
        return out;
    }

    // The window the window manager names active (xfwm4 writes a second item).
    Window Active() {
        const std::vector<unsigned long> a = Property(FRoot, "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return a.empty() ? 0 : a[0];
    }

    // The program's managed window captioned "Pelvorin".
    Window FindWindow(pid_t pid) {
        for (unsigned long w : Property(FRoot, "_NET_CLIENT_LIST", XA_WINDOW)) {
            const std::vector<unsigned long> owner = Property(w, "_NET_WM_PID", XA_CARDINAL);
            if (!owner.empty() && static_cast<pid_t>(owner[0]) == pid && Text(w, "WM_NAME") == "Pelvorin") return w;
        }
        return 0;
    }

    std::string Title(Window w) { return Text(w, "_NET_WM_ICON_NAME"); }

    // As a window manager pings: to the client window, with a time stamp
    // the answer carries back. Returns once the server has taken it.
    void SendPing(Window w, long stamp) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = FProtocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(FPing);
        e.xclient.data.l[1] = stamp;
        e.xclient.data.l[2] = static_cast<long>(w);
        XSendEvent(FDisplay, w, False, NoEventMask, &e);
        XSync(FDisplay, False);
    }

    // The stamps of the answers to pings of window w received so far.
    std::vector<long> Answers(Window w) {
        std::vector<long> stamps;
        while (XPending(FDisplay)) {
            XEvent e;
            XNextEvent(FDisplay, &e);
            if (e.type == ClientMessage && e.xclient.message_type == FProtocols &&
                static_cast<Atom>(e.xclient.data.l[0]) == FPing && static_cast<Window>(e.xclient.data.l[2]) == w)
                stamps.push_back(e.xclient.data.l[1]);
        }
        return stamps;
    }

    // Starts KeepAliveApp, waits for its ticks, types AMOUNT and Enter into
    // the box, then pings the window every PING while the call runs and
    // types Tab, "1", Enter (acted on, they would start another release once
    // the box is enabled again).
    Watched WatchRelease(const char* mode, bool keepAlive, long long amountMiB, Clock::duration ping) {
        Watched w;
        char path[] = "/tmp/keepalive-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) {
            ADD_FAILURE() << "no log file";
            return w;
        }
        close(fd);
        const std::string log = path;
        App app(log, mode, keepAlive);
        Window win = 0;
        EXPECT_TRUE(Eventually([&] { return (win = FindWindow(app.Pid())) != 0; }, 20s)) << "no window";
        if (!win) return unlink(path), w;
        std::string title;
        EXPECT_TRUE(Eventually([&] { return (title = Title(win)).rfind("Ridi Zur : ", 0) == 0; }, 10s)) << title;
        // The ticks run (the log counts their status reads): a title that
        // does not change proves nothing with the system's own memory, which
        // may hold still to the MiB for a while.
        EXPECT_TRUE(Eventually([&] { return CountLines(LogLines(log), "status") >= 2; }, 10s)) << "no ticks";
        // Typed keys go to the active window: the window manager must have
        // named it so (xdotool's --sync gives up quietly).
        Xdotool("windowactivate " + std::to_string(win));
        EXPECT_TRUE(Eventually([&] { return Active() == win; }, 10s)) << "the window did not become active";
        Xdotool("key --clearmodifiers ctrl+a");
        Xdotool("type " + std::to_string(amountMiB));
        Xdotool("key Return");
        w.Started = Eventually([&] { return CountLines(LogLines(log), "commit start") > 0; }, 20s);
        EXPECT_TRUE(w.Started) << mode << ": the release did not start";
        if (!w.Started) return unlink(path), w;
        const auto start = Clock::now();
        Xdotool("key Tab 1 Return");
        // The title written by the last tick before the call may reach the
        // server only with the call's first keep-alive, when Qt flushes its
        // output: the title is taken once a whole tick interval has passed.
        bool titleTaken = false;
        std::map<long, bool> pending;  // stamp -> sent
        long stamp = 1000;
        auto next = Clock::now();
        const auto until = Clock::now() + 120s;
        for (;;) {
            if (Clock::now() >= next) {
                SendPing(win, ++stamp);
                AppendLine(log, "sent " + std::to_string(stamp));
                pending[stamp] = true;
                ++w.PingsSent;
                next = Clock::now() + ping;
            }
            // Answers and title taken first, the log read after: what was
            // seen while the log still shows the call running came during it.
            const std::vector<long> answers = Answers(win);
            const std::string now = Title(win);
            const bool ended = Ended(LogLines(log)) > 0;
            for (long s : answers)
                if (pending.erase(s)) ended ? ++w.AnsweredAfter : ++w.AnsweredDuring;
            if (!ended && !titleTaken && Clock::now() - start >= 600ms) {
                title = now;
                titleTaken = true;
            }
            if (!ended && titleTaken && now != title) w.TitleMoved = true;
            if (ended || Clock::now() > until) {
                w.Finished = ended;
                break;
            }
            usleep(10000);
        }
        w.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The answers still owed, once the loop runs again.
        Eventually(
            [&] {
                for (long s : Answers(win))
                    if (pending.erase(s)) ++w.AnsweredAfter;
                return pending.empty();
            },
            30s);
        // A second release started by the typed keys runs to its end first;
        // then two more ticks: the loop has handled what was queued.
        Eventually(
            [&] {
                const std::vector<std::string> lines = LogLines(log);
                return CountLines(lines, "commit start") == Ended(lines);
            },
            30s);
        for (int tick = 0; tick < 2; ++tick) {
            const std::string before = Title(win);
            if (!Eventually([&] { return Title(win) != before; }, 30s)) break;
            w.TicksAfter = tick == 1;
        }
        const std::vector<std::string> lines = LogLines(log);
        w.Commits = CountLines(lines, "commit start");
        w.StatusDuring = keepalive::StatusDuringCalls(lines);
        w.Pings = keepalive::TallyPings(lines);
        w.SentLogged = CountLines(lines, "sent ");
        std::printf(
            "%s%s: %.1f s; %d pings, %d answered during the call, %d after; handled during the call %d of %d, "
            "owed %d, keep-alives %d; title moved %d, ticks after %d, commits %d, status reads during %d\n",
            mode, keepAlive ? "" : " without keep-alive", w.Seconds, w.PingsSent, w.AnsweredDuring, w.AnsweredAfter,
            w.Pings.HandledDuring, w.Pings.Sent, w.Pings.Owed, w.Pings.KeepAlives, w.TitleMoved, w.TicksAfter,
            w.Commits, w.StatusDuring);
        unlink(path);
        return w;
    }

    // The names of the window's properties written since the last call, of
    // those the program writes with its caption and the title. The visible
    // names are the window manager's, written when it gets round to a
    // change, which may be a tick later.
    std::vector<std::string> NameWrites(Window w) {
        static const char* const names[] = {"WM_NAME", "_NET_WM_NAME", "WM_ICON_NAME", "_NET_WM_ICON_NAME"};
        std::vector<Atom> watched;
        for (const char* n : names) watched.push_back(XInternAtom(FDisplay, n, False));
        std::vector<std::string> written;
        XSync(FDisplay, False);
        while (XPending(FDisplay)) {
            XEvent e;
            XNextEvent(FDisplay, &e);
            if (e.type != PropertyNotify || e.xproperty.window != w) continue;
            if (std::find(watched.begin(), watched.end(), e.xproperty.atom) == watched.end()) continue;
            char* name = XGetAtomName(FDisplay, e.xproperty.atom);
            written.emplace_back(name ? name : "?");
            if (name) XFree(name);
        }
        return written;
    }

    // What TICKS ticks of KeepAliveApp (as its log counts them) write into
    // the names of window w.
    std::vector<std::string> NameWritesOverTicks(Window w, const std::string& log, int ticks) {
        NameWrites(w);
        const int from = CountLines(LogLines(log), "status");
        // One tick more than counted: the writes of the last one counted
        // have reached the server by the next.
        EXPECT_TRUE(Eventually([&] { return CountLines(LogLines(log), "status") >= from + ticks + 1; }, 30s))
            << "no ticks";
        return NameWrites(w);
    }

    // What was drawn on window w since the last call, as the DAMAGE
    // extension reports it: one rectangle for each drawing request.
    std::vector<XRectangle> Drawn(Window w) {
        std::vector<XRectangle> drawn;
        XSync(FDisplay, False);
        while (XPending(FDisplay)) {
            XEvent e;
            XNextEvent(FDisplay, &e);
            if (e.type != FDamageEvent + XDamageNotify) continue;
            const auto* d = reinterpret_cast<const XDamageNotifyEvent*>(&e);
            if (d->drawable == w) drawn.push_back(d->area);
        }
        return drawn;
    }

    // What TICKS ticks of KeepAliveApp draw on window w.
    std::vector<XRectangle> DrawnOverTicks(Window w, const std::string& log, int ticks) {
        Drawn(w);
        const int from = CountLines(LogLines(log), "status");
        EXPECT_TRUE(Eventually([&] { return CountLines(LogLines(log), "status") >= from + ticks + 1; }, 30s))
            << "no ticks";
        return Drawn(w);
    }

    Display* FDisplay = nullptr;
    Window FRoot = 0;
    Atom FProtocols = 0, FPing = 0;
    int FDamageEvent = 0;
};

// What a release that keeps the window alive shows of the pings sent
// during it: each is answered in the end, some while the call still runs
// (a window manager offers to end a window that leaves it unanswered for a
// few seconds), and none waits for the end of the call that a keep-alive
// could have handled: every ping sent before the call's last keep-alive but
// one was handled during the call, however long a step takes on a loaded
// machine (keepalive::TallyPings).
void ExpectPingsAnsweredDuringTheCall(const Watched& w) {
    // The last ping may follow the call's end in the log: the loop sends
    // before it reads that the call has ended.
    EXPECT_EQ(w.SentLogged, w.PingsSent) << "the log misses pings the test sent";
    EXPECT_EQ(w.AnsweredDuring + w.AnsweredAfter, w.PingsSent) << "pings left unanswered";
    EXPECT_GE(w.AnsweredDuring, 1) << "no answer reached the window manager during the call";
    EXPECT_GE(w.Pings.KeepAlives, 2);
    EXPECT_GE(w.Pings.HandledDuring, 1);
    EXPECT_EQ(w.Pings.Owed, 0) << "pings sent before the call's last keep-alives waited for its end";
}

// The 8 s release of a slow memory system, a ping a second.
TEST_F(KeepAliveX11, SlowReleaseAnswersPingsAndActsOnNothing) {
    const Watched on = WatchRelease("slow", true, 100, 1s);
    ASSERT_TRUE(on.Finished);
    EXPECT_GE(on.PingsSent, 5);
    ExpectPingsAnsweredDuringTheCall(on);
    EXPECT_FALSE(on.TitleMoved) << "a tick changed the title during the call";
    EXPECT_EQ(on.StatusDuring, 0) << "a tick read the memory status during the call";
    EXPECT_TRUE(on.TicksAfter) << "the ticks did not resume";
    EXPECT_EQ(on.Commits, 1) << "the keys typed during the call were acted on";
}

// The same watch without the keep-alive: the pings wait for the end of the
// call, and the keys typed meanwhile start a second release afterwards.
TEST_F(KeepAliveX11, WithoutTheKeepAliveTheWatchSeesTheWindowStuck) {
    const Watched off = WatchRelease("slow", false, 100, 1s);
    ASSERT_TRUE(off.Finished);
    EXPECT_EQ(off.SentLogged, off.PingsSent);
    EXPECT_EQ(off.Pings.KeepAlives, 0);
    EXPECT_EQ(off.Pings.HandledDuring, 0);
    EXPECT_EQ(off.AnsweredDuring, 0);
    EXPECT_EQ(off.AnsweredAfter, off.PingsSent);
    EXPECT_EQ(off.Commits, 2);
}

// One real release of a third of the memory available (at most 8 GiB, or
// KEEPALIVE_REAL_MIB when that is less, for runs repeated many times),
// which takes a few seconds here (0.35-0.4 s a GiB of memory touched
// before, more of memory never touched since boot), pinged four times a
// second. Two thirds stay available to the machine.
TEST_F(KeepAliveX11, RealReleaseAnswersPings) {
    long long availKiB = 0;
    std::ifstream meminfo("/proc/meminfo");
    for (std::string key; meminfo >> key;)
        if (key == "MemAvailable:") meminfo >> availKiB;
    long long amount = std::min(8192LL, availKiB / 1024 / 3);
    if (const char* cap = std::getenv("KEEPALIVE_REAL_MIB"); cap && std::atoll(cap) > 0)
        amount = std::min(amount, std::atoll(cap));
    ASSERT_GE(amount, 256) << "too little memory available for the check";
    const Watched w = WatchRelease("real", true, amount, 250ms);
    ASSERT_TRUE(w.Finished);
    ExpectPingsAnsweredDuringTheCall(w);
    EXPECT_FALSE(w.TitleMoved);
    EXPECT_EQ(w.StatusDuring, 0);
    EXPECT_EQ(w.Commits, 1);
}

// Ticks that set the figures and the title to the text they already have
// write nothing into the window's names, restored or minimised (when its
// name is the title); the name follows minimise and restore all the same.
TEST_F(KeepAliveX11, UnchangedTextWritesNothing) {
    char path[] = "/tmp/keepalive-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string log = path;
    App app(log, "steady", true);
    Window win = 0;
    ASSERT_TRUE(Eventually([&] { return (win = FindWindow(app.Pid())) != 0; }, 20s)) << "no window";
    const std::string title = "Ridi Zur : 8192 Mb";
    // Both icon names: they are written one after the other.
    ASSERT_TRUE(Eventually([&] { return Title(win) == title && Text(win, "WM_ICON_NAME") == title; }, 10s))
        << Title(win) << " / " << Text(win, "WM_ICON_NAME");
    XSelectInput(FDisplay, win, PropertyChangeMask);
    std::vector<std::string> written = NameWritesOverTicks(win, log, 4);
    EXPECT_TRUE(written.empty()) << "restored, 4 unchanged ticks wrote " << testing::PrintToString(written);

    Xdotool("windowminimize " + std::to_string(win));
    EXPECT_TRUE(Eventually([&] { return Text(win, "WM_NAME") == title; }, 10s))
        << "minimised, the name is " << Text(win, "WM_NAME");
    written = NameWritesOverTicks(win, log, 4);
    EXPECT_TRUE(written.empty()) << "minimised, 4 unchanged ticks wrote " << testing::PrintToString(written);
    EXPECT_EQ(Text(win, "WM_NAME"), title);

    Xdotool("windowactivate " + std::to_string(win));
    EXPECT_TRUE(Eventually([&] { return Text(win, "WM_NAME") == "Pelvorin"; }, 10s))
        << "restored, the name is " << Text(win, "WM_NAME");
    EXPECT_EQ(Title(win), title);
    unlink(path);
}

std::string Rects(const std::vector<XRectangle>& rects) {
    std::string text;
    for (const XRectangle& r : rects)
        text += " " + std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                std::to_string(r.y);
    return text;
}

// Ticks that set the figures to the text they already have draw nothing on
// the window once the box's caret rests (5 s after the last input), and an
// expose still has it drawn again; ticks that change the available memory
// draw its rows, and never the first row, the physical memory, which stays.
// The rows are laid out 13 pixels apart for a 112 pixel high client area,
// scaled with it.
TEST_F(KeepAliveX11, UnchangedFiguresDrawNothing) {
    int damageError = 0;
    if (!XDamageQueryExtension(FDisplay, &FDamageEvent, &damageError)) GTEST_SKIP() << "no DAMAGE extension";
    // The server takes requests of the extension only after this.
    int major = 1, minor = 1;
    ASSERT_TRUE(XDamageQueryVersion(FDisplay, &major, &minor));
    for (const char* mode : {"steady", "slow"}) {
        SCOPED_TRACE(mode);
        char path[] = "/tmp/keepalive-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        const std::string log = path;
        App app(log, mode, true);
        // The window that shows the ticks: one that carries the title.
        Window win = 0;
        ASSERT_TRUE(Eventually(
            [&] { return (win = FindWindow(app.Pid())) != 0 && Title(win).rfind("Ridi Zur : ", 0) == 0; }, 20s))
            << "no window with the title";
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(FDisplay, win, &a));
        // Goes with the window (the server frees it when the program ends).
        XDamageCreate(FDisplay, win, XDamageReportRawRectangles);
        std::vector<XRectangle> drawn;
        if (std::string(mode) == "steady") {
            // The caret blinks for a few seconds after the window opens.
            EXPECT_TRUE(Eventually([&] { return (drawn = DrawnOverTicks(win, log, 4)).empty(); }, 30s))
                << "4 unchanged ticks drew" << Rects(drawn);
            // Exposed, the window draws itself again, all of it: the watch
            // sees what the program draws.
            XClearArea(FDisplay, win, 0, 0, 0, 0, True);
            int height = 0;
            EXPECT_TRUE(Eventually(
                [&] {
                    for (const XRectangle& r : Drawn(win)) height = std::max(height, r.y + r.height);
                    return height >= a.height;
                },
                10s))
                << "exposed, the window drew " << height << " of its " << a.height << " rows of pixels";
        } else {
            DrawnOverTicks(win, log, 1);
            drawn = DrawnOverTicks(win, log, 4);
            EXPECT_FALSE(drawn.empty()) << "4 ticks with a new figure each drew nothing";
            const int secondRow = 13 * a.height / 112;
            for (const XRectangle& r : drawn)
                EXPECT_GE(r.y, secondRow) << "the unchanged first row was drawn:" << Rects(drawn);
        }
        unlink(path);
    }
}

}  // namespace
