// Private to the Win32 backend: what its files share. The peers here are the
// native side of the portable controls; each keeps its state in itself and
// reaches the portable object through `FControl`. The peer bases are in
// vcl/win32/Controls.cpp, the colour and font helpers in Graphics.cpp, the
// DPI and message loop helpers in Forms.cpp, what screen readers read in
// Accessible.cpp.
#pragma once

// The portable headers first: <windows.h> defines DEFAULT_CHARSET and
// ANSI_CHARSET as macros, which would break their declarations (the values
// are the same).
#include "vcl/Controls.h"
#include "vcl/Forms.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// All the Win32 backend's state, held by the application object and reached
// through win32::State().
struct TApplication::Peer {
    HWND Wnd = nullptr;  // the application window
    // A quit request taken off the queue by a nested loop (ProcessMessages,
    // the modal loop): the main loop ends at once when it starts again.
    bool QuitSeen = false;
    int QuitCode = 0;
    // The forms hidden while the application is minimised.
    std::vector<HWND> HiddenForms;
    // The window classes registered for the controls' windows.
    std::set<std::string> Classes;
    bool MessageClass = false;  // the hidden message windows' class
    // A face drawn at the height asked for, for each font asked for (empty:
    // the font as it is).
    std::map<std::string, std::string> FontSubstitutes;
    HICON Icon = nullptr;  // the program's icon, once loaded
};

namespace win32 {

// The backend's state: the application object's.
TApplication::Peer& State();

HINSTANCE Instance();
// Every child window of a control carries its peer in this window property,
// so a parent finds the peer behind WM_COMMAND and WM_CTLCOLOR* (the EDIT
// class is not ours, so its window data cannot hold it).
constexpr const char* PeerProp = "PelvorinPeer";
// Posted to the application window: the event gate's held messages are
// handed on (TApplication::PostRelease).
constexpr UINT WM_RELEASEHELD = WM_APP + 0x100;
COLORREF Rgb(TColor color);
HFONT MakeFont(const TFont& font);
// The program's icon from its resources, or the system's default icon.
HICON ProgramIcon();
// The pixels per inch of the monitor WND is on: GetDpiForWindow, else
// GetDpiForMonitor, else the screen's LOGPIXELSY (systems before Windows 8.1
// and 10 have only that; the newer functions are looked up at run time).
UINT WindowDpi(HWND wnd);
// AdjustWindowRectEx with the frame metrics of DPI where the system has them.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// The message loop's step: one message taken, translated and dispatched.
void Dispatch(const MSG& msg);

struct TControlPeer;
// What screen readers read (vcl/win32/Accessible.cpp): a form's or panel's
// client area, and an edit box, answer WM_GETOBJECT with an object of ours.
struct TAccessible;
// True when the request was for the client area of PEER's window and
// RESULT holds the answer; otherwise the window handles it as before.
bool AnswerGetObject(TControlPeer* peer, WPARAM wp, LPARAM lp, LRESULT& result);
// The peer is going: its object answers nothing from now on.
void ForgetAccessible(TControlPeer* peer);
// A label's caption changed: its name changed for the screen reader.
void CaptionChanged(const TControl* label);
// Screen readers are told that WND has the focus (again): they read it anew.
void FocusTold(HWND wnd);

// The native side of any control.
struct TControlPeer : TControl::Peer {
    explicit TControlPeer(TControl* control) : FControl(control) {}
    ~TControlPeer() override { ForgetAccessible(this); }
    void* Handle() override { return FWnd; }
    bool Focused() const override { return FWnd && GetFocus() == FWnd; }
    void SetFocus() override {
        if (FWnd) ::SetFocus(FWnd);
    }
    // Graphic controls (no window of their own) are drawn by their parent,
    // in the order they were added to it.
    virtual void Paint(HDC) {}
    // A WM_COMMAND notification the parent received from this control.
    virtual void Command(WORD /*code*/) {}
    // WM_CTLCOLOR*: the brush the control's background is painted with.
    virtual HBRUSH ControlColor(HDC) { return nullptr; }

    TControl* FControl;
    HWND FWnd = nullptr;
    // Made when a screen reader first asks for it (AnswerGetObject).
    TAccessible* FAccessible = nullptr;

protected:
    // For the controls with a child window (edit boxes, panels): the window
    // is made by CreateWnd once the control has a parent; afterwards the
    // changes every such window shares (bounds, visibility, enabled state,
    // parent) are applied here. True when the change was handled so; the
    // peer handles the others itself.
    bool ChildWindowChanged(TChange what);
    virtual void CreateWnd() {}
    // STYLE with WS_VISIBLE and WS_DISABLED as the control is.
    DWORD ChildStyle(DWORD style) const;
};

// A peer with a window of ours: the window procedure calls WndProc.
struct TWindowPeer : TControlPeer {
    using TControlPeer::TControlPeer;
    ~TWindowPeer() override;
    virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    // Registers the class once and creates the window with this peer bound
    // to it; the window procedure sees the peer from WM_NCCREATE on.
    HWND CreateOwnWindow(const char* cls, DWORD exStyle, DWORD style, int x, int y, int w, int h, HWND parent);
};

// Forms and panels: paint their colour, then their graphic children.
struct TContainerPeer : TWindowPeer {
    using TWindowPeer::TWindowPeer;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    virtual void PaintBackground(HDC dc, const RECT& client);
    void PaintAll(HDC dc);
};

// Tab (Shift+Tab: not `forward`): the focus goes from the window `from` to
// the control its form's tab order gives (TWinControl::FindNextControl).
void FocusNextControl(HWND from, bool forward);

// The window a child control's window goes into; null while there is none.
HWND ParentWindow(const TControl* control);
// Where a graphic control was last drawn, so that the parent repaints that
// part when it moves, changes or goes (its parent is gone from the portable
// object by the time its peer is deleted).
struct TPaintedArea {
    void Update(const TControl* control);
    void Clear();
    HWND FParent = nullptr;
    RECT FRect{};
};
RECT BoundsRect(const TControl* control);
TControlPeer* PeerOf(const TControl* control);

}  // namespace win32
