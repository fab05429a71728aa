// Other processes' top-level windows: found by caption, restored and raised.
#pragma once

#include <cstddef>
#include <string>

namespace os {

// An opaque native window handle (an HWND, or an X window id); null is none.
using WindowHandle = void*;

class WindowSearch {
public:
    virtual ~WindowSearch() = default;
    // A top-level window of any class whose caption equals `caption`; null
    // when there is none. Windows of the calling process are passed over: a
    // program looking for its other copy must not find itself.
    virtual WindowHandle FindTopLevel(const std::string& caption) = 0;
    // Whether another process has a top-level window whose caption, cut to
    // `length` characters, equals `head` (also cut) without regard to letter
    // case.
    virtual bool HasCaptionHead(const std::string& head, std::size_t length) = 0;
    virtual bool IsMinimised(WindowHandle window) = 0;
    // Brings a minimised window back to its normal size and to the front.
    virtual void Restore(WindowHandle window) = 0;
    // Puts a window that is not minimised on top of the others.
    virtual void Raise(WindowHandle window) = 0;
};

// The running system's windows.
WindowSearch& SystemWindows();

}  // namespace os
