// The machine's memory status and the committing of fresh memory.
#pragma once

#include <cstdint>
#include <functional>

namespace os {

// Byte counts, as Windows reports them: physical memory, the commit limit
// ("page file") and what is left of it, and this process's virtual address
// space.
struct MemoryStatus {
    std::uint32_t MemoryLoad = 0;  // percent of physical memory in use
    std::uint64_t TotalPhys = 0;
    std::uint64_t AvailPhys = 0;
    std::uint64_t TotalPageFile = 0;
    std::uint64_t AvailPageFile = 0;
    std::uint64_t TotalVirtual = 0;
    std::uint64_t AvailVirtual = 0;
};

// A limit on this process's memory other than the machine's: on Linux the
// memory control group it runs in (a container, a systemd unit or slice),
// whose limit /proc/meminfo does not show.
struct MemoryLimit {
    std::uint64_t Limit = 0;      // what the group may hold; 0 for no limit
    std::uint64_t Available = 0;  // what it may still take
};

// A block of fresh memory as a commit leaves it: `Bytes` asked for, the
// first `Resident` of them made resident. Base is null when the system
// refused the block outright; a commit stopped part way holds less than it
// asked for, and is released like a whole one.
struct Block {
    void* Base = nullptr;
    std::uint64_t Bytes = 0;
    std::uint64_t Resident = 0;
    bool Complete() const { return Base && Resident == Bytes; }
};

class MemorySystem {
public:
    virtual ~MemorySystem() = default;
    virtual MemoryStatus Status() = 0;
    // The tightest such limit; none where the system has no such thing.
    // Read only when memory is about to be committed, not on every status;
    // `machine` is the status just read (the swap a group may use is the
    // machine's).
    virtual MemoryLimit GroupLimit(const MemoryStatus& /*machine*/) { return {}; }
    // Commits a fresh block of `bytes` and makes every page of it resident,
    // so the system has to find that much physical memory now, step by step:
    // a step commits and makes resident at most CommitStep bytes. Between
    // two steps `goOn(next)` is called with the size of the next step (it
    // keeps the window alive and reads the system's status again; it must
    // not throw); when it answers false, or the system refuses a step, the
    // commit stops there and hands back what it holds. A large block takes
    // seconds.
    virtual Block CommitResident(std::uint64_t bytes, const std::function<bool(std::uint64_t next)>& goOn) = 0;
    // Gives a block back, whole or stopped part way, in steps of at most
    // CommitStep with `keepAlive` (which may be empty, and must not throw)
    // before each of them: unmapping many GiB takes seconds too, and the
    // first step comes right after the commit's last one.
    virtual void Release(const Block& block, const std::function<void()>& keepAlive) = 0;
};

// The most a commit makes resident, or a release gives back, between two
// calls of its keep-alive: 16 MiB takes 5-50 ms here natively and about
// 50 ms under Wine to make resident, a few ms to give back.
constexpr std::uint64_t CommitStep = std::uint64_t{16} << 20;

// The running system's memory.
MemorySystem& SystemMemory();

}  // namespace os
