// Timers, panels and shapes.
#pragma once

#include "vcl/Controls.h"

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned ms);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    TNotifyEvent OnTimer;
    // Called by the backend: the interval has passed.
    void Timer();

    struct Peer;

private:
    void UpdateTimer();  // defined by the backend: (re)starts or stops the native timer
    unsigned FInterval = 1000;
    bool FEnabled = true;
    Peer* FPeer = nullptr;
};

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut v);

protected:
    void CreatePeer() override;  // defined by the backend

private:
    TBevelCut FBevelOuter = TBevelCut::bvRaised;
};

enum class TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent* AOwner);
    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType v);
    TBrush* Brush() { return &FBrush; }
    TPen* Pen() { return &FPen; }
    // Where the shape goes in the rectangle X, Y, W, H: squares and circles
    // take the largest square that fits, centred in it; the others all of it.
    void FitShape(int& x, int& y, int& w, int& h) const;

protected:
    void CreatePeer() override;  // defined by the backend

private:
    TShapeType FShape = TShapeType::stRectangle;
    TBrush FBrush;
    TPen FPen;
};
