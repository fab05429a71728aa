// Window search for Windows: FindWindowA over all top-level windows.
#include "os/WindowSearch.h"

#include <windows.h>

namespace os {
namespace {

class Win32Windows : public WindowSearch {
public:
    WindowHandle FindTopLevel(const std::string& caption) override { return FindWindowA(nullptr, caption.c_str()); }
    bool IsMinimised(WindowHandle window) override { return IsIconic(static_cast<HWND>(window)) != 0; }
    void Restore(WindowHandle window) override { ShowWindow(static_cast<HWND>(window), SW_RESTORE); }
    void Raise(WindowHandle window) override { BringWindowToTop(static_cast<HWND>(window)); }
};

}  // namespace

WindowSearch& SystemWindows() {
    static Win32Windows windows;
    return windows;
}

}  // namespace os
