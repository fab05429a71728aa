#include "vcl/ExtCtrls.h"

#include "vcl/Forms.h"

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) { UpdateTimer(); }

void TTimer::SetInterval(unsigned ms) {
    if (ms == FInterval) return;
    FInterval = ms;
    UpdateTimer();
}

void TTimer::SetEnabled(bool v) {
    if (v == FEnabled) return;
    FEnabled = v;
    UpdateTimer();
}

// No tick during a busy section: the work holds the thread, as if the
// loop were blocked; the ticks go on after it.
void TTimer::Timer() {
    if (Application && Application->Busy()) return;
    if (FEnabled && OnTimer) OnTimer(this);
}

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 185;
    FHeight = 41;
}

void TPanel::SetBevelOuter(TBevelCut v) {
    FBevelOuter = v;
    Changed(TChange::Style);
}

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) {
    FWidth = 65;
    FHeight = 65;
    FBrush.OnChange = [this](TObject*) { Changed(TChange::Shape); };
    FPen.OnChange = [this](TObject*) { Changed(TChange::Shape); };
}

void TShape::SetShape(TShapeType v) {
    FShape = v;
    Changed(TChange::Shape);
}
