// The backend contract: every function a user-interface backend of the
// component library defines, and the portable functions it calls. Nothing
// here is declared anew; each entry is declared in the header named, where
// its comment says "Defined by the backend" or "Called by the backend".
//
// A backend is one folder beside the portable sources, chosen by CMake
// (PELVORIN_UI): vcl/win32 (the Win32 API), vcl/qt (Qt 6 Widgets on X11)
// and vcl/null (no window system, for the portable tests). Each defines all
// of the list below, in files named after the portable header they serve,
// and keeps its native state behind the portable classes' Peer pointers:
// a control's in its own peer, the rest in the application's
// (TApplication::Peer, reached through Application->State()). No backend
// file keeps state of its own in a static variable.
//
// ---- Defined by the backend ----
//
// vcl/<backend>/Forms.cpp (vcl/Forms.h)
//   void   TForm::CreatePeer()
//   TSize  TForm::FrameSize() const            the frame around the client area
//   int    TForm::ScreenPixelsPerInch() const
//   void   TForm::Show()
//   void   TForm::ShowNoActivate()
//   void   TForm::BeginModal()                 before a modal form is shown
//   void   TForm::EndModal()                   before it is hidden
//   struct TApplication::Peer                  all the backend's state, in
//                                               vcl/<backend>/Private.h
//   TApplication::Peer& TApplication::State()  the one accessor to it
//   void   TApplication::ResetState()          a test's reset point
//          TApplication::~TApplication()       frees the forms, then the platform
//   void   TApplication::InitializePlatform(int, char**)  called by Initialize
//   void*  TApplication::Handle()              the taskbar entry's window
//   void   TApplication::ProcessMessages()
//   void   TApplication::KeepAlive()
//   void   TApplication::FormCreated(TForm*)
//   void   TApplication::TitleChanged()
//   void   TApplication::RunLoop()
//   void   TApplication::PostQuit()
//   bool   TApplication::HandleMessage()       waits for a message and handles
//                                             it (the modal loop's step)
//
// vcl/<backend>/StdCtrls.cpp (vcl/StdCtrls.h)
//   void   TLabel::CreatePeer()
//   void   TEdit::CreatePeer()
//
// vcl/<backend>/ExtCtrls.cpp (vcl/ExtCtrls.h)
//   struct TTimer::Peer
//          TTimer::~TTimer()
//   void   TTimer::UpdateTimer()
//   void   TPanel::CreatePeer()
//   void   TShape::CreatePeer()
//
// vcl/<backend>/Graphics.cpp (vcl/Graphics.h)
//   std::uint32_t ColorToRGB(TColor)
//   TSize  TextExtent(const TFont&, const String&)
//   struct TIcon::Peer
//          TIcon::~TIcon()
//   void*  TIcon::Handle()
//   void   TIcon::ReleaseHandle()
//
// vcl/<backend>/Menus.cpp (vcl/Menus.h)
//   void   TPopupMenu::Popup(int X, int Y)
//
// vcl/<backend>/Messages.cpp (vcl/Messages.h)
//   THandle AllocateHWnd(TWndMethod)            a method that throws is caught here
//   void   DeallocateHWnd(THandle)
//   bool   PostWindowMessage(THandle, unsigned, std::uintptr_t, std::intptr_t)
//   std::intptr_t DefaultWindowProc(THandle, const TMessage&)
//   void   TApplication::PostRelease()       the loop runs Gate().DeliverHeld()
//                                             ahead of what is queued later
//
// vcl/<backend>/Controls.cpp (vcl/Controls.h)
//   The peers' common base (TControl::Peer for the controls with a native
//   part: Changed, Handle, SetFocus, Focused); what every child control's
//   peer does with bounds, visibility, enabled state and parent is written
//   there once.
//
// vcl/<backend>/Private.h
//   What the backend's files share; included by them only.
//
// ---- Called by the backend ----
//
//   TControl::Peer::Changed       (the portable side calls the peer: a
//                                  property changed)
//   TForm::Activate()             the form's window took the activation
//   TForm::Close()                the window's close box: caHide, the end of
//                                 a modal loop, or the end of the program
//   TForm::ContextPopup(X, Y)     a right click on the form or a panel
//   TForm::KeyDown(key, shift)    a key down that no control of the form
//                                 took (Escape closes a modal form)
//   TForm::ScreenDpiChanged(dpi)  the window went to a screen of another DPI
//   TWinControl::FindNextControl  where Tab, Shift+Tab and a form's first
//                                 activation move the focus
//   TTimer::Timer()               the interval has passed
//   TEdit::KeyPress(char&)        a typed character, before the box takes it
//   TEdit::TextEdited(text)       the user changed the box's text
//   TMenuItem::Click()            the item was chosen, once the menu closed
//   TShape::FitShape              where a square or circle goes in its bounds
//   TApplication::Gate()          where each event arrives, the backend names
//                                 its kind (vcl/EventGate.h) and applies the
//                                 answer: Admit (deliver, or drop / skip),
//                                 Post (a posted message, held during a busy
//                                 section), RequestClose (a window's close
//                                 request, deferred during one)
//
// Behaviour that is the same on every backend is portable and not part of
// this list: hiding and closing a form, the modal loop and its quit rule
// (vcl/Forms.cpp), the tab order
// (vcl/Controls.cpp), the scaling of layouts, busy sections and what they
// do to each kind of event (vcl/EventGate.cpp).
//
// ---- Files that only some backends have ----
//
//   Accessible.cpp   (win32) what screen readers read: the accessible
//                    objects of forms, panels and edit boxes, answered to
//                    the system's accessibility requests, and the labels'
//                    name changes.
//   ProgramIcon.cpp  (qt, win32) the program's icon from its resources, for
//                    every window; the null backend has no windows to give
//                    it to.
//   X11Props.cpp     (qt) the X11 properties Qt has no call for. Apart from
//                    the other files because Xlib's macros (Status, None,
//                    Bool) must not meet the library's headers.
#pragma once

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"
#include "vcl/Messages.h"
#include "vcl/StdCtrls.h"
