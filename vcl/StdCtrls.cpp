#include "vcl/StdCtrls.h"

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    FWidth = 65;
    FHeight = 17;
    InitParentColor(true);
}

void TLabel::SetAutoSize(bool v) {
    FAutoSize = v;
    AdjustBounds();
}

void TLabel::SetTransparent(bool v) {
    FTransparent = v;
    Changed(TChange::Transparent);
}

void TLabel::SetBounds(int left, int top, int width, int height) {
    if (FAutoSize) {
        const TSize s = TextExtent(*Font(), Caption());
        width = s.cx;
        height = s.cy;
    }
    TGraphicControl::SetBounds(left, top, width, height);
}

void TLabel::AdjustBounds() {
    if (FAutoSize) SetBounds(FLeft, FTop, FWidth, FHeight);
}

TLabel* LabelInFrontOf(const TControl* control) {
    const TWinControl* parent = control ? control->Parent() : nullptr;
    if (!parent) return nullptr;
    TLabel* best = nullptr;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* label = dynamic_cast<TLabel*>(parent->Controls(i));
        if (!label || label == control || !label->Visible()) continue;
        const bool sameRows =
            label->Top() < control->Top() + control->Height() && control->Top() < label->Top() + label->Height();
        const int right = label->Left() + label->Width();
        // For a control at Left 100, a label ending at 90 beats one ending at 60, and one ending
        // at 101 is out. Of two equal ends the first listed stays.
        if (!sameRows || right > control->Left()) continue;
        if (!best || right > best->Left() + best->Width()) best = label;
    }
    return best;
}

String CaptionWithoutMnemonic(const String& caption) {
    String out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // Skips the mark and copies what follows, so "&&" yields one "&". An "&" at the very end
        // has nothing to mark and is kept.
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 121;
    FHeight = 21;
    SetColor(clWindow);
    SetTabStop(true);
}

void TEdit::KeyPress(char& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

void TEdit::FocusedByKeyboard() {
    if (!FAutoSelect) return;
    FWholeSelected = true;
    SelectAll();
}

void TEdit::SetText(const String& v) {
    TWinControl::SetText(v);
    if (FWholeSelected) SelectAll();
}

void TEdit::TextEdited(const String& text) {
    FWholeSelected = false;
    // The native box already shows the text: store it without echoing it back.
    Peer* peer = FPeer;
    FPeer = nullptr;
    SetText(text);
    FPeer = peer;
}
