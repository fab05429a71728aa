// Window messages for non-visual components: hidden message windows
// (AllocateHWnd), posted messages and the default window procedure.
//
// The four functions at the end are defined by the backend. Windows: a real
// hidden top-level window of our own class. Qt build: a message target of
// ours; posted messages travel through the Qt event loop. Null build: a
// target in the null backend's own queue.
//
// A method that throws ends its exception there, as every window procedure
// of the library does: the message counts as handled (Result 0) and the
// loop goes on. An exception must not unwind through the system's frames.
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

// The first message number a program may give its own messages (1024, the
// number Windows starts them at).
constexpr unsigned FirstPrivateMessage = 1024;

// A hidden top-level window whose messages go to `method`, on the UI thread.
THandle AllocateHWnd(TWndMethod method);
// Destroys the window; messages still queued for it are dropped. Safe from
// inside its own method: the method object lives until that call returns.
void DeallocateHWnd(THandle wnd);
// Queues a message for the window; false when the window does not exist.
bool PostWindowMessage(THandle wnd, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);
// What the system does with a message nobody handled.
std::intptr_t DefaultWindowProc(THandle wnd, const TMessage& message);
