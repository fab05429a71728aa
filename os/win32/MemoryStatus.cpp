// The memory status and fresh committed memory from the Win32 API.
#include "os/MemoryStatus.h"

#include <windows.h>

#include <cstdint>

namespace os {
namespace {

class Win32Memory final : public MemorySystem {
public:
    // GlobalMemoryStatusEx, not GlobalMemoryStatus: the older call's 32-bit
    // counts are clipped at 4 GiB (and wrap on some systems), while the
    // figures shown are whole MiB of machines with far more than that.
    MemoryStatus Status() override {
        MEMORYSTATUSEX m{};
        m.dwLength = sizeof m;
        MemoryStatus s;
        if (!GlobalMemoryStatusEx(&m)) return s;
        s.MemoryLoad = m.dwMemoryLoad;
        s.TotalPhys = m.ullTotalPhys;
        s.AvailPhys = m.ullAvailPhys;
        s.TotalPageFile = m.ullTotalPageFile;
        s.AvailPageFile = m.ullAvailPageFile;
        s.TotalVirtual = m.ullTotalVirtual;
        s.AvailVirtual = m.ullAvailVirtual;
        return s;
    }

    // The address range is reserved once and committed a step at a time:
    // committed memory counts against the system's commit limit at once,
    // touched or not, so committing the whole block up front would refuse
    // every other program's allocations for the whole call when the system
    // is short. Step by step, the release holds no more commit than it has
    // made resident, and looks at the system again before taking more.
    Block CommitResident(std::uint64_t bytes, const std::function<bool(std::uint64_t)>& goOn) override {
        Block held;
        if (bytes == 0 || bytes > SIZE_MAX) return held;
        const auto size = static_cast<SIZE_T>(bytes);
        char* base = static_cast<char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_READWRITE));
        if (!base) return held;
        held.Base = base;
        held.Bytes = bytes;
        // A committed page gets its physical memory only when first written:
        // one byte a page is enough (the pages are zero already), and a
        // volatile write cannot be left out by the compiler.
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        volatile char* p = base;
        while (held.Resident < bytes) {
            const auto from = static_cast<SIZE_T>(held.Resident);
            const SIZE_T step = size - from > CommitStep ? static_cast<SIZE_T>(CommitStep) : size - from;
            if (from > 0 && goOn && !goOn(step)) break;
            if (!VirtualAlloc(base + from, step, MEM_COMMIT, PAGE_READWRITE)) break;  // the commit limit is reached
            for (SIZE_T at = from; at < from + step; at += info.dwPageSize) p[at] = 0;
            held.Resident += step;
        }
        if (held.Resident == 0) {
            VirtualFree(base, 0, MEM_RELEASE);
            return Block{};
        }
        return held;
    }

    // Decommitted in steps, the keep-alive before each (the first follows
    // the commit's last step); the range itself goes back last.
    void Release(const Block& block, const std::function<void()>& keepAlive) override {
        if (!block.Base) return;
        char* base = static_cast<char*>(block.Base);
        const auto resident = static_cast<SIZE_T>(block.Resident);
        for (SIZE_T at = 0; at < resident;) {
            if (keepAlive) keepAlive();
            const SIZE_T step = resident - at > CommitStep ? static_cast<SIZE_T>(CommitStep) : resident - at;
            VirtualFree(base + at, step, MEM_DECOMMIT);
            at += step;
        }
        VirtualFree(base, 0, MEM_RELEASE);
    }
};

}  // namespace

MemorySystem& SystemMemory() {
    static Win32Memory memory;
    return memory;
}

}  // namespace os
