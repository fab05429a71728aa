/*
 * Sorts events by kind while a busy section is open and keeps the two sorts that must wait: posted
 * messages in FHeld and close requests in FCloses. End reports when the nesting depth is back at
 * zero; TApplication::EndBusy then releases the closes first and has the backend's loop deliver
 * the messages. Both release loops stop if a handler opens a new section, and the rest waits for
 * its end.
 */
#include "vcl/EventGate.h"

#include <algorithm>
#include <utility>

#include "vcl/Forms.h"

TGateAction GateAction(TEventKind kind, bool busy) {
    if (!busy) return TGateAction::Deliver;
    switch (kind) {
        case TEventKind::Key:
        case TEventKind::Pointer:
        case TEventKind::ContextMenu:
        case TEventKind::MenuCommand:
        case TEventKind::TrayClick:
            return TGateAction::Drop;
        case TEventKind::Posted:
            return TGateAction::Hold;
        case TEventKind::Tick:
            return TGateAction::Skip;
        case TEventKind::Close:
            return TGateAction::Defer;
        case TEventKind::Paint:
        case TEventKind::Liveness:
        case TEventKind::Accessibility:
        case TEventKind::Other:
            break;
    }
    return TGateAction::Deliver;
}

void TEventGate::Post(std::function<void()> deliver) {
    if (!deliver) return;
    // While anything is held, a newer message waits behind it even outside
    // a section (a handler of the release posting again).
    if (Ask(TEventKind::Posted) == TGateAction::Hold || !FHeld.empty()) {
        FHeld.push_back(std::move(deliver));
        return;
    }
    deliver();
}

void TEventGate::RequestClose(TForm* form) {
    if (!form) return;
    if (Ask(TEventKind::Close) != TGateAction::Defer) {
        form->Close();
        return;
    }
    // A form already waiting is not added again, so it is closed once and keeps its first place.
    if (std::find(FCloses.begin(), FCloses.end(), form) == FCloses.end()) FCloses.push_back(form);
}

void TEventGate::Forget(TForm* form) {
    FCloses.erase(std::remove(FCloses.begin(), FCloses.end(), form), FCloses.end());
}

bool TEventGate::End() {
    if (FDepth == 0) return false;
    // With two sections open, the first End leaves 1 and returns false, the second leaves 0 and
    // returns true.
    return --FDepth == 0;
}

void TEventGate::ReleaseCloses() {
    while (!Busy() && !FCloses.empty()) {
        TForm* form = FCloses.front();
        // Removed before Close runs, because Close may itself change FCloses.
        FCloses.erase(FCloses.begin());
        form->Close();
    }
}

void TEventGate::DeliverHeld() {
    while (!Busy() && !FHeld.empty()) {
        std::function<void()> deliver = std::move(FHeld.front());
        FHeld.pop_front();
        // As every window procedure of the library (vcl/Messages.h): a
        // handler's exception ends here and the next message still comes.
        try {
            deliver();
        } catch (...) {
        }
    }
}

// FDepth is left alone, so a section still open stays open.
void TEventGate::Reset() {
    FHeld.clear();
    FCloses.clear();
}
