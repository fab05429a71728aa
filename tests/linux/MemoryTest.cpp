// The Linux memory service: the status read from /proc files, fixtures of
// kernels old and new laid out by the test in a folder of its own; the
// commit, step by step: the keep-alive comes after each whole step, when
// the pages before it are resident (mincore) and those after it not yet; a
// refused block calls it never.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "os/MemoryStatus.h"
#include "os/linux/ProcStatus.h"

namespace {

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t AddressSpace = std::uint64_t{1} << 47;

// A current kernel's meminfo, cut to the lines around those read.
constexpr const char* Current =
    "MemTotal:       16384000 kB\n"
    "MemFree:         1000000 kB\n"
    "MemAvailable:    8192000 kB\n"
    "Buffers:          200000 kB\n"
    "Cached:          3000000 kB\n"
    "SwapCached:            0 kB\n";
constexpr const char* Status = "Name:\tpelvorin\nVmPeak:\t  300000 kB\nVmSize:\t  262144 kB\nVmLck:\t       0 kB\n";

struct ProcCase {
    const char* Name;
    const char* Meminfo;  // nullptr: no such file
    const char* SelfStatus;
    // Expected, in kB.
    std::uint64_t TotalPhys, AvailPhys, TotalPageFile, AvailPageFile, VmSize;
    std::uint32_t MemoryLoad;
};

const std::string WithSwap = std::string(Current) + "SwapTotal:       2097152 kB\nSwapFree:        1048576 kB\n";
const std::string NoSwap = std::string(Current) + "SwapTotal:             0 kB\nSwapFree:              0 kB\n";

const ProcCase ProcCases[] = {
    {"a current kernel without swap", NoSwap.c_str(), Status, 16384000, 8192000, 16384000, 8192000, 262144, 50},
    {"with swap", WithSwap.c_str(), Status, 16384000, 8192000, 18481152, 9240576, 262144, 50},
    {"no swap lines at all: no swap", Current, Status, 16384000, 8192000, 16384000, 8192000, 262144, 50},
    // Before 3.14: MemFree + Buffers + Cached.
    {"an old kernel without MemAvailable",
     "MemTotal: 16384000 kB\nMemFree: 1000000 kB\nBuffers: 200000 kB\nCached: 3000000 kB\nSwapCached: 7 kB\n"
     "SwapTotal: 1000 kB\nSwapFree: 500 kB\n",
     Status, 16384000, 4200000, 16385000, 4200500, 262144, 74},
    {"an old kernel's fallback with lines missing", "MemTotal: 1000 kB\nMemFree: 100 kB\n", Status, 1000, 100, 1000,
     100, 262144, 90},
    {"odd spacing: tabs, none, trailing blanks, no unit",
     "MemTotal:\t16384000 kB\nMemAvailable:8192000\nSwapTotal:   \t 2097152   kB  \nSwapFree: 1048576\t\n",
     "VmSize:262144 kB", 16384000, 8192000, 18481152, 9240576, 262144, 50},
    {"keys that only begin like the ones read",
     "MemTotalX: 5 kB\nMemTotal: 1000 kB\nMemAvailableSoon: 1 kB\nMemAvailable: 400 kB\nSwapFreeze: 9 kB\n"
     "SwapTotal: 100 kB\nSwapFree: 50 kB\n",
     "VmSizeX: 1 kB\nVmSize: 64 kB\n", 1000, 400, 1100, 450, 64, 60},
    {"a key in the middle of a line is not one", "Note MemTotal: 5 kB\nMemTotal: 1000 kB\nMemAvailable: 250 kB\n",
     Status, 1000, 250, 1000, 250, 262144, 75},
    {"a garbled MemAvailable: the old kernels' estimate",
     "MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 12x4 kB\nBuffers: 20 kB\nCached: 30 kB\n", Status, 1000, 150,
     1000, 150, 262144, 85},
    {"MemAvailable without a number", "MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: kB\n", Status, 1000, 100, 1000,
     100, 262144, 90},
    {"no MemTotal: nothing of the machine is known", "MemFree: 100 kB\nMemAvailable: 400 kB\nSwapTotal: 9 kB\n", Status,
     0, 0, 0, 0, 262144, 0},
    {"a negative MemTotal is garbled", "MemTotal: -1000 kB\nMemAvailable: 400 kB\n", Status, 0, 0, 0, 0, 262144, 0},
    {"a figure beyond 4 EiB is garbled", "MemTotal: 99999999999999999999999 kB\nMemAvailable: 400 kB\n", Status, 0, 0,
     0, 0, 262144, 0},
    {"the largest figure taken, with as much swap",
     "MemTotal: 4503599627370496 kB\nMemAvailable: 4503599627370496 kB\nSwapTotal: 4503599627370496 kB\n"
     "SwapFree: 4503599627370496 kB\n",
     Status, 4503599627370496, 4503599627370496, 9007199254740992, 9007199254740992, 262144, 0},
    {"available above the total is capped", "MemTotal: 1000 kB\nMemAvailable: 5000 kB\n", Status, 1000, 1000, 1000,
     1000, 262144, 0},
    {"free swap above its total is capped",
     "MemTotal: 1000 kB\nMemAvailable: 500 kB\nSwapTotal: 10 kB\nSwapFree: 99 kB\n", Status, 1000, 500, 1010, 510,
     262144, 50},
    {"no meminfo", nullptr, Status, 0, 0, 0, 0, 262144, 0},
    {"an empty meminfo", "", Status, 0, 0, 0, 0, 262144, 0},
    {"a status without VmSize (a kernel thread's)", NoSwap.c_str(), "Name:\tkthreadd\nState:\tS (sleeping)\n", 16384000,
     8192000, 16384000, 8192000, 0, 50},
    {"a garbled VmSize", NoSwap.c_str(), "VmSize:\t26x144 kB\n", 16384000, 8192000, 16384000, 8192000, 0, 50},
    {"no status file", NoSwap.c_str(), nullptr, 16384000, 8192000, 16384000, 8192000, 0, 50},
};

void WriteFile(const std::string& path, const char* text) {
    if (!text) {
        ::unlink(path.c_str());
        return;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(LinuxMemory, StatusFromProcFiles) {
    char folder[] = "/tmp/proc-fixture.XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string root = folder;
    ASSERT_EQ(::mkdir((root + "/self").c_str(), 0700), 0);
    for (const ProcCase& c : ProcCases) {
        SCOPED_TRACE(c.Name);
        WriteFile(root + "/meminfo", c.Meminfo);
        WriteFile(root + "/self/status", c.SelfStatus);
        const os::MemoryStatus s = os::proc::ReadStatus(root, AddressSpace);
        EXPECT_EQ(s.TotalPhys, c.TotalPhys * KiB);
        EXPECT_EQ(s.AvailPhys, c.AvailPhys * KiB);
        EXPECT_EQ(s.TotalPageFile, c.TotalPageFile * KiB);
        EXPECT_EQ(s.AvailPageFile, c.AvailPageFile * KiB);
        EXPECT_EQ(s.TotalVirtual, AddressSpace);
        EXPECT_EQ(s.AvailVirtual, AddressSpace - c.VmSize * KiB);
        EXPECT_EQ(s.MemoryLoad, c.MemoryLoad);
    }
    // A process larger than its address space has none left.
    WriteFile(root + "/self/status", "VmSize: 1024 kB\n");
    EXPECT_EQ(os::proc::ReadStatus(root, 512 * KiB).AvailVirtual, 0u);
    WriteFile(root + "/meminfo", nullptr);
    WriteFile(root + "/self/status", nullptr);
    ::rmdir((root + "/self").c_str());
    ::rmdir(root.c_str());
}

// The running system's status is the one /proc gives.
TEST(LinuxMemory, TheSystemIsReadFromProc) {
    const os::MemoryStatus system = os::SystemMemory().Status();
    const os::MemoryStatus proc = os::proc::ReadStatus("/proc", system.TotalVirtual);
    EXPECT_GT(system.TotalPhys, 0u);
    EXPECT_EQ(system.TotalPhys, proc.TotalPhys);
    EXPECT_EQ(system.TotalPageFile, proc.TotalPageFile);
}

bool Resident(const char* page) {
    unsigned char state = 0;
    return mincore(const_cast<char*>(page), 1, &state) == 0 && (state & 1);
}

// mincore fails with ENOMEM on an address that is not mapped.
bool Mapped(const char* page) {
    unsigned char state = 0;
    return mincore(const_cast<char*>(page), 1, &state) == 0;
}

std::string OomScoreAdj() {
    std::ifstream in("/proc/self/oom_score_adj");
    std::string value;
    in >> value;
    return value;
}

// The kernel hands a new mapping the range a mapping of the same size just
// left: map one to learn where the block will go, then unmap it.
const char* WhereABlockGoes(std::uint64_t bytes) {
    void* probe = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED) return nullptr;
    munmap(probe, bytes);
    return static_cast<const char*>(probe);
}

const std::uint64_t Page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));

