// The Win32 tests' wait: the application's message loop runs until a
// condition holds or the deadline passes.
#pragma once

#include <windows.h>

#include "vcl/Forms.h"

// Runs the message loop until `done` holds; false when it never does.
template <typename F>
bool PumpUntil(F done, DWORD ms = 10000) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (!done()) {
        if (GetTickCount64() > end) return false;
        Application->ProcessMessages();
        Sleep(5);
    }
    return true;
}
