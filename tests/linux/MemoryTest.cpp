// The Linux memory service's commit, step by step: the keep-alive comes
// after each whole step, when the pages before it are resident (mincore)
// and those after it not yet; a refused block calls it never.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "os/MemoryStatus.h"

namespace {

bool Resident(const char* page) {
    unsigned char state = 0;
    return mincore(const_cast<char*>(page), 1, &state) == 0 && (state & 1);
}

TEST(LinuxMemory, CommitCallsTheKeepAliveAfterEachStep) {
    const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::uint64_t bytes = 2 * os::CommitStep + page;
    // The kernel hands a new mapping the range a mapping of the same size
    // just left: map one to learn where the block will go, then unmap it.
    void* probe = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    munmap(probe, bytes);
    const char* base = static_cast<const char*>(probe);
    // At the k-th call: the last page of step k resident, the first of step k + 1?
    std::vector<std::pair<bool, bool>> atCall;
    void* block = os::SystemMemory().CommitResident(bytes, [&] {
        const std::uint64_t boundary = (atCall.size() + 1) * os::CommitStep;
        atCall.emplace_back(Resident(base + boundary - page), Resident(base + boundary));
    });
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block, probe) << "the block went elsewhere than the range just left";
    const std::pair<bool, bool> doneNotYet{true, false};
    EXPECT_EQ(atCall, (std::vector<std::pair<bool, bool>>{doneNotYet, doneNotYet}));
    for (std::uint64_t at = 0; at < bytes; at += page) ASSERT_TRUE(Resident(base + at)) << at;
    os::SystemMemory().Release(block, bytes);
}

TEST(LinuxMemory, ARefusedCommitGivesNoBlockAndNoKeepAlive) {
    for (std::uint64_t bytes : {std::uint64_t{0}, std::uint64_t{1} << 60, ~std::uint64_t{0}}) {
        int calls = 0;
        EXPECT_EQ(os::SystemMemory().CommitResident(bytes, [&] { ++calls; }), nullptr) << bytes;
        EXPECT_EQ(calls, 0) << bytes;
    }
}

}  // namespace
