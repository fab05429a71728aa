// Posts a registered message to every top-level window, as the shell posts
// TaskbarCreated after a restart.
//   Broadcast NAME
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const UINT msg = RegisterWindowMessageA(argv[1]);
    if (!msg) return 1;
    return PostMessageA(HWND_BROADCAST, msg, 0, 0) ? 0 : 1;
}
