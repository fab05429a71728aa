// The control-group memory limit, read from a tree of cgroup files that the
// test lays out itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "os/linux/ControlGroup.h"

namespace {

constexpr std::uint64_t MiB = 1048576;
constexpr std::uint64_t GiB = 1024 * MiB;

// One entry of the fake tree. Both pointers are borrowed: they point at string literals or into
// the namespace-level strings such as G4, which live until the program ends, so a temporary's
// c_str() must not be stored here.
struct File {
    const char* Path;  // below the root; a Content of nullptr makes a directory there
    // Written byte for byte with no newline added, so the table can hold both "max" and "max\n"
    // and thereby check that a trailing newline makes no difference.
    const char* Content;
};

// One row of the table: a tree, the process's place in it, the machine's free swap, and the
// expected answer. Rows are initialised by position, and the last three fields share one integer
// type, so swapping two of them would still compile.
struct Case {
    const char* Name;
    // What is left out matters as much as what is listed: in the malformed-files case, "third" has
    // a memory.max of 2 GiB but no memory.current, and is expected to limit nothing.
    std::vector<File> Files;
    // In the format of /proc/self/cgroup, one "id:controllers:path" line per hierarchy. "0::/app"
    // places the process in the v2 group app; "11:memory:/docker/abc" places it in a v1 memory
    // group, whose files the cases lay below memory/.
    const char* ProcSelfCgroup;
    // Matters where a v2 group allows less swap than this. With 1 GiB free, a swap.max of 512 MiB
    // and 256 MiB of it used, 256 MiB of room is left, so the expected limit is the machine's 16
    // GiB with 8 GiB + 256 MiB available. With swap.max at 4 GiB the room is 3840 MiB, more than
    // the free swap, and no limit is expected.
    std::uint64_t SwapFree;
    std::uint64_t Limit;  // 0: no limit found
    // Compared only when Limit is not 0; the zeros in the rows without a limit are just fillers.
    std::uint64_t Available;
};

// Gives plain decimal digits, the form in which the cgroup files hold byte counts.
std::string N(std::uint64_t v) { return std::to_string(v); }

// The machine the cases run on: 16 GiB, 8 of them available, and each
// case's free swap.
constexpr std::uint64_t MachinePhys = 16 * GiB, MachineAvail = 8 * GiB;
// The page-file figures are physical memory plus swap, and the swap is taken to be wholly unused:
// 1 GiB of it gives a total of 17 GiB with 9 GiB available. The virtual-memory fields are not set
// here.
os::MemoryStatus Machine(std::uint64_t swapFree) {
    os::MemoryStatus s;
    s.TotalPhys = MachinePhys;
    s.AvailPhys = MachineAvail;
    s.TotalPageFile = MachinePhys + swapFree;
    s.AvailPageFile = MachineAvail + swapFree;
    return s;
}

// These must stay above Cases in this file. Cases stores their c_str() pointers while it is being
// initialised, and objects in one source file are initialised in the order they are defined.
// V1Unlimited is 2^63 - 4096, the largest signed 64-bit value rounded down to a 4 KiB page.
const std::string G4 = N(4 * GiB), G1 = N(1 * GiB), G2 = N(2 * GiB), G3 = N(3 * GiB), M512 = N(512 * MiB),
                  M256 = N(256 * MiB), M768 = N(768 * MiB), M1280 = N(1280 * MiB), M1152 = N(1152 * MiB),
                  V1Unlimited = "9223372036854771712";

// The tightest limit is the one with the least room left, not the lowest number, and Limit and
// Available come from that same limit. Take a v1 group with a 1 GiB memory limit and 512 MiB used,
// and a memsw limit of 1280 MiB with 1152 MiB used: the rooms are 512 and 128 MiB, so 1280 and 128
// MiB are expected. On equal room the memory limit is expected: in "v1 limits on a parent level
// only" both leave 512 MiB, and the answer is 1 GiB, not 1280 MiB.
const Case Cases[] = {
    {"v2 group with a limit",
     {{"app/memory.max", G4.c_str()}, {"app/memory.current", G1.c_str()}},
     "0::/app\n",
     0,
     4 * GiB,
     3 * GiB},
    {"v2 max is no limit", {{"app/memory.max", "max\n"}, {"app/memory.current", G1.c_str()}}, "0::/app\n", 0, 0, 0},
    {"v2 the tightest of nested groups wins",
     {{"slice/memory.max", G2.c_str()},
      {"slice/memory.current", G1.c_str()},
      {"slice/app/memory.max", G4.c_str()},
      {"slice/app/memory.current", M512.c_str()}},
     "0::/slice/app\n",
     0,
     2 * GiB,
     1 * GiB},
    {"v2 an ancestor without a limit does not hide the group's",
     {{"slice/memory.max", "max"},
      {"slice/memory.current", G3.c_str()},
      {"slice/app/memory.max", G2.c_str()},
      {"slice/app/memory.current", M512.c_str()}},
     "0::/slice/app\n",
     0,
     2 * GiB,
     2 * GiB - 512 * MiB},
    {"v2 the namespace root's own files count",
     {{"memory.max", G2.c_str()}, {"memory.current", G1.c_str()}},
     "0::/\n",
     0,
     2 * GiB,
     1 * GiB},
    {"v2 free swap does not count above memory.max",
     {{"app/memory.max", G4.c_str()}, {"app/memory.current", G1.c_str()}},
     "0::/app\n",
     1 * GiB,
     4 * GiB,
     3 * GiB},
    {"v2 nor does the room below swap.max",
     {{"app/memory.max", G4.c_str()},
      {"app/memory.current", G1.c_str()},
      {"app/memory.swap.max", G2.c_str()},
      {"app/memory.swap.current", "0"}},
     "0::/app\n",
     4 * GiB,
     4 * GiB,
     3 * GiB},
    {"v2 swap.max below the free swap: the machine's memory with that much swap",
     {{"app/memory.max", "max\n"},
      {"app/memory.current", G1.c_str()},
      {"app/memory.swap.max", M512.c_str()},
      {"app/memory.swap.current", M256.c_str()}},
     "0::/app\n",
     1 * GiB,
     MachinePhys,
     MachineAvail + 256 * MiB},
    {"v2 swap.max above the free swap changes nothing",
     {{"app/memory.max", "max\n"},
      {"app/memory.current", G1.c_str()},
      {"app/memory.swap.max", G4.c_str()},
      {"app/memory.swap.current", M256.c_str()}},
     "0::/app\n",
     1 * GiB,
     0,
     0},
    {"v2 a group over its limit has nothing left",
     {{"app/memory.max", G1.c_str()}, {"app/memory.current", G2.c_str()}, {"app/memory.swap.max", "0"}},
     "0::/app\n",
     1 * GiB,
     1 * GiB,
     0},
    {"v2 on a hybrid system, under unified/",
     {{"unified/app/memory.max", G2.c_str()}, {"unified/app/memory.current", G1.c_str()}},
     "0::/app\n",
     0,
     2 * GiB,
     1 * GiB},
    {"v1 memory controller",
     {{"memory/docker/abc/memory.limit_in_bytes", G2.c_str()},
      {"memory/docker/abc/memory.usage_in_bytes", M512.c_str()}},
     "12:cpu,cpuacct:/docker/abc\n11:memory:/docker/abc\n0::/\n",
     0,
     2 * GiB,
     2 * GiB - 512 * MiB},
    {"v1 unlimited is the largest page-aligned number",
     {{"memory/user/memory.limit_in_bytes", "9223372036854771712\n"},
      {"memory/user/memory.usage_in_bytes", M512.c_str()}},
     "5:memory:/user\n",
     0,
     0,
     0},
    {"v2 swap counts only as far as every level allows it: an ancestor with swap.max 0",
     {{"slice/memory.swap.max", "0"},
      {"slice/memory.swap.current", "0"},
      {"slice/app/memory.max", "max"},
      {"slice/app/memory.current", M512.c_str()},
      {"slice/app/memory.swap.max", "max"},
      {"slice/app/memory.swap.current", "0"}},
     "0::/slice/app\n",
     4 * GiB,
     MachinePhys,
     MachineAvail},
    {"v2 the least swap room of the path counts, not the group's own",
     {{"slice/memory.swap.max", M512.c_str()},
      {"slice/memory.swap.current", M256.c_str()},
      {"slice/app/memory.max", "max"},
      {"slice/app/memory.current", M512.c_str()},
      {"slice/app/memory.swap.max", G4.c_str()},
      {"slice/app/memory.swap.current", "0"}},
     "0::/slice/app\n",
     4 * GiB,
     MachinePhys,
     MachineAvail + 256 * MiB},
    {"v2 a limit on a parent level only, with the leaf's swap.max 0",
     {{"slice/memory.max", G1.c_str()},
      {"slice/memory.current", M256.c_str()},
      {"slice/app/memory.max", "max"},
      {"slice/app/memory.current", M256.c_str()},
      {"slice/app/memory.swap.max", "0"},
      {"slice/app/memory.swap.current", "0"}},
     "0::/slice/app\n",
     4 * GiB,
     1 * GiB,
     768 * MiB},
    {"v2 swap.max 0 is no swap even when its use cannot be read",
     {{"app/memory.swap.max", "0\n"}},
     "0::/app\n",
     4 * GiB,
     MachinePhys,
     MachineAvail},
    {"v2 swap.max max everywhere leaves the machine's free swap to the machine",
     {{"slice/memory.swap.max", "max\n"},
      {"slice/memory.swap.current", "0"},
      {"slice/app/memory.max", "max\n"},
      {"slice/app/memory.current", G1.c_str()},
      {"slice/app/memory.swap.max", "max\n"},
      {"slice/app/memory.swap.current", "0"}},
     "0::/slice/app\n",
     512 * MiB,
     0,
     0},
    {"v1 free swap does not count above the memory limit, whatever memsw leaves",
     {{"memory/app/memory.limit_in_bytes", G1.c_str()},
      {"memory/app/memory.usage_in_bytes", M256.c_str()},
      {"memory/app/memory.memsw.limit_in_bytes", M1280.c_str()},
      {"memory/app/memory.memsw.usage_in_bytes", M256.c_str()},
      {"memory/app/memory.swappiness", "60"}},
     "4:memory:/app\n",
     4 * GiB,
     1 * GiB,
     768 * MiB},
    {"v1 a fresh group of 512 MiB, 768 MiB with swap, 1 GiB of free swap: its memory limit",
     {{"memory/app/memory.limit_in_bytes", M512.c_str()},
      {"memory/app/memory.usage_in_bytes", "0"},
      {"memory/app/memory.memsw.limit_in_bytes", M768.c_str()},
      {"memory/app/memory.memsw.usage_in_bytes", "0"},
      {"memory/app/memory.swappiness", "60"}},
     "4:memory:/app\n",
     1 * GiB,
     512 * MiB,
     512 * MiB},
    {"v1 memsw already full of swapped pages: less room than the memory limit shows",
     {{"memory/app/memory.limit_in_bytes", G1.c_str()},
      {"memory/app/memory.usage_in_bytes", M512.c_str()},
      {"memory/app/memory.memsw.limit_in_bytes", M1280.c_str()},
      {"memory/app/memory.memsw.usage_in_bytes", M1152.c_str()}},
     "4:memory:/app\n",
     4 * GiB,
     1280 * MiB,
     128 * MiB},
    {"v1 memsw accounted but unlimited: the memory limit",
     {{"memory/app/memory.limit_in_bytes", G1.c_str()},
      {"memory/app/memory.usage_in_bytes", M256.c_str()},
      {"memory/app/memory.memsw.limit_in_bytes", V1Unlimited.c_str()},
      {"memory/app/memory.memsw.usage_in_bytes", M256.c_str()}},
     "4:memory:/app\n",
     1 * GiB,
     1 * GiB,
     768 * MiB},
    {"v1 no swap accounting: the memory limit",
     {{"memory/app/memory.limit_in_bytes", G1.c_str()},
      {"memory/app/memory.usage_in_bytes", M256.c_str()},
      {"memory/app/memory.swappiness", "60"}},
     "4:memory:/app\n",
     512 * MiB,
     1 * GiB,
     768 * MiB},
    {"v1 swappiness 0: the memory limit, as with any other",
     {{"memory/app/memory.limit_in_bytes", G1.c_str()},
      {"memory/app/memory.usage_in_bytes", M256.c_str()},
      {"memory/app/memory.memsw.limit_in_bytes", G4.c_str()},
      {"memory/app/memory.memsw.usage_in_bytes", M256.c_str()},
      {"memory/app/memory.swappiness", "0\n"}},
     "4:memory:/app\n",
     4 * GiB,
     1 * GiB,
     768 * MiB},
    {"v1 memsw below the memory limit binds",
     {{"memory/app/memory.limit_in_bytes", G2.c_str()},
      {"memory/app/memory.usage_in_bytes", "0"},
      {"memory/app/memory.memsw.limit_in_bytes", G1.c_str()},
      {"memory/app/memory.memsw.usage_in_bytes", "0"}},
     "4:memory:/app\n",
     4 * GiB,
     1 * GiB,
     1 * GiB},
    {"v1 limits on a parent level only",
     {{"memory/limits/memory.limit_in_bytes", G1.c_str()},
      {"memory/limits/memory.usage_in_bytes", M512.c_str()},
      {"memory/limits/memory.memsw.limit_in_bytes", M1280.c_str()},
      {"memory/limits/memory.memsw.usage_in_bytes", M768.c_str()},
      {"memory/limits/app/memory.limit_in_bytes", V1Unlimited.c_str()},
      {"memory/limits/app/memory.usage_in_bytes", M256.c_str()},
      {"memory/limits/app/memory.memsw.limit_in_bytes", V1Unlimited.c_str()},
      {"memory/limits/app/memory.memsw.usage_in_bytes", M256.c_str()},
      {"memory/limits/app/memory.swappiness", "60"}},
     "4:memory:/limits/app\n",
     4 * GiB,
     1 * GiB,
     512 * MiB},
    {"v1 memsw room on a parent level below its memory room",
     {{"memory/limits/memory.limit_in_bytes", G1.c_str()},
      {"memory/limits/memory.usage_in_bytes", M512.c_str()},
      {"memory/limits/memory.memsw.limit_in_bytes", M1280.c_str()},
      {"memory/limits/memory.memsw.usage_in_bytes", M1152.c_str()},
      {"memory/limits/app/memory.usage_in_bytes", M256.c_str()},
      {"memory/limits/app/memory.memsw.usage_in_bytes", M256.c_str()}},
     "4:memory:/limits/app\n",
     4 * GiB,
     1280 * MiB,
     128 * MiB},
    {"v1 a level with a memsw limit only",
     {{"memory/app/memory.usage_in_bytes", M512.c_str()},
      {"memory/app/memory.memsw.limit_in_bytes", G2.c_str()},
      {"memory/app/memory.memsw.usage_in_bytes", M512.c_str()}},
     "4:memory:/app\n",
     4 * GiB,
     2 * GiB,
     1536 * MiB},
    {"unreadable or malformed files limit nothing",
     {{"app/memory.max", nullptr},
      {"app/memory.current", G1.c_str()},
      {"other/memory.max", "lots"},
      {"other/memory.current", G1.c_str()},
      {"third/memory.max", G2.c_str()}},
     "0::/app\n0::/other\n0::/third\n",
     0,
     0,
     0},
    {"a number too large for 64 bits is no limit",
     {{"app/memory.max", "99999999999999999999999"}, {"app/memory.current", G1.c_str()}},
     "0::/app\n",
     0,
     0,
     0},
    {"no cgroup lines, or garbage, limit nothing",
     {{"memory.max", G1.c_str()}, {"memory.current", "0"}},
     "garbage\n\n7\n",
     0,
     0,
     0},
};

// Gives each case a directory of its own, so files laid for one case cannot show up in another.
class ControlGroupLimit : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X's, so this has to be a writable array, not
        // a pointer to a literal.
        char tmpl[] = "/tmp/cgroup-test-XXXXXX";
        // A fatal failure in SetUp makes gtest skip the test body, but TearDown still runs, then
        // with FRoot empty.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        FRoot = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + FRoot + "'").c_str()); }

