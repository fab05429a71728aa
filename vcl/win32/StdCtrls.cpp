// Win32 labels (painted by their parent) and edit boxes (the system's EDIT
// control, subclassed so that typed characters reach TEdit::KeyPress first).
#include "vcl/StdCtrls.h"

#include "vcl/Forms.h"
#include "vcl/win32/Private.h"

namespace {

// Gives labels and edit boxes their native side. A label has no window: its container calls Paint,
// and Changed and the destructor invalidate the place where it was last shown. An edit box owns a
// system EDIT window whose messages pass through SubclassProc, which finds the peer by the window
// property. Text goes both ways: Changed writes the portable text into the window, and EN_CHANGE
// comes back through the container to Command, which hands typed text to TEdit.
struct TLabelPeer : win32::TControlPeer {
    explicit TLabelPeer(TLabel* label) : TControlPeer(label), FLabel(label) { FShown.Update(label); }
    ~TLabelPeer() override {
        FShown.Clear();
        if (FFont) DeleteObject(FFont);
    }

    void Changed(TChange what) override {
        // The old font is just dropped here; the next Paint makes the new one.
        if (what == TChange::Font && FFont) {
            DeleteObject(FFont);
            FFont = nullptr;
        }
        // The old place and the new one: the label may have moved or shrunk.
        FShown.Update(FLabel);
        // As the system's own labels do: a new caption is a new name, which
        // a screen reader reads when the user goes to it. (The portable side
        // reports a caption only when it differs from the last one.)
        if (what == TChange::Text) win32::CaptionChanged(FLabel);
    }

    void Paint(HDC dc) override {
        const RECT r = win32::BoundsRect(FLabel);
        if (!FLabel->Transparent()) {
            HBRUSH brush = CreateSolidBrush(win32::Rgb(FLabel->Color()));
            FillRect(dc, &r, brush);
            DeleteObject(brush);
        }
        if (!FFont) FFont = win32::MakeFont(*FLabel->Font());
        // The font is still selected on return. PaintAll restores the DC after each Paint, so
        // FFont can be deleted later.
        SelectObject(dc, FFont);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, win32::Rgb(FLabel->Font()->Color()));
        const String& text = FLabel->Caption();
        ExtTextOutA(dc, r.left, r.top, ETO_CLIPPED, &r, text.data(), static_cast<UINT>(text.size()), nullptr);
    }

    TLabel* FLabel;
    win32::TPaintedArea FShown;
    HFONT FFont = nullptr;
};

struct TEditPeer : win32::TControlPeer {
    explicit TEditPeer(TEdit* edit) : TControlPeer(edit), FEdit(edit) { CreateWnd(); }

