// Start at login for the current user: not built for this platform yet.
#include "os/Autostart.h"

#include <stdexcept>

namespace os {

AutostartEntry Autostart() { throw std::runtime_error("start at login is not available yet"); }

AutostartEntry SetAutostart(bool, const std::string&) {
    throw std::runtime_error("start at login is not available yet");
}

std::string ProgramPath() { throw std::runtime_error("the program's path is not available yet"); }

}  // namespace os
