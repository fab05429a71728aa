// Forms and the application object.
#pragma once

#include "vcl/Controls.h"
#include "vcl/EventGate.h"

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum class TPosition { poDesigned, poDefault, poScreenCenter };
enum class TFormStyle { fsNormal, fsStayOnTop };

// The virtual-key codes the forms act on. <windows.h> defines the same
// names with the same values; the constants are then left to it.
#ifndef VK_ESCAPE
constexpr unsigned VK_ESCAPE = 0x1B;
#endif

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;

class TForm : public TWinControl {
public:
    // An empty form built in code; derived forms read their stored data.
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons v);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition v);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle v);
    // The pixels per inch the form's layout is at. A form that names the
    // ones it was laid out for (its stored data does, a form built in code
    // may) is scaled to its screen's: at Loaded when read from stored data,
    // and before it is shown otherwise, so a form built in code sets this
    // and its layout before the first Show. Zero leaves the form unscaled;
    // it then reports DesignPixelsPerInch.
    int PixelsPerInch() const { return FPixelsPerInch ? FPixelsPerInch : DesignPixelsPerInch; }
    void SetPixelsPerInch(int v);
    // Scales the layout to the screen the form is on, when they differ.
    void ScaleToScreen();
    // Called by the backend: the form's window went to a screen of DPI
    // pixels per inch.
    void ScreenDpiChanged(int dpi);
    TIcon* Icon() { return &FIcon; }

    // The outer size includes the frame; the client size is what is set last.
    int ClientWidth() const override { return FClientWidth; }
    int ClientHeight() const override { return FClientHeight; }
    void SetClientWidth(int v) override;
    void SetClientHeight(int v) override;
    void SetBounds(int left, int top, int width, int height) override;
    // Scales the position, the client size (the frame is the system's) and
    // the font, then every control on the form.
    void ChangeScale(int M, int D) override;
    void Loaded() override;

    TNotifyEvent OnActivate;

    // Defined by the backend: shows the form and brings it to the front,
    // activated.
    void Show();
    // Defined by the backend: shows the form where it would go, but leaves
    // the activation and the keyboard focus with the window that has them;
    // the form then takes no activation later either (the window of a
    // program that is ending).
    void ShowNoActivate();
    void Hide();
    // What closing a form does, whether the program asks or the user closes
    // the window (the backend calls it for the window's close box): a modal
    // form ends its modal loop, with mrCancel unless a result was set; the
    // main form ends the application; any other form is hidden (the classic
    // library's caHide) and shows again on the next Show.
    void Close();
    // Shows the form modally over the application's other forms and returns
    // once it is closed; the application's messages keep being handled
    // meanwhile. A quit request (Terminate) that comes while the box is
    // open ends the box with mrCancel, and then the main loop; one made
    // before the box opened is left to the main loop, and the box runs
    // until it is closed.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v) { FModalResult = v; }

    // Called by the backend: the form took the keyboard focus. OnActivate
    // runs the first time only: the form stays the application's active
    // form when another program is activated and back, when it is restored,
    // or when a modal box it opened closes.
    void Activate();
    // Called by the backend: a right click at screen position X, Y.
    void ContextPopup(int X, int Y);
    // Called by the backend: the key `key` (a VK_ code) went down on the
    // form, or on a control of it that did not take the key. Escape alone
    // closes a modal form, as it closes a dialog box. True when the form
    // acted on the key, which then goes no further.
    bool KeyDown(unsigned key, TShiftState shift);

protected:
    void CreatePeer() override;  // defined by the backend
    // Defined by the backend: the frame's extra width and height for the
    // current border.
    TSize FrameSize() const;
    // Defined by the backend: the pixels per inch of the screen the form's
    // window is on.
    int ScreenPixelsPerInch() const;
    void VisibleChanging(bool visible) override;
    // Defined by the backend: the form becomes modal before it is shown (the
    // application's other windows take no input), and stops being modal
    // before it is hidden (they take it again, and the activation goes back
    // to the window the box was opened from).
    void BeginModal();
    void EndModal();
    // Set by ShowModal while its loop runs.
    bool FModal = false;

