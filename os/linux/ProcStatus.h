// The machine's memory status as /proc shows it.
#pragma once

#include <cstdint>
#include <string>

#include "os/MemoryStatus.h"

namespace os::proc {

// The status from `root`/meminfo and `root`/self/status (root is /proc for
// the running system), with the process's user address space
// `totalVirtual`:
//   TotalPhys      MemTotal
//   AvailPhys      MemAvailable; on kernels without it (before 3.14)
//                  MemFree + Buffers + Cached
//   TotalPageFile  MemTotal + SwapTotal
//   AvailPageFile  AvailPhys + SwapFree
//   AvailVirtual   totalVirtual - VmSize
// A figure that is missing, not a whole number of kB or above 4 EiB counts
// as missing: without MemTotal nothing of the machine is known (its
// figures are 0), missing swap is none, a missing VmSize leaves all of
// totalVirtual available. What is available is capped at its total.
MemoryStatus ReadStatus(const std::string& root, std::uint64_t totalVirtual);

}  // namespace os::proc
