// Waiting in tests for another process, the window manager or the system to
// act: the condition is tried every 20 ms until it holds or the time is up
// (a deadline, so a slow machine gets the same time, not fewer tries).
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

}  // namespace testwait
