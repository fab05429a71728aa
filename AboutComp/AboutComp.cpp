/*
 * Builds the component, ties it to stored form data and takes it down again. The constructor sets
 * defaults, the setters registered here then overwrite them with the form's values, and Loaded
 * starts the single-instance guard from the result. The destructor undoes what the guard and the
 * notification icon set up while running. In design mode neither is started, so neither is undone.
 */
#include "AboutComp/AboutComp.h"

#include "AboutComp/Maker.h"
#include "vcl/Messages.h"
#include "vcl/Streaming.h"

TAboutComp::TAboutComp(TComponent* AOwner) : TComponent(AOwner), FMemory(&os::SystemMemory()) {
    FOnlyOne = false;
    FHideFromTaskBar = false;
    // Made once and kept until the destructor: the form reader fills this object in place and
    // SetTryIcon assigns into it, so it must exist before either runs.
    FTryIcon = new TIcon();
    FStreamCript = new TMemoryStream();
    FCheia = unu;
    // Defaults only: a value stored in the form replaces them through the setters. Product and
    // Comments get none and start empty.
    FTaraOras = maker::TaraOras;
    FAdresa = maker::Adresa;
    FTelefon = maker::Telefon;
    FEMail = maker::EMail;
    FWeb = maker::Web;
    FVersion = "1.0";
    FCopyright = maker::Copyright;
    FillCriptTables();
}

TAboutComp::~TAboutComp() {
    delete FStreamCript;
    FStreamCript = nullptr;
    if (!Designing() && FOnlyOne) ReleaseOnlyOne(*FMarks);
    // In design mode SetTryIconActive only records the flag, so there is no icon or hidden window
    // to free.
    if (!Designing() && FTryIconActive) {
        DeleteTryIcon();
        FTrayIcon.reset();
        DeallocateHWnd(FTryIconWindow);
        FTryIconWindow = nullptr;
    }
    // Freed after the tray icon, which was given this icon's Handle as its image.
    delete FTryIcon;
    FTryIcon = nullptr;
}

void TAboutComp::Loaded() {
    TComponent::Loaded();
    // The guard waits until here because FOnlyOne stays false until the stored properties have
    // been read.
    if (!Designing() && FOnlyOne) CheckOnlyOne(*FMarks, *FWindows);
}

namespace {

// The position in the list is the enum value, so both must keep the same order: "patru" is found
// at index 3 and gives patru. An unknown name raises EReadError instead of falling back to a
// default key.
TCheiaCriptare CheiaFromIdent(const String& ident) {
    static const char* const names[] = {"unu", "doi", "trei", "patru", "cinci", "sase", "sapte"};
    for (int i = 0; i < 7; ++i)
        if (LowerName(ident) == names[i]) return static_cast<TCheiaCriptare>(i);
    throw EReadError("stored form data: unknown key " + ident);
}

}  // namespace

void TAboutComp::Register() {
    using C = TAboutComp;
    using V = TDfmValue;
    RegisterClassInfo<C>("TAboutComp", "TComponent")
        .Prop("TaraOras", [](C* c, const V& v) { c->SetTaraOras(v.AsString()); })
        .Prop("Adresa", [](C* c, const V& v) { c->SetAdresa(v.AsString()); })
        .Prop("Telefon", [](C* c, const V& v) { c->SetTelefon(v.AsString()); })
        .Prop("EMail", [](C* c, const V& v) { c->SetEMail(v.AsString()); })
        .Prop("Web", [](C* c, const V& v) { c->SetWeb(v.AsString()); })
        .Prop("Product", [](C* c, const V& v) { c->SetProduct(v.AsString()); })
        .Prop("Version", [](C* c, const V& v) { c->SetVersion(v.AsString()); })
        .Prop("Copyright", [](C* c, const V& v) { c->SetCopyright(v.AsString()); })
        .Prop("Comments", [](C* c, const V& v) { c->SetComments(v.AsString()); })
        .Prop("StringCript", [](C* c, const V& v) { c->SetStringCript(v.AsString()); })
        .Prop("Cheia", [](C* c, const V& v) { c->SetCheia(CheiaFromIdent(v.AsIdent())); })
        .Prop("TotalMem", [](C* c, const V& v) { c->SetTotalMem(v.AsInt()); })
        .Prop("TotalMemV", [](C* c, const V& v) { c->SetTotalMemV(v.AsInt()); })
        .Prop("FreeMemory", [](C* c, const V& v) { c->SetFreeMemory(v.AsInt()); })
        .Prop("SwapOcupied", [](C* c, const V& v) { c->SetSwapOcupied(v.AsInt()); })
        .Prop("FreeHard", [](C* c, const V& v) { c->SetFreeHard(v.AsInt()); })
        .Prop("DiskUsage", [](C* c, const V& v) { c->SetDiskUsage(v.AsInt()); })
        .Prop("OnlyOne", [](C* c, const V& v) { c->SetOnlyOne(v.AsBool()); })
        .Prop("TryIconActive", [](C* c, const V& v) { c->SetTryIconActive(v.AsBool()); })
        // The stored image goes straight into the owned icon: no setter runs.
        .Object<TIcon>("TryIcon", "TIcon", [](C* c) { return c->TryIcon(); })
        .Prop("TryIconToolTip", [](C* c, const V& v) { c->SetTryIconToolTip(v.AsString()); })
        .Event("TryIconOnClick",
               [](C* c, const V& v, TReader& r) { c->TryIconOnClick = r.Bindings().NotifyMethod(v.AsIdent()); })
        .Event("TryIconOnRightClick",
               [](C* c, const V& v, TReader& r) { c->TryIconOnRightClick = r.Bindings().MouseMethod(v.AsIdent()); })
        .Prop("HideFromTaskBar", [](C* c, const V& v) { c->SetHideFromTaskBar(v.AsBool()); });
}
