#include "vcl/ExtCtrls.h"

#include <algorithm>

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

// No tick during a busy section (the gate skips it): the work holds the
// thread, as if the loop were blocked; the ticks go on after it.
void TTimer::Timer() {
    if (Application && !Application->Gate().Admit(TEventKind::Tick)) return;
    if (FEnabled && OnTimer) OnTimer(this);
}

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
    // Written straight to the fields: there is no peer to notify yet.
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
    // Brush() and Pen() hand out pointers, so edits made through them reach the peer only by these
    // handlers.
    FBrush.OnChange = [this](TObject*) { Changed(TChange::Shape); };
    FPen.OnChange = [this](TObject*) { Changed(TChange::Shape); };
}

void TShape::SetShape(TShapeType v) {
    FShape = v;
    Changed(TChange::Shape);
}

void TShape::FitShape(int& x, int& y, int& w, int& h) const {
    if (FShape != TShapeType::stSquare && FShape != TShapeType::stRoundSquare && FShape != TShapeType::stCircle) return;
    const int side = std::min(w, h);
    // For x 10, y 20, w 100, h 60 the side is 60, giving 30, 20, 60, 60.
    x += (w - side) / 2;
    y += (h - side) / 2;
    w = h = side;
}
