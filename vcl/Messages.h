// Window messages for non-visual components: hidden message windows
// (AllocateHWnd), posted messages and the default window procedure.
//
// The four functions at the end are defined by the backend. Windows: a real
// hidden top-level window of our own class. Qt build: a message target of
// ours; posted messages travel through the Qt event loop, and changes of
// the application's activation arrive as WM_ACTIVATEAPP. Null build: a
// target in the null backend's own queue.
//
// A method that throws ends its exception there, as every window procedure
// of the library does: the message counts as handled (Result 0) and the
// loop goes on. An exception must not unwind through the system's frames.
//
// <windows.h> defines the WM_/SW_/WS_EX_/GWL_ names below as macros with the
// same values: a Windows file that needs both includes this header first.
#pragma once

#include <cstdint>
#include <functional>

// A hidden message window; null for none.
using THandle = void*;

struct TMessage {
    unsigned Msg = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
};

using TWndMethod = std::function<void(TMessage& Message)>;

constexpr unsigned WM_ACTIVATEAPP = 28;
constexpr unsigned WM_USER = 1024;
constexpr unsigned WM_LBUTTONUP = 514;
constexpr unsigned WM_RBUTTONUP = 517;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNA = 8;  // shown as it was (minimised stays so), not activated
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr std::intptr_t WS_VISIBLE = 0x10000000;
constexpr std::intptr_t WS_EX_TOOLWINDOW = 0x80;
constexpr std::intptr_t WS_EX_CONTROLPARENT = 0x10000;

// A hidden top-level window whose messages go to `method`, on the UI thread.
THandle AllocateHWnd(TWndMethod method);
// Destroys the window; messages still queued for it are dropped. Safe from
// inside its own method: the method object lives until that call returns.
void DeallocateHWnd(THandle wnd);
// Queues a message for the window; false when the window does not exist.
bool PostWindowMessage(THandle wnd, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);
// What the system does with a message nobody handled.
std::intptr_t DefaultWindowProc(THandle wnd, const TMessage& message);
