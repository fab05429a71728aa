// Win32 backend of vcl/Controls.h: the peers' bases (vcl/win32/Private.h),
// the window procedure that hands messages to peers, what every child
// window shares, and the painting of containers.
#include "vcl/win32/Private.h"

#include <set>
#include <string>

namespace win32 {

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

namespace {

LRESULT CALLBACK PeerWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        auto* peer = static_cast<TWindowPeer*>(cs->lpCreateParams);
        peer->FWnd = wnd;
        SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(peer));
        SetPropA(wnd, PeerProp, static_cast<TControlPeer*>(peer));
    }
    auto* peer = reinterpret_cast<TWindowPeer*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    if (!peer) return DefWindowProcA(wnd, msg, wp, lp);
    // An exception must not unwind through the system's frames (they are C
    // code, and Wine's carry no unwind data for it): the handlers of this
    // program swallow their own errors, so nothing is lost here.
    try {
        return peer->WndProc(msg, wp, lp);
    } catch (...) {
        return 0;
    }
}

}  // namespace

DWORD TControlPeer::ChildStyle(DWORD style) const {
    if (FControl->Visible()) style |= WS_VISIBLE;
    if (!FControl->Enabled()) style |= WS_DISABLED;
    return style;
}

bool TControlPeer::ChildWindowChanged(TChange what) {
    if (!FWnd) {
        if (what == TChange::Parent) CreateWnd();
        return true;
    }
    switch (what) {
        case TChange::Bounds:
            MoveWindow(FWnd, FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height(), TRUE);
            return true;
        case TChange::Visible:
            ShowWindow(FWnd, FControl->Visible() ? SW_SHOWNA : SW_HIDE);
            return true;
        case TChange::Enabled: {
            // A disabled window cannot keep the keyboard focus, and the
            // system would leave the focus with no window at all: it goes to
            // the form, and stays there when the control is enabled again.
            HWND focus = GetFocus();
            if (!FControl->Enabled() && focus && (focus == FWnd || IsChild(FWnd, focus)))
                ::SetFocus(GetAncestor(FWnd, GA_ROOT));
            EnableWindow(FWnd, FControl->Enabled());
            return true;
        }
        case TChange::Parent:
            if (HWND parent = ParentWindow(FControl)) ::SetParent(FWnd, parent);
            return true;
        default:
            return false;
    }
}

TWindowPeer::~TWindowPeer() {
    // Before the window goes: a screen reader's call must not reach a peer
    // half destroyed.
    ForgetAccessible(this);
    if (FWnd) {
        SetWindowLongPtrA(FWnd, GWLP_USERDATA, 0);
        RemovePropA(FWnd, PeerProp);
        DestroyWindow(FWnd);
    }
}

LRESULT TWindowPeer::WndProc(UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(FWnd, msg, wp, lp); }

HWND TWindowPeer::CreateOwnWindow(const char* cls, DWORD exStyle, DWORD style, int x, int y, int w, int h,
                                  HWND parent) {
    std::set<std::string>& registered = State().Classes;
    if (!registered.count(cls)) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = PeerWndProc;
        wc.hInstance = Instance();
        wc.hIcon = ProgramIcon();
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<const char*>(IDC_ARROW));
        wc.lpszClassName = cls;
        RegisterClassExA(&wc);
        registered.insert(cls);
    }
    return CreateWindowExA(exStyle, cls, FControl ? FControl->Caption().c_str() : "", style, x, y, w, h, parent,
                           nullptr, Instance(), this);
}

void TContainerPeer::PaintBackground(HDC dc, const RECT& client) {
    HBRUSH brush = CreateSolidBrush(Rgb(FControl->Color()));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
}

void TContainerPeer::PaintAll(HDC dc) {
    RECT client;
    GetClientRect(FWnd, &client);
    PaintBackground(dc, client);
    auto* self = static_cast<TWinControl*>(FControl);
    for (int i = 0; i < self->ControlCount(); ++i) {
        TControl* child = self->Controls(i);
        TControlPeer* peer = PeerOf(child);
        if (peer && !peer->FWnd && child->Visible()) {
            const int saved = SaveDC(dc);
            peer->Paint(dc);
            RestoreDC(dc, saved);
        }
    }
}

LRESULT TContainerPeer::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT fills the whole client area
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(FWnd, &ps);
            PaintAll(dc);
            EndPaint(FWnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            PaintAll(reinterpret_cast<HDC>(wp));
            return 0;
        case WM_COMMAND:
            if (lp) {
                auto* child = reinterpret_cast<TControlPeer*>(GetPropA(reinterpret_cast<HWND>(lp), PeerProp));
                if (child) child->Command(HIWORD(wp));
            }
            return 0;
        case WM_GETOBJECT: {
            LRESULT answer = 0;
            if (AnswerGetObject(this, wp, lp, answer)) return answer;
            break;
        }
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC: {
            auto* child = reinterpret_cast<TControlPeer*>(GetPropA(reinterpret_cast<HWND>(lp), PeerProp));
            if (HBRUSH brush = child ? child->ControlColor(reinterpret_cast<HDC>(wp)) : nullptr)
                return reinterpret_cast<LRESULT>(brush);
            break;
        }
    }
    return TWindowPeer::WndProc(msg, wp, lp);
}

HWND ParentWindow(const TControl* control) {
    TWinControl* parent = control->Parent();
    return parent ? static_cast<HWND>(parent->Handle()) : nullptr;
}

RECT BoundsRect(const TControl* c) { return RECT{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()}; }

void TPaintedArea::Update(const TControl* control) {
    Clear();
    FParent = ParentWindow(control);
    FRect = BoundsRect(control);
    if (FParent) InvalidateRect(FParent, &FRect, FALSE);
}

void TPaintedArea::Clear() {
    if (FParent && IsWindow(FParent)) InvalidateRect(FParent, &FRect, FALSE);
    FParent = nullptr;
}

TControlPeer* PeerOf(const TControl* control) { return dynamic_cast<TControlPeer*>(control->GetPeer()); }

}  // namespace win32
