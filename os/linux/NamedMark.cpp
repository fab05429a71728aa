// Named marks for Linux: one file per name in a private directory of the
// user's runtime directory (or cache directory), each reference an open
// descriptor holding a shared flock on it.
//
// The kernel drops a lock when the last descriptor of its holder closes,
// also when the holder is killed, so a mark counts live holders only: a file
// nobody holds a lock on is a stale leftover, not a mark, and is removed
// when it is met.
#include "os/NamedMark.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pwd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

namespace os {
namespace {

constexpr std::size_t MaxNameLength = 255;

// An exclusive lock on a mark file that outlasts this many tries, this far
// apart (50 ms in all), is not another copy's brief check.
constexpr int MaxBusyTries = 25;
constexpr long BusyPauseNs = 2'000'000;

// Lower-cased, then every byte but [a-z0-9_-] as %XX: the result is a
// single, valid file name ("/", "." and control characters never appear
// raw), equal for names that differ only in ASCII letter case and different
// for any other two names.
std::string EncodeName(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class Fd {
public:
    explicit Fd(int fd = -1) : FFd(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return FFd; }
    int Release() {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }
    void Reset() {
        if (FFd >= 0) close(FFd);
        FFd = -1;
    }

private:
    int FFd;
};

// Where the marks are kept, or why they cannot be.
struct Place {
    int Fd = -1;
    std::string Problem;
};

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Opens `name` in `at` (or the absolute `path` when `at` is AT_FDCWD) as a
// folder, never through a symlink; -1 with the reason in `problem`.
int OpenFolder(int at, const std::string& name, const std::string& path, std::string& problem) {
    const int fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return fd;
    const int error = errno;
    struct stat st;
    if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        problem = path + " is a symlink";
    else if (error == ENOTDIR)
        problem = path + " is not a folder";
    else
        problem = path + ": " + std::strerror(error);
    return -1;
}

// A folder only this user may write to: owned by the user and writable by
// nobody else (`closedMask` the mode bits that must be clear).
bool Private(int fd, const std::string& path, mode_t closedMask, std::string& problem) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    if (st.st_uid != getuid()) {
        problem = path + " is owned by another user";
        return false;
    }
    if ((st.st_mode & closedMask) != 0) {
        problem = path + " is open to other users (mode " + ModeText(st.st_mode) + ")";
        return false;
    }
    return true;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    return {};
}

// The folder the mark folder goes in: the runtime folder when it is the
// user's own and closed to everyone else (0700), as the XDG rules want it;
// otherwise the user's cache folder, made 0700 when missing, used only when
// it is the user's own, no symlink, and nobody else may write to it. Never
// a name in a shared folder such as /tmp, which another user could take
// first.
Place OpenBase() {
    Place place;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        std::string ignored;
        const int fd = OpenFolder(AT_FDCWD, runtime, runtime, ignored);
        if (fd >= 0) {
            struct stat st;
            if (fstat(fd, &st) == 0 && st.st_uid == getuid() && (st.st_mode & 0777) == 0700) {
                place.Fd = fd;
                return place;
            }
            close(fd);
        }
    }
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
        cache = xdg;
    } else {
        const std::string home = HomeFolder();
        if (home.empty()) {
            place.Problem = "no runtime folder of the user's own, and no home folder";
            return place;
        }
        cache = home + "/.cache";
    }
    while (cache.size() > 1 && cache.back() == '/') cache.pop_back();
    mkdir(cache.c_str(), 0700);
    Fd fd(OpenFolder(AT_FDCWD, cache, cache, place.Problem));
    if (fd.Get() < 0 || !Private(fd.Get(), cache, 022, place.Problem)) return place;
    place.Fd = fd.Release();
    return place;
}

std::string FolderPath(int fd) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string("the mark folder");
}

constexpr const char* MarkFolder = "pelvorin-marks";

// The folder of marks in the base, made 0700 on first use and used only
// while it is the user's own real folder, closed to everyone else.
Place OpenMarkDir() {
    Place base = OpenBase();
    if (base.Fd < 0) return base;
    Fd baseFd(base.Fd);
    Place place;
    const std::string path = FolderPath(baseFd.Get()) + "/" + MarkFolder;
    if (mkdirat(baseFd.Get(), MarkFolder, 0700) != 0 && errno != EEXIST) {
        place.Problem = path + ": " + std::strerror(errno);
        return place;
    }
    Fd dir(OpenFolder(baseFd.Get(), MarkFolder, path, place.Problem));
    if (dir.Get() < 0 || !Private(dir.Get(), path, 077, place.Problem)) return place;
    place.Fd = dir.Release();
    return place;
}

