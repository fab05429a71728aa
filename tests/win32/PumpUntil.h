// The Win32 tests' wait and their window check: the application's message
// loop runs until a condition holds or the deadline passes.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>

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

// For a fixture's SetUp: skips where there is no X display at all; with
// DISPLAY set, no application window means Wine failed to start, which is
// a failure, not a skip. A macro: the skip and the failure must return
// from SetUp itself.
#define REQUIRE_APPLICATION_WINDOW()                                   \
    do {                                                               \
        if (!Application->Handle()) {                                  \
            if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display"; \
            FAIL() << "no application window, with DISPLAY set";       \
        }                                                              \
    } while (0)
