#include "main_window/MyMemory.h"

#include "vcl/Streaming.h"
#include "vcl/SysUtils.h"

TMyMemory* MyMemory = nullptr;

TMyMemory::TMyMemory(TComponent* AOwner) : TForm(AOwner) {
    TAboutComp::Register();
    RegisterClassInfo<TMyMemory>("TMyMemory", "TForm");
    TFormBindings b;
    b.Field("Label1", Label1);
    b.Field("Label2", Label2);
    b.Field("Label3", Label3);
    b.Field("Label4", Label4);
    b.Field("Label6", Label6);
    b.Field("Label7", Label7);
    b.Field("Label5", Label5);
    b.Field("TryToFree", TryToFree);
    b.Field("Timer1", Timer1);
    b.Field("PopupMenu1", PopupMenu1);
    b.Field("OnTop1", OnTop1);
    b.Field("Normal1", Normal1);
    b.Field("N1", N1);
    b.Field("About1", About1);
    b.Field("AboutComp", AboutComp);
    b.Method("Timer1Timer", TNotifyEvent([this](TObject* s) { Timer1Timer(s); }));
    b.Method("FormActivate", TNotifyEvent([this](TObject* s) { FormActivate(s); }));
    b.Method("TryToFreeKeyPress", TKeyPressEvent([this](TObject* s, char& k) { TryToFreeKeyPress(s, k); }));
    b.Method("OnTop1Click", TNotifyEvent([this](TObject* s) { OnTop1Click(s); }));
    b.Method("Normal1Click", TNotifyEvent([this](TObject* s) { Normal1Click(s); }));
    b.Method("About1Click", TNotifyEvent([this](TObject* s) { About1Click(s); }));
    SetName("MyMemory");
    ReadComponentRes(this, FormData, b);
}

// A 64-bit address space in MiB has nine digits, and its line runs past the
// 207 pixels the window was laid out with: the client area widens, when the
// window is shown, to the widest line the figures can make on this system,
// with the labels' margin on its right as well. Nothing else moves; the
// stored width (scaled to the screen) is the least it has.
void TMyMemory::VisibleChanging(bool visible) {
    TForm::VisibleChanging(visible);
    if (visible) FitFigures();
}

void TMyMemory::FitFigures() {
    const int needed = Label1->Left() + AboutComp->WidestFigureWidth(*Label1->Font()) + Label1->Left();
    if (needed > ClientWidth()) SetClientWidth(needed);
}

void TMyMemory::Timer1Timer(TObject*) {
    AboutComp->SetLabelTotalMem(Label1);
    AboutComp->SetLabelTotalMemV(Label7);
    AboutComp->SetLabelFreeMemory(Label2);
    AboutComp->SetLabelSwapOcupied(Label3);
    AboutComp->SetLabelFreeHard(Label4);
    AboutComp->SetLabelDiskUsage(Label6);
    AboutComp->RefreshMemory();
    Application->SetTitle(TitleText(AboutComp->FreeMemory()));
}

String TMyMemory::TitleText(std::int64_t freeMemory) { return "Ridi Zur : " + IntToStr(freeMemory) + " Mb"; }

void TMyMemory::FormActivate(TObject*) {
    AboutComp->RefreshMemory();
    TryToFree->SetText(IntToStr(AboutComp->FreeMemory()));
}

void TMyMemory::TryToFreeKeyPress(TObject*, char& Key) {
    if (Key != 13) return;
    TryToFree->SetEnabled(false);
    SetTag(0);
    try {
        SetTag(StrToInt(TryToFree->Text()));
    } catch (const EConvertError&) {
    }
    if (Tag() != 0) AboutComp->TryFree(static_cast<int>(Tag()));
    TryToFree->SetEnabled(true);
}

void TMyMemory::OnTop1Click(TObject*) { SetFormStyle(TFormStyle::fsStayOnTop); }

void TMyMemory::Normal1Click(TObject*) { SetFormStyle(TFormStyle::fsNormal); }

void TMyMemory::About1Click(TObject*) { AboutComp->ShowAbout(); }
