// The real program's icon as the desktop reads it: _NET_WM_ICON on its main
// X window (Xvfb with a window manager) against the images of the checked-in
// .ico. Openbox puts an icon of its own on windows that carry none, so the
// sizes and pixels are what is compared, not whether the property exists.
// GoogleTest first: Xlib's macros (None, Bool) break its headers.
#include "tests/Eventually.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QMap>

#include "tests/linux/X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using testwait::Eventually;
using testx11::Cardinals;
using testx11::WindowManagerHasUserTimeWindow;

std::string Name(Display* d, Window w) {
    char* name = nullptr;
    std::string result;
    if (XFetchName(d, w, &name) && name) result = name;
    if (name) XFree(name);
    return result;
}

// The program's window captioned Pelvorin, searched through the whole tree
// (the window manager's frames carry no _NET_WM_PID of the program's).
Window FindWindow(Display* d, Window under, pid_t pid) {
    const auto pids = Cardinals(d, under, "_NET_WM_PID", XA_CARDINAL);
    if (pids.size() == 1 && pids[0] == static_cast<unsigned long>(pid) && Name(d, under) == "Pelvorin") return under;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(d, under, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) found = FindWindow(d, children[i], pid);
        if (children) XFree(children);
    }
    return found;
}

// _NET_WM_ICON: width, height, then that many ARGB pixels, for each image.
QMap<int, QImage> Icons(const std::vector<unsigned long>& v) {
    QMap<int, QImage> icons;
    for (std::size_t at = 0; at + 2 <= v.size();) {
        const unsigned long w = v[at], h = v[at + 1];
        if (w == 0 || h == 0 || w > 1024 || h > 1024 || v.size() - at - 2 < w * h) return {};
        QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
        for (unsigned long y = 0; y < h; ++y)
            for (unsigned long x = 0; x < w; ++x)
                image.setPixel(static_cast<int>(x), static_cast<int>(y), static_cast<QRgb>(v[at + 2 + y * w + x]));
        icons.insert(static_cast<int>(w), image);
        at += 2 + w * h;
    }
    return icons;
}

class ProgramIconOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        FDisplay = XOpenDisplay(nullptr);
        if (!FDisplay) GTEST_SKIP() << "no X display";
        // Windows come and go while the tree is walked (the shell's own, those
        // of a program that is ending): a read of one that has gone finds
        // nothing, rather than ending the test in Xlib's default handler.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    void TearDown() override {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
        if (FDisplay) XCloseDisplay(FDisplay);
    }
    void Start() {
        const pid_t test = getpid();
        FPid = fork();
        if (FPid == 0) {
            // Should the test end without its TearDown, the program ends with
            // it: left running, it would hold CTest's output pipe open too.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != test) _exit(127);
            execl(PELVORIN, PELVORIN, static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(FPid, 0);
    }

    Display* FDisplay = nullptr;
    pid_t FPid = -1;
};

TEST_F(ProgramIconOnX11, MainWindowCarriesEveryImageOfTheIco) {
    QImageReader reader(QStringLiteral(PELVORIN_ICO), "ico");
    QMap<int, QImage> expected;
    for (int i = 0; i < reader.imageCount(); ++i) {
        QImage image;
        if (reader.jumpToImage(i) && reader.read(&image))
            expected.insert(image.width(), image.convertToFormat(QImage::Format_ARGB32));
    }
    ASSERT_EQ(expected.keys(), QList<int>({16, 24, 32, 48, 256})) << reader.errorString().toStdString();

    Start();
    const Window root = DefaultRootWindow(FDisplay);
    Window window = 0;
    ASSERT_TRUE(Eventually([&] { return (window = FindWindow(FDisplay, root, FPid)) != 0; }))
        << "no window \"Pelvorin\" of process " << FPid;
    // The icon as the desktop reads it: of the window once the window
    // manager has it (normal state, in its list of clients). Ending the
    // program while its window is still being taken over has ended marco
    // and mutter (an X error on the gone window that they do not catch).
    ASSERT_TRUE(Eventually([&] {
        const std::vector<unsigned long> state =
            Cardinals(FDisplay, window, "WM_STATE", XInternAtom(FDisplay, "WM_STATE", False));
        const std::vector<unsigned long> clients = Cardinals(FDisplay, root, "_NET_CLIENT_LIST", XA_WINDOW);
        return !state.empty() && state[0] == NormalState &&
               std::find(clients.begin(), clients.end(), window) != clients.end();
    })) << "the window manager never showed the window";
    // ... and has taken up its user-time window (see X11Window.h).
    ASSERT_TRUE(Eventually([&] { return WindowManagerHasUserTimeWindow(FDisplay, window); }))
        << "the window manager never took up the window's _NET_WM_USER_TIME_WINDOW";
    // Read again until the program has written all of it.
    QMap<int, QImage> shown;
    Eventually([&] {
        shown = Icons(Cardinals(FDisplay, window, "_NET_WM_ICON", XA_CARDINAL));
        return shown.keys() == expected.keys();
    });
    ASSERT_EQ(shown.keys(), expected.keys());
    for (int n : expected.keys()) {
        const QImage& want = expected[n];
        const QImage& got = shown[n];
        ASSERT_EQ(got.size(), want.size()) << n << " px";
        int differ = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (got.pixel(x, y) != want.pixel(x, y) && differ++ == 0)
                    ADD_FAILURE() << n << " px image, first difference at " << x << "," << y << ": " << std::hex
                                  << got.pixel(x, y) << " instead of " << want.pixel(x, y);
        EXPECT_EQ(differ, 0) << n << " px image";
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Qt's image plugins (the ico reader) are found through the application.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
