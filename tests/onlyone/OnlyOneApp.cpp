// OnlyOneApp [TITLE]: runs with TITLE (default "OnlyOneApp") as its
// application title and, unless the guard ended it, as its window's caption.
// Once its form is made it prints one line, "runs" or "ends" (the guard
// found another copy), then runs its message loop until its window is
// closed or the quit request is handled.
#include "tests/onlyone/OnlyOneApp.h"

#include <cstdio>

#include "vcl/Streaming.h"

TOnlyOneForm::TOnlyOneForm(TComponent* AOwner) : TForm(AOwner) {
    TAboutComp::Register();
    RegisterClassInfo<TOnlyOneForm>("TOnlyOneForm", "TForm");
    TFormBindings b;
    b.Field("AboutComp", AboutComp);
    SetName("OnlyOneForm");
    ReadComponentRes(this, FormData, b);
}

int main(int argc, char** argv) {
    Application->Initialize(argc, argv);
    const String title = argc > 1 ? argv[1] : "OnlyOneApp";
    Application->SetTitle(title);
    TOnlyOneForm* form = nullptr;
    Application->CreateForm(form);
    // The window the other copies look for: captioned with the title.
    if (!Application->Terminated()) form->SetCaption(title);
    std::printf("%s\n", Application->Terminated() ? "ends" : "runs");
    std::fflush(stdout);
    Application->Run();
    return 0;
}
