// A memory system whose status the test chooses and whose commits are only
// recorded: the real one would need the machine's memory to be in a given
// state, and would take it.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

#include "os/MemoryStatus.h"

class FakeMemory : public os::MemorySystem {
public:
    static constexpr std::uint64_t MiB = 1048576;

    os::MemoryStatus status;
    std::vector<std::uint64_t> commits;   // bytes asked for, in order
    std::vector<std::uint64_t> releases;  // bytes released, in order
    bool refuse = false;                  // CommitResident returns null
    bool raise = false;                   // CommitResident throws
    std::function<void()> duringCommit;   // runs inside CommitResident
    int steps = 3;                        // keep-alive calls CommitResident makes
    int keepAliveCalls = 0;               // of the last CommitResident's keepAlive
    bool keepAliveGiven = false;          // the last CommitResident had one
    os::MemoryLimit group;                // no group limit unless a test sets one
    int statusReads = 0;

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
        return status;
    }
    os::MemoryLimit GroupLimit(const os::MemoryStatus&) override { return group; }
    // The work in `steps` steps with the keep-alive between them, as the
    // real systems do; duringCommit runs after the first.
    void* CommitResident(std::uint64_t bytes, const std::function<void()>& keepAlive) override {
        commits.push_back(bytes);
        keepAliveGiven = static_cast<bool>(keepAlive);
        keepAliveCalls = 0;
        for (int i = 0; i < steps; ++i) {
            if (keepAlive) {
                keepAlive();
                ++keepAliveCalls;
            }
            if (i == 0 && duringCommit) duringCommit();
        }
        if (raise) throw std::bad_alloc();
        return refuse ? nullptr : &FBlock;
    }
    void Release(void* block, std::uint64_t bytes) override {
        if (block != &FBlock) throw std::logic_error("released a block that was not committed");
        releases.push_back(bytes);
    }

private:
    char FBlock = 0;
};
