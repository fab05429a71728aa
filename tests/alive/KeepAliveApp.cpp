// The real main window with a memory system the test chooses, to watch the
// program while it releases memory:
//
//   KeepAliveApp LOG slow|steady|real [--no-keepalive]
//
// "slow": a commit that takes 8 s and allocates nothing (it sleeps in 20 ms
// steps, calling the keep-alive between them), whose status changes on every
// read, so every tick changes the figures and the title. "steady": the same,
// but its status never changes, so every tick sets the figures and the
// title to what they already are. "real": the system's own memory. --no-keepalive leaves the keep-alive uncalled, as a
// commit in one piece would, so a check can see what it catches without it.
// LOG gets a line per event, each with the milliseconds since start:
// "T status N" (the available MiB handed out; "T step status N" for the
// release's own reads between its steps), "T commit start BYTES", "T commit
// end" (or "stopped", "refused"), "T release", and "T keepalive" as the
// release calls the keep-alive (between its steps, through the commit and
// the giving back) and, on X11, "T pinged STAMP" as a window manager's ping
// is handled. A test may append lines of its own ("sent STAMP"), to order
// what it did against these.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "main_window/MyMemory.h"
#include "os/MemoryStatus.h"
#include "tests/alive/PingWatch.h"

namespace {

constexpr std::uint64_t MiB = 1048576;
const auto Started = std::chrono::steady_clock::now();

class Log {
public:
    explicit Log(std::string path) : FPath(std::move(path)) {}
    void Line(const std::string& text) const {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Started).count();
        std::ofstream out(FPath, std::ios::app);
        out << ms << ' ' << text << '\n';
    }

private:
    std::string FPath;
};

class LoggedMemory : public os::MemorySystem {
public:
    LoggedMemory(const Log& log, bool slow, bool steady, bool keepAlive)
        : FLog(log), FSlow(slow || steady), FSteady(steady), FKeepAlive(keepAlive) {}

    os::MemoryStatus Status() override {
        os::MemoryStatus s;
        if (FSlow) {
            s.TotalPhys = 16384 * MiB;
            s.AvailPhys = (8192 - (FSteady ? 0 : FReads % 4096)) * MiB;  // slow: a new figure on every read
            s.TotalPageFile = 16384 * MiB;
            s.AvailPageFile = 12288 * MiB;
            s.TotalVirtual = std::uint64_t{1} << 47;
            s.AvailVirtual = s.TotalVirtual - 64 * MiB;
        } else {
            s = os::SystemMemory().Status();
        }
        ++FReads;
        FLog.Line((FInCommit ? "step status " : "status ") + std::to_string(s.AvailPhys / MiB));
        return s;
    }

    os::MemoryLimit GroupLimit(const os::MemoryStatus& machine) override {
        return FSlow ? os::MemoryLimit{} : os::SystemMemory().GroupLimit(machine);
    }

    os::Block CommitResident(std::uint64_t bytes, const std::function<bool(std::uint64_t)>& goOn) override {
        FLog.Line("commit start " + std::to_string(bytes));
        FInCommit = true;
        // Without the keep-alive: the steps go on unasked, as a commit in
        // one piece would.
        std::function<bool(std::uint64_t)> passed;
        if (FKeepAlive)
            passed = [this, &goOn](std::uint64_t next) {
                FLog.Line("keepalive");
                return goOn(next);
            };
        os::Block block;
        if (FSlow) {
            block = os::Block{&FBlock, bytes, bytes};
            for (int step = 0; step < 400; ++step) {
                if (step > 0 && passed) passed(0);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } else {
            block = os::SystemMemory().CommitResident(bytes, passed);
        }
        FInCommit = false;
        FLog.Line(block.Complete() ? "commit end" : block.Base ? "commit stopped" : "commit refused");
        return block;
    }

    void Release(const os::Block& block, const std::function<void()>& keepAlive) override {
        std::function<void()> passed;
        if (FKeepAlive)
            passed = [this, &keepAlive] {
                FLog.Line("keepalive");
                keepAlive();
            };
        if (!FSlow) os::SystemMemory().Release(block, passed);
        FLog.Line("release");
    }

private:
    const Log& FLog;
    bool FSlow, FSteady, FKeepAlive;
    bool FInCommit = false;
    std::uint64_t FReads = 0;
    char FBlock = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const bool slow = std::strcmp(argv[2], "slow") == 0, steady = std::strcmp(argv[2], "steady") == 0;
    if (!slow && !steady && std::strcmp(argv[2], "real") != 0) return 2;
    const bool keepAlive = !(argc > 3 && std::strcmp(argv[3], "--no-keepalive") == 0);
    const Log log(argv[1]);
    LoggedMemory memory(log, slow, steady, keepAlive);
    Application->Initialize(argc, argv);
    Application->SetTitle("Pelvorin");
    Application->CreateForm(MyMemory);
    MyMemory->AboutComp->SetMemorySystem(&memory);
    pingwatch::Watch([&log](long stamp) { log.Line("pinged " + std::to_string(stamp)); });
    log.Line("started");
    Application->Run();
    log.Line("ended");
    return 0;
}
