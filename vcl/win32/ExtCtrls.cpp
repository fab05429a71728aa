// Win32 timers (SetTimer on a message-only window), panels (child windows
// filled with their colour) and shapes (painted by their parent).
#include "vcl/ExtCtrls.h"

#include "vcl/win32/Private.h"

// The timer's window exists from the timer's construction on, which may be
// before any form: a message-only window needs no display and no parent.
struct TTimer::Peer {
    HWND Wnd = nullptr;
};

namespace {

const char* const TimerClass = "PelvorinTimer";

LRESULT CALLBACK TimerProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER) {
        // The pointer is stored only after CreateWindowExA returns, so messages sent during
        // creation find none and take the default path.
        if (auto* timer = reinterpret_cast<TTimer*>(GetWindowLongPtrA(wnd, GWLP_USERDATA))) {
            try {
                timer->Timer();
            } catch (...) {
                // Unwinding through the system's frames is not possible.
            }
        }
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

}  // namespace

// Destroying the window before the peer is freed ends delivery to TimerProc, which holds a raw
// pointer to this timer.
TTimer::~TTimer() {
    if (FPeer) {
        KillTimer(FPeer->Wnd, 1);
        DestroyWindow(FPeer->Wnd);
        delete FPeer;
    }
}

void TTimer::UpdateTimer() {
    if (!FPeer) {
        if (win32::State().Classes.insert(TimerClass).second) {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = TimerProc;
            wc.hInstance = win32::Instance();
            wc.lpszClassName = TimerClass;
            RegisterClassExA(&wc);
        }
        FPeer = new Peer;
        FPeer->Wnd =
            CreateWindowExA(0, TimerClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, win32::Instance(), nullptr);
        SetWindowLongPtrA(FPeer->Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    KillTimer(FPeer->Wnd, 1);
    if (FEnabled && FInterval > 0) SetTimer(FPeer->Wnd, 1, FInterval, nullptr);
}

namespace {

struct TPanelPeer : win32::TContainerPeer {
    // Without a parent window CreateWnd does nothing, and ChildWindowChanged calls it again when
    // the parent changes.
    explicit TPanelPeer(TPanel* panel) : TContainerPeer(panel), FPanel(panel) { CreateWnd(); }
    ~TPanelPeer() override {
        if (FFont) DeleteObject(FFont);
    }

    void CreateWnd() override {
        HWND parent = win32::ParentWindow(FPanel);
        if (!parent) return;
        // WS_CLIPCHILDREN keeps the background fill, which covers the whole client area, off child
        // windows.
        const DWORD style = ChildStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
        // The returned handle can be dropped because PeerWndProc stores it in FWnd during
        // WM_NCCREATE.
        CreateOwnWindow("PelvorinPanel", 0, style, FPanel->Left(), FPanel->Top(), FPanel->Width(), FPanel->Height(),
                        parent);
    }

    // PaintAll calls this before it paints the windowless children, so they lie over the bevel and
    // caption.
    void PaintBackground(HDC dc, const RECT& client) override {
        TContainerPeer::PaintBackground(dc, client);
        RECT r = client;
        if (FPanel->BevelOuter() == TBevelCut::bvRaised) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
        if (FPanel->BevelOuter() == TBevelCut::bvLowered) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        if (!FPanel->Caption().empty()) {
            // The font is made at the first painting that needs it and kept until Changed drops
            // it.
            if (!FFont) FFont = win32::MakeFont(*FPanel->Font());
            SelectObject(dc, FFont);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, win32::Rgb(FPanel->Font()->Color()));
            r = client;
            // DT_VCENTER works only together with DT_SINGLELINE; DT_NOPREFIX shows an ampersand as
            // it stands.
            DrawTextA(dc, FPanel->Caption().c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }

    void Changed(TChange what) override {
        if (ChildWindowChanged(what)) return;
        if (what == TChange::Font && FFont) {
            DeleteObject(FFont);
            FFont = nullptr;
        }
        // Reached only with a window, since ChildWindowChanged returns true when FWnd is null.
        InvalidateRect(FWnd, nullptr, FALSE);
    }

    TPanel* FPanel;
    HFONT FFont = nullptr;
};

struct TShapePeer : win32::TControlPeer {
    explicit TShapePeer(TShape* shape) : TControlPeer(shape), FShape(shape) { FShown.Update(shape); }
    ~TShapePeer() override { FShown.Clear(); }

    // Any change repaints both the old and the new place, as the shape has no window of its own to
    // move or hide.
    void Changed(TChange) override { FShown.Update(FShape); }

    // As the VCL's TShape: the pen lies inside the bounds, squares and
    // circles are centred in them.
    void Paint(HDC dc) override {
        TPen* pen = FShape->Pen();
        TBrush* brush = FShape->Brush();
        HPEN hpen = pen->Style() == TPenStyle::psClear ? static_cast<HPEN>(GetStockObject(NULL_PEN))
                                                       : CreatePen(PS_SOLID, pen->Width(), win32::Rgb(pen->Color()));
        HBRUSH hbrush = brush->Style() == TBrushStyle::bsClear ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                                               : CreateSolidBrush(win32::Rgb(brush->Color()));
        SelectObject(dc, hpen);
        SelectObject(dc, hbrush);
        // GDI centres the pen on the outline and excludes the right and bottom coordinates. With
        // Left 10, Width 100 and a pen of 3, x is 11 and w is 98: the outline runs from 11 to 108
        // and the ink from 10 to 109, exactly the bounds. A width of 0 leaves w at 100.
        const int penWidth = pen->Style() == TPenStyle::psClear ? 0 : pen->Width();
        int x = FShape->Left() + penWidth / 2;
        int y = FShape->Top() + penWidth / 2;
        int w = FShape->Width() - penWidth + 1;
        int h = FShape->Height() - penWidth + 1;
        if (penWidth == 0) {
            --w;
            --h;
        }
        const TShapeType type = FShape->Shape();
        FShape->FitShape(x, y, w, h);
        switch (type) {
            case TShapeType::stRectangle:
            case TShapeType::stSquare:
                Rectangle(dc, x, y, x + w, y + h);
                break;
            case TShapeType::stRoundRect:
            case TShapeType::stRoundSquare:
                // The corner ellipse scales with the shape: 100 by 40 gives 25 by 10.
                RoundRect(dc, x, y, x + w, y + h, w / 4, h / 4);
                break;
            case TShapeType::stEllipse:
            case TShapeType::stCircle:
                Ellipse(dc, x, y, x + w, y + h);
                break;
        }
        // A pen or brush must not be deleted while selected, so stock ones take their place first.
        // The tests below match those at creation, so only created objects are deleted.
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        if (pen->Style() != TPenStyle::psClear) DeleteObject(hpen);
        if (brush->Style() != TBrushStyle::bsClear) DeleteObject(hbrush);
    }

    TShape* FShape;
    // Keeps the parent window and rectangle last shown, which the control itself no longer knows
    // after a move.
    win32::TPaintedArea FShown;
};

}  // namespace

void TPanel::CreatePeer() { FPeer = new TPanelPeer(this); }

void TShape::CreatePeer() { FPeer = new TShapePeer(this); }
