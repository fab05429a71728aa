// The memory limit of the control groups a process runs in, read from the
// cgroup file system (v2 memory.max / memory.current, v1
// memory.limit_in_bytes / memory.usage_in_bytes).
#pragma once

#include <cstdint>
#include <string>

#include "os/MemoryStatus.h"

namespace os::cgroup {

// The tightest limit of the groups named in `procSelfCgroup` (the text of
// /proc/self/cgroup) and each of their ancestors, their files under `root`
// (/sys/fs/cgroup). A group without a readable limit, or whose limit is
// "max" or too large to mean anything, limits nothing. Swap the group may
// still use (v2 memory.swap.max less memory.swap.current, no more than
// `swapFree`; all of `swapFree` when swap is not limited) counts as
// available, as it does for the machine.
MemoryLimit Tightest(const std::string& root, const std::string& procSelfCgroup, std::uint64_t swapFree);

}  // namespace os::cgroup
