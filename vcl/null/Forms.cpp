// Null backend of vcl/Forms.h: a form has no window and no frame, and sits
// on a screen of DesignPixelsPerInch; with no window manager, the form that
// is shown is the active one at once. The application's loops run the null
// backend's queue (vcl/null/Private.h).
#include "vcl/Forms.h"

#include "vcl/null/Private.h"

namespace {

bool FocusIsOn(const TForm* form) {
    for (const TControl* c = nullui::FocusedControl(); c; c = c->Parent())
        if (c == form) return true;
    return false;
}

}  // namespace

void TForm::CreatePeer() { FPeer = new nullui::TNullPeer(this); }

TSize TForm::FrameSize() const { return TSize{0, 0}; }

int TForm::ScreenPixelsPerInch() const { return DesignPixelsPerInch; }

// The first activation focuses the first control in tab order; later ones
// find the focus where it was left.
void TForm::Show() {
    SetVisible(true);
    if (!FocusIsOn(this)) {
        if (!SelectNext(nullptr)) SetFocus();
    }
    Activate();
}

void TForm::ShowNoActivate() { SetVisible(true); }

// Nothing to make modal: no other window takes input here.
void TForm::BeginModal() {}

void TForm::EndModal() {}

TApplication::~TApplication() {
    DestroyComponents();
    delete FPeer;
}

void TApplication::InitializePlatform(int, char**) { State(); }

TApplication::Peer& TApplication::State() {
    if (!FPeer) FPeer = new Peer;
    return *FPeer;
}

// No window system to reach: always there.
bool TApplication::WindowSystemReachable(int, char**, String&) { return true; }

// No toolkit: no options of its own.
std::size_t TApplication::ToolkitOption(const std::vector<String>&, std::size_t) { return 0; }

// The messages and timers queued, the windows and the focus: what a case
// left behind.
void TApplication::ResetState() {
    FGate.Reset();
    if (FPeer) *FPeer = Peer();
}

TApplication::Peer& nullui::State() { return Application->State(); }

void TApplication::FormCreated(TForm*) {}

void TApplication::TitleChanged() {}

void TApplication::RunLoop() {
    while (nullui::HandleMessages(true)) {
    }
    nullui::QuitTaken();
}

void TApplication::PostQuit() { nullui::PostQuit(); }

// Nobody can click a close box here: a modal box ends when the program
// closes it, when the application is asked to end, or, as cancelled, once
// nothing could close it any more (no timer runs, no message waits). A quit
// request waiting does not stop the box's messages.
bool TApplication::HandleMessage() { return nullui::HandleMessages(true, true); }

void TApplication::ProcessMessages() { nullui::HandleMessages(false); }

// No window system asks whether the program is alive, and nothing is drawn.
void TApplication::KeepAlive() {}

// The main form stands for the window that owns the taskbar entry.
void* TApplication::Handle() { return FMainForm ? FMainForm->Handle() : nullptr; }
