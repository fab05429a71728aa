// The memory figures and the freeing of memory.
#include <algorithm>
#include <functional>

#include "AboutComp/AboutComp.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace {

constexpr std::uint64_t MiB = 1048576;

String Figure(const char* prefix, const String& value) { return prefix + value + " Mb"; }

void SetFigure(TLabel* label, const char* prefix, const String& value) {
    if (label) label->SetCaption(Figure(prefix, value));
}

const char* const TotalMemPrefix = "Total Memory  : ";
const char* const TotalMemVPrefix = "Total MemoryV : ";
const char* const FreeMemoryPrefix = "Ridi  Zurory  : ";
const char* const SwapOcupiedPrefix = "Swap file     : ";
const char* const FreeHardPrefix = "Avail. page   : ";
const char* const DiskUsagePrefix = "Disk usage    : ";

// What can be had of `available` while a reserve of the larger of 2% of
// `total` and 128 MiB stays free.
std::uint64_t AboveReserve(std::uint64_t available, std::uint64_t total) {
    const std::uint64_t reserve = std::max<std::uint64_t>(total / 50, 128 * MiB);
    return available > reserve ? available - reserve : 0;
}

}  // namespace

std::int64_t TAboutComp::BytesToMiB(std::uint64_t bytes) {
    const long double mib = static_cast<long double>(bytes) / static_cast<long double>(MiB) + 0.4999L;
    return static_cast<std::int64_t>(mib);
}

void TAboutComp::RefreshMemory() {
    FMemoryStatus = FMemory->Status();
    const os::MemoryStatus& s = FMemoryStatus;
    FTotalMem = BytesToMiB(s.TotalPhys);
    FTotalMemV = BytesToMiB(s.TotalVirtual - s.AvailVirtual);
    FFreeMemory = BytesToMiB(s.AvailPhys);
    FSwapOcupied = BytesToMiB(s.TotalPageFile - s.AvailPageFile);
    FFreeHard = BytesToMiB(s.AvailPageFile);
    FDiskUsage = BytesToMiB(s.TotalVirtual);

    SetFigure(FLabelTotalMem, TotalMemPrefix, IntToStr(FTotalMem));
    SetFigure(FLabelTotalMemV, TotalMemVPrefix, IntToStr(FTotalMemV));
    SetFigure(FLabelFreeMemory, FreeMemoryPrefix, IntToStr(FFreeMemory));
    SetFigure(FLabelSwapOcupied, SwapOcupiedPrefix, IntToStr(FSwapOcupied));
    SetFigure(FLabelFreeHard, FreeHardPrefix, IntToStr(FFreeHard));
    SetFigure(FLabelDiskUsage, DiskUsagePrefix, FloatToStr(static_cast<long double>(FDiskUsage)));
}

std::vector<String> TAboutComp::FigureLines() const {
    return {Figure(TotalMemPrefix, IntToStr(FTotalMem)),
            Figure(FreeMemoryPrefix, IntToStr(FFreeMemory)),
            Figure(SwapOcupiedPrefix, IntToStr(FSwapOcupied)),
            Figure(FreeHardPrefix, IntToStr(FFreeHard)),
            Figure(DiskUsagePrefix, FloatToStr(static_cast<long double>(FDiskUsage))),
            Figure(TotalMemVPrefix, IntToStr(FTotalMemV))};
}

// Each figure is at most the count it is part of: the physical memory, the
// commit limit or the address space. A line is widest with the most digits
// that count allows, each the font's widest digit.
int TAboutComp::WidestFigureWidth(const TFont& font) {
    os::MemoryStatus s;
    try {
        s = FMemory->Status();
    } catch (...) {
        return 0;
    }
    char widest = '0';
    int digitWidth = 0;
    for (char d = '0'; d <= '9'; ++d) {
        const int w = TextExtent(font, String(1, d)).cx;
        if (w > digitWidth) digitWidth = w, widest = d;
    }
    const struct {
        const char* Prefix;
        std::uint64_t Bound;
    } lines[] = {
        {TotalMemPrefix, s.TotalPhys},     {FreeMemoryPrefix, s.TotalPhys},   {SwapOcupiedPrefix, s.TotalPageFile},
        {FreeHardPrefix, s.TotalPageFile}, {DiskUsagePrefix, s.TotalVirtual}, {TotalMemVPrefix, s.TotalVirtual},
    };
    int width = 0;
    for (const auto& line : lines) {
        const std::size_t digits = IntToStr(BytesToMiB(line.Bound)).size();
        width = std::max(width, TextExtent(font, line.Prefix + String(digits, widest) + " Mb").cx);
    }
    return width;
}

