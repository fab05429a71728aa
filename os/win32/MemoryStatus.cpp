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

    void* CommitResident(std::uint64_t bytes, const std::function<void()>& keepAlive) override {
        if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
        const auto size = static_cast<SIZE_T>(bytes);
        void* block = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (!block) return nullptr;
        // A committed page gets its physical memory only when first written:
        // one byte a page is enough (the pages are zero already), and a
        // volatile write cannot be left out by the compiler.
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        volatile char* p = static_cast<volatile char*>(block);
        for (SIZE_T from = 0; from < size; from += static_cast<SIZE_T>(CommitStep)) {
            if (from > 0 && keepAlive) keepAlive();
            const SIZE_T end = size - from > CommitStep ? from + static_cast<SIZE_T>(CommitStep) : size;
            for (SIZE_T at = from; at < end; at += info.dwPageSize) p[at] = 0;
        }
        return block;
    }

    void Release(void* block, std::uint64_t) override {
        if (block) VirtualFree(block, 0, MEM_RELEASE);
    }
};

}  // namespace

MemorySystem& SystemMemory() {
    static Win32Memory memory;
    return memory;
}

}  // namespace os
