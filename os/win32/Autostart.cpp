// Start at login for the current user: the value "Pelvorin" of the user's
// Run key, HKCU\Software\Microsoft\Windows\CurrentVersion\Run, whose data is
// the quoted path of the window's program. Only that key of the current
// user's hive is opened, for setting or reading a value, so no
// administrator rights are needed.
#include "os/Autostart.h"

#include <windows.h>

#include <stdexcept>
#include <vector>

namespace os {
namespace {

const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kRunName[] = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kValue[] = "Pelvorin";
const char kWhere[] = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run, value \"Pelvorin\"";

// The system's one-line text for a Win32 error code.
std::string ErrorText(LONG code) {
    char* text = nullptr;
    DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string s = n ? std::string(text, n) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s;
}

[[noreturn]] void Fail(const std::string& what, LONG code) { throw std::runtime_error(what + ": " + ErrorText(code)); }

// The file a path leads to when links lie on its way (a package manager's
// command alias is a symbolic link to the program), or the path itself.
std::string FinalPath(const std::string& path) {
    using FinalFn = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    // Vista and later; the exe also loads on older systems.
    auto final = reinterpret_cast<FinalFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    if (!final) return path;
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    std::vector<char> buf(MAX_PATH + 1);
    DWORD n = final(file, buf.data(), static_cast<DWORD>(buf.size()), 0);
    if (n >= buf.size()) {
        buf.resize(n + 1);
        n = final(file, buf.data(), static_cast<DWORD>(buf.size()), 0);
    }
    CloseHandle(file);
    if (n == 0 || n >= buf.size()) return path;
    std::string s(buf.data(), n);
    // "\\?\C:\..." or "\\?\UNC\server\share\..."
    if (s.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\\\" + s.substr(8);
    if (s.compare(0, 4, "\\\\?\\") == 0) return s.substr(4);
    return s;
}

// Whether the running exe is a console program: the command-line twin
// that sits beside the window's exe.
bool IsConsoleProgram() {
    auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}

}  // namespace

// The window's program: this exe, or for a console program (Pelvorin.com)
// the .exe of the same name beside it; links on the way resolved.
std::string ProgramPath() {
    std::vector<char> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) Fail("the program's path", static_cast<LONG>(GetLastError()));
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.resize(buf.size() * 2);
    }
    std::string path = FinalPath(std::string(buf.begin(), buf.end()));
    if (IsConsoleProgram()) {
        const std::size_t dot = path.find_last_of('.');
        const std::size_t slash = path.find_last_of("\\/");
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
        path += ".exe";
    }
    return path;
}

AutostartEntry Autostart() {
    AutostartEntry entry;
    entry.Where = kWhere;
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key);
    if (rc == ERROR_FILE_NOT_FOUND) return entry;
    if (rc != ERROR_SUCCESS) Fail(std::string("cannot open ") + kRunName, rc);
    DWORD type = 0;
    rc = RegQueryValueExA(key, kValue, nullptr, &type, nullptr, nullptr);
    RegCloseKey(key);
    if (rc == ERROR_FILE_NOT_FOUND) return entry;
    if (rc != ERROR_SUCCESS) Fail(std::string("cannot read ") + kWhere, rc);
    entry.On = true;
    return entry;
}

AutostartEntry SetAutostart(bool on, const std::string& program) {
    if (on) {
        // Windows starts what the value names at every login: a path that
        // leads nowhere would fail there, at each login, instead of here.
        const DWORD attributes = GetFileAttributesA(program.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw std::runtime_error("no program file " + program);
        HKEY key = nullptr;
        LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                  nullptr, &key, nullptr);
        if (rc != ERROR_SUCCESS) Fail(std::string("cannot open ") + kRunName, rc);
        const std::string data = "\"" + program + "\"";
        rc = RegSetValueExA(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>(data.size() + 1));
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) Fail(std::string("cannot write ") + kWhere, rc);
    } else {
        HKEY key = nullptr;
        LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
        if (rc == ERROR_SUCCESS) {
            rc = RegDeleteValueA(key, kValue);
            RegCloseKey(key);
            if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) Fail(std::string("cannot delete ") + kWhere, rc);
        } else if (rc != ERROR_FILE_NOT_FOUND) {
            Fail(std::string("cannot open ") + kRunName, rc);
        }
    }
    return Autostart();
}

}  // namespace os
