// Reading windows as a screen reader does, through Microsoft Active
// Accessibility: the object of a window's client area, its children by id,
// their roles, names, values and places on the screen.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <string>

namespace msaa {

// Defined here: with mingw-w64 the one from liboleacc is reached through an
// import thunk, and QueryInterface then answers E_NOINTERFACE.
inline const IID IID_Accessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

inline VARIANT Id(long id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

inline std::string Narrow(BSTR text) {
    if (!text) return {};
    const int n =
        WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(SysStringLen(text)), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(SysStringLen(text)), &out[0], n, nullptr, nullptr);
    return out;
}

// An owned IAccessible pointer.
class Object {
public:
    Object() = default;
    explicit Object(IAccessible* p) : P(p) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    Object(Object&& o) noexcept : P(o.P) { o.P = nullptr; }
    Object& operator=(Object&& o) noexcept {
        if (this != &o) {
            if (P) P->Release();
            P = o.P;
            o.P = nullptr;
        }
        return *this;
    }
    ~Object() {
        if (P) P->Release();
    }
    explicit operator bool() const { return P != nullptr; }
    IAccessible* operator->() const { return P; }
    IAccessible* Get() const { return P; }

    static Object FromWindow(HWND wnd, LONG objectId, HRESULT* result = nullptr) {
        IAccessible* p = nullptr;
        const HRESULT hr =
            AccessibleObjectFromWindow(wnd, static_cast<DWORD>(objectId), IID_Accessible, reinterpret_cast<void**>(&p));
        if (result) *result = hr;
        return Object(SUCCEEDED(hr) ? p : nullptr);
    }
    static Object FromDispatch(IDispatch* d) {
        IAccessible* p = nullptr;
        if (d) {
            d->QueryInterface(IID_Accessible, reinterpret_cast<void**>(&p));
            d->Release();
        }
        return Object(p);
    }

    long ChildCount(HRESULT* result = nullptr) const {
        LONG n = -1;
        const HRESULT hr = P->get_accChildCount(&n);
        if (result) *result = hr;
        return SUCCEEDED(hr) ? n : -1;
    }
    // The child's own object; none for a simple element (S_FALSE).
    Object Child(long id, HRESULT* result = nullptr) const {
        IDispatch* d = nullptr;
        const HRESULT hr = P->get_accChild(Id(id), &d);
        if (result) *result = hr;
        return FromDispatch(hr == S_OK ? d : nullptr);
    }
    std::string Name(long id = CHILDID_SELF, HRESULT* result = nullptr) const {
        BSTR b = nullptr;
        const HRESULT hr = P->get_accName(Id(id), &b);
        if (result) *result = hr;
        std::string s = Narrow(b);
        if (b) SysFreeString(b);
        return s;
    }
    std::string Value(long id = CHILDID_SELF, HRESULT* result = nullptr) const {
        BSTR b = nullptr;
        const HRESULT hr = P->get_accValue(Id(id), &b);
        if (result) *result = hr;
        std::string s = Narrow(b);
        if (b) SysFreeString(b);
        return s;
    }
    long Role(long id = CHILDID_SELF) const {
        VARIANT v;
        VariantInit(&v);
        if (FAILED(P->get_accRole(Id(id), &v)) || v.vt != VT_I4) return -1;
        return v.lVal;
    }
    long State(long id = CHILDID_SELF) const {
        VARIANT v;
        VariantInit(&v);
        if (FAILED(P->get_accState(Id(id), &v)) || v.vt != VT_I4) return -1;
        return v.lVal;
    }
    // Left, top, right and bottom on the screen; all -1 when it has none.
    RECT Location(long id = CHILDID_SELF) const {
        long x = -1, y = -1, w = 0, h = 0;
        if (FAILED(P->accLocation(&x, &y, &w, &h, Id(id)))) return RECT{-1, -1, -1, -1};
        return RECT{x, y, x + w, y + h};
    }

private:
    IAccessible* P = nullptr;
};

}  // namespace msaa
