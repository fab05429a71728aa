#include "vcl/Forms.h"

#include "vcl/Menus.h"
#include "vcl/StandardClasses.h"

TApplication* Application = new TApplication();

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
    SetVisible(false);
    SetColor(clBtnFace);
    CreatePeer();
}

TForm::~TForm() {
    if (Application) Application->Gate().Forget(this);
    if (Application && Application->FMainForm == this) {
        Application->FMainForm = nullptr;
        Application->Terminate();
    }
}

void TForm::SetBorderStyle(TBorderStyle v) {
    FBorderStyle = v;
    Changed(TChange::Style);
}

void TForm::SetBorderIcons(TBorderIcons v) {
    FBorderIcons = v;
    Changed(TChange::Style);
}

void TForm::SetPosition(TPosition v) {
    FPosition = v;
    Changed(TChange::Style);
}

void TForm::SetFormStyle(TFormStyle v) {
    if (v == FFormStyle) return;
    FFormStyle = v;
    Changed(TChange::Style);
}

void TForm::SetClientWidth(int v) {
    FClientWidth = v;
    TWinControl::SetBounds(FLeft, FTop, ClampToInt(std::int64_t{v} + FrameSize().cx), FHeight);
    Changed(TChange::Bounds);
}

void TForm::SetClientHeight(int v) {
    FClientHeight = v;
    TWinControl::SetBounds(FLeft, FTop, FWidth, ClampToInt(std::int64_t{v} + FrameSize().cy));
    Changed(TChange::Bounds);
}

void TForm::SetBounds(int left, int top, int width, int height) {
    const TSize frame = FrameSize();
    FClientWidth = ClampToInt(std::int64_t{width} - frame.cx);
    FClientHeight = ClampToInt(std::int64_t{height} - frame.cy);
    TWinControl::SetBounds(left, top, width, height);
}

void TForm::SetPixelsPerInch(int v) { FPixelsPerInch = v > 0 ? v : 0; }

void TForm::ChangeScale(int M, int D) {
    if (M == D) return;
    const TSize frame = FrameSize();
    SetBounds(MulDivRound(FLeft, M, D), MulDivRound(FTop, M, D),
              ClampToInt(std::int64_t{MulDivRound(FClientWidth, M, D)} + frame.cx),
              ClampToInt(std::int64_t{MulDivRound(FClientHeight, M, D)} + frame.cy));
    Font()->SetHeight(MulDivRound(Font()->Height(), M, D));
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(M, D);
}

void TForm::ScaleToScreen() { ScreenDpiChanged(ScreenPixelsPerInch()); }

void TForm::ScreenDpiChanged(int dpi) {
    if (!FPixelsPerInch || dpi <= 0 || dpi == FPixelsPerInch) return;
    ChangeScale(dpi, FPixelsPerInch);
    FPixelsPerInch = dpi;
}

void TForm::Loaded() {
    TWinControl::Loaded();
    // Everything stored has been applied, the controls' bounds and fonts
    // included: the whole layout goes to the screen's scale at once.
    ScaleToScreen();
}

void TForm::VisibleChanging(bool visible) {
    if (visible) ScaleToScreen();
}

void TForm::Hide() { SetVisible(false); }

void TForm::Close() {
    if (FModal) {
        if (FModalResult == mrNone) FModalResult = mrCancel;
        return;
    }
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    Hide();
}

TModalResult TForm::ShowModal() {
    SetModalResult(mrNone);
    BeginModal();
    FModal = true;
    Show();
    const bool quitBefore = Application && Application->Terminated();
    while (ModalResult() == mrNone) {
        if (Application && !quitBefore && Application->Terminated()) break;
        if (!Application || !Application->HandleMessage()) break;
    }
    // Ended by a quit request, or by nothing left that could close it.
    if (ModalResult() == mrNone) SetModalResult(mrCancel);
    FModal = false;
    EndModal();
    Hide();
    return ModalResult();
}

void TForm::Activate() {
    if (FActivated) return;
    FActivated = true;
    if (OnActivate) OnActivate(this);
}

void TForm::ContextPopup(int X, int Y) {
    if (TPopupMenu* menu = PopupMenu()) menu->Popup(X, Y);
}

bool TForm::KeyDown(unsigned key, TShiftState shift) {
    if (key == VK_ESCAPE && shift.Empty() && FModal) {
        Close();
        return true;
    }
    return false;
}

TApplication::TApplication() : TComponent(nullptr) {}

void TApplication::Initialize(int argc, char** argv) {
    RegisterStandardClasses();
    InitializePlatform(argc, argv);
}

// A tick sets the title every 500 ms and it rarely changes: the same text
// again costs nothing, no window name written, as for a control's text.
void TApplication::SetTitle(const String& title) {
    if (title == FTitle) return;
    FTitle = title;
    TitleChanged();
}

void TApplication::Run() {
    // A copy told to terminate before the loop still shows its main form;
    // the loop then ends as soon as it handles the quit request. Such a copy
    // has handed the user over to another one (the single-instance guard
    // raised it): its window must not take the activation from it, or the
    // window manager may leave none active once this one is gone.
    if (FMainForm) {
        if (FTerminated)
            FMainForm->ShowNoActivate();
        else
            FMainForm->Show();
    }
    RunLoop();
    FMainForm = nullptr;
    DestroyComponents();
}

void TApplication::Terminate() {
    FTerminated = true;
    PostQuit();
}

void TApplication::BeginBusy() { FGate.Begin(); }

// The closes asked for meanwhile now, the held messages from the loop, as
// soon as it runs again.
void TApplication::EndBusy() {
    if (!FGate.End()) return;
    FGate.ReleaseCloses();
    if (FGate.HeldCount() > 0 && !FGate.Busy()) PostRelease();
}

TBusySection::TBusySection() : FApplication(Application) {
    if (FApplication) FApplication->BeginBusy();
}

TBusySection::~TBusySection() {
    if (FApplication) FApplication->EndBusy();
}