bool SameFile(int dir, const std::string& file, int fd) {
    struct stat byName, byFd;
    return fstatat(dir, file.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &byFd) == 0 &&
           byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

int Flock(int fd, int operation) {
    int rc;
    do rc = flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// True while some descriptor, of any process, holds a lock on the file.
// A file with no holder is removed (while we hold it exclusively, so an Add
// that opened it meanwhile sees it gone and makes a new one).
bool HeldOrRemove(int dir, const std::string& file) {
    Fd fd(openat(dir, file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) return false;
    if (Flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
    if (SameFile(dir, file, fd.Get())) unlinkat(dir, file.c_str(), 0);
    return false;
}

class LinuxMarks : public MarkTable {
public:
    MarkId Find(const std::string& name) override {
        std::string file;
        Fd dir(Open(name, file, FProblem));
        if (dir.Get() < 0 || !HeldOrRemove(dir.Get(), file)) return 0;
        return IdFor(file);
    }

    // Never waits for a lock: another copy's Find or Delete holds the file
    // exclusively for a moment only, so a lock still refused after a few
    // short tries is held by someone who keeps it, who counts as another
    // copy (Find reports such a file as a mark): no reference is added.
    MarkId Add(const std::string& name) override {
        std::string file;
        Fd dir(Open(name, file, FProblem));
        if (dir.Get() < 0) return 0;
        int busy = 0;
        // A Find that removes a stale file can do so between our open and our
        // lock; then the lock is on a file no longer in the directory, and we
        // start again with a new one.
        for (int attempt = 0; attempt < 100; ++attempt) {
            Fd fd(openat(dir.Get(), file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd.Get() < 0) {
                // Only this user could have put something else there: it
                // stays, and is named.
                const std::string path = FolderPath(dir.Get()) + "/" + file;
                FProblem = errno == ELOOP ? path + " is a symlink" : path + ": " + std::strerror(errno);
                return 0;
            }
            if (Flock(fd.Get(), LOCK_SH | LOCK_NB) != 0) {
                if (errno != EWOULDBLOCK || ++busy > MaxBusyTries) return 0;
                const timespec pause{0, BusyPauseNs};
                nanosleep(&pause, nullptr);
                continue;
            }
            if (!SameFile(dir.Get(), file, fd.Get())) continue;
            const MarkId id = IdFor(file);
            FHeld[id].Fds.push_back(fd.Release());
            return id;
        }
        return 0;
    }

    void Delete(MarkId id) override {
        auto it = FHeld.find(id);
        if (it == FHeld.end() || it->second.Fds.empty()) return;
        close(it->second.Fds.back());
        it->second.Fds.pop_back();
        // The last reference of all takes the file with it.
        Fd dir(OpenMarkDir().Fd);
        if (dir.Get() >= 0) HeldOrRemove(dir.Get(), it->second.File);
    }

    bool LiveHoldersOnly() const override { return true; }
    std::string Problem() const override { return FProblem; }

private:
    struct Held {
        std::string File;
        std::vector<int> Fds;
    };

    // The directory, and the file name for `name`; -1 for a name that cannot
    // be a mark, or when there is no place for marks (`problem` says why).
    static int Open(std::string name, std::string& file, std::string& problem) {
        problem.clear();
        name = name.substr(0, name.find('\0'));
        if (name.empty() || name.size() > MaxNameLength) return -1;
        file = EncodeName(name);
        Place place = OpenMarkDir();
        problem = place.Problem;
        return place.Fd;
    }

    MarkId IdFor(const std::string& file) {
        for (const auto& [id, held] : FHeld)
            if (held.File == file) return id;
        const MarkId id = FNext++;
        FHeld[id].File = file;
        return id;
    }

    std::map<MarkId, Held> FHeld;
    MarkId FNext = 1;
    std::string FProblem;
};

}  // namespace

MarkTable& SystemMarks() {
    static LinuxMarks marks;
    return marks;
}

}  // namespace os
