// TAboutComp's memory figures and the freeing of memory, on a memory status
// the test chooses.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "AboutComp/AboutComp.h"
#include "tests/FakeMemory.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"

namespace {

constexpr std::uint64_t MiB = FakeMemory::MiB;
constexpr std::uint64_t GiB = 1024 * MiB;

struct Rounding {
    const char* what;
    std::uint64_t bytes;
    std::int64_t mib;
};

const Rounding rounding[] = {
    {"zero", 0, 0},
    {"one byte less than half a MiB", MiB / 2 - 1, 0},
    {"one byte less than 1 MiB", MiB - 1, 1},
    {"exactly one and a half MiB", MiB + MiB / 2, 1},
    // 0.5001 MiB is 524392.85 bytes: the first byte count at or above it
    // rounds up, the one below does not.
    {"0.5001 MiB over 5 MiB", 5 * MiB + 524393, 6},
    {"just under 0.5001 MiB over 5 MiB", 5 * MiB + 524392, 5},
    {"above 4 GiB", 24 * GiB + 3 * MiB, 24579},
    {"the 47-bit address space", std::uint64_t{1} << 47, 134217728},
    {"the largest count", UINT64_MAX, 17592186044416},
};

class BytesToMiB : public testing::TestWithParam<Rounding> {};

TEST_P(BytesToMiB, RoundsAtPointFiveThousandOne) {
    EXPECT_EQ(TAboutComp::BytesToMiB(GetParam().bytes), GetParam().mib) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Table, BytesToMiB, testing::ValuesIn(rounding));

class AboutCompMemory : public testing::Test {
protected:
    AboutCompMemory() : comp(nullptr) { comp.SetMemorySystem(&memory); }

    void LinkAll() {
        comp.SetLabelTotalMem(&l[0]);
        comp.SetLabelTotalMemV(&l[1]);
        comp.SetLabelFreeMemory(&l[2]);
        comp.SetLabelSwapOcupied(&l[3]);
        comp.SetLabelFreeHard(&l[4]);
        comp.SetLabelDiskUsage(&l[5]);
    }

