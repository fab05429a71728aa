// Visual controls. Each control keeps its native counterpart (a QWidget, an
// HWND, ...) behind a Peer that the backend defines; the portable class only
// stores the properties and tells its peer what changed. What a backend
// defines and what it calls is listed in vcl/Backend.h.
#pragma once

#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

class TWinControl;
class TPopupMenu;

enum class TChange { Bounds, Text, Font, Color, Visible, Enabled, Parent, Transparent, Shape, Style, TabOrder };

class TControl : public TComponent {
public:
    // The backend's native counterpart of one control (defined by the
    // backend, one class per control class).
    struct Peer {
        virtual ~Peer() = default;
        virtual void Changed(TChange what) = 0;
        // HWND on Windows, QWidget* in the Qt build.
        virtual void* Handle() = 0;
        virtual void SetFocus() {}
        virtual bool Focused() const { return false; }
    };

    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    virtual int ClientWidth() const { return FWidth; }
    virtual int ClientHeight() const { return FHeight; }
    virtual void SetClientWidth(int v) { SetWidth(v); }
    virtual void SetClientHeight(int v) { SetHeight(v); }

    TWinControl* Parent() const { return FParent; }
    void SetParent(TWinControl* parent);

    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TFont* Font() { return &FFont; }
    const TFont* Font() const { return &FFont; }
    // Caption and Text are one value, as for every control of the library.
    const String& Caption() const { return FText; }
    void SetCaption(const String& v) { SetText(v); }
    const String& Text() const { return FText; }
    virtual void SetText(const String& v);
    // While set, the font (or colour) follows the parent's; setting one's own clears it.
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool v);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool v);
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* menu) { FPopupMenu = menu; }

    // Multiplies the position, the size and the font height by M / D
    // (MulDivRound); a control whose font follows its parent's takes the
    // parent's again, which has been scaled first.
    virtual void ChangeScale(int M, int D);

    Peer* GetPeer() const { return FPeer; }
    // The native handle, made when needed; null while the control has none.
    void* Handle();

protected:
    // Defined by the backend: makes FPeer for this class. Called once the
    // control has what its native counterpart needs (a parent for child
    // controls).
    virtual void CreatePeer() {}
    void Changed(TChange what);
    void DestroyPeer();
    virtual void TextChanged() {}
    virtual void FontChanged() {}
    // Runs before Visible changes and before the peer hears of it.
    virtual void VisibleChanging(bool /*visible*/) {}

    void InitParentColor(bool v) { FParentColor = v; }

    Peer* FPeer = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;

private:
    TWinControl* FParent = nullptr;
    bool FVisible = true;
    bool FEnabled = true;
    TColor FColor = clBtnFace;
    TFont FFont;
    String FText;
    TPopupMenu* FPopupMenu = nullptr;
    bool FParentFont = true;
    bool FParentColor = false;
    bool FInheriting = false;
};

// A control the parent paints (labels, shapes): no keyboard focus.
class TGraphicControl : public TControl {
public:
    using TControl::TControl;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;  // destroys the controls it parents

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int index) const { return FControls.at(static_cast<std::size_t>(index)); }
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int v);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool v) { FTabStop = v; }
    void SetFocus();
    bool Focused() const;
    // The windowed controls on this one in tab order (TabOrder, then the
    // order they came in), each followed by its own list: the order the
    // keyboard focus goes round a form in, the controls on panels included,
    // as the classic library orders tab stops per parent.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    // The control the focus goes to from `current` with Tab (`forward`) or
    // Shift+Tab: the next tab stop in that list that is visible and
    // enabled, its parents up to this one as well, going round; the first
    // (or last) when `current` is none of them. Null when none can take
    // the focus. The backends move the focus with it, and a form's first
    // activation focuses FindNextControl(nullptr).
    TWinControl* FindNextControl(const TWinControl* current, bool forward = true) const;
    // The focus goes to FindNextControl(current, forward) as the keyboard
    // moves it: the backends call this for Tab, Shift+Tab and a form's
    // first activation (`current` null). The control reached hears of it
    // (FocusedByKeyboard), also when it had the focus already: Tab round a
    // form of one control comes back to it. Returns that control; null
    // when none can take the focus.
    TWinControl* SelectNext(const TWinControl* current, bool forward = true);
    // This control first, then the controls it parents.
    void ChangeScale(int M, int D) override;

protected:
    // SelectNext has just moved the focus here.
    virtual void FocusedByKeyboard() {}

private:
    friend class TControl;
    std::vector<TControl*> FControls;
    int FTabOrder = -1;
    bool FTabStop = false;
};
