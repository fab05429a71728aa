// The memory limit of the control groups a process runs in, read from the
// cgroup file system (v2 memory.max / memory.current and memory.swap.*,
// v1 memory.limit_in_bytes / memory.usage_in_bytes and memory.memsw.*).
#pragma once

#include <cstdint>
#include <string>

#include "os/MemoryStatus.h"

namespace os::cgroup {

// The tightest limit of the groups named in `procSelfCgroup` (the text of
// /proc/self/cgroup) and each of their ancestors, their files under `root`
// (/sys/fs/cgroup). A group without a readable limit, or whose limit is
// "max" or too large to mean anything, limits nothing. Of `swapFree`, the
// machine's free swap, only what the group may still use counts as
// available, as swap does for the machine: on v2 no more than the least
// room below memory.swap.max of any level of the path (none at a level
// whose memory.swap.max is 0); on v1 none when the group's
// memory.swappiness is 0, and where swap is accounted no more than
// memory.memsw.limit_in_bytes leaves, memory and swap together: that limit
// counts as the group's own then, when it is the tighter.
MemoryLimit Tightest(const std::string& root, const std::string& procSelfCgroup, std::uint64_t swapFree);

}  // namespace os::cgroup
