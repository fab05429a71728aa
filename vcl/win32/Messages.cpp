// Win32 build of the hidden message windows: AllocateHWnd, DeallocateHWnd,
// PostWindowMessage, DefaultWindowProc.
//
// Each window is an invisible top-level popup of our own class (top-level,
// so it receives WM_ACTIVATEAPP); its method lives in a Target that the
// window's user data points to.
#include "vcl/Messages.h"  // before <windows.h>, whose macros share its names

#include <windows.h>

#include "vcl/Forms.h"
#include "vcl/win32/Private.h"

namespace {

struct Target {
    TWndMethod Method;
    int Depth = 0;      // calls of Method under way
    bool Dead = false;  // deallocated during one of them
};

const char* const ClassName = "PelvorinMessageWindow";

LRESULT Call(Target* target, UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    ++target->Depth;
    // An exception must not unwind through DispatchMessage (vcl/Messages.h).
    try {
        target->Method(m);
    } catch (...) {
        m.Result = 0;
    }
    // A method that deallocated its own window: free the target now that
    // nothing runs on it any more.
    if (--target->Depth == 0 && target->Dead) delete target;
    return m.Result;
}

LRESULT CALLBACK MessageWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* target = reinterpret_cast<Target*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    if (!target) return DefWindowProcA(wnd, msg, wParam, lParam);
    // The program's own messages come here posted (PostWindowMessage): the
    // gate holds them during a busy section. The system's go through, and
    // so does a message another thread sends and waits for.
    if (msg >= FirstPrivateMessage && Application && !InSendMessage()) {
        // Now or later, to the window's method then, if it still has one.
        Application->Gate().Post([wnd, msg, wParam, lParam] {
            if (auto* t = reinterpret_cast<Target*>(GetWindowLongPtrA(wnd, GWLP_USERDATA)))
                Call(t, msg, wParam, lParam);
        });
        return 0;
    }
    return Call(target, msg, wParam, lParam);
}

bool RegisterOnce() {
    bool& registered = win32::State().MessageClass;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = MessageWndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = ClassName;
        // Registered already by an earlier application object of the program.
        registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }
    return registered;
}

}  // namespace

THandle AllocateHWnd(TWndMethod method) {
    if (!RegisterOnce()) return nullptr;
    HWND wnd = CreateWindowExA(WS_EX_TOOLWINDOW, ClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (!wnd) return nullptr;
    SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new Target{std::move(method)}));
    return wnd;
}

void DeallocateHWnd(THandle wnd) {
    HWND h = static_cast<HWND>(wnd);
    if (!h || !IsWindow(h)) return;
    auto* target = reinterpret_cast<Target*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    // Detach first: the messages DestroyWindow sends go to the default procedure.
    SetWindowLongPtrA(h, GWLP_USERDATA, 0);
    DestroyWindow(h);
    if (!target) return;
    if (target->Depth > 0)
        target->Dead = true;
    else
        delete target;
}

bool PostWindowMessage(THandle wnd, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    return PostMessageA(static_cast<HWND>(wnd), msg, wParam, lParam) != FALSE;
}

std::intptr_t DefaultWindowProc(THandle wnd, const TMessage& m) {
    return DefWindowProcA(static_cast<HWND>(wnd), m.Msg, m.WParam, m.LParam);
}

void TApplication::PostRelease() { PostMessageA(static_cast<HWND>(Handle()), win32::WM_RELEASEHELD, 0, 0); }
