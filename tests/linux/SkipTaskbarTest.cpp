// Taskbar hiding on X11, against a real window of this process that is not
// mapped yet: the shell then writes _NET_WM_STATE itself, keeping the atoms
// already there. What another client left there is read as atoms only when
// it is a list of 32-bit atoms; anything else is dropped, not read past its
// end. Needs an X server (make test runs CTest under scripts/xsession.sh).
// GoogleTest first: Xlib's macros (None, Bool) break its headers.
#include <gtest/gtest.h>

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QWidget>

// Xlib after Qt: its macros (CursorShape, None) break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "os/TrayIcon.h"

namespace {

struct StateCase {
    const char* Name;
    const char* Type;  // the property's type, by name
    int Format;
    std::vector<unsigned char> Bytes;
    bool KeepsAbove;  // _NET_WM_STATE_ABOVE, written first, stays
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.Name; }

// ABOVE's own atom is put into the format-32 row at run time.
const StateCase StateCases[] = {
    {"AtomsOfFormat32AreKept", "ATOM", 32, {}, true},
    {"Format8IsDropped", "ATOM", 8, std::vector<unsigned char>(16, 0xAB), false},
    {"Format16IsDropped", "ATOM", 16, std::vector<unsigned char>(8, 0xCD), false},
    {"AnotherTypeIsDropped", "CARDINAL", 32, {}, false},
};

// The test reads and writes over Qt's own display connection, the one the
// shell writes on, so each request sees the one before.
class SkipTaskbarState : public ::testing::TestWithParam<StateCase> {
protected:
    Atom Intern(const char* name) { return XInternAtom(FDisplay, name, False); }

    // The window's _NET_WM_STATE as 32-bit atoms; empty unless it is one.
    std::vector<Atom> State(Window w) {
        std::vector<Atom> atoms;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(FDisplay, w, Intern("_NET_WM_STATE"), 0, 1024, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            if (type == XA_ATOM && format == 32)
                atoms.assign(reinterpret_cast<const Atom*>(data), reinterpret_cast<const Atom*>(data) + count);
            XFree(data);
        }
        return atoms;
    }

    Display* FDisplay = qApp->nativeInterface<QNativeInterface::QX11Application>()->display();
};

TEST_P(SkipTaskbarState, IsWrittenAsAtoms) {
    const StateCase& c = GetParam();
    QWidget widget;
    const Window w = static_cast<Window>(widget.winId());  // an X window, not mapped
    void* handle = reinterpret_cast<void*>(widget.winId());
    os::TaskbarEntry& entry = os::SystemTray().Taskbar();

    const Atom state = Intern("_NET_WM_STATE"), above = Intern("_NET_WM_STATE_ABOVE");
    const Atom skip = Intern("_NET_WM_STATE_SKIP_TASKBAR");
    std::vector<unsigned char> bytes = c.Bytes;
    long values[] = {static_cast<long>(above), 0x7FFFFFFF};
    const unsigned char* data = bytes.data();
    int count = static_cast<int>(bytes.size()) * 8 / c.Format;
    if (c.Format == 32) {
        data = reinterpret_cast<const unsigned char*>(values);
        count = c.KeepsAbove ? 1 : 2;
    }
    XChangeProperty(FDisplay, w, state, Intern(c.Type), c.Format, PropModeReplace, data, count);

    entry.SetHidden(handle, true);
    const std::vector<Atom> expected = c.KeepsAbove ? std::vector<Atom>{above, skip} : std::vector<Atom>{skip};
    EXPECT_EQ(State(w), expected);
    entry.SetHidden(handle, false);  // for the next window
}

INSTANTIATE_TEST_SUITE_P(Cases, SkipTaskbarState, ::testing::ValuesIn(StateCases),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.Name); });

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The X11 platform: the shell writes to the window's X properties.
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X server (DISPLAY)\n");
        return 1;
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
