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
// "max" or too large to mean anything, limits nothing. A level with a
// memory limit may still take that limit less its usage, and no more: swap
// never counts on top of it. Its own fresh pages would be the ones to go to
// swap then, and the kernel does not write them out fast enough: the group's
// out-of-memory killer ends the program first. On v1 a level that accounts
// swap may take no more than memory.memsw.limit_in_bytes less
// memory.memsw.usage_in_bytes either, that limit counting as the level's
// own where it is the tighter. On v2 a page goes to swap only while every
// level of the path allows it: where the least room below memory.swap.max
// is under the free swap of `machine` (the status just read), the machine's
// available memory with only that much swap counts as a limit too, of the
// machine's physical memory.
MemoryLimit Tightest(const std::string& root, const std::string& procSelfCgroup, const MemoryStatus& machine);

}  // namespace os::cgroup
