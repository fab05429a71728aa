// The event gate: what the program does with each event that arrives while
// a busy section runs (TApplication::BeginBusy), decided once here for every
// backend. A backend names the kind of each native event where it arrives
// and applies the answer; the gate keeps what waits for the end of the
// section (the posted messages held, the forms asked to close) and hands it
// on, in order, when the outermost section ends.
//
// The rule, while busy:
//   - input to the program's own controls (keys, mouse buttons and wheel,
//     a context menu request, a menu command, a click or double click on
//     the notification icon) is dropped: the program acts on none of it,
//     neither now nor afterwards;
//   - a message posted to a hidden window (PostWindowMessage) is held and
//     delivered once the section ends, in the order it came;
//   - a timer's tick is skipped; the timer ticks again after the section;
//   - a request to close a window (its close box, the window manager, another
//     program) is deferred to the end of the section;
//   - everything else goes through: painting, the window manager's and the
//     system's liveness checks, the requests of assistive technology.
// Outside a busy section everything goes through.
#pragma once

#include <deque>
#include <functional>
#include <vector>

class TForm;

enum class TEventKind {
    Key,            // a key went down or up, a character or input method text
    Pointer,        // a mouse button, the wheel, touch or a drag over a control
    ContextMenu,    // a request for the context menu (right click, Menu key)
    MenuCommand,    // a menu item was chosen
    TrayClick,      // a click or double click on the notification icon
    Posted,         // a message posted to a hidden window
    Tick,           // a timer's interval passed
    Close,          // a window was asked to close
    Paint,          // a window must draw what it shows
    Liveness,       // the window manager's ping, the system's hung-window test
    Accessibility,  // a request of a screen reader or other assistive technology
    Other,
};

enum class TGateAction {
    Deliver,  // handle it now
    Drop,     // forget it
    Hold,     // keep it; the gate delivers it when the section ends (Hold)
    Skip,     // leave it out; the source gives another later
    Defer,    // act on it when the section ends (RequestClose)
};

// The rule table: what to do with an event of `kind`, inside a busy section
// or outside one.
TGateAction GateAction(TEventKind kind, bool busy);

class TEventGate {
public:
    TEventGate() = default;
    TEventGate(const TEventGate&) = delete;
    TEventGate& operator=(const TEventGate&) = delete;

    bool Busy() const { return FDepth > 0; }
    TGateAction Ask(TEventKind kind) const { return GateAction(kind, Busy()); }
    // True when an event of `kind` is handled now; a backend drops or skips
    // the event otherwise (Hold and Defer have their own calls below).
    bool Admit(TEventKind kind) const { return Ask(kind) == TGateAction::Deliver; }

    // A posted message, delivered by `deliver` now when the gate lets it
    // through, or after the section, behind what was held before it.
    void Post(std::function<void()> deliver);
    // The user or the system asked `form` to close: TForm::Close now, or
    // once the section ends (once for each form, however often it was asked).
    void RequestClose(TForm* form);
    // The form is being destroyed: a close deferred for it is forgotten.
    void Forget(TForm* form);

    // A section begins; sections nest.
    void Begin() { ++FDepth; }
    // A section ends; true when it was the outermost, and the caller then
    // calls ReleaseCloses and has DeliverHeld run. An end without a
    // beginning does nothing.
    bool End();
    // The deferred closes, in the order they were asked for, while no new
    // section has begun.
    void ReleaseCloses();
    // The held messages, oldest first, while no new section has begun; run
    // by the backend's loop once the section has ended, ahead of what was
    // posted since (a message that comes through Post meanwhile waits
    // behind them).
    void DeliverHeld();

    // What waits (for the tests of the rule).
    std::size_t HeldCount() const { return FHeld.size(); }
    std::size_t DeferredCloseCount() const { return FCloses.size(); }
    // Forgets everything held, for a test's next case.
    void Reset();

private:
    int FDepth = 0;
    std::deque<std::function<void()>> FHeld;
    std::vector<TForm*> FCloses;
};
