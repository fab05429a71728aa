// Shared parts of the Win32 backend: window classes, the window procedure
// that hands messages to peers, and the painting of containers.
#include "vcl/win32/Win32.h"

#include <set>
#include <string>

namespace win32 {

// Creates the windows of peers, routes their messages and paints containers. CreateOwnWindow
// passes the peer as the creation parameter; PeerWndProc binds it to the window at WM_NCCREATE and
// from then on calls its virtual WndProc. A container passes notifications and colour requests on
// to the child peer it finds by window property, and draws the children that have no window
// itself. The window classes, the icon and the DPI functions are set up on first use and kept for
// the whole run.
HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

COLORREF Rgb(TColor color) { return static_cast<COLORREF>(ColorToRGB(color)); }

// The caller owns the font and frees it with DeleteObject. The height goes to GDI as it is:
// negative means character height, positive means cell height, which includes internal leading.
HFONT MakeFont(const TFont& font) {
    const TFontStyles st = font.Style();
    return CreateFontA(font.Height(), 0, 0, 0, st.Contains(TFontStyle::fsBold) ? FW_BOLD : FW_NORMAL,
                       st.Contains(TFontStyle::fsItalic), st.Contains(TFontStyle::fsUnderline),
                       st.Contains(TFontStyle::fsStrikeOut), static_cast<BYTE>(font.Charset()), OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.Name().c_str());
}

HICON ProgramIcon() {
    // "MAINICON" is the icon resource linked into the program; test programs
    // have none.
    static HICON icon = [] {
        // LoadIconA returns shared icons, so the handle is kept and needs no DestroyIcon.
        HICON own = LoadIconA(Instance(), "MAINICON");
        return own ? own : LoadIconA(nullptr, reinterpret_cast<const char*>(IDI_APPLICATION));
    }();
    return icon;
}

namespace {

// The DPI functions of newer systems, looked up once: the program must start
// where user32 and shcore do not have them.
struct DpiFunctions {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    // A pointer left null means that the system lacks the function; callers test it before each
    // use.
    GetDpiForWindowFn GetDpiForWindow = nullptr;
    GetDpiForMonitorFn GetDpiForMonitor = nullptr;
    AdjustWindowRectExForDpiFn AdjustWindowRectExForDpi = nullptr;

    DpiFunctions() {
        if (HMODULE user = GetModuleHandleA("user32.dll")) {
            GetDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
                reinterpret_cast<void (*)()>(GetProcAddress(user, "GetDpiForWindow")));
            AdjustWindowRectExForDpi = reinterpret_cast<AdjustWindowRectExForDpiFn>(
                reinterpret_cast<void (*)()>(GetProcAddress(user, "AdjustWindowRectExForDpi")));
        }
        // Looked up just as the fallback for GetDpiForWindow. The library is not freed, as the
        // pointer must stay valid.
        if (!GetDpiForWindow)
            if (HMODULE shcore = LoadLibraryA("shcore.dll"))
                GetDpiForMonitor = reinterpret_cast<GetDpiForMonitorFn>(
                    reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetDpiForMonitor")));
    }
};

const DpiFunctions& Dpi() {
    static const DpiFunctions functions;
    return functions;
}

}  // namespace

// Each step falls through to the next when its function is missing or gives 0. A null window goes
// straight to the screen's value, and 96, the Windows default, is the last resort, so the result
// is not 0.
UINT WindowDpi(HWND wnd) {
    const DpiFunctions& f = Dpi();
    if (wnd && f.GetDpiForWindow)
        if (const UINT dpi = f.GetDpiForWindow(wnd)) return dpi;
    if (wnd && f.GetDpiForMonitor) {
        UINT x = 0, y = 0;
        // MDT_EFFECTIVE_DPI (0): the one that applications lay out with.
        if (SUCCEEDED(f.GetDpiForMonitor(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), 0, &x, &y)) && y)
            return y;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// Turns a client rectangle into the outer window rectangle, in place, for a window without a menu
// bar (the FALSE). The older call runs when the DPI version is missing or fails.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
    const DpiFunctions& f = Dpi();
    if (f.AdjustWindowRectExForDpi && f.AdjustWindowRectExForDpi(&rect, style, FALSE, exStyle, dpi)) return;
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

// TranslateMessage posts the WM_CHAR for a key press; without it an edit box would get no typed
// characters.
void Dispatch(const MSG& msg) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

namespace {

LRESULT CALLBACK PeerWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        auto* peer = static_cast<WindowPeer*>(cs->lpCreateParams);
        // Set here because further messages, such as WM_CREATE, arrive before CreateWindowExA
        // returns, and WndProc already uses Wnd.
        peer->Wnd = wnd;
        SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(peer));
        // Stored as a ControlPeer pointer because the readers of the property cast it back from
        // void* to that type.
        SetPropA(wnd, PeerProp, static_cast<ControlPeer*>(peer));
    }
    auto* peer = reinterpret_cast<WindowPeer*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE, or after the destructor has cleared the user data,
    // have no peer.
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

// Unbinds the peer first: DestroyWindow sends messages while it runs, and these must not reach an
// object already being destroyed. It works only on the thread that created the window.
WindowPeer::~WindowPeer() {
    if (Wnd) {
        SetWindowLongPtrA(Wnd, GWLP_USERDATA, 0);
        RemovePropA(Wnd, PeerProp);
        DestroyWindow(Wnd);
    }
}

LRESULT WindowPeer::WndProc(UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(Wnd, msg, wp, lp); }

HWND WindowPeer::CreateOwnWindow(const char* cls, DWORD exStyle, DWORD style, int x, int y, int w, int h, HWND parent) {
    static std::set<std::string> registered;
    if (!registered.count(cls)) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        // Without CS_DBLCLKS the window would get no double-click messages.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = PeerWndProc;
        wc.hInstance = Instance();
        wc.hIcon = ProgramIcon();
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<const char*>(IDC_ARROW));
        wc.lpszClassName = cls;
        RegisterClassExA(&wc);
        registered.insert(cls);
    }
    // The last argument must be a WindowPeer pointer, since PeerWndProc casts it back from void*
    // to that type.
    return CreateWindowExA(exStyle, cls, Control ? Control->Caption().c_str() : "", style, x, y, w, h, parent, nullptr,
                           Instance(), this);
}

