// The X11 window search against real windows of this process under a window
// manager (run on Xvfb with IceWM). The windows are made and watched through
// a display connection of the test's own.
// GoogleTest first: Xlib's macros (None, Bool) break its headers.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "os/WindowSearch.h"
#include "tests/Eventually.h"

namespace {

// Waits up to five seconds for the window manager to act.
using testwait::Eventually;

// Fixture for the search tests. Each window is made over FDisplay and then looked for through
// os::SystemWindows(). The window manager acts in its own time, so a test first polls until the
// search sees a new window, and only then makes its one-shot checks.
class WindowSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDisplay = XOpenDisplay(nullptr);
        // A fatal failure here skips the test body but not TearDown, which therefore checks for a
        // null display.
        ASSERT_NE(FDisplay, nullptr) << "needs an X server with a window manager (DISPLAY)";
    }
    void TearDown() override {
        // Closing the connection makes the server destroy the windows created over it, so a test
        // that fails early or keeps no window id leaves nothing behind for the next one.
        if (FDisplay) XCloseDisplay(FDisplay);
    }

    // A mapped top-level window whose caption is `caption`, as WM_NAME (and,
    // in UTF-8, as _NET_WM_NAME when `utf8` is true).
    Window MakeWindow(const std::string& caption, bool utf8 = true) {
        const Window w = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), 10, 10, 200, 100, 0, 0, 0);
        XStoreName(FDisplay, w, caption.c_str());
        // With `utf8` false only WM_NAME is set, so such a window can be found by that property
        // alone.
        if (utf8)
            XChangeProperty(FDisplay, w, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(caption.data()), static_cast<int>(caption.size()));
        XMapWindow(FDisplay, w);
        // The server has handled the requests once this returns, but the window manager may not
        // have taken the window over yet, which is why callers still poll.
        XSync(FDisplay, False);
        return w;
    }

    // The handle carries the X window id as a pointer value, so a null handle compares as None.
    static Window Of(os::WindowHandle h) { return static_cast<Window>(reinterpret_cast<std::uintptr_t>(h)); }
    Atom Intern(const char* name) { return XInternAtom(FDisplay, name, False); }

    Window ActiveWindow() {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        Window active = None;
        if (XGetWindowProperty(FDisplay, DefaultRootWindow(FDisplay), Intern("_NET_ACTIVE_WINDOW"), 0, 1, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data) {
            // Xlib hands out format-32 items as longs, 8 bytes each on 64-bit Linux, so the data
            // must not be read as 32-bit integers. A missing property leaves the result None.
            if (count == 1) active = static_cast<Window>(reinterpret_cast<long*>(data)[0]);
            XFree(data);
        }
        return active;
    }

    os::WindowSearch& Windows() { return os::SystemWindows(); }
    Display* FDisplay = nullptr;
};

TEST_F(WindowSearchTest, FindsTheWindowWhoseCaptionIsEqual) {
    const std::string caption = "Search me " + std::to_string(getpid());
    const Window w = MakeWindow(caption);
    // This caption begins with the whole of the first one, so a search that compared only
    // beginnings could mix the two windows up.
    const Window latin1 = MakeWindow(caption + " by WM_NAME", false);
    ASSERT_TRUE(Eventually([&] { return Windows().FindTopLevel(caption) != nullptr; }));
    EXPECT_EQ(Of(Windows().FindTopLevel(caption)), w);
    ASSERT_TRUE(Eventually([&] { return Windows().FindTopLevel(caption + " by WM_NAME") != nullptr; }));
    EXPECT_EQ(Of(Windows().FindTopLevel(caption + " by WM_NAME")), latin1);
    // Three near misses: one character short, another letter case, and a trailing space.
    // FindTopLevel must reject each, while HasCaptionHead ignores case.
    EXPECT_EQ(Windows().FindTopLevel(caption.substr(0, caption.size() - 1)), nullptr);
    EXPECT_EQ(Windows().FindTopLevel("search me " + std::to_string(getpid())), nullptr);
    EXPECT_EQ(Windows().FindTopLevel(caption + " "), nullptr);
    XDestroyWindow(FDisplay, w);
    XSync(FDisplay, False);
    EXPECT_TRUE(Eventually([&] { return Windows().FindTopLevel(caption) == nullptr; }));
}

