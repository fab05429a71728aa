// The single-instance guard end to end on X11: real copies of OnlyOneApp
// (its form stores OnlyOne = True) under a window manager (Xvfb with IceWM),
// watched through the test's own display connection.
// GoogleTest first: Xlib's macros (None, Bool) break its headers.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "os/NamedMark.h"
#include "tests/Eventually.h"
#include "tests/linux/X11Window.h"

namespace {

using testwait::Eventually;

// One running copy of the test program, its stdout read through a pipe.
class Copy {
public:
    explicit Copy(const std::string& title) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) std::abort();
        FPid = fork();
        if (FPid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(out[1]);
            close(err[0]);
            close(err[1]);
            execl(ONLYONE_APP, ONLYONE_APP, title.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        FOut = out[0];
        FErr = err[0];
        fcntl(FErr, F_SETFL, O_NONBLOCK);
        char c;
        while (read(FOut, &c, 1) == 1 && c != '\n') FLine += c;
    }
    ~Copy() {
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        close(FOut);
        close(FErr);
    }
    // What the copy wrote to stderr so far: the guard writes before the
    // copy says "runs" or "ends".
    const std::string& Errors() {
        char buf[4096];
        ssize_t n;
        while ((n = read(FErr, buf, sizeof buf)) > 0) FErrors.append(buf, static_cast<std::size_t>(n));
        return FErrors;
    }
    // "runs", or "ends" when the guard found another copy.
    const std::string& Said() const { return FLine; }
    pid_t Pid() const { return FPid; }

    // The exit status once the copy has ended by itself, -1 if it does not.
    int Wait() {
        if (!Eventually([&] { return Ended(); })) return -1;
        return FStatus;
    }
    // Whether the copy has ended by itself; its status is then kept.
    bool Ended() {
        if (FPid < 0) return true;
        int status = 0;
        if (waitpid(FPid, &status, WNOHANG) != FPid) return false;
        FPid = -1;
        FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    // Ends the copy without letting it run its destructors.
    void Kill() {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
        FPid = -1;
    }

private:
    pid_t FPid = -1;
    int FStatus = -1;
    int FOut = -1;
    int FErr = -1;
    std::string FLine;
    std::string FErrors;
};

class OnlyOneCopies : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/onlyone-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        FRuntime = tmpl;
        setenv("XDG_RUNTIME_DIR", FRuntime.c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        FDisplay = XOpenDisplay(nullptr);
        ASSERT_NE(FDisplay, nullptr) << "needs an X server with a window manager (DISPLAY)";
        // A copy's window may go while its properties are read: such a read
        // then finds nothing, rather than ending the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    void TearDown() override {
        if (FDisplay) XCloseDisplay(FDisplay);
        std::system(("rm -rf '" + FRuntime + "'").c_str());
    }

    Atom Intern(const char* name) { return XInternAtom(FDisplay, name, False); }

    std::vector<long> Longs(Window w, Atom name, Atom type) {
        std::vector<long> items;
        Atom actual;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(FDisplay, w, name, 0, 1024, False, type, &actual, &format, &count, &after, &data) ==
                Success &&
            data) {
            if (format == 32) items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
            XFree(data);
        }
        return items;
    }

