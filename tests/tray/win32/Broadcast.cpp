// What the Windows shell and the checks do to a tray program from outside,
// from another process:
//   Broadcast NAME           posts the message registered under NAME to every
//                            top-level window, as the shell posts
//                            TaskbarCreated after a restart
//   Broadcast --forget       deletes the icon of every icon window of ours
//                            (class PelvorinTrayIcon, uID 0), as a restart
//                            of the shell forgets every icon
// Exit 0 when done, 1 when the system refused or there was no icon.
#include "os/win32/TrayIcon.h"

#include <cstring>

namespace {

int Forget() {
    int deleted = 0;
    for (HWND wnd = nullptr; (wnd = FindWindowExA(nullptr, wnd, os::win32::IconWindowClass, nullptr)) != nullptr;) {
        NOTIFYICONDATAA record{};
        record.cbSize = NOTIFYICONDATAA_V1_SIZE;
        record.hWnd = wnd;
        record.uID = os::win32::IconId;
        if (Shell_NotifyIconA(NIM_DELETE, &record)) ++deleted;
    }
    return deleted > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--forget") == 0) return Forget();
    if (argc != 2) return 2;
    const UINT msg = RegisterWindowMessageA(argv[1]);
    if (!msg) return 1;
    return PostMessageA(HWND_BROADCAST, msg, 0, 0) ? 0 : 1;
}