private:
    TBorderStyle FBorderStyle = TBorderStyle::bsSizeable;
    TBorderIcons FBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
    TPosition FPosition = TPosition::poDesigned;
    TFormStyle FFormStyle = TFormStyle::fsNormal;
    TIcon FIcon;
    int FClientWidth = 0, FClientHeight = 0;
    int FPixelsPerInch = 0;
    TModalResult FModalResult = mrNone;
    bool FActivated = false;
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Registers the library's classes for stored form data, then makes the
    // platform ready (InitializePlatform). Every program calls it before it
    // makes a form.
    void Initialize(int argc = 0, char** argv = nullptr);

    // The text of the application's taskbar entry.
    const String& Title() const { return FTitle; }
    void SetTitle(const String& title);

    // Makes a form owned by the application; the first is the main form.
    template <typename T>
    void CreateForm(T*& ref) {
        ref = new T(this);
        if (!FMainForm) FMainForm = ref;
        FormCreated(ref);
    }
    TForm* MainForm() const { return FMainForm; }

    // Shows the main form and runs the message loop until the main form is
    // closed or Terminate is handled, then frees the forms.
    void Run();
    // Asks the message loop to end; a quit request handled by the loop.
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Defined by the backend: handles the messages waiting, then returns.
    void ProcessMessages();
    // A busy section: a long piece of work on this thread (TryFree) during
    // which the program acts on nothing (no timer tick, no key, click or
    // menu command, no posted message), while KeepAlive still lets the
    // system see it alive. Sections nest; the outermost end lets through
    // what was held back (a request to close a form, posted messages). What
    // happens to each kind of event meanwhile is the gate's rule
    // (vcl/EventGate.h), which every backend asks where its events arrive.
    void BeginBusy();
    void EndBusy();
    bool Busy() const { return FGate.Busy(); }
    TEventGate& Gate() { return FGate; }
    // Defined by the backend; called often during a busy section (every
    // 50-250 ms), it answers the system's liveness checks (the window
    // manager's ping, Windows' hung-window test) and the requests of
    // assistive technology, and repaints what the windows already show;
    // what else arrived meanwhile goes through the gate. Outside a busy
    // section it behaves as inside one.
    void KeepAlive();
    // Defined by the backend: the window that owns the taskbar entry (HWND,
    // or the main form's X window in the Qt build); null before there is one.
    void* Handle();

    // Defined by the backend: all its state (the toolkit's application,
    // the hidden windows and their queue, ...), made when first asked for;
    // the backend's files reach it through this one accessor.
    struct Peer;
    Peer& State();
    // Defined by the backend: forgets what the program's objects left in the
    // backend and the gate (queued and held messages, hidden windows, a
    // deferred close), for a test's next case.
    void ResetState();

private:
    friend class TForm;  // a main form destroyed early stops being the main form
    // Defined by the backend.
    void InitializePlatform(int argc, char** argv);  // argc and argv go to the toolkit
    void FormCreated(TForm* form);
    void TitleChanged();
    void RunLoop();
    void PostQuit();
    // Defined by the backend: waits for the next message and handles it
    // (several, where the toolkit handles them in batches); a quit request
    // taken off the queue sets Terminated and stays for the main loop.
    // False when no message can ever come (nothing runs that could post
    // one).
    bool HandleMessage();
    // Has the loop run Gate().DeliverHeld() ahead of the events queued
    // after this call (vcl/<backend>/Messages.cpp).
    void PostRelease();

    String FTitle;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
    TEventGate FGate;
    Peer* FPeer = nullptr;
};

// The application's busy section for the lifetime of the object.
class TBusySection {
public:
    TBusySection();
    ~TBusySection();
    TBusySection(const TBusySection&) = delete;
    TBusySection& operator=(const TBusySection&) = delete;

private:
    TApplication* FApplication;
};

// The program's one application object.
extern TApplication* Application;
