// Windows: " exstyle E visible V", the application window's extended style
// and its visibility as the system reads them back.
#include "tests/tray/TrayDemoState.h"

#include <windows.h>

std::string PlatformWindowState(void* applicationWindow) {
    HWND app = static_cast<HWND>(applicationWindow);
    return " exstyle " + std::to_string(GetWindowLongA(app, GWL_EXSTYLE)) + " visible " +
           ((GetWindowLongA(app, GWL_STYLE) & WS_VISIBLE) ? "1" : "0");
}
