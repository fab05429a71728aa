// The program's icon: the icon resource the Windows build links
// (main_window/Pelvorin.rc), given to every window class of the backend.
#include "vcl/win32/Private.h"

namespace win32 {

HICON ProgramIcon() {
    // "MAINICON" is the icon resource linked into the program; test programs
    // have none.
    HICON& icon = State().Icon;
    if (!icon) {
        HICON own = LoadIconA(Instance(), "MAINICON");
        icon = own ? own : LoadIconA(nullptr, reinterpret_cast<const char*>(IDI_APPLICATION));
    }
    return icon;
}

}  // namespace win32
