// Null backend of vcl/Controls.h: the peer of every control (no window) and
// the application's keyboard focus.
#include "vcl/null/Private.h"

namespace nullui {

namespace {

// Visible and enabled, and so is every control it is on.
bool CanHaveFocus(const TControl* control) {
    for (const TControl* c = control; c; c = c->Parent())
        if (!c->Enabled()) return false;
    for (const TControl* c = control; c && c->Parent(); c = c->Parent())
        if (!c->Visible()) return false;
    return true;
}

}  // namespace

TNullPeer::~TNullPeer() {
    if (Application && State().Focus == this) State().Focus = nullptr;
}

void TNullPeer::Changed(TChange what) {
    TNullPeer*& focus = State().Focus;
    if (focus != this || (what != TChange::Visible && what != TChange::Enabled && what != TChange::Parent)) return;
    if (CanHaveFocus(FControl)) return;
    // As a disabled window on the real systems: the focus goes to the form
    // and stays there.
    TControl* form = FControl;
    while (form->Parent()) form = form->Parent();
    FocusTo(form != FControl ? static_cast<TNullPeer*>(form->GetPeer()) : nullptr);
}

void TNullPeer::SetFocus() {
    if (CanHaveFocus(FControl)) FocusTo(this);
}

void TNullPeer::FocusTo(TNullPeer* to) {
    TNullPeer*& focus = State().Focus;
    TNullPeer* from = focus;
    focus = to;
    if (!from || from == to || !to) return;
    const auto form = [](const TControl* c) {
        while (c->Parent()) c = c->Parent();
        return c;
    };
    if (form(from->FControl) == form(to->FControl)) from->FocusLeft();
}

bool TNullPeer::Focused() const { return State().Focus == this; }

TControl* FocusedControl() {
    TNullPeer* focus = State().Focus;
    return focus ? focus->FControl : nullptr;
}

}  // namespace nullui
