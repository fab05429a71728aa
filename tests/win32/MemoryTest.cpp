// The Win32 memory service against the system's own answers.
#include <windows.h>
#include <gtest/gtest.h>

// After <windows.h>, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "os/MemoryStatus.h"

namespace {

constexpr std::uint64_t MiB = 1048576;

TEST(Win32Memory, StatusIsTheSystemsWithFullCounts) {
    MEMORYSTATUSEX m{}, after{};
    m.dwLength = after.dwLength = sizeof m;
    ASSERT_TRUE(GlobalMemoryStatusEx(&m));
    const os::MemoryStatus s = os::SystemMemory().Status();
    ASSERT_TRUE(GlobalMemoryStatusEx(&after));
    EXPECT_EQ(s.TotalPhys, m.ullTotalPhys);
    EXPECT_EQ(s.TotalPageFile, m.ullTotalPageFile);
    EXPECT_EQ(s.TotalVirtual, m.ullTotalVirtual);
    // Other programs move the memory meanwhile: the status was read between
    // the two answers around it (under Wine all three answer from one copy,
    // unless it was renewed between two of them).
    EXPECT_GE(s.AvailPhys, std::min(m.ullAvailPhys, after.ullAvailPhys));
    EXPECT_LE(s.AvailPhys, std::max(m.ullAvailPhys, after.ullAvailPhys));
    EXPECT_NEAR(static_cast<double>(s.AvailVirtual), static_cast<double>(m.ullAvailVirtual), 256.0 * MiB);
    EXPECT_LE(s.AvailPhys, s.TotalPhys);
    EXPECT_LE(s.AvailVirtual, s.TotalVirtual);
}

bool Resident(const void* page) {
    PSAPI_WORKING_SET_EX_INFORMATION info{};
    info.VirtualAddress = const_cast<void*>(page);
    return QueryWorkingSetEx(GetCurrentProcess(), &info, sizeof info) && info.VirtualAttributes.Valid;
}

// MEM_COMMIT, MEM_RESERVE or MEM_FREE.
DWORD State(const void* page) {
    MEMORY_BASIC_INFORMATION mbi{};
    return VirtualQuery(page, &mbi, sizeof mbi) ? mbi.State : 0;
}

// VirtualAlloc hands out the lowest free range that fits: reserve one to
// learn where the block will go, then give it back.
char* WhereABlockGoes(std::uint64_t bytes) {
    char* base = static_cast<char*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS));
    if (base) VirtualFree(base, 0, MEM_RELEASE);
    return base;
}