TEST(LinuxMemory, CommitCallsGoOnAfterEachStep) {
    const std::uint64_t bytes = 2 * os::CommitStep + Page;
    const char* base = WhereABlockGoes(bytes);
    ASSERT_NE(base, nullptr);
    // At the k-th call: the last page of step k resident, the first of step k + 1?
    std::vector<std::pair<bool, bool>> atCall;
    std::vector<std::uint64_t> next;
    const os::Block block = os::SystemMemory().CommitResident(bytes, [&](std::uint64_t size) {
        const std::uint64_t boundary = (atCall.size() + 1) * os::CommitStep;
        atCall.emplace_back(Resident(base + boundary - Page), Resident(base + boundary));
        next.push_back(size);
        return true;
    });
    ASSERT_NE(block.Base, nullptr);
    ASSERT_EQ(block.Base, base) << "the block went elsewhere than the range just left";
    EXPECT_TRUE(block.Complete());
    const std::pair<bool, bool> doneNotYet{true, false};
    EXPECT_EQ(atCall, (std::vector<std::pair<bool, bool>>{doneNotYet, doneNotYet}));
    EXPECT_EQ(next, (std::vector<std::uint64_t>{os::CommitStep, Page}));
    for (std::uint64_t at = 0; at < bytes; at += Page) ASSERT_TRUE(Resident(base + at)) << at;
    os::SystemMemory().Release(block, nullptr);
    EXPECT_FALSE(Mapped(base));
    EXPECT_FALSE(Mapped(base + bytes - Page));
}

