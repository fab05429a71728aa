// What screen readers read (Microsoft Active Accessibility). Labels have no
// window of their own, so the system's objects for a form or a panel know
// nothing of them, and an edit box finds no label to be named by. Each form
// and panel therefore answers WM_GETOBJECT for its client area with an object
// of ours whose children are its labels (static text named by the caption,
// located where it is drawn) and its child windows; the edit box answers with
// one named by the label in front of it. Everything else is left to the
// system's own object for the window, which ours hands the calls on to.
//
// oleacc, ole32 and oleaut32 are loaded when a screen reader first asks, so
// a program nobody reads this way never loads them.
#include <oleacc.h>

#include <string>
#include <vector>

#include "vcl/StdCtrls.h"
#include "vcl/win32/Private.h"

namespace win32 {

// Defined here: mingw-w64's import libraries resolve these through a thunk,
// and QueryInterface then never matches.
const IID IID_Accessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

namespace {

const IID IID_Unknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_Dispatch = {0x00020400, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct Libraries {
    using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
    using CreateStdAccessibleObjectFn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
    using CoInitializeExFn = HRESULT(WINAPI*)(void*, DWORD);
    using CoDisconnectObjectFn = HRESULT(WINAPI*)(LPUNKNOWN, DWORD);
    using SysAllocStringLenFn = BSTR(WINAPI*)(const OLECHAR*, UINT);
    LresultFromObjectFn LresultFromObject = nullptr;
    CreateStdAccessibleObjectFn CreateStdAccessibleObject = nullptr;
    CoDisconnectObjectFn CoDisconnectObject = nullptr;
    SysAllocStringLenFn SysAllocStringLen = nullptr;
    bool Ready = false;

    template <typename F>
    static F Find(HMODULE module, const char* name) {
        return module ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
    }

    Libraries() {
        HMODULE ole32 = LoadLibraryA("ole32.dll");
        HMODULE oleaut32 = LoadLibraryA("oleaut32.dll");
        HMODULE oleacc = LoadLibraryA("oleacc.dll");
        LresultFromObject = Find<LresultFromObjectFn>(oleacc, "LresultFromObject");
        CreateStdAccessibleObject = Find<CreateStdAccessibleObjectFn>(oleacc, "CreateStdAccessibleObject");
        CoDisconnectObject = Find<CoDisconnectObjectFn>(ole32, "CoDisconnectObject");
        SysAllocStringLen = Find<SysAllocStringLenFn>(oleaut32, "SysAllocStringLen");
        const auto coInitializeEx = Find<CoInitializeExFn>(ole32, "CoInitializeEx");
        // The objects live in the user-interface thread's apartment: calls
        // from another process arrive through its message loop. COM stays
        // initialised on the thread for the rest of the run.
        const HRESULT init = coInitializeEx ? coInitializeEx(nullptr, COINIT_APARTMENTTHREADED) : E_FAIL;
        Ready = LresultFromObject && CreateStdAccessibleObject && SysAllocStringLen && CoDisconnectObject &&
                (SUCCEEDED(init) || init == RPC_E_CHANGED_MODE);
    }
};

const Libraries& Lib() {
    static const Libraries libraries;
    return libraries;
}

BSTR MakeBstr(const String& text) {
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return Lib().SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

bool IsLabel(const TControl* c) { return dynamic_cast<const TLabel*>(c) != nullptr; }

// A control's rectangle on the screen.
RECT ScreenRect(const TControl* c) {
    RECT r = BoundsRect(c);
    if (HWND parent = ParentWindow(c)) MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The children a screen reader sees on a form or panel, in the order they
// were added: the labels and the controls with a window of their own.
// Shapes are decoration and left out. Child ids count from 1 in this list.
std::vector<TControl*> ReadableChildren(const TWinControl* container) {
    std::vector<TControl*> list;
    for (int i = 0; i < container->ControlCount(); ++i) {
        TControl* c = container->Controls(i);
        TControlPeer* peer = PeerOf(c);
        if (IsLabel(c) || (peer && peer->FWnd)) list.push_back(c);
    }
    return list;
}

HRESULT NoText(BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return S_FALSE;
}

}  // namespace

// The objects' common part: the link to the peer and the system's object.
struct TAccessible : IAccessible {
    TAccessible(TControlPeer* peer, IAccessible* standard) : FPeer(peer), FStd(standard) {}
    virtual ~TAccessible() {
        if (FStd) FStd->Release();
    }

    // The control is going: the object answers nothing any more, and other
    // processes' proxies are cut off.
    void Detach() {
        FPeer = nullptr;
        if (FStd) FStd->Release();
        FStd = nullptr;
        Lib().CoDisconnectObject(this, 0);
    }

    // IUnknown. No IEnumVARIANT: a screen reader then walks the children by
    // their ids, which are ours, not the system object's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, IID_Unknown) || IsEqualIID(riid, IID_Dispatch) || IsEqualIID(riid, IID_Accessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&FRefs)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG n = InterlockedDecrement(&FRefs);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }

    // IDispatch: screen readers call the interface's methods directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        if (n) *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

    TControlPeer* FPeer;
    IAccessible* FStd;
    LONG FRefs = 1;
};

namespace {

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The object of a control with a window of its own, for its parent's list.
IDispatch* ObjectOf(TControl* control);

// A form or a panel.
struct TContainerAccessible : TAccessible {
    using TAccessible::TAccessible;

    const TWinControl* Container() const { return static_cast<const TWinControl*>(FPeer->FControl); }

    // The child the id names: null for the object itself or an id out of range.
    TControl* Child(const VARIANT& id) const {
        if (id.vt != VT_I4 || id.lVal <= 0) return nullptr;
        const std::vector<TControl*> list = ReadableChildren(Container());
        return static_cast<std::size_t>(id.lVal) <= list.size() ? list[static_cast<std::size_t>(id.lVal) - 1] : nullptr;
    }

    // What the call is about: the object itself (S_OK, *control null), a
    // label (*control), a windowed child (*object, to hand the call on to),
    // or nothing (an error to return).
    HRESULT Resolve(const VARIANT& id, TControl** control, IAccessible** object) const {
        *control = nullptr;
        *object = nullptr;
        if (!FPeer || !FStd) return RPC_E_DISCONNECTED;
        if (IsSelf(id)) return S_OK;
        TControl* c = Child(id);
        if (!c) return E_INVALIDARG;
        if (IsLabel(c)) {
            *control = c;
            return S_OK;
        }
        IDispatch* dispatch = ObjectOf(c);
        if (!dispatch) return E_INVALIDARG;
        const HRESULT hr = dispatch->QueryInterface(IID_Accessible, reinterpret_cast<void**>(object));
        dispatch->Release();
        return FAILED(hr) ? E_INVALIDARG : S_OK;
    }

    static VARIANT Self() {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = CHILDID_SELF;
        return v;
    }

    // Runs SELF for the object itself, LABEL for a label, and the call on
    // the child's own object for a windowed child.
    template <typename SelfF, typename LabelF, typename ChildF>
    HRESULT Dispatch(const VARIANT& id, SelfF self, LabelF label, ChildF child) {
        TControl* c;
        IAccessible* object;
        const HRESULT hr = Resolve(id, &c, &object);
        if (FAILED(hr)) return hr;
        if (object) {
            const HRESULT result = child(object);
            object->Release();
            return result;
        }
        return c ? label(c) : self();
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override {
        if (!FStd) return RPC_E_DISCONNECTED;
        return FStd->get_accParent(out);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (!count) return E_POINTER;
        if (!FPeer) return RPC_E_DISCONNECTED;
        *count = static_cast<LONG>(ReadableChildren(Container()).size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!FPeer) return RPC_E_DISCONNECTED;
        TControl* c = Child(id);
        if (!c) return E_INVALIDARG;
        if (IsLabel(c)) return S_FALSE;  // a simple element: its parent answers for it
        *out = ObjectOf(c);
        return *out ? S_OK : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Dispatch(
            id, [&] { return FStd->get_accName(id, out); },
            [&](TControl* c) {
                *out = MakeBstr(c->Caption());
                return *out ? S_OK : E_OUTOFMEMORY;
            },
            [&](IAccessible* o) { return o->get_accName(Self(), out); });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Dispatch(
            id, [&] { return FStd->get_accValue(id, out); }, [&](TControl*) { return NoText(out); },
            [&](IAccessible* o) { return o->get_accValue(Self(), out); });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Dispatch(
            id, [&] { return FStd->get_accDescription(id, out); }, [&](TControl*) { return NoText(out); },
            [&](IAccessible* o) { return o->get_accDescription(Self(), out); });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* out) override {
        if (!out) return E_POINTER;
        out->vt = VT_EMPTY;
        return Dispatch(
            id, [&] { return FStd->get_accRole(id, out); },
            [&](TControl*) {
                out->vt = VT_I4;
                out->lVal = ROLE_SYSTEM_STATICTEXT;
                return S_OK;
            },
            [&](IAccessible* o) { return o->get_accRole(Self(), out); });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* out) override {
        if (!out) return E_POINTER;
        out->vt = VT_EMPTY;
        return Dispatch(
            id, [&] { return FStd->get_accState(id, out); },
            [&](TControl* c) {
                out->vt = VT_I4;
                out->lVal = STATE_SYSTEM_READONLY | (c->Visible() ? 0 : STATE_SYSTEM_INVISIBLE);
                return S_OK;
            },
            [&](IAccessible* o) { return o->get_accState(Self(), out); });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Dispatch(
            id, [&] { return FStd->get_accHelp(id, out); }, [&](TControl*) { return NoText(out); },
            [&](IAccessible* o) { return o->get_accHelp(Self(), out); });
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT id, LONG* topic) override {
        return Dispatch(
            id, [&] { return FStd->get_accHelpTopic(file, id, topic); },
            [&](TControl*) {
                if (topic) *topic = 0;
                return NoText(file);
            },
            [&](IAccessible* o) { return o->get_accHelpTopic(file, Self(), topic); });
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Dispatch(
            id, [&] { return FStd->get_accKeyboardShortcut(id, out); }, [&](TControl*) { return NoText(out); },
            [&](IAccessible* o) { return o->get_accKeyboardShortcut(Self(), out); });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Dispatch(
            id, [&] { return FStd->get_accDefaultAction(id, out); }, [&](TControl*) { return NoText(out); },
            [&](IAccessible* o) { return o->get_accDefaultAction(Self(), out); });
    }

    // The focus, in this object's numbering: the object itself or the
    // windowed child that holds it.
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
        if (!out) return E_POINTER;
        out->vt = VT_EMPTY;
        if (!FPeer || !FStd) return RPC_E_DISCONNECTED;
        HWND focus = GetFocus();
        if (!focus) return S_FALSE;
        if (focus == FPeer->FWnd) {
            *out = Self();
            return S_OK;
        }
        for (TControl* c : ReadableChildren(Container())) {
            TControlPeer* peer = PeerOf(c);
            if (peer && peer->FWnd && (focus == peer->FWnd || IsChild(peer->FWnd, focus))) {
                out->vt = VT_DISPATCH;
                out->pdispVal = ObjectOf(c);
                if (!out->pdispVal) out->vt = VT_EMPTY;
                return out->pdispVal ? S_OK : S_FALSE;
            }
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
        if (!out) return E_POINTER;
        out->vt = VT_EMPTY;
        return FPeer ? S_FALSE : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT id) override {
        return Dispatch(
            id, [&] { return FStd->accSelect(flags, id); }, [&](TControl*) { return DISP_E_MEMBERNOTFOUND; },
            [&](IAccessible* o) { return o->accSelect(flags, Self()); });
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* w, long* h, VARIANT id) override {
        if (!x || !y || !w || !h) return E_POINTER;
        return Dispatch(
            id, [&] { return FStd->accLocation(x, y, w, h, id); },
            [&](TControl* c) {
                const RECT r = ScreenRect(c);
                *x = r.left;
                *y = r.top;
                *w = r.right - r.left;
                *h = r.bottom - r.top;
                return S_OK;
            },
            [&](IAccessible* o) { return o->accLocation(x, y, w, h, Self()); });
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long dir, VARIANT start, VARIANT* out) override {
        if (!out) return E_POINTER;
        out->vt = VT_EMPTY;
        if (!FPeer || !FStd) return RPC_E_DISCONNECTED;
        const std::vector<TControl*> list = ReadableChildren(Container());
        long to = 0;  // a child id, 1-based
        if (IsSelf(start)) {
            if (dir == NAVDIR_FIRSTCHILD) to = 1;
            if (dir == NAVDIR_LASTCHILD) to = static_cast<long>(list.size());
            if (dir != NAVDIR_FIRSTCHILD && dir != NAVDIR_LASTCHILD) return FStd->accNavigate(dir, start, out);
        } else {
            if (!Child(start)) return E_INVALIDARG;
            if (dir == NAVDIR_NEXT || dir == NAVDIR_DOWN || dir == NAVDIR_RIGHT) to = start.lVal + 1;
            if (dir == NAVDIR_PREVIOUS || dir == NAVDIR_UP || dir == NAVDIR_LEFT) to = start.lVal - 1;
        }
        if (to < 1 || static_cast<std::size_t>(to) > list.size()) return S_FALSE;
        TControl* c = list[static_cast<std::size_t>(to) - 1];
        if (IsLabel(c)) {
            out->vt = VT_I4;
            out->lVal = to;
            return S_OK;
        }
        out->pdispVal = ObjectOf(c);
        out->vt = out->pdispVal ? VT_DISPATCH : VT_EMPTY;
        return out->pdispVal ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override {
        if (!out) return E_POINTER;
        out->vt = VT_EMPTY;
        if (!FPeer || !FStd) return RPC_E_DISCONNECTED;
        const POINT p{x, y};
        // Later children are drawn over earlier ones.
        const std::vector<TControl*> list = ReadableChildren(Container());
        for (std::size_t i = list.size(); i-- > 0;) {
            TControl* c = list[i];
            if (!c->Visible()) continue;
            const RECT r = ScreenRect(c);
            if (!PtInRect(&r, p)) continue;
            if (IsLabel(c)) {
                out->vt = VT_I4;
                out->lVal = static_cast<LONG>(i + 1);
                return S_OK;
            }
            out->pdispVal = ObjectOf(c);
            out->vt = out->pdispVal ? VT_DISPATCH : VT_EMPTY;
            return out->pdispVal ? S_OK : S_FALSE;
        }
        return FStd->accHitTest(x, y, out);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override {
        return Dispatch(
            id, [&] { return FStd->accDoDefaultAction(id); }, [&](TControl*) { return DISP_E_MEMBERNOTFOUND; },
            [&](IAccessible* o) { return o->accDoDefaultAction(Self()); });
    }
};

// An edit box: the system's object for it, named by its label, with the
// role and value of editable text.
struct TEditAccessible : TAccessible {
    using TAccessible::TAccessible;

    HRESULT Check(const VARIANT& id) const {
        if (!FPeer || !FStd) return RPC_E_DISCONNECTED;
        return IsSelf(id) ? S_OK : E_INVALIDARG;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!FPeer || !FStd) return RPC_E_DISCONNECTED;
        if (TWinControl* parent = FPeer->FControl->Parent()) *out = ObjectOf(parent);
        return *out ? S_OK : FStd->get_accParent(out);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return FPeer ? S_OK : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** out) override {
        if (out) *out = nullptr;
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (const HRESULT hr = Check(id); FAILED(hr)) return hr;
        const TLabel* label = LabelInFrontOf(FPeer->FControl);
        if (!label) return FStd->get_accName(id, out);
        *out = MakeBstr(CaptionWithoutMnemonic(label->Caption()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (const HRESULT hr = Check(id); FAILED(hr)) return hr;
        *out = MakeBstr(FPeer->FControl->Text());
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* out) override {
        if (!out) return E_POINTER;
        out->vt = VT_EMPTY;
        if (const HRESULT hr = Check(id); FAILED(hr)) return hr;
        out->vt = VT_I4;
        out->lVal = ROLE_SYSTEM_TEXT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* out) override {
        if (!out) return E_POINTER;
        out->vt = VT_EMPTY;
        if (const HRESULT hr = Check(id); FAILED(hr)) return hr;
        const HWND wnd = FPeer->FWnd;
        LONG state = STATE_SYSTEM_FOCUSABLE;
        if (!IsWindowVisible(wnd)) state |= STATE_SYSTEM_INVISIBLE;
        if (!IsWindowEnabled(wnd)) state |= STATE_SYSTEM_UNAVAILABLE;
        if (GetFocus() == wnd) state |= STATE_SYSTEM_FOCUSED;
        out->vt = VT_I4;
        out->lVal = state;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* out) override {
        if (const HRESULT hr = Check(id); FAILED(hr)) return hr;
        return FStd->get_accDescription(id, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* out) override {
        if (const HRESULT hr = Check(id); FAILED(hr)) return hr;
        return FStd->get_accHelp(id, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT id, LONG* topic) override {
        if (const HRESULT hr = Check(id); FAILED(hr)) return hr;
        return FStd->get_accHelpTopic(file, id, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* out) override {
        if (const HRESULT hr = Check(id); FAILED(hr)) return hr;
        return FStd->get_accKeyboardShortcut(id, out);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* out) override {
        if (const HRESULT hr = Check(id); FAILED(hr)) return hr;
        return FStd->get_accDefaultAction(id, out);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
        if (!out) return E_POINTER;
        out->vt = VT_EMPTY;
        if (!FPeer) return RPC_E_DISCONNECTED;
        if (GetFocus() != FPeer->FWnd) return S_FALSE;
        out->vt = VT_I4;
        out->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
        if (!out) return E_POINTER;
        out->vt = VT_EMPTY;
        return FPeer ? S_FALSE : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT id) override {
        if (const HRESULT hr = Check(id); FAILED(hr)) return hr;
        return FStd->accSelect(flags, id);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* w, long* h, VARIANT id) override {
        if (!x || !y || !w || !h) return E_POINTER;
        if (const HRESULT hr = Check(id); FAILED(hr)) return hr;
        RECT r;
        GetWindowRect(FPeer->FWnd, &r);
        *x = r.left;
        *y = r.top;
        *w = r.right - r.left;
        *h = r.bottom - r.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long dir, VARIANT start, VARIANT* out) override {
        if (!out) return E_POINTER;
        out->vt = VT_EMPTY;
        if (const HRESULT hr = Check(start); FAILED(hr)) return hr;
        return FStd->accNavigate(dir, start, out);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override {
        if (!out) return E_POINTER;
        out->vt = VT_EMPTY;
        if (!FPeer) return RPC_E_DISCONNECTED;
        RECT r;
        GetWindowRect(FPeer->FWnd, &r);
        if (!PtInRect(&r, POINT{x, y})) return S_FALSE;
        out->vt = VT_I4;
        out->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override {
        if (const HRESULT hr = Check(id); FAILED(hr)) return hr;
        return FStd->accDoDefaultAction(id);
    }
};

// The peer's object, made on the first request; null where the system
// offers none (no oleacc) or the peer has no window.
TAccessible* AccessibleOf(TControlPeer* peer) {
    if (peer->FAccessible) return peer->FAccessible;
    if (!peer->FWnd || !Lib().Ready) return nullptr;
    const bool container = dynamic_cast<TContainerPeer*>(peer) != nullptr;
    const bool edit = dynamic_cast<TEdit*>(peer->FControl) != nullptr;
    if (!container && !edit) return nullptr;
    IAccessible* standard = nullptr;
    if (FAILED(Lib().CreateStdAccessibleObject(peer->FWnd, OBJID_CLIENT, IID_Accessible,
                                               reinterpret_cast<void**>(&standard))) ||
        !standard)
        return nullptr;
    if (container)
        peer->FAccessible = new TContainerAccessible(peer, standard);
    else
        peer->FAccessible = new TEditAccessible(peer, standard);
    return peer->FAccessible;
}

IDispatch* ObjectOf(TControl* control) {
    TControlPeer* peer = PeerOf(control);
    TAccessible* object = peer ? AccessibleOf(peer) : nullptr;
    if (!object) return nullptr;
    object->AddRef();
    return object;
}

}  // namespace

bool AnswerGetObject(TControlPeer* peer, WPARAM wp, LPARAM lp, LRESULT& result) {
    // The object id comes as a 32-bit value in the low half of lParam.
    if (static_cast<LONG>(static_cast<DWORD>(lp)) != OBJID_CLIENT) return false;
    TAccessible* object = AccessibleOf(peer);
    if (!object) return false;
    result = Lib().LresultFromObject(IID_Accessible, wp, static_cast<IAccessible*>(object));
    return true;
}

void ForgetAccessible(TControlPeer* peer) {
    TAccessible* object = peer->FAccessible;
    if (!object) return;
    peer->FAccessible = nullptr;
    object->Detach();
    object->Release();
}

void FocusTold(HWND wnd) {
    if (wnd) NotifyWinEvent(EVENT_OBJECT_FOCUS, wnd, OBJID_CLIENT, CHILDID_SELF);
}

void CaptionChanged(const TControl* label) {
    const TWinControl* parent = label->Parent();
    HWND wnd = ParentWindow(label);
    if (!parent || !wnd) return;
    const std::vector<TControl*> list = ReadableChildren(parent);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == label) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, wnd, OBJID_CLIENT, static_cast<LONG>(i + 1));
}

}  // namespace win32
