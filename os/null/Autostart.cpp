// Start at login in a build without a window system (the null UI backend):
// there is no session to start it, so the state is kept in memory, for the
// portable tests of the command line.
#include "os/Autostart.h"

namespace os {

namespace {

AutostartEntry& State() {
    static AutostartEntry state{false, "(memory)"};
    return state;
}

}  // namespace

AutostartEntry Autostart() { return State(); }

AutostartEntry SetAutostart(bool on, const std::string&) {
    State().On = on;
    return State();
}

std::string ProgramPath() { return "pelvorin"; }

}  // namespace os
