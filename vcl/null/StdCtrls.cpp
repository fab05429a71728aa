// Null backend of vcl/StdCtrls.h: labels and edit boxes have no window. An
// edit box's text is what the program sets; no user types into it. Its
// selection is only "all of it" or "none" (the caret at the start).
#include "vcl/StdCtrls.h"

#include "vcl/null/Private.h"

namespace {

class TEditPeer : public nullui::TNullPeer {
public:
    using TNullPeer::TNullPeer;
    void Changed(TChange what) override {
        if (what == TChange::Text) FWholeSelected = false;
        TNullPeer::Changed(what);
    }
    void FocusLeft() override { static_cast<TEdit*>(FControl)->FocusLeft(); }
    bool FWholeSelected = false;
};

}  // namespace

bool nullui::WholeTextSelected(const TEdit* edit) {
    const auto* peer = dynamic_cast<const TEditPeer*>(edit->GetPeer());
    return peer && peer->FWholeSelected;
}

void TLabel::CreatePeer() { FPeer = new nullui::TNullPeer(this); }

void TEdit::CreatePeer() { FPeer = new TEditPeer(this); }

void TEdit::SelectAll() {
    if (auto* peer = dynamic_cast<TEditPeer*>(FPeer)) peer->FWholeSelected = true;
}
