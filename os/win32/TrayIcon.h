// The Windows tray's own words, for the Windows side only (os/win32 and the
// Win32 tests): the icon's hidden window and its callback message, and the
// raw calls the tray makes. A test replaces the calls by a recorder of its
// own to see which it makes, in which order and with which icon record.
//
// Include the library's portable headers before this one: <windows.h>
// defines macros that share their names.
#pragma once

#include "os/TrayIcon.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

namespace os::win32 {

// The class of each icon's hidden window: top-level, so that it receives
// WM_ACTIVATEAPP and the shell's TaskbarCreated, and never shown.
constexpr const char* IconWindowClass = "PelvorinTrayIcon";
// The icon record's callback message; its lParam is the mouse message.
constexpr UINT WM_TRYICONNOTIFY = WM_USER + 1;
// The record's uID: one icon for each window.
constexpr UINT IconId = 0;
// What the shell registers and sends to every top-level window when its
// notification area has been made anew.
constexpr const char* TaskbarCreatedName = "TaskbarCreated";

// Every system call of the tray that a test may want to see, each named
// after the call it stands for. The defaults are the system's.
class TrayCalls {
public:
    virtual ~TrayCalls() = default;
    virtual BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data) { return ::Shell_NotifyIconA(message, data); }
    virtual LONG SetWindowLongA(HWND wnd, int index, LONG value) { return ::SetWindowLongA(wnd, index, value); }
    virtual LONG GetWindowLongA(HWND wnd, int index) { return ::GetWindowLongA(wnd, index); }
    virtual BOOL ShowWindow(HWND wnd, int command) { return ::ShowWindow(wnd, command); }
    virtual DWORD GetMessagePos() { return ::GetMessagePos(); }
    virtual BOOL GetCursorPos(POINT* point) { return ::GetCursorPos(point); }
};

// Makes the tray use `calls` (null: the system's again); returns the calls
// used until now. For tests.
TrayCalls* SetTrayCalls(TrayCalls* calls);

// The hidden window of an icon of SystemTray(); null for another tray's.
HWND IconWindow(const os::TrayIcon& icon);

}  // namespace os::win32
