// The Win32 memory service against the system's own answers.
#include <windows.h>
#include <gtest/gtest.h>

// After <windows.h>, which it needs.
#include <psapi.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "os/MemoryStatus.h"

namespace {

constexpr std::uint64_t MiB = 1048576;

TEST(Win32Memory, StatusIsTheSystemsWithFullCounts) {
    MEMORYSTATUSEX m{};
    m.dwLength = sizeof m;
    ASSERT_TRUE(GlobalMemoryStatusEx(&m));
    const os::MemoryStatus s = os::SystemMemory().Status();
    EXPECT_EQ(s.TotalPhys, m.ullTotalPhys);
    EXPECT_EQ(s.TotalPageFile, m.ullTotalPageFile);
    EXPECT_EQ(s.TotalVirtual, m.ullTotalVirtual);
    // Other programs run meanwhile.
    EXPECT_NEAR(static_cast<double>(s.AvailPhys), static_cast<double>(m.ullAvailPhys), 256.0 * MiB);
    EXPECT_NEAR(static_cast<double>(s.AvailVirtual), static_cast<double>(m.ullAvailVirtual), 256.0 * MiB);
    EXPECT_LE(s.AvailPhys, s.TotalPhys);
    EXPECT_LE(s.AvailVirtual, s.TotalVirtual);
}

bool Resident(const void* page) {
    PSAPI_WORKING_SET_EX_INFORMATION info{};
    info.VirtualAddress = const_cast<void*>(page);
    return QueryWorkingSetEx(GetCurrentProcess(), &info, sizeof info) && info.VirtualAttributes.Valid;
}

// Two whole steps and a page: the keep-alive comes after each whole step,
// when the pages before it are resident and those after it not yet.
TEST(Win32Memory, CommitResidentMakesEveryPageResidentAndReleaseFreesIt) {
    const std::uint64_t bytes = 2 * os::CommitStep + 4096;
    os::MemorySystem& memory = os::SystemMemory();
    // At the k-th call: is the last page of step k resident, and the first
    // page of step k + 1?
    std::vector<std::pair<bool, bool>> atCall;
    char* base = nullptr;
    const std::function<void()> keepAlive = [&] {
        const std::uint64_t boundary = (atCall.size() + 1) * os::CommitStep;
        atCall.emplace_back(Resident(base + boundary - 4096), Resident(base + boundary));
    };
    // VirtualAlloc hands out the lowest free range that fits: reserve one to
    // learn where the block will go, then give it back.
    base = static_cast<char*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(base, nullptr);
    VirtualFree(base, 0, MEM_RELEASE);
    void* block = memory.CommitResident(bytes, keepAlive);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block, base) << "the block went elsewhere than the range just free";
    const std::pair<bool, bool> doneNotYet{true, false};
    EXPECT_EQ(atCall, (std::vector<std::pair<bool, bool>>{doneNotYet, doneNotYet}));

    MEMORY_BASIC_INFORMATION mbi{};
    ASSERT_NE(VirtualQuery(block, &mbi, sizeof mbi), 0u);
    EXPECT_EQ(mbi.State, static_cast<DWORD>(MEM_COMMIT));
    EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_READWRITE));
    EXPECT_GE(mbi.RegionSize, bytes);

    // Every page is in the working set, not only committed.
    const std::size_t pages = bytes / 4096;
    std::vector<PSAPI_WORKING_SET_EX_INFORMATION> info(pages);
    for (std::size_t i = 0; i < pages; ++i) info[i].VirtualAddress = static_cast<char*>(block) + i * 4096;
    ASSERT_TRUE(QueryWorkingSetEx(GetCurrentProcess(), info.data(), static_cast<DWORD>(info.size() * sizeof info[0])));
    std::size_t resident = 0;
    for (const auto& page : info) resident += page.VirtualAttributes.Valid;
    EXPECT_EQ(resident, pages);
    // And the pages read zero, as fresh memory does.
    const auto* bytesRead = static_cast<const unsigned char*>(block);
    EXPECT_EQ(bytesRead[0], 0);
    EXPECT_EQ(bytesRead[bytes - 1], 0);

    memory.Release(block, bytes);
    ASSERT_NE(VirtualQuery(block, &mbi, sizeof mbi), 0u);
    EXPECT_EQ(mbi.State, static_cast<DWORD>(MEM_FREE));
}

TEST(Win32Memory, ARefusedCommitGivesNoBlock) {
    const std::uint64_t refused[] = {0, std::uint64_t{1} << 60, ~std::uint64_t{0}};
    for (std::uint64_t bytes : refused) {
        SCOPED_TRACE(bytes);
        int calls = 0;
        EXPECT_EQ(os::SystemMemory().CommitResident(bytes, [&] { ++calls; }), nullptr);
        EXPECT_EQ(calls, 0);
    }
    os::SystemMemory().Release(nullptr, 0);  // no block: nothing happens
}

}  // namespace