// Two whole steps and a page: the look between steps comes after each whole
// step, when the pages before it are committed and resident and those
// after it not even committed: the block is committed a step at a time.
TEST(Win32Memory, CommitResidentCommitsStepByStepAndReleaseFreesIt) {
    const std::uint64_t bytes = 2 * os::CommitStep + 4096;
    os::MemorySystem& memory = os::SystemMemory();
    char* base = WhereABlockGoes(bytes);
    ASSERT_NE(base, nullptr);
    // At the k-th call: is the last page of step k resident, and the first
    // page of step k + 1 committed?
    std::vector<std::pair<bool, DWORD>> atCall;
    std::vector<std::uint64_t> next;
    const os::Block block = memory.CommitResident(bytes, [&](std::uint64_t size) {
        const std::uint64_t boundary = (atCall.size() + 1) * os::CommitStep;
        atCall.emplace_back(Resident(base + boundary - 4096), State(base + boundary));
        next.push_back(size);
        return true;
    });
    ASSERT_NE(block.Base, nullptr);
    ASSERT_EQ(block.Base, base) << "the block went elsewhere than the range just free";
    EXPECT_TRUE(block.Complete());
    const std::pair<bool, DWORD> doneNotYet{true, MEM_RESERVE};
    EXPECT_EQ(atCall, (std::vector<std::pair<bool, DWORD>>{doneNotYet, doneNotYet}));
    EXPECT_EQ(next, (std::vector<std::uint64_t>{os::CommitStep, 4096}));

    MEMORY_BASIC_INFORMATION mbi{};
    ASSERT_NE(VirtualQuery(block.Base, &mbi, sizeof mbi), 0u);
    EXPECT_EQ(mbi.State, static_cast<DWORD>(MEM_COMMIT));
    EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_READWRITE));
    EXPECT_GE(mbi.RegionSize, bytes);

    // Every page is in the working set, not only committed.
    const std::size_t pages = bytes / 4096;
    std::vector<PSAPI_WORKING_SET_EX_INFORMATION> info(pages);
    for (std::size_t i = 0; i < pages; ++i) info[i].VirtualAddress = base + i * 4096;
    ASSERT_TRUE(QueryWorkingSetEx(GetCurrentProcess(), info.data(), static_cast<DWORD>(info.size() * sizeof info[0])));
    std::size_t resident = 0;
    for (const auto& page : info) resident += page.VirtualAttributes.Valid;
    EXPECT_EQ(resident, pages);
    // And the pages read zero, as fresh memory does.
    const auto* bytesRead = static_cast<const unsigned char*>(block.Base);
    EXPECT_EQ(bytesRead[0], 0);
    EXPECT_EQ(bytesRead[bytes - 1], 0);

    // Given back in steps, the keep-alive before each: at the k-th the
    // first k - 1 steps are decommitted and the rest still committed.
    std::vector<std::pair<DWORD, DWORD>> atRelease;
    memory.Release(block, [&] {
        const std::uint64_t boundary = atRelease.size() * os::CommitStep;
        atRelease.emplace_back(boundary > 0 ? State(base + boundary - 4096) : static_cast<DWORD>(MEM_RESERVE),
                               State(base + boundary));
    });
    const std::pair<DWORD, DWORD> goneNotYet{MEM_RESERVE, MEM_COMMIT};
    EXPECT_EQ(atRelease, (std::vector<std::pair<DWORD, DWORD>>{goneNotYet, goneNotYet, goneNotYet}));
    EXPECT_EQ(State(base), static_cast<DWORD>(MEM_FREE));
}

// A "no" between steps stops the commit: what it holds comes back with the
// block, the rest of the range is not committed, and the release frees it.
TEST(Win32Memory, CommitStopsWhenToldAndHandsBackWhatItHolds) {
    const std::uint64_t bytes = 4 * os::CommitStep;
    char* base = WhereABlockGoes(bytes);
    int calls = 0;
    const os::Block block = os::SystemMemory().CommitResident(bytes, [&](std::uint64_t) { return ++calls < 2; });
    ASSERT_EQ(block.Base, base);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(block.Resident, 2 * os::CommitStep);
    EXPECT_FALSE(block.Complete());
    EXPECT_EQ(State(base + 2 * os::CommitStep - 4096), static_cast<DWORD>(MEM_COMMIT));
    EXPECT_EQ(State(base + 2 * os::CommitStep), static_cast<DWORD>(MEM_RESERVE));
    os::SystemMemory().Release(block, nullptr);
    EXPECT_EQ(State(base), static_cast<DWORD>(MEM_FREE));
}

TEST(Win32Memory, ARefusedCommitGivesNoBlock) {
    const std::uint64_t refused[] = {0, std::uint64_t{1} << 60, ~std::uint64_t{0}};
    for (std::uint64_t bytes : refused) {
        SCOPED_TRACE(bytes);
        int calls = 0;
        const os::Block block = os::SystemMemory().CommitResident(bytes, [&](std::uint64_t) {
            ++calls;
            return true;
        });
        EXPECT_EQ(block.Base, nullptr);
        EXPECT_EQ(calls, 0);
    }
    os::SystemMemory().Release(os::Block{}, nullptr);  // no block: nothing happens
}

}  // namespace
