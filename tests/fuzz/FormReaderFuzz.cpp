// libFuzzer target for the reader of stored form data: any text read into a
// form either reads or raises EReadError, and never does anything undefined
// (built with the address and undefined-behaviour sanitizers, make fuzz).
//
// The root stands in for the programs' forms: it takes their class names, so
// the seeds (the repository's .dfm files) read as far as they do in the
// programs, and it binds the fields and handlers they name. The component
// read as TAboutComp is the real one with recording fakes for the memory, the
// tray and the guard's marks and windows, so that no input touches the
// machine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "AboutComp/AboutComp.h"
#include "tests/AboutComp/RecordingTray.h"
#include "tests/FakeMemory.h"
#include "tests/os/RecordingGuardSystem.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "vcl/Streaming.h"

namespace {

// Kept for the whole run: a component's destructor still uses them.
GuardLog Log;
RecordingMarks Marks(Log, true);
RecordingWindows Windows(Log, [] { return Application->Title(); });
RecordingTray Tray;
FakeMemory Memory;

class TFuzzAboutComp : public TAboutComp {
public:
    explicit TFuzzAboutComp(TComponent* AOwner) : TAboutComp(AOwner) {
        SetMemorySystem(&Memory);
        SetTray(&Tray);
        SetGuardSystem(&Marks, &Windows);
    }
};

class TFuzzForm : public TForm {
public:
    using TForm::TForm;
    TLabel* Label = nullptr;
    TEdit* Edit = nullptr;
    TTimer* Timer = nullptr;
    TPopupMenu* Menu = nullptr;
    TMenuItem* Item = nullptr;
    TPanel* Panel = nullptr;
    TShape* Shape = nullptr;
    TAboutComp* AboutComp = nullptr;
};

void RegisterClasses() {
    TAboutComp::Register();
    // The same stored properties, made as the one with the fakes.
    RegisterClassInfo<TFuzzAboutComp>("TAboutComp", "TComponent");
    for (const char* name : {"TFuzzForm", "TMyMemory", "TOnlyOneForm", "TTrayDemo"})
        RegisterClassInfo<TFuzzForm>(name, "TForm");
}

void Bind(TFormBindings& b, TFuzzForm& form) {
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7"})
        b.Field(name, form.Label);
    b.Field("TryToFree", form.Edit);
    b.Field("Timer1", form.Timer);
    b.Field("PopupMenu1", form.Menu);
    for (const char* name : {"OnTop1", "Normal1", "N1", "About1"}) b.Field(name, form.Item);
    b.Field("Panel1", form.Panel);
    b.Field("Shape1", form.Shape);
    b.Field("AboutComp", form.AboutComp);
    const TNotifyEvent notify = [](TObject*) {};
    for (const char* name :
         {"Timer1Timer", "FormActivate", "OnTop1Click", "Normal1Click", "About1Click", "AboutCompTryIconClick"})
        b.Method(name, notify);
    b.Method("TryToFreeKeyPress", TKeyPressEvent([](TObject*, char&) {}));
    b.Method("AboutCompTryIconRightClick", TMouseEvent([](TObject*, TMouseButton, TShiftState, int, int) {}));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize(*argc, *argv);
    Application->SetTitle("Form reader fuzz");
    RegisterClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const String text(reinterpret_cast<const char*>(data), size);
    Log.Calls.clear();
    Tray.Calls.clear();
    {
        TFuzzForm form(nullptr);
        TFormBindings b;
        Bind(b, form);
        try {
            ReadComponentRes(&form, text, b);
        } catch (const EReadError&) {
            // The promised outcome for bad data; any other exception escapes
            // and is reported as a crash.
        }
        // What the components posted meanwhile is handled, as the message
        // loop would, and the toolkit's deferred deletions and cache
        // clean-ups run: without a loop they would pile up over the run.
        Application->ProcessMessages();
    }
    Application->ProcessMessages();
    return 0;
}
