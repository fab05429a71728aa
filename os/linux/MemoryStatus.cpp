// Linux memory status from /proc, and fresh memory made resident with the
// kernel's populate call.
//
// The counts follow what Windows means by them (os/linux/ProcStatus.h
// lists them); TotalVirtual is the process's user address space, or
// RLIMIT_AS when smaller. What the process may commit is limited by its
// memory control group too (os/linux/ControlGroup.cpp); the figures stay
// the machine's, as free(1) shows them.
#include "os/MemoryStatus.h"

#include "os/linux/ControlGroup.h"
#include "os/linux/ProcStatus.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older headers lack the name
#endif

namespace os {
namespace {

constexpr std::uint64_t KiB = 1024;

// Reads a small /proc file into buf (NUL-terminated); false when it cannot.
// Plain read(): this runs twice a second.
bool ReadProcFile(const char* path, char* buf, std::size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t used = 0;
    while (used + 1 < size) {
        const ssize_t n = ::read(fd, buf + used, size - 1 - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    buf[used] = '\0';
    return used > 0;
}

// Figures above 4 EiB are garbled: no machine has them, and below this the
// sums and the products in bytes cannot overflow.
constexpr std::uint64_t MaxKiB = std::uint64_t{1} << 52;

// The number after "key:" at the start of a line, in the file's unit (kB).
// A value that is not a whole number up to MaxKiB, followed by white space
// or the end of the line, counts as missing.
std::optional<std::uint64_t> FindField(const char* text, const char* key) {
    const std::size_t keyLen = std::strlen(key);
    for (const char* line = text; *line;) {
        if (std::strncmp(line, key, keyLen) == 0 && line[keyLen] == ':') {
            const char* p = line + keyLen + 1;
            while (*p == ' ' || *p == '\t') ++p;
            if (*p < '0' || *p > '9') return std::nullopt;
            std::uint64_t v = 0;
            for (; *p >= '0' && *p <= '9'; ++p) {
                v = v * 10 + static_cast<std::uint64_t>(*p - '0');
                if (v > MaxKiB) return std::nullopt;
            }
            if (*p != '\0' && *p != '\n' && *p != ' ' && *p != '\t') return std::nullopt;
            return v;
        }
        const char* next = std::strchr(line, '\n');
        if (!next) break;
        line = next + 1;
    }
    return std::nullopt;
}

std::uint64_t UserAddressSpace() {
#if defined(__x86_64__)
    // 47-bit user space with 4-level paging; 5-level machines hand out the
    // higher addresses only to programs that ask for them.
    std::uint64_t space = std::uint64_t{1} << 47;
#elif defined(__aarch64__)
    std::uint64_t space = std::uint64_t{1} << 48;
#elif UINTPTR_MAX == 0xFFFFFFFFu
    std::uint64_t space = std::uint64_t{3} << 30;
#else
    std::uint64_t space = std::uint64_t{1} << 47;
#endif
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<std::uint64_t>(limit.rlim_cur) < space)
        space = static_cast<std::uint64_t>(limit.rlim_cur);
    return space;
}

class LinuxMemory : public MemorySystem {
public:
    MemoryStatus Status() override { return proc::ReadStatus("/proc", UserAddressSpace()); }

    Block CommitResident(std::uint64_t bytes, const std::function<bool(std::uint64_t)>& goOn) override {
        Block held;
        if (bytes == 0 || bytes > SIZE_MAX) return held;
        const std::size_t size = static_cast<std::size_t>(bytes);
        void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) return held;
        held.Base = block;
        held.Bytes = bytes;
        ReleaserFirst();
        auto* base = static_cast<unsigned char*>(block);
        bool populate = true;
        while (held.Resident < bytes) {
            const std::size_t at = static_cast<std::size_t>(held.Resident);
            const std::size_t step = std::min<std::size_t>(size - at, static_cast<std::size_t>(CommitStep));
            if (at > 0 && goOn && !goOn(step)) break;
            if (populate) {
                int rc;
                do {
                    rc = ::madvise(base + at, step, MADV_POPULATE_WRITE);
                } while (rc != 0 && errno == EINTR);
                if (rc != 0 && errno == EINVAL) {
                    // A kernel without the populate call: write one byte a page.
                    populate = false;
                } else if (rc != 0) {
                    // ENOMEM and the like: the system cannot back this step.
                    break;
                }
            }
            if (!populate) {
                const long page = ::sysconf(_SC_PAGESIZE);
                const std::size_t pageSize = page > 0 ? static_cast<std::size_t>(page) : 4096;
                auto* bytesOf = reinterpret_cast<volatile unsigned char*>(base + at);
                for (std::size_t i = 0; i < step; i += pageSize) bytesOf[i] = 0;
            }
            held.Resident += step;
        }
        if (held.Resident == 0) {
            ::munmap(block, size);
            ReleaserDone();
            return Block{};
        }
        return held;
    }

    // The resident part in steps, the keep-alive before each (the first
    // follows the commit's last step), then the untouched rest (nothing to
    // give back there) in one call.
    void Release(const Block& block, const std::function<void()>& keepAlive) override {
        if (!block.Base) return;
        auto* base = static_cast<unsigned char*>(block.Base);
        const std::size_t resident = static_cast<std::size_t>(block.Resident);
        const std::size_t size = static_cast<std::size_t>(block.Bytes);
        std::size_t at = 0;
        while (at < resident) {
            if (keepAlive) keepAlive();
            const std::size_t step = std::min<std::size_t>(resident - at, static_cast<std::size_t>(CommitStep));
            ::munmap(base + at, step);
            at += step;
        }
        if (at < size) ::munmap(base + at, size - at);
        ReleaserDone();
    }

    // A memory-limited control group kills its own members once it is full,
    // whatever the machine has left; /proc/meminfo shows only the machine.
    MemoryLimit GroupLimit(const MemoryStatus& machine) override {
        char buf[8192];
        if (!ReadProcFile("/proc/self/cgroup", buf, sizeof buf)) return {};
        return cgroup::Tightest("/sys/fs/cgroup", buf, machine);
    }

private:
    // While it holds a block, the process is the one the kernel's
    // out-of-memory killer takes first, should the memory run out after all
    // (others allocating faster than the steps look): its memory is only a
    // release, while another program's may be someone's work. Raising the
    // score needs no privilege, and neither does putting it back to what it
    // was (the kernel refuses only going below the floor that a privileged
    // process set). The old value is kept as the file's text and written
    // back once the last block is given back.
    void ReleaserFirst() {
        if (FBlocksHeld++ > 0) return;
        char buf[32];
        FScoreSaved = ReadProcFile("/proc/self/oom_score_adj", buf, sizeof buf);
        if (!FScoreSaved) return;
        FSavedScore = buf;
        WriteScore("1000\n");
    }
    void ReleaserDone() {
        if (FBlocksHeld == 0 || --FBlocksHeld > 0) return;
        if (FScoreSaved) WriteScore(FSavedScore);
        FScoreSaved = false;
    }
    static void WriteScore(const std::string& text) {
        const int fd = ::open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        ssize_t n;
        do {
            n = ::write(fd, text.data(), text.size());
        } while (n < 0 && errno == EINTR);
        ::close(fd);
    }

    int FBlocksHeld = 0;
    bool FScoreSaved = false;
    std::string FSavedScore;
};

}  // namespace

MemoryStatus proc::ReadStatus(const std::string& root, std::uint64_t totalVirtual) {
    MemoryStatus s;
    char buf[8192];
    if (ReadProcFile((root + "/meminfo").c_str(), buf, sizeof buf)) {
        if (const auto total = FindField(buf, "MemTotal"); total && *total > 0) {
            std::uint64_t avail;
            if (const auto available = FindField(buf, "MemAvailable")) {
                avail = *available;
            } else {
                // Kernels before 3.14 have no MemAvailable. What the page
                // cache holds can mostly be had back, so the free memory,
                // the buffers and the cache: what Wine reports as available
                // physical memory too.
                avail = FindField(buf, "MemFree").value_or(0) + FindField(buf, "Buffers").value_or(0) +
                        FindField(buf, "Cached").value_or(0);
            }
            avail = std::min(avail, *total);
            const std::uint64_t swapTotal = FindField(buf, "SwapTotal").value_or(0);
            const std::uint64_t swapFree = std::min(FindField(buf, "SwapFree").value_or(0), swapTotal);
            s.TotalPhys = *total * KiB;
            s.AvailPhys = avail * KiB;
            s.TotalPageFile = (*total + swapTotal) * KiB;
            s.AvailPageFile = (avail + swapFree) * KiB;
            s.MemoryLoad = static_cast<std::uint32_t>((*total - avail) * 100 / *total);
        }
    }
    s.TotalVirtual = totalVirtual;
    std::uint64_t vmSize = 0;
    if (ReadProcFile((root + "/self/status").c_str(), buf, sizeof buf))
        vmSize = FindField(buf, "VmSize").value_or(0) * KiB;
    s.AvailVirtual = vmSize < totalVirtual ? totalVirtual - vmSize : 0;
    return s;
}

MemorySystem& SystemMemory() {
    static LinuxMemory memory;
    return memory;
}

}  // namespace os
