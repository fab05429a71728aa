// Start at login on the real registry: the user's Run key, read back with
// the registry's own calls.
#include <windows.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "os/Autostart.h"

namespace {

const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The value "Pelvorin" of KEY's Run key: its type and text, or type 0 when
// it is not there.
struct RunValue {
    DWORD Type = 0;
    std::string Data;
};
RunValue ReadRun(HKEY root) {
    RunValue v;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, kRun, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return v;
    char data[2048] = "";
    DWORD size = sizeof data - 1;
    if (RegQueryValueExA(key, "Pelvorin", nullptr, &v.Type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS)
        v.Data.assign(data, size && data[size - 1] == '\0' ? size - 1 : size);
    else
        v.Type = 0;
    RegCloseKey(key);
    return v;
}

std::string ModulePath() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string Lower(std::string s) {
    CharLowerBuffA(&s[0], static_cast<DWORD>(s.size()));
    return s;
}

class Win32Autostart : public ::testing::Test {
protected:
    // Leaves the key as it was found: without the value.
    void SetUp() override {
        ASSERT_EQ(ReadRun(HKEY_CURRENT_USER).Type, 0u) << "a value Pelvorin is in the Run key before the test";
    }
    void TearDown() override {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kRun, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "Pelvorin");
            RegCloseKey(key);
        }
    }
};

TEST_F(Win32Autostart, OnWritesTheQuotedPathOffDeletesIt) {
    const std::string program = ModulePath();
    const RunValue machineBefore = ReadRun(HKEY_LOCAL_MACHINE);

    EXPECT_FALSE(os::Autostart().On);
    const os::AutostartEntry on = os::SetAutostart(true, program);
    EXPECT_TRUE(on.On);
    EXPECT_NE(on.Where.find("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"), std::string::npos) << on.Where;
    const RunValue written = ReadRun(HKEY_CURRENT_USER);
    EXPECT_EQ(written.Type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(written.Data, "\"" + program + "\"");
    EXPECT_TRUE(os::Autostart().On);

    // Twice on is once on; the value is rewritten, not doubled.
    EXPECT_TRUE(os::SetAutostart(true, program).On);
    EXPECT_EQ(ReadRun(HKEY_CURRENT_USER).Data, "\"" + program + "\"");

    const os::AutostartEntry off = os::SetAutostart(false, program);
    EXPECT_FALSE(off.On);
    EXPECT_EQ(ReadRun(HKEY_CURRENT_USER).Type, 0u);
    EXPECT_FALSE(os::Autostart().On);
    // Off when already off is no error.
    EXPECT_FALSE(os::SetAutostart(false, program).On);

    const RunValue machineAfter = ReadRun(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(machineAfter.Type, machineBefore.Type);
    EXPECT_EQ(machineAfter.Data, machineBefore.Data);
}

// A program file that is not there is refused, and nothing is written.
TEST_F(Win32Autostart, RefusesAPathThatLeadsNowhere) {
    const std::string missing = ModulePath() + ".missing.exe";
    EXPECT_THROW(os::SetAutostart(true, missing), std::runtime_error);
    EXPECT_EQ(ReadRun(HKEY_CURRENT_USER).Type, 0u);
    EXPECT_FALSE(os::Autostart().On);
}

// This test program is a console .exe: the program is itself.
TEST(Win32ProgramPath, IsTheRunningExe) {
    const std::string path = os::ProgramPath();
    EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u) << path;
    EXPECT_EQ(Lower(path), Lower(ModulePath()));
}

}  // namespace
