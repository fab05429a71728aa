// TryFree against the ways of making 256 MiB resident by hand, the look a
// release takes between its steps against one step's work, and one
// RefreshMemory against the bare reads of the kernel files it needs.
// Prints the times, then the ratios.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "AboutComp/AboutComp.h"
#include "os/MemoryStatus.h"
#include "vcl/Forms.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

constexpr int AmountMiB = 256;
constexpr std::size_t Bytes = std::size_t{AmountMiB} << 20;

void TryFree256(benchmark::State& state) {
    TAboutComp comp(nullptr);
    for (auto _ : state) comp.TryFree(AmountMiB);
}

void MmapPopulate256(benchmark::State& state) {
    for (auto _ : state) {
        void* p = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            return;
        }
        if (madvise(p, Bytes, MADV_POPULATE_WRITE) != 0) state.SkipWithError("MADV_POPULATE_WRITE refused");
        benchmark::DoNotOptimize(p);
        munmap(p, Bytes);
    }
}

void NewMemset256(benchmark::State& state) {
    for (auto _ : state) {
        char* p = new char[Bytes];
        std::memset(p, 0, Bytes);
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
        delete[] p;
    }
}

// What a release does between two of its steps: the status read again, the
// group's limit, the rule.
void StepCheck(benchmark::State& state) {
    os::MemorySystem& memory = os::SystemMemory();
    for (auto _ : state) {
        const os::MemoryStatus status = memory.Status();
        benchmark::DoNotOptimize(TAboutComp::MayTakeNext(os::CommitStep, status, memory.GroupLimit(status)));
    }
}

// One step's work: 16 MiB made resident (and given back).
void PopulateStep(benchmark::State& state) {
    const std::size_t step = static_cast<std::size_t>(os::CommitStep);
    for (auto _ : state) {
        void* p = mmap(nullptr, step, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            return;
        }
        if (madvise(p, step, MADV_POPULATE_WRITE) != 0) state.SkipWithError("MADV_POPULATE_WRITE refused");
        munmap(p, step);
    }
}

void RefreshMemory(benchmark::State& state) {
    TAboutComp comp(nullptr);
    for (auto _ : state) comp.RefreshMemory();
}

void ReadFile(const char* path) {
    char buf[8192];
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ssize_t n = read(fd, buf, sizeof buf);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buf);
    close(fd);
}

void BareProcReads(benchmark::State& state) {
    for (auto _ : state) {
        ReadFile("/proc/meminfo");
        ReadFile("/proc/self/status");
    }
}

// Page faults are slow in these VMs: a few iterations of the big ones are enough.
BENCHMARK(TryFree256)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(MmapPopulate256)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(NewMemset256)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(StepCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(PopulateStep)->Iterations(64)->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareProcReads)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's real time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations == 0) continue;
            std::string name = r.benchmark_name();
            name = name.substr(0, name.find('/'));
            seconds[name] = r.real_accumulated_time / static_cast<double>(r.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Ratio(const char* what, const char* a, const char* b) const {
        auto x = seconds.find(a), y = seconds.find(b);
        if (x == seconds.end() || y == seconds.end() || y->second <= 0) return;
        std::printf("  %-44s %8.2f\n", what, x->second / y->second);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // TryFree with its keep-alive in place: the application handles its
    // events between the steps, as in the program (offscreen without a display).
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application->Initialize(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (real time; below 1 is faster):\n");
    reporter.Ratio("TryFree(256) / mmap + MADV_POPULATE_WRITE", "TryFree256", "MmapPopulate256");
    reporter.Ratio("TryFree(256) / new[] + memset", "TryFree256", "NewMemset256");
    reporter.Ratio("look between steps / one 16 MiB step", "StepCheck", "PopulateStep");
    reporter.Ratio("RefreshMemory / bare reads of its /proc files", "RefreshMemory", "BareProcReads");
    benchmark::Shutdown();
    return 0;
}
