// Named marks for Linux: one file per name in a private directory of the
// user's runtime directory, each reference an open descriptor holding a
// shared flock on it.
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

#include <cerrno>
#include <cstdlib>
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

// The directory of marks, created 0700 on first use. Under XDG_RUNTIME_DIR
// when it is set (to an absolute path, as the XDG rules require); otherwise a directory of our own in /tmp, which
// anyone could have created first, so it is only used when it is a real directory (not a symlink) owned by this user
// and closed to everyone else.
int OpenMarkDir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path;
    if (runtime && runtime[0] == '/')
        path = std::string(runtime) + "/pelvorin-marks";
    else
        path = "/tmp/pelvorin-marks-" + std::to_string(getuid());
    mkdir(path.c_str(), 0700);
    Fd dir(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.Get() < 0) return -1;
    struct stat st;
    if (fstat(dir.Get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
        return -1;
    return dir.Release();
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
        Fd dir(Open(name, file));
        if (dir.Get() < 0 || !HeldOrRemove(dir.Get(), file)) return 0;
        return IdFor(file);
    }

    // Never waits for a lock: another copy's Find or Delete holds the file
    // exclusively for a moment only, so a lock still refused after a few
    // short tries is held by someone who keeps it, who counts as another
    // copy (Find reports such a file as a mark): no reference is added.
    MarkId Add(const std::string& name) override {
        std::string file;
        Fd dir(Open(name, file));
        if (dir.Get() < 0) return 0;
        int busy = 0;
        // A Find that removes a stale file can do so between our open and our
        // lock; then the lock is on a file no longer in the directory, and we
        // start again with a new one.
        for (int attempt = 0; attempt < 100; ++attempt) {
            Fd fd(openat(dir.Get(), file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd.Get() < 0) return 0;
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
        Fd dir(OpenMarkDir());
        if (dir.Get() >= 0) HeldOrRemove(dir.Get(), it->second.File);
    }

    bool LiveHoldersOnly() const override { return true; }

private:
    struct Held {
        std::string File;
        std::vector<int> Fds;
    };

    // The directory, and the file name for `name`; -1 for a name that cannot
    // be a mark.
    static int Open(std::string name, std::string& file) {
        name = name.substr(0, name.find('\0'));
        if (name.empty() || name.size() > MaxNameLength) return -1;
        file = EncodeName(name);
        return OpenMarkDir();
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
};

}  // namespace

MarkTable& SystemMarks() {
    static LinuxMarks marks;
    return marks;
}

}  // namespace os
