// Null backend of vcl/Messages.h, and its one queue: the timers and the
// messages posted to hidden windows, run on the thread that handles
// messages (ProcessMessages, the main and modal loops).
//
// A hidden window is an entry of a table keyed by a number that is never
// reused, so a message posted to a window that is gone is dropped; only
// what the program posts itself arrives.
#include <thread>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/Messages.h"
#include "vcl/null/Private.h"

namespace {

using Clock = TApplication::Peer::Clock;
using Queue = TApplication::Peer;
using nullui::State;

std::uintptr_t IdOf(THandle wnd) { return reinterpret_cast<std::uintptr_t>(wnd); }

void Deliver(std::uintptr_t id, TMessage m) {
    Queue& q = State();
    auto it = q.Targets.find(id);
    if (it == q.Targets.end()) return;
    std::shared_ptr<Queue::Target> keep = it->second;
    try {
        keep->Method(m);
    } catch (...) {
        // As every window procedure of the library (vcl/Messages.h).
    }
}

// The timers due now, by their own state: a timer stopped or restarted by
// another one's handler is looked up again.
bool RunDueTimers() {
    Queue& q = State();
    const Clock::time_point now = Clock::now();
    std::vector<TTimer*> due;
    for (auto& t : q.Timers)
        if (!t.second.Running && t.second.Due <= now) due.push_back(t.first);
    for (TTimer* timer : due) {
        auto it = q.Timers.find(timer);
        if (it == q.Timers.end() || it->second.Running || it->second.Due > now) continue;
        it->second.Due = now + it->second.Interval;
        it->second.Running = true;
        try {
            timer->Timer();
        } catch (...) {
        }
        it = q.Timers.find(timer);
        if (it != q.Timers.end()) it->second.Running = false;
    }
    return !due.empty();
}

}  // namespace

namespace nullui {

void StartTimer(TTimer* timer, unsigned ms) {
    Queue::Timer& t = State().Timers[timer];
    t.Interval = std::chrono::milliseconds(ms);
    t.Due = Clock::now() + t.Interval;
}

void StopTimer(TTimer* timer) { State().Timers.erase(timer); }

bool HandleMessages(bool wait, bool pastQuit) {
    Queue& q = State();
    if (wait && q.QuitPosted && !pastQuit) return false;
    if (q.ReleasePosted) {
        q.ReleasePosted = false;
        if (Application) Application->Gate().DeliverHeld();
        if (wait) return true;
    }
    if (wait && q.Posted.empty()) {
        Clock::time_point next = Clock::time_point::max();
        for (const auto& t : q.Timers)
            if (!t.second.Running && t.second.Due < next) next = t.second.Due;
        if (next == Clock::time_point::max()) return false;
        std::this_thread::sleep_until(next);
    }
    // Only what was posted before: a method that posts again runs on the
    // next round, as a real queue would have it.
    std::size_t count = q.Posted.size();
    const bool any = count > 0;
    while (count-- > 0 && !q.Posted.empty()) {
        std::pair<std::uintptr_t, TMessage> m = q.Posted.front();
        q.Posted.pop_front();
        // The gate holds it during a busy section.
        if (Application)
            Application->Gate().Post([m] { Deliver(m.first, m.second); });
        else
            Deliver(m.first, m.second);
    }
    return RunDueTimers() || any || wait;
}

void PostQuit() { State().QuitPosted = true; }

void QuitTaken() { State().QuitPosted = false; }

}  // namespace nullui

void TApplication::PostRelease() { State().ReleasePosted = true; }

THandle AllocateHWnd(TWndMethod method) {
    Queue& q = State();
    const std::uintptr_t id = q.NextId++;
    q.Targets[id] = std::make_shared<Queue::Target>(Queue::Target{std::move(method)});
    return reinterpret_cast<THandle>(id);
}

void DeallocateHWnd(THandle wnd) { State().Targets.erase(IdOf(wnd)); }

bool PostWindowMessage(THandle wnd, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    Queue& q = State();
    if (q.Targets.find(IdOf(wnd)) == q.Targets.end()) return false;
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    q.Posted.emplace_back(IdOf(wnd), m);
    return true;
}

std::intptr_t DefaultWindowProc(THandle, const TMessage&) { return 0; }
