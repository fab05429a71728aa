// A release of memory by the component itself, on the system's own memory,
// for the tests that release while others allocate:
//
//   Releaser AMOUNT_MIB LOG HANDOVER_STEP GOFILE
//
// Calls TryFree(AMOUNT_MIB). Before its HANDOVER_STEP-th look at the
// system between steps the release waits until GOFILE exists (a minute at
// most): the test lets another program allocate meanwhile, as a program
// faster than the release would, and then the release looks. LOG gets a
// line per event with the milliseconds since start: "T commit start BYTES",
// "T handover", "T commit end BYTES" or "T commit stopped RESIDENT of
// BYTES" or "T commit refused", "T released", "T done".
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "AboutComp/AboutComp.h"
#include "os/MemoryStatus.h"
#include "vcl/Forms.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point Started = Clock::now();

std::string LogPath;

void Line(const std::string& text) {
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Started).count();
    std::ofstream(LogPath, std::ios::app) << ms << ' ' << text << std::endl;
}

class HandOver : public os::MemorySystem {
public:
    HandOver(int step, std::string go) : FStep(step), FGo(std::move(go)) {}

    os::MemoryStatus Status() override { return os::SystemMemory().Status(); }
    os::MemoryLimit GroupLimit(const os::MemoryStatus& machine) override {
        return os::SystemMemory().GroupLimit(machine);
    }
    os::Block CommitResident(std::uint64_t bytes, const std::function<bool(std::uint64_t)>& goOn) override {
        Line("commit start " + std::to_string(bytes));
        int looks = 0;
        const os::Block block = os::SystemMemory().CommitResident(bytes, [&](std::uint64_t next) {
            if (++looks == FStep) {
                Line("handover");
                const Clock::time_point until = Clock::now() + std::chrono::minutes(1);
                while (!std::ifstream(FGo) && Clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return goOn(next);
        });
        if (!block.Base)
            Line("commit refused");
        else if (block.Complete())
            Line("commit end " + std::to_string(bytes));
        else
            Line("commit stopped " + std::to_string(block.Resident) + " of " + std::to_string(bytes));
        return block;
    }
    void Release(const os::Block& block, const std::function<void()>& keepAlive) override {
        os::SystemMemory().Release(block, keepAlive);
        Line("released");
    }

private:
    int FStep;
    std::string FGo;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    LogPath = argv[2];
    HandOver memory(std::atoi(argv[3]), argv[4]);
    Application->Initialize(1, argv);
    TAboutComp comp(nullptr);
    comp.SetMemorySystem(&memory);
    comp.TryFree(std::atoi(argv[1]));
    Line("done");
    return 0;
}
