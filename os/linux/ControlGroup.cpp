#include "os/linux/ControlGroup.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace os::cgroup {
namespace {

// Values from here on stand for "no limit": v1 writes its "unlimited" as
// the largest page-aligned signed 64-bit number.
constexpr std::uint64_t Unlimited = std::uint64_t{1} << 62;

// ReadCount sets its output only with Value; malformed text counts as Missing.
enum class Read { Missing, NoLimit, Value };

// A file holding one count, or "max".
Read ReadCount(const std::string& path, std::uint64_t& value) {
    std::ifstream in(path);
    std::string word;
    if (!in || !(in >> word) || word.empty()) return Read::Missing;
    if (word == "max") return Read::NoLimit;
    std::uint64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return Read::Missing;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so the next line cannot wrap; a count beyond 64 bits means no
        // limit.
        if (v > (UINT64_MAX - digit) / 10) return Read::NoLimit;
        v = v * 10 + digit;
    }
    if (v >= Unlimited) return Read::NoLimit;
    value = v;
    return Read::Value;
}

// What is left below a limit: `limitFile` less `usageFile`, nothing when
// the group is at or over it; none when the group sets no such limit, or
// its usage cannot be read (which leaves nothing to judge by, unless
// `unreadUsage` says what to take then).
std::optional<std::uint64_t> Room(const std::string& dir, const char* limitFile, const char* usageFile,
                                  std::uint64_t* limitOut = nullptr,
                                  std::optional<std::uint64_t> unreadUsage = std::nullopt) {
    std::uint64_t limit = 0, usage = 0;
    if (ReadCount(dir + "/" + limitFile, limit) != Read::Value) return std::nullopt;
    if (ReadCount(dir + "/" + usageFile, usage) != Read::Value) {
        if (!unreadUsage) return std::nullopt;
        usage = *unreadUsage;
    }
    if (limitOut) *limitOut = limit;
    return limit > usage ? limit - usage : 0;
}

// "/a/b" -> "/a/b", "/a", "/"; the group itself first.
std::vector<std::string> SelfAndAncestors(std::string path) {
    if (path.empty() || path[0] != '/') path = "/" + path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::vector<std::string> groups{path};
    while (path.size() > 1) {
        const std::size_t slash = path.find_last_of('/');
        // For "/a" the slash is at 0 and the parent must be "/", which also ends the loop.
        path = slash == 0 ? "/" : path.substr(0, slash);
        groups.push_back(path);
    }
    return groups;
}

std::string Join(const std::string& dir, const std::string& group) { return group == "/" ? dir : dir + group; }

// The tightest of the levels seen so far.
struct Narrowest {
    MemoryLimit Best;
    void Consider(std::uint64_t limit, std::uint64_t available) {
        if (Best.Limit == 0 || available < Best.Available) Best = {limit, available};
    }
};

// cgroup v2: each level's memory.max less memory.current; swap never counts
// above it (see Tightest). The machine's figure counts its free swap, but a
// page goes to swap only while every level of the path allows it
// (memory.swap.max above memory.swap.current): where the least room of them
// is below what the machine has free, the machine's memory counts with only
// that much swap, its own reserve kept.
void V2(const std::vector<std::string>& levels, const MemoryStatus& machine, Narrowest& out) {
    const std::uint64_t swapFree =
        machine.AvailPageFile > machine.AvailPhys ? machine.AvailPageFile - machine.AvailPhys : 0;
    std::uint64_t swap = swapFree;
    for (const std::string& dir : levels)
        // A swap limit of 0 means no swap, whatever its use reads.
        if (const auto room = Room(dir, "memory.swap.max", "memory.swap.current", nullptr, 0))
            swap = std::min(swap, *room);
    if (swap < swapFree) out.Consider(machine.TotalPhys, machine.AvailPhys + swap);
    for (const std::string& dir : levels) {
        std::uint64_t limit = 0;
        if (const auto room = Room(dir, "memory.max", "memory.current", &limit)) out.Consider(limit, *room);
    }
}

// cgroup v1: each level holds at most memory.limit_in_bytes in memory and,
// where swap is accounted (memory.memsw.*), at most
// memory.memsw.limit_in_bytes in memory and swap together; the tighter room
// of the two is the level's, swap never counting above its memory limit
// (see Tightest).
void V1(const std::vector<std::string>& levels, Narrowest& out) {
    for (const std::string& dir : levels) {
        std::uint64_t memLimit = 0, memswLimit = 0;
        const auto memory = Room(dir, "memory.limit_in_bytes", "memory.usage_in_bytes", &memLimit);
        const auto memsw = Room(dir, "memory.memsw.limit_in_bytes", "memory.memsw.usage_in_bytes", &memswLimit);
        if (memsw && (!memory || *memsw < *memory))
            out.Consider(memswLimit, *memsw);
        else if (memory)
            out.Consider(memLimit, *memory);
    }
}

std::vector<std::string> Dirs(const std::string& base, const std::string& path) {
    std::vector<std::string> dirs;
    for (const std::string& group : SelfAndAncestors(path)) dirs.push_back(Join(base, group));
    return dirs;
}

}  // namespace

MemoryLimit Tightest(const std::string& root, const std::string& procSelfCgroup, const MemoryStatus& machine) {
    Narrowest tightest;
    std::istringstream lines(procSelfCgroup);
    std::string line;
    while (std::getline(lines, line)) {
        // hierarchy-ID:controllers:path; the path may itself hold colons.
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) {
            // v2, mounted on its own or, on hybrid systems, under unified/.
            V2(Dirs(root, path), machine, tightest);
            V2(Dirs(root + "/unified", path), machine, tightest);
            continue;
        }
        std::istringstream names(controllers);
        std::string name;
        while (std::getline(names, name, ','))
            if (name == "memory") V1(Dirs(root + "/memory", path), tightest);
    }
    return tightest.Best;
}

}  // namespace os::cgroup