    // Creates one entry together with its parent directories. A failed ASSERT returns from Lay
    // only: the loop in the test goes on to the next file, and the test is still reported as
    // failed.
    void Lay(const File& f) {
        const std::string path = FRoot + "/" + f.Path;
        // Several files share a directory, and root-level ones such as memory.max have FRoot
        // itself as parent, hence -p, which accepts directories that exist. The path stands in
        // single quotes in the shell command, so a Path must not contain one.
        ASSERT_EQ(std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str()), 0);
        if (!f.Content) {
            // A directory in the file's place cannot be read as a file even by root, whom
            // permission bits would not stop.
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
            return;
        }
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the limit is read.
        std::ofstream(path) << f.Content;
    }

    // Has no trailing slash; Lay adds the separator.
    std::string FRoot;
};

// Runs once per row. The whole tree has to be laid before Tightest is called, since that call
// reads it.
TEST_P(ControlGroupLimit, Table) {
    const Case& c = GetParam();
    for (const File& f : c.Files) Lay(f);
    const os::MemoryLimit limit = os::cgroup::Tightest(FRoot, c.ProcSelfCgroup, Machine(c.SwapFree));
    EXPECT_EQ(limit.Limit, c.Limit);
    if (c.Limit) {
        EXPECT_EQ(limit.Available, c.Available);
    }
}

// gtest accepts only letters, digits and underscores in a parameter name and requires each to be
// unique, so "v2 max is no limit" becomes "v2maxisnolimit". Two rows whose names differ only in
// spaces or punctuation would collide. The cast is needed because isalnum is undefined for
// negative char values.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.Name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

// The tests appear as Trees/ControlGroupLimit.Table/v2groupwithalimit and so on, which is the form
// a test filter needs.
INSTANTIATE_TEST_SUITE_P(Trees, ControlGroupLimit, ::testing::ValuesIn(Cases), CaseName);

// A plain TEST derives from ::testing::Test, not from the fixture class above, so no temporary
// directory is made here.
TEST(ControlGroupLimit, NoTreeAtAllLimitsNothing) {
    // Names both a v2 and a v1 memory group, so neither kind may report a limit when its files are
    // absent; nor may the machine's 1 GiB of free swap lead to one.
    const os::MemoryLimit limit =
        os::cgroup::Tightest("/nonexistent-cgroup-root", "0::/a/b\n3:memory:/a\n", Machine(GiB));
    EXPECT_EQ(limit.Limit, 0u);
}

}  // namespace