// A program's title is its main window's icon name; its name is the caption.
TEST_F(WindowSearchTest, FindsAWindowByItsIconName) {
    const std::string caption = "Caption " + std::to_string(getpid());
    const std::string title = "Title " + std::to_string(getpid());
    const Window utf8 = MakeWindow(caption);
    XChangeProperty(FDisplay, utf8, Intern("_NET_WM_ICON_NAME"), Intern("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    const Window latin1 = MakeWindow(caption + " 2", false);
    // This sets WM_ICON_NAME only, so the second window covers the search without
    // _NET_WM_ICON_NAME.
    XSetIconName(FDisplay, latin1, (title + " 2").c_str());
    XSync(FDisplay, False);
    ASSERT_TRUE(Eventually([&] { return Windows().FindTopLevel(title) != nullptr; }));
    EXPECT_EQ(Of(Windows().FindTopLevel(title)), utf8);
    EXPECT_EQ(Of(Windows().FindTopLevel(caption)), utf8);
    ASSERT_TRUE(Eventually([&] { return Windows().FindTopLevel(title + " 2") != nullptr; }));
    EXPECT_EQ(Of(Windows().FindTopLevel(title + " 2")), latin1);
    // With process id 1234 the head "TITLE 1234" is shorter than 20 characters, so it must equal a
    // whole name, ignoring case. Only the icon name fits, as the captions begin with "Caption".
    EXPECT_TRUE(Windows().HasCaptionHead("TITLE " + std::to_string(getpid()), 20));
    EXPECT_EQ(Windows().FindTopLevel("Title"), nullptr);
    XDestroyWindow(FDisplay, utf8);
    XDestroyWindow(FDisplay, latin1);
    XSync(FDisplay, False);
    EXPECT_TRUE(Eventually([&] { return Windows().FindTopLevel(title) == nullptr; }));
}

TEST_F(WindowSearchTest, PassesOverThisProcesssOwnWindows) {
    const std::string caption = "Own window " + std::to_string(getpid());
    const Window own = MakeWindow(caption);
    // A format-32 property is passed to Xlib as an array of long, hence the type. Windows from
    // MakeWindow carry no _NET_WM_PID, so the other tests find theirs although this process made
    // them.
    const long pid = getpid();
    XChangeProperty(FDisplay, own, Intern("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    const Window other = MakeWindow(caption);
    // The id only has to differ from this process's own; no process need have it.
    const long otherPid = pid + 1;
    XChangeProperty(FDisplay, other, Intern("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&otherPid), 1);
    XSync(FDisplay, False);
    ASSERT_TRUE(Eventually([&] { return Windows().FindTopLevel(caption) != nullptr; }));
    EXPECT_EQ(Of(Windows().FindTopLevel(caption)), other);
    XDestroyWindow(FDisplay, other);
    XSync(FDisplay, False);
    // The window marked as this process's own is still mapped here, so finding nothing shows that
    // it is passed over.
    EXPECT_TRUE(Eventually([&] { return Windows().FindTopLevel(caption) == nullptr; }));
    EXPECT_FALSE(Windows().HasCaptionHead(caption, 20));
    XDestroyWindow(FDisplay, own);
}

// One call of HasCaptionHead: at most Length characters of Head and of a caption are compared,
// ignoring case.
struct HeadCase {
    std::string Head;
    std::size_t Length;
    bool Found;
};

TEST_F(WindowSearchTest, TellsWhetherACaptionHeadIsShown) {
    const std::string caption = "Twenty characters ab " + std::to_string(getpid());
    MakeWindow(caption);
    // Once the full caption is found, a false result below cannot come from a window that is not
    // listed yet.
    ASSERT_TRUE(Eventually([&] { return Windows().FindTopLevel(caption) != nullptr; }));
    // "TWENTY CHARACTERS AB-2" cut to 20 matches, while "twenty characters a" has 19 characters
    // against the caption's 20 and does not. A length of 18 stops before "zz", so that row
    // matches. A length of 100 compares both strings whole, and the extra "x" tells them apart.
    const HeadCase cases[] = {
        {"Twenty characters ab", 20, true},  {"TWENTY CHARACTERS AB-2", 20, true}, {"twenty characters a", 20, false},
        {"Twenty characters ax", 20, false}, {caption, caption.size(), true},      {caption + "x", 100, false},
        {"Twenty characters zz", 18, true},
    };
    for (const HeadCase& c : cases) EXPECT_EQ(Windows().HasCaptionHead(c.Head, c.Length), c.Found) << c.Head;
}

TEST_F(WindowSearchTest, RestoresAMinimisedWindow) {
    const std::string caption = "Minimise me " + std::to_string(getpid());
    const Window w = MakeWindow(caption);
    ASSERT_TRUE(Eventually([&] { return Windows().FindTopLevel(caption) != nullptr; }));
    const os::WindowHandle h = Windows().FindTopLevel(caption);
    EXPECT_FALSE(Windows().IsMinimised(h));
    // The window manager ignores a request to minimise a window it is still
    // mapping: ask until it is seen minimised.
    ASSERT_TRUE(Eventually([&] {
        XIconifyWindow(FDisplay, w, DefaultScreen(FDisplay));
        XSync(FDisplay, False);
        // The request returns before the window manager has acted, so each round gives it 20 ms
        // before looking.
        usleep(20000);
        return Windows().IsMinimised(h);
    }));
    Windows().Restore(h);
    // Restoring must also activate the window; both are polled together because the two changes
    // may show at different moments.
    EXPECT_TRUE(Eventually([&] { return !Windows().IsMinimised(h) && ActiveWindow() == w; }));
    XDestroyWindow(FDisplay, w);
}

TEST_F(WindowSearchTest, RaisesAWindowCoveredByAnother) {
    const std::string caption = "Raise me " + std::to_string(getpid());
    const Window w = MakeWindow(caption);
    ASSERT_TRUE(Eventually([&] { return Windows().FindTopLevel(caption) != nullptr; }));
    const Window cover = MakeWindow("Cover " + std::to_string(getpid()));
    // Without this wait the first window might still be active, and the check after Raise could
    // pass though Raise did nothing.
    ASSERT_TRUE(Eventually([&] { return ActiveWindow() == cover; }));
    Windows().Raise(Windows().FindTopLevel(caption));
    EXPECT_TRUE(Eventually([&] { return ActiveWindow() == w; }));
    XDestroyWindow(FDisplay, cover);
    XDestroyWindow(FDisplay, w);
}

// A plain TEST, because the fixture's SetUp would demand a working display.
TEST(WindowSearchNoDisplay, FindsNothingWithoutAnXServer) {
    const char* old = std::getenv("DISPLAY");
    // Copied because setenv may invalidate the string that getenv returned.
    const std::string saved = old ? old : "";
    setenv("DISPLAY", ":65000", 1);
    EXPECT_EQ(os::SystemWindows().FindTopLevel("anything"), nullptr);
    // The handle is an arbitrary non-null value, so the answer does not come from a null check.
    // EXPECT rather than ASSERT lets the test go on to restore DISPLAY after a failure.
    EXPECT_FALSE(os::SystemWindows().IsMinimised(reinterpret_cast<os::WindowHandle>(std::uintptr_t{1})));
    // A variable that was unset is removed again rather than left empty, so later tests see the
    // environment as it was.
    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace
