// Start at login for the current user, with no administrator rights.
#pragma once
#include <string>
namespace os {
struct AutostartEntry {
    bool On = false;
    std::string Where;  // the file or the registry value that holds it
};
// Whether the current user's start at login is on, and where it is kept.
// Throws std::runtime_error with a one-line reason when it cannot be read.
AutostartEntry Autostart();
// Turns it on (the program file `program`, started with no arguments) or
// off; returns the state afterwards. Throws std::runtime_error with a
// one-line reason.
AutostartEntry SetAutostart(bool on, const std::string& program);
// The full path of the running program's file.
std::string ProgramPath();
}  // namespace os
