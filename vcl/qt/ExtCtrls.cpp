// Qt backend of vcl/ExtCtrls.h: a timer is a QTimer on the user-interface
// thread; panels and shapes are widgets that paint themselves from the
// portable properties.
#include "vcl/ExtCtrls.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "vcl/qt/Private.h"

using qtbridge::ToQColor;
using qtbridge::TWidgetPeer;

// Deleting the peer destroys the QTimer and its connection, so no tick can reach a deleted TTimer.
struct TTimer::Peer {
    QTimer Timer;
};

TTimer::~TTimer() { delete FPeer; }

void TTimer::UpdateTimer() {
    if (FEnabled && FInterval > 0) {
        // Connected once, when the timer first runs; connecting on each update would call Timer()
        // several times per tick.
        if (!FPeer) {
            FPeer = new Peer;
            QObject::connect(&FPeer->Timer, &QTimer::timeout, [this] { Timer(); });
        }
        // Starting a running QTimer begins its interval afresh: an update 600 ms into a 1000 ms
        // interval puts the next tick 1000 ms from now.
        FPeer->Timer.start(static_cast<int>(FInterval));
    } else if (FPeer) {
        FPeer->Timer.stop();
    }
}

namespace {

class TPanelWidget : public QWidget {
public:
    TPanelWidget(TPanel* panel, QWidget* parent) : QWidget(parent), FPanel(panel) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ToQColor(FPanel->Color()));
        if (FPanel->BevelOuter() == TBevelCut::bvNone) return;
        // Any bevel other than bvNone and bvRaised is drawn as lowered.
        const bool raised = FPanel->BevelOuter() == TBevelCut::bvRaised;
        const QColor light(255, 255, 255), dark(128, 128, 128);
        // The last pixel column and row: a panel 100 wide has its right edge at 99.
        const int r = width() - 1, b = height() - 1;
        p.setPen(raised ? light : dark);
        p.drawLine(0, 0, r, 0);
        p.drawLine(0, 0, 0, b);
        // Drawn second, so the top right and bottom left corners take this colour.
        p.setPen(raised ? dark : light);
        p.drawLine(0, b, r, b);
        p.drawLine(r, 0, r, b);
    }

private:
    TPanel* FPanel;
};

class TShapeWidget : public QWidget {
public:
    TShapeWidget(TShape* shape, QWidget* parent) : QWidget(parent), FShape(shape) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        TPen* pen = FShape->Pen();
        TBrush* brush = FShape->Brush();
        // Qt draws a pen of width 0 as a one-pixel line, so that width has to count as no outline
        // here.
        const bool outline = pen->Style() != TPenStyle::psClear && pen->Width() > 0;
        const int pw = outline ? pen->Width() : 0;
        // The whole stroke lies inside the bounds: the outline's centre line
        // runs half a pen width in from the edge.
        int w = width() - pw, h = height() - pw;
        int x = 0, y = 0;
        const TShapeType type = FShape->Shape();
        FShape->FitShape(x, y, w, h);
        // With a width of 50, a pen of 3 and x and w left as they were, w is 47 and the centre
        // line runs from 1.5 to 48.5, so the stroke covers 0 to 50.
        const QRectF r(x + pw / 2.0, y + pw / 2.0, w, h);
        if (outline) {
            QPen qp(ToQColor(pen->Color()));
            qp.setWidth(pw);
            // Qt's default bevel join would cut the corners of a thick outline.
            qp.setJoinStyle(Qt::MiterJoin);
            p.setPen(qp);
        } else {
            p.setPen(Qt::NoPen);
        }
        // Every brush style but bsClear fills with the solid colour.
        if (brush->Style() == TBrushStyle::bsClear)
            p.setBrush(Qt::NoBrush);
        else
            p.setBrush(ToQColor(brush->Color()));
        if (type == TShapeType::stEllipse || type == TShapeType::stCircle) {
            p.setRenderHint(QPainter::Antialiasing);
            p.drawEllipse(r);
        } else if (type == TShapeType::stRoundRect || type == TShapeType::stRoundSquare) {
            // An eighth of the shorter side: 80 by 40 gives a radius of 5.
            const qreal radius = std::min(w, h) / 8.0;
            p.drawRoundedRect(r, radius, radius);
        } else {
            p.drawRect(r);
        }
    }

private:
    TShape* FShape;
};

}  // namespace

// The peer owns the new widget and deletes it.
void TPanel::CreatePeer() { FPeer = new TWidgetPeer(this, new TPanelWidget(this, qtbridge::ParentWidget(this))); }

void TShape::CreatePeer() { FPeer = new TWidgetPeer(this, new TShapeWidget(this, qtbridge::ParentWidget(this))); }
