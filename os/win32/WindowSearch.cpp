// Window search for Windows: FindWindowExA and EnumWindows over all
// top-level windows, hidden ones included, as FindWindowA sees them.
#include "os/WindowSearch.h"

#include <windows.h>

namespace os {
namespace {

bool OwnWindow(HWND w) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    return pid == GetCurrentProcessId();
}

struct HeadSearch {
    std::string Head;
    std::size_t Length;
    bool Found = false;
};

BOOL CALLBACK MatchHead(HWND w, LPARAM param) {
    auto* search = reinterpret_cast<HeadSearch*>(param);
    char text[512];
    const int n = GetWindowTextA(w, text, sizeof text);
    const std::string caption(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::string a = caption.substr(0, search->Length), b = search->Head.substr(0, search->Length);
    // The same comparison the atom table makes of names: letter case aside.
    if (!OwnWindow(w) && CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                                        b.data(), static_cast<int>(b.size())) == CSTR_EQUAL) {
        search->Found = true;
        return FALSE;
    }
    return TRUE;
}

class Win32Windows : public WindowSearch {
public:
    // FindWindowA would return our own hidden windows too (a form's window
    // exists from its construction, with its stored caption). And a copy
    // has two windows with its title, its form and its application window:
    // while it is minimised the form is hidden and only the application
    // window (the iconic one) tells the state and restores the copy, so a
    // visible window is taken before a hidden one.
    WindowHandle FindTopLevel(const std::string& caption) override {
        HWND hidden = nullptr;
        HWND w = nullptr;
        while ((w = FindWindowExA(nullptr, w, nullptr, caption.c_str())) != nullptr) {
            if (OwnWindow(w)) continue;
            if (IsWindowVisible(w)) return w;
            if (!hidden) hidden = w;
        }
        return hidden;
    }
    bool HasCaptionHead(const std::string& head, std::size_t length) override {
        HeadSearch search{head, length};
        EnumWindows(MatchHead, reinterpret_cast<LPARAM>(&search));
        return search.Found;
    }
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
