// The main window: six memory figures, the amount box and the popup menu.
#pragma once

#include "AboutComp/AboutComp.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

class TMyMemory : public TForm {
public:
    explicit TMyMemory(TComponent* AOwner);

    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* Label5 = nullptr;
    TEdit* TryToFree = nullptr;
    TTimer* Timer1 = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* OnTop1 = nullptr;
    TMenuItem* Normal1 = nullptr;
    TMenuItem* N1 = nullptr;
    TMenuItem* About1 = nullptr;
    TAboutComp* AboutComp = nullptr;

    void Timer1Timer(TObject* Sender);
    // The application title each tick sets: "Ridi Zur : N Mb" for N MiB available.
    static String TitleText(std::int64_t freeMemory);
    void FormActivate(TObject* Sender);
    void TryToFreeKeyPress(TObject* Sender, char& Key);
    void OnTop1Click(TObject* Sender);
    void Normal1Click(TObject* Sender);
    void About1Click(TObject* Sender);

    // Widens the client area to hold the widest figure line the running
    // system can make; the window does it before it is shown.
    void FitFigures();

    // The stored form data of this window.
    static const char* const FormData;

protected:
    void VisibleChanging(bool visible) override;
};

extern TMyMemory* MyMemory;
