// Labels and edit boxes.
#pragma once

#include "vcl/Controls.h"

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);
    // Sized to its caption in its font while AutoSize holds (the default).
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    void SetBounds(int left, int top, int width, int height) override;

protected:
    void CreatePeer() override;  // defined by the backend
    void TextChanged() override { AdjustBounds(); }
    void FontChanged() override { AdjustBounds(); }

private:
    void AdjustBounds();
    bool FAutoSize = true;
    bool FTransparent = false;
};

// The label a screen reader names `control` by: of the labels on the same
// parent whose rows overlap the control's, the nearest one that ends left
// of it (the label in front of it). Null when there is none.
TLabel* LabelInFrontOf(const TControl* control);

// A caption as read out: "&&" stands for "&", and a single "&" only marks
// the letter after it.
String CaptionWithoutMnemonic(const String& caption);

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v) { FAutoSize = v; }
    // While AutoSelect holds (the default), the focus coming into the box by
    // the keyboard (Tab, Shift+Tab, its form's first activation: SelectNext)
    // selects all of its text, so that what the user types replaces it; a
    // click places the caret as usual. Text the program sets while that
    // selection is in force (the user has not edited the box, clicked in it
    // or left it since) is selected whole in its turn.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool v) {
        FAutoSelect = v;
        FWholeSelected = FWholeSelected && v;
    }
    void SetText(const String& v) override;
    // Defined by the backend: selects all of the box's text, the caret at
    // its end.
    void SelectAll();
    TKeyPressEvent OnKeyPress;
    // Called by the backend: a character typed into the box, before the
    // box takes it.
    void KeyPress(char& key);
    // Called by the backend: the user changed the text in the native box.
    void TextEdited(const String& text);
    // Called by the backend: a mouse button went down in the box.
    void Clicked() { FWholeSelected = false; }
    // Called by the backend: the focus went from the box to another control
    // of its form (not: to another window, which gives it back as it was).
    void FocusLeft() { FWholeSelected = false; }

protected:
    void CreatePeer() override;  // defined by the backend
    void FocusedByKeyboard() override;

private:
    bool FAutoSize = true;
    bool FAutoSelect = true;
    // AutoSelect's selection of the whole text is in force.
    bool FWholeSelected = false;
};