    // The managed window of that process, None until there is one. The X
    // server hands a new client the ids of one that has just gone, so a copy
    // started after a killed one gets the same window id, and the window
    // manager's list may still name the old window under it: the window is
    // the copy's managed one only once the window manager has marked it
    // normal or minimised (WM_STATE). A copy that the guard ends shows its
    // window for a moment, so the next copy often has that window's id;
    // a window manager that lets the old window go late (mutter) writes
    // WithdrawnState, still listing it, onto the new window, and takes the
    // new one only after that.
    Window WindowOf(const Copy& copy) {
        for (long w : Longs(DefaultRootWindow(FDisplay), Intern("_NET_CLIENT_LIST"), XA_WINDOW)) {
            const std::vector<long> pid = Longs(static_cast<Window>(w), Intern("_NET_WM_PID"), XA_CARDINAL);
            if (!pid.empty() && pid[0] == copy.Pid() &&
                (Normal(static_cast<Window>(w)) || Iconic(static_cast<Window>(w))))
                return static_cast<Window>(w);
        }
        return None;
    }
    Window WaitForWindow(const Copy& copy) {
        Window w = None;
        Eventually(
            [&] { return (w = WindowOf(copy)) != None && testx11::WindowManagerHasUserTimeWindow(FDisplay, w); });
        return w;
    }
    Window Active() {
        const std::vector<long> a = Longs(DefaultRootWindow(FDisplay), Intern("_NET_ACTIVE_WINDOW"), XA_WINDOW);
        return a.empty() ? None : static_cast<Window>(a[0]);
    }
    long PidOf(Window w) {
        const std::vector<long> pid = w == None ? std::vector<long>{} : Longs(w, Intern("_NET_WM_PID"), XA_CARDINAL);
        return pid.empty() ? 0 : pid[0];
    }
    // Waits for a copy that was told to end and returns its exit status
    // (-1 when it does not end); meanwhile notes whether the window manager
    // ever made one of its windows the active one. A window that takes the
    // activation only to go away at once leaves the window manager to pick
    // another, which need not be the copy that was just brought forward.
    int WaitWatchingActivation(Copy& ending, bool& wasActive) {
        wasActive = false;
        const pid_t pid = ending.Pid();
        for (int i = 0; i < 5000 && !ending.Ended(); ++i) {
            if (PidOf(Active()) == pid) wasActive = true;
            usleep(2000);
        }
        return ending.Wait();
    }
    // The application window on top of the window manager's stacking order:
    // panels (docks) stay above every window, and the desktop below.
    Window Topmost() {
        const std::vector<long> stack =
            Longs(DefaultRootWindow(FDisplay), Intern("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
        const Atom dock = Intern("_NET_WM_WINDOW_TYPE_DOCK"), desktop = Intern("_NET_WM_WINDOW_TYPE_DESKTOP");
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            const Window w = static_cast<Window>(*it);
            const std::vector<long> types = Longs(w, Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM);
            const bool panel = std::find_if(types.begin(), types.end(), [&](long t) {
                                   return static_cast<Atom>(t) == dock || static_cast<Atom>(t) == desktop;
                               }) != types.end();
            if (!panel) return w;
        }
        return None;
    }
    bool Iconic(Window w) {
        const std::vector<long> state = Longs(w, Intern("WM_STATE"), Intern("WM_STATE"));
        return !state.empty() && state[0] == IconicState;
    }
    bool Normal(Window w) {
        const std::vector<long> state = Longs(w, Intern("WM_STATE"), Intern("WM_STATE"));
        return !state.empty() && state[0] == NormalState;
    }
    // The window manager ignores a request to minimise a window it is still
    // mapping, so the request is made once the window is shown, and again
    // until it is seen.
    bool Minimise(Window w) {
        if (!Eventually([&] { return Normal(w); })) return false;
        return Eventually([&] {
            XIconifyWindow(FDisplay, w, DefaultScreen(FDisplay));
            XSync(FDisplay, False);
            usleep(20000);
            return Iconic(w);
        });
    }
    // Closes the window as its close box does, so the copy ends normally.
    void Close(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = Intern("WM_PROTOCOLS");
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(Intern("WM_DELETE_WINDOW"));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(FDisplay, w, False, NoEventMask, &e);
        XSync(FDisplay, False);
    }
    void CloseAndWait(Copy& copy) {
        const Window w = WindowOf(copy);
        ASSERT_NE(w, None);
        Close(w);
        EXPECT_EQ(copy.Wait(), 0);
    }
    std::vector<std::string> MarkFiles() {
        std::vector<std::string> names;
        if (DIR* d = opendir((FRuntime + "/pelvorin-marks").c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }

    std::string FRuntime;
    Display* FDisplay = nullptr;
};

TEST_F(OnlyOneCopies, SecondCopyEndsAndBringsTheFirstForward) {
    Copy first("Guard raise");
    ASSERT_EQ(first.Said(), "runs");
    const Window w = WaitForWindow(first);
    ASSERT_NE(w, None);
    Copy cover("Guard cover");
    ASSERT_EQ(cover.Said(), "runs");
    const Window coverWindow = WaitForWindow(cover);
    ASSERT_TRUE(Eventually([&] { return Active() == coverWindow; }));

    Copy second("Guard raise");
    EXPECT_EQ(second.Said(), "ends");
    bool secondWasActive = false;
    EXPECT_EQ(WaitWatchingActivation(second, secondWasActive), 0);
    EXPECT_FALSE(secondWasActive) << "the copy that ended took the activation";
    EXPECT_TRUE(Eventually([&] { return Active() == w && Topmost() == w; }));

    CloseAndWait(cover);
    CloseAndWait(first);
    // Every copy, the one told to end included, took its reference away.
    EXPECT_EQ(os::SystemMarks().Find("OnlyOneGuard raise"), 0u);
    EXPECT_TRUE(MarkFiles().empty());
}

// "OnlyOneApp" is also the caption in the program's stored form data, which
// the second copy's own form carries while the guard searches.
class OnlyOneRestore : public OnlyOneCopies, public ::testing::WithParamInterface<const char*> {};

TEST_P(OnlyOneRestore, MinimisedFirstCopyIsRestored) {
    const std::string title = GetParam();
    Copy first(title);
    ASSERT_EQ(first.Said(), "runs");
    const Window w = WaitForWindow(first);
    ASSERT_NE(w, None);
    ASSERT_TRUE(Minimise(w));

    Copy second(title);
    EXPECT_EQ(second.Said(), "ends");
    bool secondWasActive = false;
    EXPECT_EQ(WaitWatchingActivation(second, secondWasActive), 0);
    EXPECT_FALSE(secondWasActive) << "the copy that ended took the activation";
    EXPECT_TRUE(Eventually([&] { return !Iconic(w) && Active() == w && Topmost() == w; }));
    CloseAndWait(first);
}

INSTANTIATE_TEST_SUITE_P(Titles, OnlyOneRestore, ::testing::Values("Guard restore", "OnlyOneApp"));

// However the first copy ends, normally or killed without its destructor,
// the next one runs.
TEST_F(OnlyOneCopies, NextCopyRunsAfterTheFirstEnded) {
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "closed");
        Copy first("Guard again");
        ASSERT_EQ(first.Said(), "runs");
        ASSERT_NE(WaitForWindow(first), None);
        if (killed)
            first.Kill();
        else
            CloseAndWait(first);
        Copy next("Guard again");
        EXPECT_EQ(next.Said(), "runs");
        ASSERT_NE(WaitForWindow(next), None);
        CloseAndWait(next);
    }
    EXPECT_TRUE(MarkFiles().empty());
}

struct SharedTitles {
    const char* First;
    const char* Second;
};

class OnlyOneSharedMark : public OnlyOneCopies, public ::testing::WithParamInterface<SharedTitles> {};

TEST_P(OnlyOneSharedMark, TitlesWithOneMarkBlockEachOther) {
    Copy first(GetParam().First);
    ASSERT_EQ(first.Said(), "runs");
    ASSERT_NE(WaitForWindow(first), None);
    Copy second(GetParam().Second);
    EXPECT_EQ(second.Said(), "ends");
    EXPECT_EQ(second.Wait(), 0);
    CloseAndWait(first);
}

INSTANTIATE_TEST_SUITE_P(Titles, OnlyOneSharedMark,
                         ::testing::Values(SharedTitles{"Twenty characters ab-1", "Twenty characters ab-2"},
                                           SharedTitles{"Guard Letter Case", "gUARD lETTER cASE"}));

TEST_F(OnlyOneCopies, OnlyTheFirst20CharactersOfTheTitleCount) {
    Copy first("Twenty characters ab");
    ASSERT_EQ(first.Said(), "runs");
    Copy other("Twenty characters aB?");
    EXPECT_EQ(other.Said(), "ends");
    Copy third("Twenty characters a_");
    EXPECT_EQ(third.Said(), "runs");
    ASSERT_NE(WaitForWindow(third), None);
    CloseAndWait(third);
    ASSERT_NE(WaitForWindow(first), None);
    CloseAndWait(first);
}

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Where the marks go, and what a second copy does, in healthy and hostile
// set-ups of the folders it may use: real folders in a private temporary
// one (R the runtime folder, C the cache folder, H the home folder), real
// copies. Either the second copy is kept out and the first one raised, or
// both run and each says once, on stderr, that the guard is off, naming the
// folder and why. Folders of another user are made by chown to an unused
// uid, which needs root; full and read-only file systems are tmpfs mounts,
// which need the right to mount: rows that need what the test cannot do
// are skipped, saying why.
constexpr uid_t OtherUid = 64123;

enum class Second { Refused, RunsWarned };

struct Place {
    const char* Name;
    // Lays the folders out under the base and sets the environment; gives
    // the folder that must hold the mark (Refused) or the text after the
    // base that the warning names (RunsWarned).
    std::function<std::string(const std::string& base)> Lay;
    Second Outcome;
    bool NeedsRoot = false;
    bool NeedsMount = false;
};

void Dir(const std::string& path, mode_t mode) {
    mkdir(path.c_str(), mode);
    chmod(path.c_str(), mode);
}
void Other(const std::string& path) {
    if (lchown(path.c_str(), OtherUid, OtherUid) != 0) std::abort();
}
void Env(const char* name, const std::string& value) {
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
}
// XDG_RUNTIME_DIR, XDG_CACHE_HOME, HOME as given ("" unsets).
void Places(const std::string& runtime, const std::string& cache, const std::string& home) {
    Env("XDG_RUNTIME_DIR", runtime);
    Env("XDG_CACHE_HOME", cache);
    Env("HOME", home);
}
bool Tmpfs(const std::string& at, const char* options) {
    Dir(at, 0700);
    return mount("tmpfs", at.c_str(), "tmpfs", 0, options) == 0;
}

const std::string Marks = "/pelvorin-marks";

const Place Places_[] = {
    {"RuntimeFolderOfTheUser",
     [](const std::string& b) {
         Dir(b + "/R", 0700);
         Places(b + "/R", b + "/C", b + "/H");
         return b + "/R" + Marks;
     },
     Second::Refused},
    {"NoRuntimeFolderTheCacheFolder",
     [](const std::string& b) {
         Dir(b + "/C", 0700);
         Places("", b + "/C", b + "/H");
         return b + "/C" + Marks;
     },
     Second::Refused},
    {"NoCacheFolderYetHomeCacheMade",
     [](const std::string& b) {
         Dir(b + "/H", 0755);
         Places("", "", b + "/H");
         return b + "/H/.cache" + Marks;
     },
     Second::Refused},
    {"CacheFolderReadableByOthers",
     [](const std::string& b) {
         Dir(b + "/C", 0755);
         Places("", b + "/C", b + "/H");
         return b + "/C" + Marks;
     },
     Second::Refused},
    {"RuntimeFolderNot0700UsesTheCache",
     [](const std::string& b) {
         Dir(b + "/R", 0755);
         Dir(b + "/C", 0700);
         Places(b + "/R", b + "/C", b + "/H");
         return b + "/C" + Marks;
     },
     Second::Refused},
    {"RuntimeFolderOfAnotherUserUsesTheCache",
     [](const std::string& b) {
         Dir(b + "/R", 0700);
         Other(b + "/R");
         Dir(b + "/C", 0700);
         Places(b + "/R", b + "/C", b + "/H");
         return b + "/C" + Marks;
     },
     Second::Refused, true},
    {"RuntimeFolderASymlinkUsesTheCache",
     [](const std::string& b) {
         Dir(b + "/mine", 0700);
         symlink((b + "/mine").c_str(), (b + "/R").c_str());
         Dir(b + "/C", 0700);
         Places(b + "/R", b + "/C", b + "/H");
         return b + "/C" + Marks;
     },
     Second::Refused},
    {"FullByBlocksTmpfsStillHoldsMarks",
     [](const std::string& b) {
         if (!Tmpfs(b + "/R", "size=16k,mode=0700")) return std::string();
         std::ofstream(b + "/R/fill") << std::string(16384, 'x');
         Places(b + "/R", b + "/C", b + "/H");
         return b + "/R" + Marks;
     },
     Second::Refused, false, true},
    {"MarkFolderOfAnotherUser",
     [](const std::string& b) {
         Dir(b + "/R", 0700);
         Dir(b + "/R" + Marks, 0700);
         Other(b + "/R" + Marks);
         Places(b + "/R", b + "/C", b + "/H");
         return "/R" + Marks + " is owned by another user";
     },
     Second::RunsWarned, true},
    {"MarkFolderOpenToAll",
     [](const std::string& b) {
         Dir(b + "/R", 0700);
         Dir(b + "/R" + Marks, 0777);
         Places(b + "/R", b + "/C", b + "/H");
         return "/R" + Marks + " is open to other users (mode 0777)";
     },
     Second::RunsWarned},
    {"MarkFolderASymlinkToOnesOwn",
     [](const std::string& b) {
         Dir(b + "/R", 0700);
         Dir(b + "/mine", 0700);
         symlink((b + "/mine").c_str(), (b + "/R" + Marks).c_str());
         Places(b + "/R", b + "/C", b + "/H");
         return "/R" + Marks + " is a symlink";
     },
     Second::RunsWarned},
    {"MarkFolderASymlinkToAnotherUsers",
     [](const std::string& b) {
         Dir(b + "/R", 0700);
         Dir(b + "/theirs", 0700);
         Other(b + "/theirs");
         symlink((b + "/theirs").c_str(), (b + "/R" + Marks).c_str());
         Places(b + "/R", b + "/C", b + "/H");
         return "/R" + Marks + " is a symlink";
     },
     Second::RunsWarned, true},
    {"MarkFolderARegularFile",
     [](const std::string& b) {
         Dir(b + "/R", 0700);
         std::ofstream(b + "/R" + Marks) << "x";
         Places(b + "/R", b + "/C", b + "/H");
         return "/R" + Marks + " is not a folder";
     },
     Second::RunsWarned},
    {"SymlinkWhereTheMarkGoes",
     [](const std::string& b) {
         Dir(b + "/R", 0700);
         Dir(b + "/R" + Marks, 0700);
         symlink((b + "/elsewhere").c_str(), (b + "/R" + Marks + "/onlyoneguard%20place").c_str());
         Places(b + "/R", b + "/C", b + "/H");
         return "/R" + Marks + "/onlyoneguard%20place is a symlink";
     },
     Second::RunsWarned},
    {"FullTmpfs",
     [](const std::string& b) {
         if (!Tmpfs(b + "/R", "size=16k,nr_inodes=1,mode=0700")) return std::string();
         Places(b + "/R", b + "/C", b + "/H");
         return "/R" + Marks + ": No space left on device";
     },
     Second::RunsWarned, false, true},
    {"ReadOnlyRuntimeFolder",
     [](const std::string& b) {
         if (!Tmpfs(b + "/R", "mode=0700") ||
             mount(nullptr, (b + "/R").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "mode=0700") != 0)
             return std::string();
         Places(b + "/R", b + "/C", b + "/H");
         return "/R" + Marks + ": Read-only file system";
     },
     Second::RunsWarned, false, true},
    {"CacheFolderOfAnotherUser",
     [](const std::string& b) {
         Dir(b + "/C", 0700);
         Other(b + "/C");
         Places("", b + "/C", b + "/H");
         return std::string("/C is owned by another user");
     },
     Second::RunsWarned, true},
    {"CacheFolderASymlink",
     [](const std::string& b) {
         Dir(b + "/mine", 0700);
         symlink((b + "/mine").c_str(), (b + "/C").c_str());
         Places("", b + "/C", b + "/H");
         return std::string("/C is a symlink");
     },
     Second::RunsWarned},
    {"CacheFolderWritableByOthers",
     [](const std::string& b) {
         Dir(b + "/C", 01777);
         Places("", b + "/C", b + "/H");
         return std::string("/C is open to other users (mode 1777)");
     },
     Second::RunsWarned},
};

class OnlyOneMarkPlaces : public OnlyOneCopies, public ::testing::WithParamInterface<Place> {
protected:
    void TearDown() override {
        for (const char* m : {"/R"}) umount2((FRuntime + m).c_str(), MNT_DETACH);
        Places(FRuntime, "", FHome);
        OnlyOneCopies::TearDown();
    }
    std::string FHome = std::getenv("HOME") ? std::getenv("HOME") : "";
};

TEST_P(OnlyOneMarkPlaces, SecondCopy) {
    const Place& row = GetParam();
    if (row.NeedsRoot && geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to chown it";
    const std::string laid = row.Lay(FRuntime);
    if (row.NeedsMount && laid.empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    const std::string warned = "Pelvorin: only-one-copy guard off: ";
    const auto warnings = [&](Copy& c) {
        const std::string& text = c.Errors();
        std::size_t n = 0;
        for (std::size_t at = text.find(warned); at != std::string::npos; at = text.find(warned, at + 1)) ++n;
        return n;
    };

    Copy first("Guard place");
    ASSERT_EQ(first.Said(), "runs");
    const Window w = WaitForWindow(first);
    ASSERT_NE(w, None);
    if (row.Outcome == Second::Refused) {
        EXPECT_EQ(warnings(first), 0u) << first.Errors();
        EXPECT_EQ(Entries(laid), std::vector<std::string>{"onlyoneguard%20place"}) << laid;
        Copy cover("Guard place cover");
        ASSERT_EQ(cover.Said(), "runs");
        const Window coverWindow = WaitForWindow(cover);
        ASSERT_TRUE(Eventually([&] { return Active() == coverWindow; }));
        Copy second("Guard place");
        EXPECT_EQ(second.Said(), "ends");
        EXPECT_EQ(second.Wait(), 0);
        EXPECT_EQ(warnings(second), 0u) << second.Errors();
        EXPECT_TRUE(Eventually([&] { return Active() == w && Topmost() == w; })) << "the first copy was not raised";
        CloseAndWait(cover);
    } else {
        const std::string line = warned + FRuntime + laid + "\n";
        EXPECT_NE(first.Errors().find(line), std::string::npos) << first.Errors();
        EXPECT_EQ(warnings(first), 1u) << first.Errors();
        Copy second("Guard place");
        EXPECT_EQ(second.Said(), "runs");
        EXPECT_NE(second.Errors().find(line), std::string::npos) << second.Errors();
        EXPECT_EQ(warnings(second), 1u) << second.Errors();
        ASSERT_NE(WaitForWindow(second), None);
        CloseAndWait(second);
    }
    CloseAndWait(first);
}

INSTANTIATE_TEST_SUITE_P(Places, OnlyOneMarkPlaces, ::testing::ValuesIn(Places_),
                         [](const ::testing::TestParamInfo<Place>& info) { return std::string(info.param.Name); });

}  // namespace
