// Waiting in tests for another process, the window manager or the system to
// act: the condition is tried every 20 ms until it holds or the time is up
// (a deadline, so a slow machine gets the same time, not fewer tries).
// Settled reads what a window manager may still be moving or drawing (a
// position, a picture) until it gives the same answer on consecutive reads.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testwait {

inline bool Eventually(const std::function<bool()>& done,
                       std::chrono::steady_clock::duration within = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// Calls `read(value)` every `gap` until it has succeeded `reads` times in a
// row with equal values, then leaves that value in `*out` and returns true;
// false once `within` has passed. A failed read starts the count again.
template <typename T, typename Read>
bool Settled(Read read, T* out, std::chrono::steady_clock::duration within = std::chrono::seconds(10), int reads = 3,
             std::chrono::steady_clock::duration gap = std::chrono::milliseconds(200)) {
    const auto until = std::chrono::steady_clock::now() + within;
    T last{};
    int same = 0;
    for (;;) {
        T now{};
        if (!read(now))
            same = 0;
        else if (same > 0 && now == last)
            ++same;
        else
            same = 1, last = now;
        if (same >= reads) {
            *out = last;
            return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(gap);
    }
}

}  // namespace testwait
