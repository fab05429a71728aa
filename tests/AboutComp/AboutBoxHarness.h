// Opening the about box from a test: ShowAbout is modal, so what a test does
// with the open box runs from a timer inside the box's modal loop.
#pragma once

#include <functional>

#include "AboutComp/AboutComp.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace aboutharness {

// The about box among the owner's components, or null when none is open.
inline TForm* FindBox(TComponent* owner) {
    for (int i = 0; i < owner->ComponentCount(); ++i)
        if (auto* form = dynamic_cast<TForm*>(owner->Components(i))) return form;
    return nullptr;
}

using TBoxAction = std::function<void(TForm*)>;

// Runs `open`, which shows the box modally; once the box is shown, runs
// `whileOpen` with it and then `close`. Returns whether `whileOpen` ran.
inline bool OpenAboutAnd(TComponent* owner, const std::function<void()>& open, const TBoxAction& whileOpen,
                         const TBoxAction& close) {
    bool ran = false;
    TTimer* timer = new TTimer(owner);
    timer->SetInterval(10);
    timer->OnTimer = [&](TObject*) {
        TForm* box = FindBox(owner);
        if (!box || !box->Visible() || ran) return;
        ran = true;
        timer->SetEnabled(false);
        whileOpen(box);
        close(box);
    };
    open();
    delete timer;
    return ran;
}

// The same with ShowAbout, closing the box with Close unless told otherwise.
inline bool ShowAboutAnd(
    TAboutComp* comp, TComponent* owner, const TBoxAction& whileOpen,
    const TBoxAction& close = [](TForm* box) { box->Close(); }) {
    return OpenAboutAnd(
        owner, [comp] { comp->ShowAbout(); }, whileOpen, close);
}

}  // namespace aboutharness
