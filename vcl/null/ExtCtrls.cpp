// Null backend of vcl/ExtCtrls.h: timers run in the null backend's queue;
// panels and shapes have no window.
#include "vcl/ExtCtrls.h"

#include "vcl/null/Private.h"

TTimer::~TTimer() { nullui::StopTimer(this); }

void TTimer::UpdateTimer() {
    if (FEnabled && FInterval > 0)
        nullui::StartTimer(this, FInterval);
    else
        nullui::StopTimer(this);
}

void TPanel::CreatePeer() { FPeer = new nullui::TNullPeer(this); }

void TShape::CreatePeer() { FPeer = new nullui::TNullPeer(this); }
