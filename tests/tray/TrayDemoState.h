// What TrayDemo's state line adds on a platform after the portable
// "entry hidden 0|1": the platform's own reading of the application window,
// taken at the moment the line is written (a check made later would race
// with the window manager).
#pragma once

#include <string>

// Starts with a space when not empty.
std::string PlatformWindowState(void* applicationWindow);