    ~TEditPeer() override {
        win32::ForgetAccessible(this);
        // Property and procedure are undone before DestroyWindow, so the messages it sends reach
        // the system's procedure and not a half-destroyed peer.
        if (FWnd) {
            RemovePropA(FWnd, win32::PeerProp);
            SetWindowLongPtrA(FWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FSystemProc));
            DestroyWindow(FWnd);
        }
        if (FFont) DeleteObject(FFont);
        if (FBrush) DeleteObject(FBrush);
    }

    void CreateWnd() override {
        HWND parent = win32::ParentWindow(FEdit);
        if (!parent) return;
        const DWORD style = ChildStyle(WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL);
        FWnd = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", FEdit->Text().c_str(), style, FEdit->Left(), FEdit->Top(),
                               FEdit->Width(), FEdit->Height(), parent, nullptr, win32::Instance(), nullptr);
        if (!FWnd) return;
        // SubclassProc finds the peer through this property, so it is set before the procedure is
        // swapped.
        SetPropA(FWnd, win32::PeerProp, static_cast<TControlPeer*>(this));
        FSystemProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(FWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TEditPeer::SubclassProc)));
        ApplyFont();
    }

    void ApplyFont() {
        if (FFont) DeleteObject(FFont);
        FFont = win32::MakeFont(*FEdit->Font());
        SendMessageA(FWnd, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), TRUE);
    }

    void Changed(TChange what) override {
        if (ChildWindowChanged(what)) return;
        switch (what) {
            case TChange::Text:
                // SetWindowTextA makes the box send EN_CHANGE before it returns; the flag keeps
                // Command from reporting the program's own text as typed.
                FEchoing = true;
                SetWindowTextA(FWnd, FEdit->Text().c_str());
                FEchoing = false;
                break;
            case TChange::Font:
                ApplyFont();
                break;
            case TChange::Color:
                if (FBrush) DeleteObject(FBrush);
                FBrush = nullptr;
                InvalidateRect(FWnd, nullptr, TRUE);
                break;
            default:
                break;
        }
    }

    void Command(WORD code) override {
        if (code != EN_CHANGE || FEchoing) return;
        const int length = GetWindowTextLengthA(FWnd);
        // One char more for the terminating null, which GetWindowTextA does not count: for "abc"
        // the buffer is 4 long and is cut back to 3.
        String text(static_cast<std::size_t>(length) + 1, '\0');
        text.resize(static_cast<std::size_t>(GetWindowTextA(FWnd, &text[0], length + 1)));
        FEdit->TextEdited(text);
    }

    HBRUSH ControlColor(HDC dc) override {
        // The system uses the returned brush but does not free it, so the peer keeps it until the
        // colour changes or the peer goes.
        if (!FBrush) FBrush = CreateSolidBrush(win32::Rgb(FEdit->Color()));
        SetTextColor(dc, win32::Rgb(FEdit->Font()->Color()));
        SetBkColor(dc, win32::Rgb(FEdit->Color()));
        return FBrush;
    }

    static LRESULT CALLBACK SubclassProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = static_cast<TEditPeer*>(static_cast<TControlPeer*>(GetPropA(wnd, win32::PeerProp)));
        if (!self) return DefWindowProcA(wnd, msg, wp, lp);
        const WNDPROC system = self->FSystemProc;
        // Tab moves the focus, as a dialog key: the box never sees it.
        if (msg == WM_KEYDOWN && wp == VK_TAB) {
            win32::FocusNextControl(wnd, GetKeyState(VK_SHIFT) >= 0);
            return 0;
        }
        if (msg == WM_CHAR && wp == '\t') return 0;
        if (msg == WM_LBUTTONDOWN) self->FEdit->Clicked();
        if (msg == WM_KILLFOCUS) {
            // To another control of the form; another window gives the
            // focus back as it was.
            HWND to = reinterpret_cast<HWND>(wp);
            HWND root = GetAncestor(wnd, GA_ROOT);
            if (to && (to == root || IsChild(root, to))) self->FEdit->FocusLeft();
        }
        if (msg == WM_GETOBJECT) {
            LRESULT answer = 0;
            if (win32::AnswerGetObject(self, wp, lp, answer)) return answer;
        }
        if (msg == WM_CHAR) {
            char key = static_cast<char>(wp);
            try {
                self->FEdit->KeyPress(key);
            } catch (...) {
                // Unwinding through the system's frames is not possible.
            }
            if (key == 0) return 0;
            wp = static_cast<unsigned char>(key);
        }
        return CallWindowProcA(system, wnd, msg, wp, lp);
    }

    TEdit* FEdit;
    WNDPROC FSystemProc = nullptr;
    HFONT FFont = nullptr;
    HBRUSH FBrush = nullptr;
    bool FEchoing = false;
};

}  // namespace

void TLabel::CreatePeer() { FPeer = new TLabelPeer(this); }

void TEdit::CreatePeer() { FPeer = new TEditPeer(this); }

void TEdit::SelectAll() {
    if (HWND wnd = static_cast<HWND>(Handle())) SendMessageA(wnd, EM_SETSEL, 0, -1);
}