    FakeMemory memory;
    TAboutComp comp;
    TLabel l[6] = {TLabel(nullptr), TLabel(nullptr), TLabel(nullptr),
                   TLabel(nullptr), TLabel(nullptr), TLabel(nullptr)};
};

TEST_F(AboutCompMemory, CaptionsForChosenStatistics) {
    memory.status.TotalPhys = 24 * GiB;
    memory.status.AvailPhys = 20 * GiB + MiB / 2;  // rounds down
    memory.status.TotalPageFile = 32 * GiB;
    memory.status.AvailPageFile = 28 * GiB - MiB / 4;
    memory.status.TotalVirtual = std::uint64_t{1} << 47;
    memory.status.AvailVirtual = (std::uint64_t{1} << 47) - 300 * MiB - MiB / 2 - 1;  // 300.5 MiB + 1 byte used
    LinkAll();
    comp.RefreshMemory();

    EXPECT_EQ(l[0].Caption(), "Total Memory  : 24576 Mb");
    EXPECT_EQ(l[1].Caption(), "Total MemoryV : 300 Mb");
    EXPECT_EQ(l[2].Caption(), "Ridi  Zurory  : 20480 Mb");
    EXPECT_EQ(l[3].Caption(), "Swap file     : 4096 Mb");
    EXPECT_EQ(l[4].Caption(), "Avail. page   : 28672 Mb");
    EXPECT_EQ(l[5].Caption(), "Disk usage    : 134217728 Mb");
    EXPECT_EQ(comp.FreeMemory(), 20480);
    EXPECT_EQ(comp.SwapOcupied(), 4096);
    EXPECT_EQ(comp.DiskUsage(), 134217728);
}

TEST_F(AboutCompMemory, EmptyMemoryShowsZeros) {
    memory.status = os::MemoryStatus{};
    LinkAll();
    comp.RefreshMemory();
    EXPECT_EQ(l[0].Caption(), "Total Memory  : 0 Mb");
    EXPECT_EQ(l[5].Caption(), "Disk usage    : 0 Mb");
}

TEST_F(AboutCompMemory, WithoutLinksOnlyTheStatisticsChange) {
    for (TLabel& label : l) label.SetCaption("-");
    comp.SetLabelFreeMemory(&l[2]);
    comp.RefreshMemory();
    EXPECT_EQ(comp.TotalMem(), 16384);
    EXPECT_EQ(comp.TotalMemV(), 64);
    EXPECT_EQ(l[2].Caption(), "Ridi  Zurory  : 12288 Mb");
    for (int i : {0, 1, 3, 4, 5}) EXPECT_EQ(l[i].Caption(), "-") << i;
}

TEST_F(AboutCompMemory, LabelsSizeToTheirCaption) {
    LinkAll();
    comp.RefreshMemory();
    const int before = l[2].Width();
    memory.status.AvailPhys = 1 * MiB;
    comp.RefreshMemory();
    EXPECT_LT(l[2].Width(), before);
    EXPECT_EQ(l[2].Width(), TextExtent(*l[2].Font(), l[2].Caption()).cx);
}

struct Safe {
    const char* what;
    int amount;
    std::uint64_t availPageFile;
    std::uint64_t totalPhys;
    std::uint64_t bytes;
    os::MemoryLimit group = {};
};

// Reserve: the larger of 2% of physical memory and 128 MiB.
const Safe safe[] = {
    {"nothing for zero", 0, 12 * GiB, 16 * GiB, 0},
    {"nothing for a negative amount", -1, 12 * GiB, 16 * GiB, 0},
    {"nothing for the most negative amount", INT32_MIN, 12 * GiB, 16 * GiB, 0},
    {"one MiB", 1, 12 * GiB, 16 * GiB, MiB},
    {"2048 MiB is 2 GiB, not nothing", 2048, 12 * GiB, 16 * GiB, 2 * GiB},
    {"4097 MiB is not 1 MiB", 4097, 12 * GiB, 16 * GiB, 4097 * MiB},
    {"limited by the reserve of 2% of RAM", 20000, 12 * GiB, 16 * GiB, 12 * GiB - 16 * GiB / 50},
    {"limited by the 128 MiB floor on small RAM", 5000, 1 * GiB, 4 * GiB, 1 * GiB - 128 * MiB},
    {"exactly at the limit", 896, 1 * GiB, 4 * GiB, 896 * MiB},
    {"nothing when less than the reserve is left", 10, 100 * MiB, 4 * GiB, 0},
    {"the largest amount", INT32_MAX, 64 * GiB, 16 * GiB, 64 * GiB - 16 * GiB / 50},
    // A memory control group keeps its own reserve within its own limit.
    {"limited by the group", 20000, 12 * GiB, 16 * GiB, 3 * GiB - 128 * MiB, {4 * GiB, 3 * GiB}},
    {"a large group's reserve is 2% of its limit",
     99999,
     12 * GiB,
     16 * GiB,
     8 * GiB - 10 * GiB / 50,
     {10 * GiB, 8 * GiB}},
    {"the machine when it is tighter than the group",
     99999,
     2 * GiB,
     16 * GiB,
     2 * GiB - 16 * GiB / 50,
     {10 * GiB, 8 * GiB}},
    {"nothing from a full group", 10, 12 * GiB, 16 * GiB, 0, {1 * GiB, 64 * MiB}},
    {"no group limit", 4096, 12 * GiB, 16 * GiB, 4 * GiB, {0, 0}},
};

class SafeFreeBytes : public testing::TestWithParam<Safe> {};

TEST_P(SafeFreeBytes, Table) {
    os::MemoryStatus s;
    s.TotalPhys = GetParam().totalPhys;
    s.AvailPageFile = GetParam().availPageFile;
    EXPECT_EQ(TAboutComp::SafeFreeBytes(GetParam().amount, s, GetParam().group), GetParam().bytes) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Table, SafeFreeBytes, testing::ValuesIn(safe));

// The rule read between steps is the one read at the start: a release may
// take exactly what SafeFreeBytes would grant it now, and not a byte more
// where that was the limit.
TEST_P(SafeFreeBytes, TheSameRuleHoldsBetweenSteps) {
    const Safe& c = GetParam();
    if (c.bytes == 0) return;
    os::MemoryStatus s;
    s.TotalPhys = c.totalPhys;
    s.AvailPageFile = c.availPageFile;
    EXPECT_TRUE(TAboutComp::MayTakeNext(c.bytes, s, c.group)) << c.what;
    if (c.bytes < static_cast<std::uint64_t>(c.amount) * MiB) {
        EXPECT_FALSE(TAboutComp::MayTakeNext(c.bytes + 1, s, c.group)) << c.what;
    }
}

TEST(MayTakeNext, NothingFromAFullSystemOrGroup) {
    os::MemoryStatus s;
    s.TotalPhys = 16 * GiB;
    s.AvailPageFile = 16 * GiB / 50;  // the reserve and no more
    EXPECT_FALSE(TAboutComp::MayTakeNext(1, s));
    EXPECT_TRUE(TAboutComp::MayTakeNext(0, s));
    s.AvailPageFile = 12 * GiB;
    EXPECT_FALSE(TAboutComp::MayTakeNext(1, s, {1 * GiB, 128 * MiB}));
    EXPECT_TRUE(TAboutComp::MayTakeNext(16 * MiB, s, {1 * GiB, 144 * MiB}));
}

TEST_F(AboutCompMemory, TryFreeCommitsAndReleasesTheBlock) {
    comp.TryFree(5);
    ASSERT_EQ(memory.commits, std::vector<std::uint64_t>{5 * MiB});
    EXPECT_EQ(memory.releases, std::vector<std::uint64_t>{5 * MiB});
    EXPECT_EQ(memory.releasedResident, std::vector<std::uint64_t>{5 * MiB});
}

// Other programs allocate while the block is made resident: between its
// steps TryFree reads the status again (the block so far counted as in use)
// and stops before the step that would reach into the reserve; what it
// holds is released, with the keep-alive between the release's steps.
struct Falling {
    const char* what;
    int amount;
    int steps;
    std::function<void(FakeMemory&, int done)> others;  // between steps
    std::uint64_t resident;                             // held when it ended
    bool inGroup = false;                               // in a group of 2 GiB with 1 GiB + 128 MiB available
};

// 16 GiB of RAM, 12 GiB available: the reserve is 16 GiB / 50.
const Falling falling[] = {
    {"nobody else allocates: the whole block", 4096, 8, nullptr, 4096 * MiB},
    {"others give memory back: still no more than asked", 4096, 8,
     [](FakeMemory& m, int) { m.status.AvailPageFile += 64 * MiB; }, 4096 * MiB},
    // After 2 steps of 512 MiB another program takes 10 GiB: 1 GiB less
    // the reserve is left, room for one more step, not for two.
    {"another program takes most of it at once", 4096, 8,
     [](FakeMemory& m, int done) {
         if (done == 2) m.status.AvailPageFile -= 10 * GiB;
     },
     1536 * MiB},
    // Others take 2 GiB before each step of 1 GiB: after 4 steps 4 GiB are
    // held, others have 6 GiB more, and nothing is left above the reserve.
    {"others allocate all along", 6144, 6, [](FakeMemory& m, int) { m.status.AvailPageFile -= 2 * GiB; }, 4 * GiB},
    {"the group fills while the machine has plenty", 1000, 10,
     [](FakeMemory& m, int done) {
         if (done == 3) m.group.Available -= 600 * MiB;
     },
     400 * MiB, true},
    {"nothing left at the first look: one step only", 4096, 4, [](FakeMemory& m, int) { m.status.AvailPageFile = 0; },
     1024 * MiB},
};

class TryFreeYields : public testing::TestWithParam<Falling> {};

TEST_P(TryFreeYields, StopsBeforeTakingWhatOthersNeed) {
    const Falling& c = GetParam();
    FakeMemory memory;
    memory.steps = c.steps;
    if (c.inGroup) memory.group = {2 * GiB, 1 * GiB + 128 * MiB};
    if (c.others) memory.betweenSteps = [&](int done) { c.others(memory, done); };
    TAboutComp comp(nullptr);
    comp.SetMemorySystem(&memory);
    comp.TryFree(c.amount);
    ASSERT_EQ(memory.commits, std::vector<std::uint64_t>{static_cast<std::uint64_t>(c.amount) * MiB}) << c.what;
    ASSERT_EQ(memory.releasedResident, std::vector<std::uint64_t>{c.resident}) << c.what;
    EXPECT_EQ(memory.releases, memory.commits) << c.what << ": the block is released whole";
    EXPECT_TRUE(memory.releaseKeepAliveGiven) << c.what;
    EXPECT_EQ(memory.statusReads - memory.statusReadsAtCommit, memory.goOnCalls) << c.what << ": one read a step";
}

INSTANTIATE_TEST_SUITE_P(Table, TryFreeYields, testing::ValuesIn(falling));

// A status that cannot be read between steps stops the release, as a
// full system would: nothing is known about what is left.
TEST_F(AboutCompMemory, AnUnreadableStatusBetweenStepsStopsTheRelease) {
    memory.steps = 4;
    memory.statusThrowsAtRead = 3;  // the first read sizes the block, the second comes before its second step
    comp.TryFree(400);
    EXPECT_EQ(memory.releasedResident, std::vector<std::uint64_t>{200 * MiB});
}

TEST_F(AboutCompMemory, TryFreeAsksForNoMoreThanTheSystemCanBack) {
    memory.status.TotalPhys = 8 * GiB;
    memory.status.AvailPageFile = 2 * GiB;
    comp.TryFree(8192);
    ASSERT_EQ(memory.commits.size(), 1u);
    EXPECT_EQ(memory.commits[0], 2 * GiB - 8 * GiB / 50);
}

TEST_F(AboutCompMemory, TryFreeStaysWithinTheGroupLimit) {
    memory.group = {2 * GiB, 1 * GiB};
    const int reads = memory.statusReads;
    comp.TryFree(8192);
    EXPECT_EQ(memory.statusReadsAtCommit, reads + 1) << "the machine's status is read once before the commit";
    ASSERT_EQ(memory.commits.size(), 1u);
    EXPECT_EQ(memory.commits[0], 1 * GiB - 128 * MiB);
    // The figures stay the machine's.
    comp.RefreshMemory();
    EXPECT_EQ(comp.FreeMemory(), 12288);
}

TEST_F(AboutCompMemory, TryFreeOfNothingCommitsNothing) {
    for (int amount : {0, -1, -4096}) comp.TryFree(amount);
    memory.status.AvailPageFile = 64 * MiB;
    comp.TryFree(10);
    EXPECT_TRUE(memory.commits.empty());
}

TEST_F(AboutCompMemory, RefusedOrFailingCommitIsSwallowed) {
    memory.refuse = true;
    EXPECT_NO_THROW(comp.TryFree(3));
    memory.refuse = false;
    memory.raise = true;
    EXPECT_NO_THROW(comp.TryFree(4));
    EXPECT_EQ(memory.commits.size(), 2u);
    EXPECT_TRUE(memory.releases.empty());
}

// However the commit ends, TryFree runs it in a busy section and hands it a
// keep-alive: the memory system calls it between its steps, nothing is
// acted on meanwhile (a timer that came due, messages posted to a hidden
// window), and it all comes once TryFree has returned, in order.
struct CommitEnd {
    const char* what;
    bool refuse, raise;
    std::size_t releases;
    int goOnCalls;
};

const CommitEnd commitEnds[] = {
    {"the block is released", false, false, 1, 2},
    {"the system refuses the block", true, false, 0, 0},
    {"the commit throws", false, true, 0, 2},
};

class TryFreeBusy : public testing::TestWithParam<CommitEnd> {};

TEST_P(TryFreeBusy, KeepsAliveAndHoldsEverythingBack) {
    using namespace std::chrono_literals;
    FakeMemory memory;
    memory.refuse = GetParam().refuse;
    memory.raise = GetParam().raise;
    TAboutComp comp(nullptr);
    comp.SetMemorySystem(&memory);
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetInterval(10);
    std::vector<unsigned> delivered;
    THandle wnd = AllocateHWnd([&](TMessage& m) {
        if (m.Msg >= FirstPrivateMessage) delivered.push_back(m.Msg);
    });
    bool busyDuring = false;
    memory.duringCommit = [&] {
        busyDuring = Application->Busy();
        PostWindowMessage(wnd, FirstPrivateMessage + 1, 0, 0);
        PostWindowMessage(wnd, FirstPrivateMessage + 2, 0, 0);
        std::this_thread::sleep_for(60ms);  // the timer comes due; the later keep-alives see it
    };
    ASSERT_FALSE(Application->Busy());
    comp.TryFree(5);
    EXPECT_TRUE(busyDuring) << GetParam().what;
    EXPECT_FALSE(Application->Busy()) << GetParam().what;
    EXPECT_TRUE(memory.goOnGiven) << GetParam().what;
    EXPECT_EQ(memory.goOnCalls, GetParam().goOnCalls) << GetParam().what;
    EXPECT_EQ(memory.releases.size(), GetParam().releases) << GetParam().what;
    if (GetParam().releases) {
        EXPECT_EQ(memory.releaseKeepAlives, memory.steps) << GetParam().what;
    }
    EXPECT_EQ(ticks, 0) << GetParam().what;
    EXPECT_TRUE(delivered.empty()) << GetParam().what;
    const auto until = std::chrono::steady_clock::now() + 5s;
    while ((ticks == 0 || delivered.size() < 2) && std::chrono::steady_clock::now() < until) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GT(ticks, 0) << GetParam().what << ": the timer did not tick after the call";
    EXPECT_EQ(delivered, (std::vector<unsigned>{FirstPrivateMessage + 1, FirstPrivateMessage + 2})) << GetParam().what;
    DeallocateHWnd(wnd);
}

INSTANTIATE_TEST_SUITE_P(Table, TryFreeBusy, testing::ValuesIn(commitEnds));

TEST(BusySection, NestsAndEndsWithTheOutermost) {
    ASSERT_FALSE(Application->Busy());
    {
        TBusySection outer;
        {
            TBusySection inner;
            EXPECT_TRUE(Application->Busy());
        }
        EXPECT_TRUE(Application->Busy());
        Application->KeepAlive();
        EXPECT_TRUE(Application->Busy());
    }
    EXPECT_FALSE(Application->Busy());
    Application->EndBusy();  // unbalanced: nothing to end
    EXPECT_FALSE(Application->Busy());
}

TEST(AboutCompDefaults, AfterConstruction) {
    TAboutComp comp(nullptr);
    EXPECT_EQ(comp.Version(), "1.0");
    EXPECT_EQ(comp.Product(), "");
    EXPECT_EQ(comp.Cheia(), unu);
    EXPECT_FALSE(comp.OnlyOne());
    EXPECT_FALSE(comp.TryIconActive());
    EXPECT_FALSE(comp.HideFromTaskBar());
    ASSERT_NE(comp.StreamCript(), nullptr);
    EXPECT_EQ(comp.StreamCript()->Size(), 0);
    ASSERT_NE(comp.TryIcon(), nullptr);
    EXPECT_TRUE(comp.TryIcon()->Empty());
    EXPECT_EQ(comp.FreeMemory(), 0);
    EXPECT_EQ(comp.LabelFreeMemory(), nullptr);
}

}  // namespace