void ContainerPeer::PaintBackground(HDC dc, const RECT& client) {
    HBRUSH brush = CreateSolidBrush(Rgb(Control->Color()));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
}

// Draws the background, then the visible windowless children by index, so a later one covers an
// earlier one. Children with a window paint themselves.
void ContainerPeer::PaintAll(HDC dc) {
    RECT client;
    GetClientRect(Wnd, &client);
    PaintBackground(dc, client);
    auto* self = static_cast<TWinControl*>(Control);
    for (int i = 0; i < self->ControlCount(); ++i) {
        TControl* child = self->Controls(i);
        ControlPeer* peer = PeerOf(child);
        if (peer && !peer->Wnd && child->Visible()) {
            // A child may leave its font, colours or background mode set; restoring the DC keeps
            // them from the next child.
            const int saved = SaveDC(dc);
            peer->Paint(dc);
            RestoreDC(dc, saved);
        }
    }
}

LRESULT ContainerPeer::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT fills the whole client area
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint also validates the update region; without it WM_PAINT would keep coming.
            HDC dc = BeginPaint(Wnd, &ps);
            PaintAll(dc);
            EndPaint(Wnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            // The caller supplies the DC here, so there is no BeginPaint.
            PaintAll(reinterpret_cast<HDC>(wp));
            return 0;
        case WM_COMMAND:
            // lp is the control's window; it is 0 for menus and accelerators. The high word of wp
            // is the notification code, such as EN_CHANGE.
            if (lp) {
                auto* child = reinterpret_cast<ControlPeer*>(GetPropA(reinterpret_cast<HWND>(lp), PeerProp));
                if (child) child->Command(HIWORD(wp));
            }
            return 0;
        case WM_CTLCOLOREDIT:
        // A disabled or read-only edit box asks with this message instead of WM_CTLCOLOREDIT.
        // Without a brush from the child, the default colours apply.
        case WM_CTLCOLORSTATIC: {
            auto* child = reinterpret_cast<ControlPeer*>(GetPropA(reinterpret_cast<HWND>(lp), PeerProp));
            if (HBRUSH brush = child ? child->ControlColor(reinterpret_cast<HDC>(wp)) : nullptr)
                return reinterpret_cast<LRESULT>(brush);
            break;
        }
    }
    return WindowPeer::WndProc(msg, wp, lp);
}

HWND ParentWindow(const TControl* control) {
    TWinControl* parent = control->Parent();
    return parent ? static_cast<HWND>(parent->Handle()) : nullptr;
}

// In the parent's client coordinates, right and bottom exclusive: Left 10 and Width 50 give 10 to
// 60.
RECT BoundsRect(const TControl* c) { return RECT{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()}; }

// Clear invalidates the old place before the new one is recorded, so a label moved from 10..60 to
// 100..150 has both repainted.
void PaintedArea::Update(const TControl* control) {
    Clear();
    Parent = ParentWindow(control);
    Rect = BoundsRect(control);
    if (Parent) InvalidateRect(Parent, &Rect, FALSE);
}

void PaintedArea::Clear() {
    // The parent's window may have been destroyed since the last Update, hence IsWindow.
    if (Parent && IsWindow(Parent)) InvalidateRect(Parent, &Rect, FALSE);
    Parent = nullptr;
}

// Null when the control has no peer or one of another type; PaintAll skips such children.
ControlPeer* PeerOf(const TControl* control) { return dynamic_cast<ControlPeer*>(control->GetPeer()); }

}  // namespace win32