// The block is limited to what the system can still back (its commit limit
// less what is committed), less a reserve: the larger of 2% of physical
// memory and 128 MiB. Without the limit, a system that over-commits hands
// out the block and then, while its pages are touched, ends this or another
// program to find the memory; the reserve keeps the kernel's own reclaim
// and page-cache needs, and the other programs' next allocations, served.
// A memory control group gets the same rule within its own limit: once it
// is full the kernel ends one of its members, whatever the machine has.
// "What can still be backed" is AvailPageFile as each system reports it:
// on Windows the commit the system (or the process's job) still allows, on
// Linux MemAvailable and free swap.
//
// The rule holds for the whole release, not only at its start: other
// programs allocate meanwhile, and a release takes seconds. So it is read
// again before every step, with the block taken so far already counted by
// the system as in use: as soon as the next step would reach into the
// reserve the release stops and gives back what it holds. Its purpose is
// to make others give pages back, never to take memory they need.
namespace {

std::uint64_t Headroom(const os::MemoryStatus& status, const os::MemoryLimit& group) {
    std::uint64_t backed = AboveReserve(status.AvailPageFile, status.TotalPhys);
    if (group.Limit > 0) backed = std::min(backed, AboveReserve(group.Available, group.Limit));
    return backed;
}

}  // namespace

std::uint64_t TAboutComp::SafeFreeBytes(int amount, const os::MemoryStatus& status, const os::MemoryLimit& group) {
    if (amount <= 0) return 0;
    const std::uint64_t wanted = static_cast<std::uint64_t>(amount) * MiB;
    return std::min(wanted, Headroom(status, group));
}

bool TAboutComp::MayTakeNext(std::uint64_t next, const os::MemoryStatus& status, const os::MemoryLimit& group) {
    return next <= Headroom(status, group);
}

// A release of many GiB takes a minute: the work runs in a busy section, so
// nothing is acted on until it is done (no tick, no key, no command), and
// keeps the window alive for the system between its steps. Between the
// steps it also reads the status again (one read of the system's figures,
// and of the group's), and stops as above.
void TAboutComp::TryFree(int amount) {
    TBusySection busy;
    const std::function<void()> keepAlive = [] {
        try {
            if (Application) Application->KeepAlive();
        } catch (...) {
        }
    };
    TFreeResult& result = FLastFree;
    result = TFreeResult{};
    result.Amount = amount;
    if (amount > 0) result.Asked = static_cast<std::uint64_t>(amount) * MiB;
    std::uint64_t bytes = 0;
    try {
        const os::MemoryStatus status = FMemory->Status();
        bytes = SafeFreeBytes(amount, status, FMemory->GroupLimit(status));
    } catch (...) {
        if (amount > 0) result.Stop = TFreeResult::SystemRefused;
    }
    result.Allowed = bytes;
    if (bytes == 0) return;
    bool held = false;  // the rule, not the system, ended it
    const std::function<bool(std::uint64_t)> goOn = [this, &keepAlive, &held](std::uint64_t next) {
        keepAlive();
        try {
            const os::MemoryStatus status = FMemory->Status();
            held = !MayTakeNext(next, status, FMemory->GroupLimit(status));
            return !held;
        } catch (...) {
            return false;  // nothing known: take nothing more
        }
    };
    os::Block block;
    try {
        block = FMemory->CommitResident(bytes, goOn);
    } catch (...) {
        block = os::Block{};
    }
    result.Resident = block.Base ? std::min(block.Resident, bytes) : 0;
    result.Stop = result.Resident == result.Asked ? TFreeResult::Whole
                  : held                          ? TFreeResult::Pressure
                  : result.Resident < bytes       ? TFreeResult::SystemRefused
                                                  : TFreeResult::Limited;
    if (!block.Base) return;
    try {
        FMemory->Release(block, keepAlive);
    } catch (...) {
    }
}
