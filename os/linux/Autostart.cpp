// Start at login on Linux: an XDG autostart entry, $XDG_CONFIG_HOME/
// autostart/pelvorin.desktop (~/.config unless XDG_CONFIG_HOME names an
// absolute folder), which the session of every freedesktop.org desktop
// starts at login. It is the user's own file: no rights beyond the user's
// are needed.
#include "os/Autostart.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

const char* const EntryName = "pelvorin.desktop";

[[noreturn]] void Fail(const std::string& what, int error) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

std::string ConfigHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return config;  // a relative one is to be ignored
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* user = getpwuid(getuid());
        if (!user || !user->pw_dir || user->pw_dir[0] != '/')
            throw std::runtime_error("no home folder (HOME is not set)");
        home = user->pw_dir;
    }
    return std::string(home) + "/.config";
}

std::string Folder() { return ConfigHome() + "/autostart"; }

std::string EntryPath() { return Folder() + "/" + EntryName; }

// A folder of the user's, made private (0700) when it has to be made.
void MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) Fail(path, errno);
        if (!S_ISDIR(st.st_mode)) throw std::runtime_error(path + ": not a folder");
        return;
    }
    if (errno != ENOENT) Fail(path, errno);
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) Fail(path, ENOENT);
    MakeFolder(path.substr(0, slash));
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) Fail(path, errno);
}

bool ValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) continue;
        const std::size_t more = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 0;
        if (more == 0 || i + more >= text.size()) return false;
        for (std::size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += more;
    }
    return true;
}

// A value of type string in a desktop entry: backslash, newline, tab and
// carriage return escaped.
std::string StringValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The program as the one argument of Exec: always quoted, with `"`, `` ` ``,
// `$` and `\` escaped inside the quotes, and `%` doubled (a field code
// otherwise); the whole then written as a string value.
std::string ExecValue(const std::string& program) {
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return StringValue(quoted);
}

std::string EntryText(const std::string& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pelvorin\n"
           "Comment=Memory monitor, started at login\n"
           "Exec=" +
           ExecValue(program) +
           "\n"
           "TryExec=" +
           StringValue(program) +
           "\n"
           "Icon=example.pelvorin.Pelvorin\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

void WriteAll(int fd, const std::string& text, const std::string& path) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(path, errno);
        done += static_cast<std::size_t>(n);
    }
}

// Written beside the entry and renamed over it: a reader sees the old entry
// or the new one, never part of one, and a symbolic link planted at the
// entry is replaced, never followed.
void WriteEntry(const std::string& path, const std::string& text) {
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) Fail(Folder(), errno);
    try {
        if (fchmod(fd, 0644) != 0) Fail(temp, errno);
        WriteAll(fd, text, temp);
        if (fsync(fd) != 0) Fail(temp, errno);
        if (close(fd) != 0) {
            const int error = errno;
            unlink(temp.c_str());
            Fail(temp, error);
        }
    } catch (...) {
        close(fd);
        unlink(temp.c_str());
        throw;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        Fail(path, error);
    }
}

}  // namespace

AutostartEntry Autostart() {
    AutostartEntry entry;
    entry.Where = EntryPath();
    struct stat st {};
    if (lstat(entry.Where.c_str(), &st) == 0) {
        entry.On = true;
    } else if (errno != ENOENT && errno != ENOTDIR) {
        Fail(entry.Where, errno);
    }
    return entry;
}

AutostartEntry SetAutostart(bool on, const std::string& program) {
    const std::string path = EntryPath();
    if (on) {
        if (program.empty() || program[0] != '/') throw std::runtime_error("the program's path is not absolute");
        if (!ValidUtf8(program)) throw std::runtime_error("the program's path is not UTF-8: " + program);
        MakeFolder(Folder());
        WriteEntry(path, EntryText(program));
    } else if (unlink(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
        Fail(path, errno);
    }
    return Autostart();
}

std::string ProgramPath() {
    std::string path(4096, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) Fail("/proc/self/exe", errno);
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace os