// A "no" between steps stops the commit there: what was made resident is
// handed back with the block, nothing after it was touched, and the release
// gives it all back.
TEST(LinuxMemory, CommitStopsWhenToldAndHandsBackWhatItHolds) {
    const std::uint64_t bytes = 4 * os::CommitStep;
    const char* base = WhereABlockGoes(bytes);
    int calls = 0;
    const os::Block block = os::SystemMemory().CommitResident(bytes, [&](std::uint64_t) { return ++calls < 2; });
    ASSERT_EQ(block.Base, base);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(block.Bytes, bytes);
    EXPECT_EQ(block.Resident, 2 * os::CommitStep);
    EXPECT_FALSE(block.Complete());
    EXPECT_TRUE(Resident(base + 2 * os::CommitStep - Page));
    EXPECT_FALSE(Resident(base + 2 * os::CommitStep));
    EXPECT_FALSE(Resident(base + bytes - Page));
    os::SystemMemory().Release(block, nullptr);
    for (std::uint64_t at = 0; at < bytes; at += os::CommitStep) EXPECT_FALSE(Mapped(base + at)) << at;
}

// The release gives the block back a step at a time, the keep-alive before
// each: at the k-th keep-alive the first k - 1 steps are unmapped and the
// rest still resident (the first comes before anything is given back: it
// follows the commit's last step).
TEST(LinuxMemory, ReleaseUnmapsInStepsWithTheKeepAliveBetween) {
    const std::uint64_t bytes = 3 * os::CommitStep;
    const os::Block block = os::SystemMemory().CommitResident(bytes, [](std::uint64_t) { return true; });
    ASSERT_TRUE(block.Complete());
    const char* base = static_cast<const char*>(block.Base);
    std::vector<std::pair<bool, bool>> atCall;  // last page of step k mapped, first of step k + 1 resident
    os::SystemMemory().Release(block, [&] {
        const std::uint64_t boundary = atCall.size() * os::CommitStep;
        atCall.emplace_back(boundary > 0 && Mapped(base + boundary - Page), Resident(base + boundary));
    });
    const std::pair<bool, bool> goneNotYet{false, true};
    EXPECT_EQ(atCall, (std::vector<std::pair<bool, bool>>{goneNotYet, goneNotYet, goneNotYet}));
    EXPECT_FALSE(Mapped(base + bytes - Page));
}

// While it holds a block the process is the out-of-memory killer's first
// choice; afterwards its score is what it was, however the commit ended.
TEST(LinuxMemory, TheReleaserIsTheKillersFirstChoiceWhileItHoldsABlock) {
    const std::string before = OomScoreAdj();
    ASSERT_FALSE(before.empty());
    ASSERT_NE(before, "1000") << "the test needs a process not already first in line";
    std::vector<std::string> during;
    const auto look = [&](std::uint64_t) {
        during.push_back(OomScoreAdj());
        return during.size() < 2;
    };
    const os::Block whole = os::SystemMemory().CommitResident(2 * os::CommitStep, look);
    ASSERT_TRUE(whole.Complete());
    EXPECT_EQ(OomScoreAdj(), "1000") << "until the block is given back";
    os::SystemMemory().Release(whole, [&] { during.push_back(OomScoreAdj()); });
    EXPECT_EQ(during, (std::vector<std::string>{"1000", "1000", "1000"}));
    EXPECT_EQ(OomScoreAdj(), before);
    const os::Block stopped = os::SystemMemory().CommitResident(4 * os::CommitStep, look);
    ASSERT_NE(stopped.Base, nullptr);
    EXPECT_FALSE(stopped.Complete());
    os::SystemMemory().Release(stopped, nullptr);
    EXPECT_EQ(OomScoreAdj(), before);
    EXPECT_EQ(os::SystemMemory().CommitResident(std::uint64_t{1} << 60, look).Base, nullptr);
    EXPECT_EQ(OomScoreAdj(), before) << "after a refused block";
}

TEST(LinuxMemory, ARefusedCommitGivesNoBlockAndAsksNothing) {
    for (std::uint64_t bytes : {std::uint64_t{0}, std::uint64_t{1} << 60, ~std::uint64_t{0}}) {
        int calls = 0;
        const os::Block block = os::SystemMemory().CommitResident(bytes, [&](std::uint64_t) {
            ++calls;
            return true;
        });
        EXPECT_EQ(block.Base, nullptr) << bytes;
        EXPECT_EQ(block.Resident, 0u) << bytes;
        EXPECT_EQ(calls, 0) << bytes;
    }
    os::SystemMemory().Release(os::Block{}, nullptr);  // no block: nothing happens
}

}  // namespace
