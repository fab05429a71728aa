/*
 * Holds the portable side of the controls: a setter stores the value, then Changed hands the kind
 * of change to the peer, if there is one. A child control gets its peer when SetParent first gives
 * it a parent and loses it when the parent is taken away. FInheriting marks values being copied
 * from the parent, so that they do not count as the control's own. Scaling runs from parent to
 * child, and the keyboard focus moves along one flat list made from the tree of controls.
 */
#include "vcl/Controls.h"

#include <algorithm>

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
    FFont.OnChange = [this](TObject*) {
        if (!FInheriting) FParentFont = false;
        FontChanged();
        Changed(TChange::Font);
    };
}

TControl::~TControl() {
    // Owned components go first: their peers may live inside this one's.
    DestroyComponents();
    // Leaves the parent's FControls, so that the parent's destructor cannot delete this control a
    // second time.
    SetParent(nullptr);
    // A form has no parent, so SetParent returned at once and its peer is still there to free.
    DestroyPeer();
}

void TControl::DestroyPeer() {
    delete FPeer;
    FPeer = nullptr;
}

void TControl::Changed(TChange what) {
    if (FPeer) FPeer->Changed(what);
}

void* TControl::Handle() { return FPeer ? FPeer->Handle() : nullptr; }

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    Changed(TChange::Bounds);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == FParent) return;
    if (FParent) {
        auto& list = FParent->FControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    FParent = parent;
    if (parent) parent->FControls.push_back(this);
    if (!parent) {
        DestroyPeer();
        return;
    }
    FInheriting = true;
    // Font and colour are taken over before CreatePeer, so a new peer finds the inherited values
    // already stored.
    if (FParentFont) FFont.Assign(*parent->Font());
    if (FParentColor) FColor = parent->Color();
    FInheriting = false;
    if (!FPeer) CreatePeer();
    Changed(TChange::Parent);
}

void TControl::SetVisible(bool v) {
    if (v == FVisible) return;
    // A form rescales its layout in this call, so the peer shows it at its final size.
    VisibleChanging(v);
    FVisible = v;
    Changed(TChange::Visible);
}

void TControl::SetEnabled(bool v) {
    if (v == FEnabled) return;
    FEnabled = v;
    Changed(TChange::Enabled);
}

void TControl::SetParentFont(bool v) {
    FParentFont = v;
    if (v && FParent) {
        FInheriting = true;
        FFont.Assign(*FParent->Font());
        FInheriting = false;
    }
}

void TControl::SetParentColor(bool v) {
    FParentColor = v;
    if (v && FParent) {
        FColor = FParent->Color();
        Changed(TChange::Color);
    }
}

void TControl::SetColor(TColor v) {
    if (!FInheriting) FParentColor = false;
    FColor = v;
    Changed(TChange::Color);
}

void TControl::SetText(const String& v) {
    if (v == FText) return;
    FText = v;
    TextChanged();
    Changed(TChange::Text);
}

void TControl::ChangeScale(int M, int D) {
    if (M == D) return;
    SetBounds(MulDivRound(FLeft, M, D), MulDivRound(FTop, M, D), MulDivRound(FWidth, M, D), MulDivRound(FHeight, M, D));
    // The parent's font is already scaled here, so it is copied; only a font of the control's own
    // is multiplied.
    if (FParentFont && FParent)
        SetParentFont(true);
    else
        FFont.SetHeight(MulDivRound(FFont.Height(), M, D));
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    while (!FControls.empty()) delete FControls.back();
}

void TWinControl::SetTabOrder(int v) {
    FTabOrder = v;
    Changed(TChange::TabOrder);
}

void TWinControl::SetFocus() {
    if (FPeer) FPeer->SetFocus();
}

void TWinControl::ChangeScale(int M, int D) {
    if (M == D) return;
    TControl::ChangeScale(M, D);
    for (TControl* c : FControls) c->ChangeScale(M, D);
}

bool TWinControl::Focused() const { return FPeer && FPeer->Focused(); }

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    std::vector<TWinControl*> children;
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) children.push_back(w);
    // Stable, so controls with equal TabOrder, such as the default -1, keep the order in which
    // they were parented.
    std::stable_sort(children.begin(), children.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TWinControl* child : children) {
        list.push_back(child);
        child->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::SelectNext(const TWinControl* current, bool forward) {
    TWinControl* to = FindNextControl(current, forward);
    if (!to) return nullptr;
    to->SetFocus();
    to->FocusedByKeyboard();
    return to;
}

TWinControl* TWinControl::FindNextControl(const TWinControl* current, bool forward) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (!forward) std::reverse(list.begin(), list.end());
    const auto canFocus = [this](const TWinControl* c) {
        if (!c->TabStop()) return false;
        // A hidden or disabled panel rules out the controls on it; this control's own state is not
        // looked at.
        for (const TControl* p = c; p && p != this; p = p->Parent())
            if (!p->Visible() || !p->Enabled()) return false;
        return true;
    };
    const auto at = std::find(list.begin(), list.end(), current);
    // Starts one past the current control: at index 3 of 4, start is 4 and wraps to 0. The last
    // step reaches the current control itself, so a lone tab stop is found again.
    const std::size_t start = at == list.end() ? 0 : static_cast<std::size_t>(at - list.begin()) + 1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        TWinControl* c = list[(start + i) % list.size()];
        if (canFocus(c)) return c;
    }
    return nullptr;
}
