// A form whose component stores TryIconActive True, an icon image and a
// tooltip, used to drive the notification icon on a real desktop.
//
//   TrayDemo LOG COMMANDS
//
// Writes one line per event to LOG: "click", "rightclick X Y", and after
// each command "COMMAND: entry hidden 0|1", whether the taskbar shows the
// program's entry as the tray reads it back, followed on Windows by
// " exstyle N visible 0|1", the application window's extended style and
// visibility (tests/tray/TrayDemoState.h). Every 100 ms it runs the lines
// added to COMMANDS: "hide" / "show" (HideFromTaskBar True / False),
// "iconoff", "iconon", "quit"; any other line ("state") only logs. What a
// desktop does to the icon from outside (a shell that restarts and forgets
// its icons) is the checks' own business, done from another process.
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
