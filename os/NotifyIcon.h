// The shell services behind a notification-area icon and the hiding of the
// taskbar entry: one icon record, the application window's extended style,
// showing and hiding it, the pointer position, and the numbers of messages
// registered by name (the shell's "TaskbarCreated" among them).
#pragma once

#include <cstdint>

namespace os {

enum class NotifyIconCommand : std::uint32_t { Add = 0, Modify = 1, Delete = 2 };

// uFlags bits: which of the callback message, icon and tip are valid.
constexpr std::uint32_t NifMessage = 1;
constexpr std::uint32_t NifIcon = 2;
constexpr std::uint32_t NifTip = 4;

// The icon record in the field order of the shell's ANSI icon record, whose
// size is 88 bytes in a 32-bit program. cbSize keeps 88 on every build; the
// Windows backend copies the fields into the real record of its own size.
struct NotifyIconData {
    std::uint32_t cbSize = 0;
    void* hWnd = nullptr;  // the hidden window that receives the callback
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    void* hIcon = nullptr;  // TIcon::Handle()
    char szTip[64] = {};    // zero-terminated
};
static_assert(sizeof(void*) != 4 || sizeof(NotifyIconData) == 88, "the 32-bit layout is the shell's 88 bytes");

// The name under which the shell registers the message it sends to every
// top-level window when its notification area has been made anew (after the
// desktop shell restarted): icons added before are gone and are added again.
constexpr const char* TaskbarCreatedMessageName = "TaskbarCreated";

struct CursorPoint {
    int X = 0;
    int Y = 0;
};

// Member names follow the system calls they stand for.
class Shell {
public:
    virtual ~Shell() = default;
    // Adds, changes or removes the icon; false when the shell refuses.
    virtual bool Shell_NotifyIconA(NotifyIconCommand command, const NotifyIconData& data) = 0;
    // Replaces a window value (GWL_EXSTYLE: the extended style of the
    // application window); returns the previous value.
    virtual std::intptr_t SetWindowLongA(void* window, int index, std::intptr_t value) = 0;
    // Reads such a value back.
    virtual std::intptr_t GetWindowLongA(void* window, int index) = 0;
    // SW_HIDE, SW_SHOWNORMAL or SW_SHOWNA on the application window; whether
    // it was visible before.
    virtual bool ShowWindow(void* window, int command) = 0;
    // The mouse pointer in screen coordinates.
    virtual bool GetCursorPos(CursorPoint& point) = 0;
    // The number of the message registered under `name` (the same number
    // for the same name, in every program of the session); 0 when the
    // system gives none.
    virtual unsigned RegisterWindowMessageA(const char* name) = 0;
};

// The running system's shell.
Shell& SystemShell();

}  // namespace os
