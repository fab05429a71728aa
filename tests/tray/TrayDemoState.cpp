// Platforms whose checks read the taskbar entry from outside (the window
// manager's properties on X11): the state line needs nothing more.
#include "tests/tray/TrayDemoState.h"

std::string PlatformWindowState(void*) { return {}; }
