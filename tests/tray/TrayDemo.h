// A form whose component stores TryIconActive True, an icon image and a
// tooltip, used to drive the notification icon on a real desktop.
//
//   TrayDemo LOG COMMANDS
//
// Writes one line per event to LOG: "click", "rightclick X Y", and after
// each command "COMMAND: exstyle N visible 0|1", the application window's
// extended style and visibility read back. Every 100 ms it runs the lines
// added to COMMANDS: "hide" / "show" (HideFromTaskBar True / False),
// "iconoff", "iconon", "forget" (the shell deletes the icon behind the
// component's back, as a restart of the shell does), "taskbarcreated" (the
// shell's TaskbarCreated message reaches the hidden window), "quit"; any
// other line ("state") only logs.
#pragma once

#include <cstdio>

#include "AboutComp/AboutComp.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

class TTrayDemo : public TForm {
public:
    explicit TTrayDemo(TComponent* AOwner);
    ~TTrayDemo() override;

    TAboutComp* AboutComp = nullptr;
    TTimer* Timer1 = nullptr;

    void AboutCompTryIconClick(TObject* Sender);
    void AboutCompTryIconRightClick(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Timer1Timer(TObject* Sender);

    static const char* const FormData;
    static String LogPath, CommandPath;

private:
    void Log(const String& line);
    void RunCommand(const String& command);
    long FCommandsDone = 0;
};
