// Private to the null backend: what its files share. The null backend has
// no window system: a form or control is a peer that keeps only the
// keyboard focus, text has fixed extents, and the one queue of this file
// runs the timers and the posted messages on the thread that asks for it.
// It runs the portable tests where there is no display and no toolkit.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>

#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"
#include "vcl/StdCtrls.h"

namespace nullui {
class TNullPeer;
}

// All the null backend's state, held by the application object and reached
// through nullui::State(): the queue (vcl/null/Messages.cpp) and the focus
// (vcl/null/Controls.cpp).
struct TApplication::Peer {
    using Clock = std::chrono::steady_clock;
    struct Target {
        TWndMethod Method;
    };
    struct Timer {
        std::chrono::milliseconds Interval{0};
        Clock::time_point Due;
        bool Running = false;  // its handler is under way
    };
    // shared_ptr: a method that deallocates its own window keeps running on
    // the copy its caller holds.
    std::map<std::uintptr_t, std::shared_ptr<Target>> Targets;
    std::uintptr_t NextId = 1;
    std::deque<std::pair<std::uintptr_t, TMessage>> Posted;
    std::map<TTimer*, Timer> Timers;
    bool QuitPosted = false;
    bool ReleasePosted = false;  // the gate's held messages come first
    nullui::TNullPeer* Focus = nullptr;
};

namespace nullui {

// The backend's state: the application object's.
TApplication::Peer& State();

// The native side of any control: no window. The focus is one control of
// the application, as on the real systems; a focused control that is
// hidden or disabled hands it to its form.
class TNullPeer : public TControl::Peer {
public:
    explicit TNullPeer(TControl* control) : FControl(control) {}
    ~TNullPeer() override;
    void Changed(TChange what) override;
    // The peer stands for the window: a distinct handle per control.
    void* Handle() override { return this; }
    void SetFocus() override;
    bool Focused() const override;

protected:
    // The focus went from this control to another one of its form.
    virtual void FocusLeft() {}
    TControl* FControl;

private:
    friend TControl* FocusedControl();
    // The focus goes to `to` (null: nowhere).
    static void FocusTo(TNullPeer* to);
};

// The control that has the focus; null for none.
TControl* FocusedControl();

// The edit box's whole text is selected: TEdit::SelectAll was the last to
// touch its selection (new text puts the caret at its start, as a native
// box does).
bool WholeTextSelected(const TEdit* edit);

// The queue (vcl/null/Messages.cpp). A timer runs every `ms` milliseconds
// from now on until it is stopped.
void StartTimer(TTimer* timer, unsigned ms);
void StopTimer(TTimer* timer);
// Runs what is due once: the messages posted before the call, then the
// timers whose time has come (a timer whose handler is running is not run
// again inside it); true when anything ran. With `wait`, first sleeps until
// the next timer is due when nothing is, and is true unless it could not
// wait: false, with nothing run, while a quit request waits (PostQuit), or
// when nothing is due and nothing ever will be (no timer runs and no
// message waits).
// `pastQuit` runs the queue while a quit request waits as well.
bool HandleMessages(bool wait, bool pastQuit = false);
void PostQuit();
// The main loop has ended: the quit request is taken.
void QuitTaken();

}  // namespace nullui
