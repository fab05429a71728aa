// Win32 timers (SetTimer on a message-only window), panels (child windows
// filled with their colour) and shapes (painted by their parent).
#include "vcl/ExtCtrls.h"

#include <algorithm>

#include "vcl/win32/Win32.h"

// The timer's window exists from the timer's construction on, which may be
// before any form: a message-only window needs no display and no parent.
struct TTimer::Peer {
    HWND Wnd = nullptr;
};

namespace {

const char* const TimerClass = "PelvorinTimer";

LRESULT CALLBACK TimerProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER) {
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

TTimer::~TTimer() {
    if (FPeer) {
        KillTimer(FPeer->Wnd, 1);
        DestroyWindow(FPeer->Wnd);
        delete FPeer;
    }
}

void TTimer::UpdateTimer() {
    if (!FPeer) {
        static const bool registered = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = TimerProc;
            wc.hInstance = win32::Instance();
            wc.lpszClassName = TimerClass;
            return RegisterClassExA(&wc) != 0;
        }();
        (void)registered;
        FPeer = new Peer;
        FPeer->Wnd =
            CreateWindowExA(0, TimerClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, win32::Instance(), nullptr);
        SetWindowLongPtrA(FPeer->Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    KillTimer(FPeer->Wnd, 1);
    if (FEnabled && FInterval > 0) SetTimer(FPeer->Wnd, 1, FInterval, nullptr);
}

namespace {

struct PanelPeer : win32::ContainerPeer {
    explicit PanelPeer(TPanel* panel) : ContainerPeer(panel), Panel(panel) { Create(); }
    ~PanelPeer() override {
        if (Font) DeleteObject(Font);
    }

    void Create() {
        HWND parent = win32::ParentWindow(Panel);
        if (!parent) return;
        DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        if (Panel->Visible()) style |= WS_VISIBLE;
        if (!Panel->Enabled()) style |= WS_DISABLED;
        CreateOwnWindow("PelvorinPanel", 0, style, Panel->Left(), Panel->Top(), Panel->Width(), Panel->Height(),
                        parent);
    }

    void PaintBackground(HDC dc, const RECT& client) override {
        ContainerPeer::PaintBackground(dc, client);
        RECT r = client;
        if (Panel->BevelOuter() == TBevelCut::bvRaised) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
        if (Panel->BevelOuter() == TBevelCut::bvLowered) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        if (!Panel->Caption().empty()) {
            if (!Font) Font = win32::MakeFont(*Panel->Font());
            SelectObject(dc, Font);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, win32::Rgb(Panel->Font()->Color()));
            r = client;
            DrawTextA(dc, Panel->Caption().c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }

    void Changed(TChange what) override {
        if (!Wnd) {
            if (what == TChange::Parent) Create();
            return;
        }
        switch (what) {
            case TChange::Bounds:
                MoveWindow(Wnd, Panel->Left(), Panel->Top(), Panel->Width(), Panel->Height(), TRUE);
                break;
            case TChange::Visible:
                ShowWindow(Wnd, Panel->Visible() ? SW_SHOWNA : SW_HIDE);
                break;
            case TChange::Enabled:
                EnableWindow(Wnd, Panel->Enabled());
                break;
            case TChange::Parent:
                if (HWND parent = win32::ParentWindow(Panel)) ::SetParent(Wnd, parent);
                break;
            case TChange::Font:
                if (Font) DeleteObject(Font);
                Font = nullptr;
                InvalidateRect(Wnd, nullptr, FALSE);
                break;
            default:
                InvalidateRect(Wnd, nullptr, FALSE);
                break;
        }
    }

    TPanel* Panel;
    HFONT Font = nullptr;
};

struct ShapePeer : win32::ControlPeer {
    explicit ShapePeer(TShape* shape) : ControlPeer(shape), Shape(shape) { Shown.Update(shape); }
    ~ShapePeer() override { Shown.Clear(); }

    void Changed(TChange) override { Shown.Update(Shape); }

    // As the VCL's TShape: the pen lies inside the bounds, squares and
    // circles are centred in them.
    void Paint(HDC dc) override {
        TPen* pen = Shape->Pen();
        TBrush* brush = Shape->Brush();
        HPEN hpen = pen->Style() == TPenStyle::psClear ? static_cast<HPEN>(GetStockObject(NULL_PEN))
                                                       : CreatePen(PS_SOLID, pen->Width(), win32::Rgb(pen->Color()));
        HBRUSH hbrush = brush->Style() == TBrushStyle::bsClear ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                                               : CreateSolidBrush(win32::Rgb(brush->Color()));
        SelectObject(dc, hpen);
        SelectObject(dc, hbrush);
        const int penWidth = pen->Style() == TPenStyle::psClear ? 0 : pen->Width();
        int x = Shape->Left() + penWidth / 2;
        int y = Shape->Top() + penWidth / 2;
        int w = Shape->Width() - penWidth + 1;
        int h = Shape->Height() - penWidth + 1;
        if (penWidth == 0) {
            --w;
            --h;
        }
        const TShapeType type = Shape->Shape();
        if (type == TShapeType::stSquare || type == TShapeType::stRoundSquare || type == TShapeType::stCircle) {
            const int side = std::min(w, h);
            x += (w - side) / 2;
            y += (h - side) / 2;
            w = h = side;
        }
        switch (type) {
            case TShapeType::stRectangle:
            case TShapeType::stSquare:
                Rectangle(dc, x, y, x + w, y + h);
                break;
            case TShapeType::stRoundRect:
            case TShapeType::stRoundSquare:
                RoundRect(dc, x, y, x + w, y + h, w / 4, h / 4);
                break;
            case TShapeType::stEllipse:
            case TShapeType::stCircle:
                Ellipse(dc, x, y, x + w, y + h);
                break;
        }
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        if (pen->Style() != TPenStyle::psClear) DeleteObject(hpen);
        if (brush->Style() != TBrushStyle::bsClear) DeleteObject(hbrush);
    }

    TShape* Shape;
    win32::PaintedArea Shown;
};

}  // namespace

void TPanel::CreatePeer() { FPeer = new PanelPeer(this); }

void TShape::CreatePeer() { FPeer = new ShapePeer(this); }
