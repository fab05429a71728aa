// Win32 shell services: Shell_NotifyIconA, SetWindowLongA, ShowWindow, GetCursorPos,
// RegisterWindowMessageA.
#include "os/NotifyIcon.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

namespace os {
namespace {

class Win32Shell : public Shell {
public:
    bool Shell_NotifyIconA(NotifyIconCommand command, const NotifyIconData& data) override {
        // Our record says 88 bytes, the size of the ANSI record in a 32-bit
        // program. A 64-bit program's record is larger (its handles are 8
        // bytes), so the fields go into the real record, sized as the shell's
        // first version of it: the same fields, in the size this build has.
        NOTIFYICONDATAA nid{};
        nid.cbSize = NOTIFYICONDATAA_V1_SIZE;
        nid.hWnd = static_cast<HWND>(data.hWnd);
        nid.uID = data.uID;
        nid.uFlags = data.uFlags;
        nid.uCallbackMessage = data.uCallbackMessage;
        nid.hIcon = static_cast<HICON>(data.hIcon);
        static_assert(sizeof nid.szTip >= sizeof data.szTip, "the tip fits the first record's field");
        std::memcpy(nid.szTip, data.szTip, sizeof data.szTip);
        nid.szTip[sizeof data.szTip - 1] = '\0';
        return ::Shell_NotifyIconA(static_cast<DWORD>(command), &nid) != FALSE;
    }

    std::intptr_t SetWindowLongA(void* window, int index, std::intptr_t value) override {
        return ::SetWindowLongA(static_cast<HWND>(window), index, static_cast<LONG>(value));
    }

    std::intptr_t GetWindowLongA(void* window, int index) override {
        return ::GetWindowLongA(static_cast<HWND>(window), index);
    }

    bool ShowWindow(void* window, int command) override {
        return ::ShowWindow(static_cast<HWND>(window), command) != FALSE;
    }

    bool GetCursorPos(CursorPoint& point) override {
        POINT p{};
        if (!::GetCursorPos(&p)) return false;
        point.X = p.x;
        point.Y = p.y;
        return true;
    }

    unsigned RegisterWindowMessageA(const char* name) override { return ::RegisterWindowMessageA(name); }
};

}  // namespace

Shell& SystemShell() {
    static Win32Shell shell;
    return shell;
}

}  // namespace os
