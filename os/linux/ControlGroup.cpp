/*
 * Turns the text of /proc/self/cgroup into the one limit that leaves the process least room.
 * Tightest splits each line into controllers and path, and SelfAndAncestors expands the path,
 * since a parent's limit binds its children too. GroupOf combines the counts that ReadCount parses
 * for one directory. Directories that do not exist drop out there, so v1, v2 and hybrid layouts
 * are all tried without first detecting which is mounted.
 */
#include "os/linux/ControlGroup.h"

#include <algorithm>
#include <fstream>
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

// One group's limit, or false when it sets none.
bool GroupOf(const std::string& dir, bool v2, std::uint64_t swapFree, MemoryLimit& out) {
    std::uint64_t limit = 0, usage = 0;
    if (ReadCount(dir + (v2 ? "/memory.max" : "/memory.limit_in_bytes"), limit) != Read::Value) return false;
    if (ReadCount(dir + (v2 ? "/memory.current" : "/memory.usage_in_bytes"), usage) != Read::Value) return false;
    std::uint64_t swap = swapFree;
    if (v2) {
        std::uint64_t swapMax = 0, swapUsed = 0;
        if (ReadCount(dir + "/memory.swap.max", swapMax) == Read::Value) {
            if (ReadCount(dir + "/memory.swap.current", swapUsed) != Read::Value) swapUsed = 0;
            // With 500 free on the machine, a maximum of 300 and 100 used, 200 remain; usage above
            // the maximum gives 0 instead of wrapping.
            swap = std::min(swapFree, swapMax > swapUsed ? swapMax - swapUsed : 0);
        }
    }
    out.Limit = limit;
    out.Available = (limit > usage ? limit - usage : 0) + swap;
    return true;
}

}  // namespace

MemoryLimit Tightest(const std::string& root, const std::string& procSelfCgroup, std::uint64_t swapFree) {
    MemoryLimit tightest;
    const auto consider = [&](const std::string& dir, bool v2) {
        MemoryLimit group;
        // Room left decides, not the limit's size: 8 GiB with 1 GiB available beats 2 GiB with 1.5
        // GiB available.
        if (GroupOf(dir, v2, swapFree, group) && (tightest.Limit == 0 || group.Available < tightest.Available))
            tightest = group;
    };
    std::istringstream lines(procSelfCgroup);
    std::string line;
    while (std::getline(lines, line)) {
        // hierarchy-ID:controllers:path; the path may itself hold colons.
        const std::size_t first = line.find(':');
        // A missing first colon is passed on as npos, because npos + 1 would wrap to 0.
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        // "0::/a" has its colons at 1 and 2, which leaves this list empty.
        if (controllers.empty()) {
            // v2, mounted on its own or, on hybrid systems, under unified/.
            for (const std::string& group : SelfAndAncestors(path)) {
                consider(Join(root, group), true);
                consider(Join(root + "/unified", group), true);
            }
            continue;
        }
        std::istringstream names(controllers);
        std::string name;
        while (std::getline(names, name, ','))
            if (name == "memory")
                for (const std::string& group : SelfAndAncestors(path)) consider(Join(root + "/memory", group), false);
    }
    return tightest;
}

}  // namespace os::cgroup
