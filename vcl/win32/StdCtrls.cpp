// Win32 labels (painted by their parent) and edit boxes (the system's EDIT
// control, subclassed so that typed characters reach TEdit::KeyPress first).
#include "vcl/StdCtrls.h"

#include "vcl/Forms.h"
#include "vcl/win32/Win32.h"

namespace {

struct LabelPeer : win32::ControlPeer {
    explicit LabelPeer(TLabel* label) : ControlPeer(label), Label(label) { Shown.Update(label); }
    ~LabelPeer() override {
        Shown.Clear();
        if (Font) DeleteObject(Font);
    }

    void Changed(TChange what) override {
        if (what == TChange::Font && Font) {
            DeleteObject(Font);
            Font = nullptr;
        }
        // The old place and the new one: the label may have moved or shrunk.
        Shown.Update(Label);
    }

    void Paint(HDC dc) override {
        const RECT r = win32::BoundsRect(Label);
        if (!Label->Transparent()) {
            HBRUSH brush = CreateSolidBrush(win32::Rgb(Label->Color()));
            FillRect(dc, &r, brush);
            DeleteObject(brush);
        }
        if (!Font) Font = win32::MakeFont(*Label->Font());
        SelectObject(dc, Font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, win32::Rgb(Label->Font()->Color()));
        const String& text = Label->Caption();
        ExtTextOutA(dc, r.left, r.top, ETO_CLIPPED, &r, text.data(), static_cast<UINT>(text.size()), nullptr);
    }

    TLabel* Label;
    win32::PaintedArea Shown;
    HFONT Font = nullptr;
};

struct EditPeer : win32::ControlPeer {
    explicit EditPeer(TEdit* edit) : ControlPeer(edit), Edit(edit) { Create(); }

    ~EditPeer() override {
        if (Wnd) {
            RemovePropA(Wnd, win32::PeerProp);
            SetWindowLongPtrA(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SystemProc));
            DestroyWindow(Wnd);
        }
        if (Font) DeleteObject(Font);
        if (Brush) DeleteObject(Brush);
    }

    void Create() {
        HWND parent = win32::ParentWindow(Edit);
        if (!parent) return;
        DWORD style = WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL;
        if (Edit->Visible()) style |= WS_VISIBLE;
        if (!Edit->Enabled()) style |= WS_DISABLED;
        Wnd = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", Edit->Text().c_str(), style, Edit->Left(), Edit->Top(),
                              Edit->Width(), Edit->Height(), parent, nullptr, win32::Instance(), nullptr);
        if (!Wnd) return;
        SetPropA(Wnd, win32::PeerProp, static_cast<ControlPeer*>(this));
        SystemProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditPeer::SubclassProc)));
        ApplyFont();
    }

    bool Focused() const override { return Wnd && GetFocus() == Wnd; }
    void SetFocus() override {
        if (Wnd) ::SetFocus(Wnd);
    }

    void ApplyFont() {
        if (Font) DeleteObject(Font);
        Font = win32::MakeFont(*Edit->Font());
        SendMessageA(Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font), TRUE);
    }

    void Changed(TChange what) override {
        if (!Wnd) {
            if (what == TChange::Parent) Create();
            return;
        }
        switch (what) {
            case TChange::Bounds:
                MoveWindow(Wnd, Edit->Left(), Edit->Top(), Edit->Width(), Edit->Height(), TRUE);
                break;
            case TChange::Text:
                Echoing = true;
                SetWindowTextA(Wnd, Edit->Text().c_str());
                Echoing = false;
                break;
            case TChange::Font:
                ApplyFont();
                break;
            case TChange::Color:
                if (Brush) DeleteObject(Brush);
                Brush = nullptr;
                InvalidateRect(Wnd, nullptr, TRUE);
                break;
            case TChange::Visible:
                ShowWindow(Wnd, Edit->Visible() ? SW_SHOWNA : SW_HIDE);
                break;
            case TChange::Enabled:
                // A disabled window cannot keep the keyboard focus, and the
                // system would leave the focus with no window at all: it goes
                // to the form, and stays there when the box is enabled again.
                if (!Edit->Enabled() && GetFocus() == Wnd) ::SetFocus(GetAncestor(Wnd, GA_ROOT));
                EnableWindow(Wnd, Edit->Enabled());
                break;
            case TChange::Parent:
                if (HWND parent = win32::ParentWindow(Edit)) ::SetParent(Wnd, parent);
                break;
            default:
                break;
        }
    }

    void Command(WORD code) override {
        if (code != EN_CHANGE || Echoing) return;
        const int length = GetWindowTextLengthA(Wnd);
        String text(static_cast<std::size_t>(length) + 1, '\0');
        text.resize(static_cast<std::size_t>(GetWindowTextA(Wnd, &text[0], length + 1)));
        Edit->TextEdited(text);
    }

    HBRUSH ControlColor(HDC dc) override {
        if (!Brush) Brush = CreateSolidBrush(win32::Rgb(Edit->Color()));
        SetTextColor(dc, win32::Rgb(Edit->Font()->Color()));
        SetBkColor(dc, win32::Rgb(Edit->Color()));
        return Brush;
    }

    static LRESULT CALLBACK SubclassProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = static_cast<EditPeer*>(static_cast<ControlPeer*>(GetPropA(wnd, win32::PeerProp)));
        if (!self) return DefWindowProcA(wnd, msg, wp, lp);
        const WNDPROC system = self->SystemProc;
        // Tab moves the focus, as a dialog key: the box never sees it.
        if (msg == WM_KEYDOWN && wp == VK_TAB) {
            win32::FocusNextControl(wnd);
            return 0;
        }
        if (msg == WM_CHAR && wp == '\t') return 0;
        if (msg == WM_CHAR) {
            char key = static_cast<char>(wp);
            try {
                self->Edit->KeyPress(key);
            } catch (...) {
                // Unwinding through the system's frames is not possible.
            }
            if (key == 0) return 0;
            wp = static_cast<unsigned char>(key);
        }
        return CallWindowProcA(system, wnd, msg, wp, lp);
    }

    TEdit* Edit;
    WNDPROC SystemProc = nullptr;
    HFONT Font = nullptr;
    HBRUSH Brush = nullptr;
    bool Echoing = false;
};

}  // namespace

void TLabel::CreatePeer() { FPeer = new LabelPeer(this); }

void TEdit::CreatePeer() { FPeer = new EditPeer(this); }
