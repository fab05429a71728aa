/*
 * Runs a form with a tray icon that another process steers through one text file and observes
 * through another. The constructor binds the form's fields and handlers by name and loads it from
 * FormData. From then on Timer1Timer feeds newly added command lines to RunCommand, while the
 * icon's click handlers write to the same log. Both paths are static, because the log is used as
 * soon as the form is constructed.
 */
#include "tests/tray/TrayDemo.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "os/TrayIcon.h"
#include "tests/tray/TrayDemoState.h"
#include "vcl/Streaming.h"
#include "vcl/SysUtils.h"

String TTrayDemo::LogPath;
String TTrayDemo::CommandPath;

TTrayDemo::TTrayDemo(TComponent* AOwner) : TForm(AOwner) {
    TAboutComp::Register();
    RegisterClassInfo<TTrayDemo>("TTrayDemo", "TForm");
    TFormBindings b;
    b.Field("AboutComp", AboutComp);
    b.Field("Timer1", Timer1);
    b.Method("AboutCompTryIconClick", TNotifyEvent([this](TObject* s) { AboutCompTryIconClick(s); }));
    b.Method("AboutCompTryIconRightClick",
             TMouseEvent([this](TObject* s, TMouseButton btn, TShiftState sh, int x, int y) {
                 AboutCompTryIconRightClick(s, btn, sh, x, y);
             }));
    b.Method("Timer1Timer", TNotifyEvent([this](TObject* s) { Timer1Timer(s); }));
    SetName("TrayDemo");
    ReadComponentRes(this, FormData, b);
    Log("started");
}

TTrayDemo::~TTrayDemo() { Log("ended"); }

// Opens in append mode and closes on return, so a line is in the file for another process to read
// before the caller goes on.
void TTrayDemo::Log(const String& line) {
    std::ofstream out(LogPath, std::ios::app);
    out << line << '\n';
}

void TTrayDemo::AboutCompTryIconClick(TObject*) { Log("click"); }

void TTrayDemo::AboutCompTryIconRightClick(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    Log("rightclick " + IntToStr(X) + " " + IntToStr(Y) + (Button == TMouseButton::mbRight ? " right" : " other") +
        (Shift.Empty() ? " noshift" : " shift"));
}

void TTrayDemo::RunCommand(const String& command) {
    if (command == "hide") AboutComp->SetHideFromTaskBar(true);
    if (command == "show") AboutComp->SetHideFromTaskBar(false);
    if (command == "iconoff") AboutComp->SetTryIconActive(false);
    if (command == "iconon") AboutComp->SetTryIconActive(true);
    // "busy": a busy section of 4 s, kept alive as a release keeps itself
    // alive; what reaches the icon meanwhile goes through the event gate.
    if (command == "busy") {
        {
            // The inner block ends the busy section before the state line below is written.
            TBusySection busy;
            Log("busy start");
            for (int i = 0; i < 80; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                Application->KeepAlive();
            }
            Log("busy end");
        }
    }
    if (command == "quit") {
        Close();
        return;
    }
    void* const app = Application->Handle();
    Log(command + ": entry hidden " + (os::SystemTray().Taskbar().Hidden(app) ? "1" : "0") + PlatformWindowState(app));
}

// Rereads the whole file on each tick and skips the first FCommandsDone lines: with 2 done and 3
// present, only the third runs. Lines must therefore only be appended; a missing file yields none.
void TTrayDemo::Timer1Timer(TObject*) {
    std::ifstream in(CommandPath);
    std::string line;
    long n = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (++n > FCommandsDone) {
            // Counted before it runs, so a tick nested inside RunCommand would not run it again.
            FCommandsDone = n;
            RunCommand(line);
        }
    }
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    TTrayDemo::LogPath = argv[1];
    TTrayDemo::CommandPath = argv[2];
    TTrayDemo* form = nullptr;
    Application->Initialize(argc, argv);
    Application->SetTitle("TrayDemo");
    Application->CreateForm(form);
    Application->Run();
    return 0;
}
