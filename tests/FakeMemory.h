// A memory system whose status the test chooses and whose commits are only
// recorded: the real one would need the machine's memory to be in a given
// state, and would take it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

#include "os/MemoryStatus.h"

class FakeMemory : public os::MemorySystem {
public:
    static constexpr std::uint64_t MiB = 1048576;

    // What the system has besides the block being committed: Status() counts
    // the part of it made resident so far as in use, as a real system does.
    os::MemoryStatus status;
    std::vector<std::uint64_t> commits;           // bytes asked for, in order
    std::vector<std::uint64_t> releases;          // bytes of each block released, in order
    std::vector<std::uint64_t> releasedResident;  // of each, the part that was resident
    bool refuse = false;                          // CommitResident refuses the block
    bool raise = false;                           // CommitResident throws
    std::function<void()> duringCommit;           // runs after the first step (at once when refused)
    // Runs between steps, before goOn: `done` steps made so far. A test
    // changes the status here, as other programs allocating meanwhile do.
    std::function<void(int done)> betweenSteps;
    int steps = 3;              // steps a commit is made in, of equal size
    int goOnCalls = 0;          // of the last CommitResident
    bool goOnGiven = false;     // the last CommitResident had one
    int releaseKeepAlives = 0;  // of the last Release
    bool releaseKeepAliveGiven = false;
    os::MemoryLimit group;  // no group limit unless a test sets one
    int statusReads = 0;
    int statusReadsAtCommit = -1;  // statusReads when the last commit began
    int statusThrowsAtRead = 0;    // Status() throws on this read (1 = the first); 0: never

    // Plenty of everything unless a test says otherwise.
    FakeMemory() {
        status.TotalPhys = 16384 * MiB;
        status.AvailPhys = 12288 * MiB;
        status.TotalPageFile = 16384 * MiB;
        status.AvailPageFile = 12288 * MiB;
        status.TotalVirtual = std::uint64_t{1} << 47;
        status.AvailVirtual = (std::uint64_t{1} << 47) - 64 * MiB;
    }

    os::MemoryStatus Status() override {
        ++statusReads;
        if (statusReads == statusThrowsAtRead) throw std::runtime_error("status unreadable");
        os::MemoryStatus s = status;
        s.AvailPhys -= std::min(s.AvailPhys, FHeld);
        s.AvailPageFile -= std::min(s.AvailPageFile, FHeld);
        return s;
    }
    os::MemoryLimit GroupLimit(const os::MemoryStatus&) override {
        os::MemoryLimit g = group;
        if (g.Limit > 0) g.Available -= std::min(g.Available, FHeld);
        return g;
    }
    // The work in `steps` steps with goOn between them, as the real systems
    // do: a step refused or a false answer stops it with what it holds.
    os::Block CommitResident(std::uint64_t bytes, const std::function<bool(std::uint64_t)>& goOn) override {
        commits.push_back(bytes);
        statusReadsAtCommit = statusReads;
        goOnGiven = static_cast<bool>(goOn);
        goOnCalls = 0;
        if (refuse) {
            if (duringCommit) duringCommit();
            return {};
        }
        const std::uint64_t step = (bytes + static_cast<std::uint64_t>(steps) - 1) / static_cast<std::uint64_t>(steps);
        os::Block block{&FBlock, bytes, 0};
        for (int i = 0; block.Resident < bytes; ++i) {
            const std::uint64_t next = std::min(step, bytes - block.Resident);
            if (i > 0) {
                if (betweenSteps) betweenSteps(i);
                if (goOn) {
                    ++goOnCalls;
                    if (!goOn(next)) break;
                }
            }
            block.Resident += next;
            FHeld = block.Resident;
            if (i == 0 && duringCommit) duringCommit();
        }
        if (raise) {
            FHeld = 0;
            throw std::bad_alloc();
        }
        return block;
    }
    void Release(const os::Block& block, const std::function<void()>& keepAlive) override {
        if (block.Base != &FBlock) throw std::logic_error("released a block that was not committed");
        releases.push_back(block.Bytes);
        releasedResident.push_back(block.Resident);
        releaseKeepAliveGiven = static_cast<bool>(keepAlive);
        releaseKeepAlives = 0;
        for (int i = 0; i < steps; ++i)  // the keep-alive before each step
            if (keepAlive) {
                keepAlive();
                ++releaseKeepAlives;
            }
        FHeld = 0;
    }

private:
    char FBlock = 0;
    std::uint64_t FHeld = 0;
};
