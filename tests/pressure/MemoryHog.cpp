// Another program that wants memory, for the tests that release memory
// while others allocate:
//
//   MemoryHog TOTAL_MIB RATE_MIB_PER_S LOG STOPFILE
//
// Takes TOTAL_MIB of fresh memory in 4 MiB chunks at RATE_MIB_PER_S,
// writing one byte a page so that each chunk is resident once taken, then
// holds it until STOPFILE exists (two minutes at most) and ends with 0. An
// allocation that is refused is tried again every millisecond (a minute at
// most); how many chunks were refused at first, and the longest time one
// stayed refused, are reported. LOG gets a line per event, each with the
// milliseconds since start: "T took MIB" every 64 MiB, "T done MIB refused
// N longest-ms MS", "T stopped".
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point Started = Clock::now();
constexpr std::size_t Chunk = std::size_t{4} << 20;

long long Ms(Clock::time_point t) { return std::chrono::duration_cast<std::chrono::milliseconds>(t - Started).count(); }

void Line(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::app) << Ms(Clock::now()) << ' ' << text << std::endl;
}

bool Exists(const std::string& path) { return static_cast<bool>(std::ifstream(path)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: MemoryHog TOTAL_MIB RATE_MIB_PER_S LOG STOPFILE\n");
        return 2;
    }
    const long total = std::atol(argv[1]), rate = std::atol(argv[2]);
    const std::string log = argv[3], stop = argv[4];
    if (total <= 0 || rate <= 0) return 2;
    const std::size_t chunks = static_cast<std::size_t>(total) / 4;
    std::vector<char*> held;
    held.reserve(chunks);
    long long longestRefusal = 0;
    int refusals = 0;
    for (std::size_t i = 0; i < chunks; ++i) {
        // Chunk i is due when the rate allows it, not before.
        const Clock::time_point due =
            Started + std::chrono::microseconds(static_cast<long long>(i) * 4 * 1000000 / rate);
        std::this_thread::sleep_until(due);
        char* p = nullptr;
        const Clock::time_point asked = Clock::now();
        bool wasRefused = false;
        while (!(p = new (std::nothrow) char[Chunk])) {
            wasRefused = true;
            if (Exists(stop) || Clock::now() - asked > std::chrono::minutes(1)) {
                Line(log, "gave up refused-ms " + std::to_string(Ms(Clock::now()) - Ms(asked)));
                return 3;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const long long refused = Ms(Clock::now()) - Ms(asked);
        if (refused > longestRefusal) longestRefusal = refused;
        refusals += wasRefused;
        auto* page = reinterpret_cast<volatile char*>(p);
        for (std::size_t at = 0; at < Chunk; at += 4096) page[at] = 1;
        held.push_back(p);
        if ((i + 1) % 16 == 0) Line(log, "took " + std::to_string((i + 1) * 4));
    }
    Line(log, "done " + std::to_string(chunks * 4) + " refused " + std::to_string(refusals) + " longest-ms " +
                  std::to_string(longestRefusal));
    for (int i = 0; i < 2400 && !Exists(stop); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (char* p : held) delete[] p;
    Line(log, "stopped");
    return 0;
}
