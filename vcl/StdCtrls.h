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
    TKeyPressEvent OnKeyPress;
    // Called by the backend: a character typed into the box, before the
    // box takes it.
    void KeyPress(char& key);
    // Called by the backend: the user changed the text in the native box.
    void TextEdited(const String& text);

protected:
    void CreatePeer() override;  // defined by the backend

private:
    bool FAutoSize = true;
};
