// Qt backend of vcl/Controls.h and vcl/StdCtrls.h, and the peers of the
// panels and shapes of vcl/ExtCtrls.h: each control is one QWidget inside
// its parent's widget, painted or fed from the portable properties.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcl/qt/QtBridge.h"

using qtbridge::ToQ;
using qtbridge::ToQColor;
using qtbridge::ToQFont;

QWidget* qtbridge::ParentWidget(const TControl* control) {
    TWinControl* parent = control->Parent();
    return parent ? static_cast<QWidget*>(parent->Handle()) : nullptr;
}

namespace {

// What every child control's peer does with the common properties.
class TWidgetPeer : public TControl::Peer {
public:
    TWidgetPeer(TControl* control, QWidget* widget) : FControl(control), FWidget(widget) {
        FWidget->setGeometry(control->Left(), control->Top(), control->Width(), control->Height());
        FWidget->setFont(ToQFont(*control->Font()));
        FWidget->setEnabled(control->Enabled());
        FWidget->setVisible(control->Visible());
    }
    ~TWidgetPeer() override { delete FWidget.data(); }

    void Changed(TChange what) override {
        if (!FWidget) return;
        switch (what) {
        case TChange::Bounds:
            FWidget->setGeometry(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
            break;
        case TChange::Font:
            FWidget->setFont(ToQFont(*FControl->Font()));
            break;
        case TChange::Visible:
            FWidget->setVisible(FControl->Visible());
            break;
        case TChange::Enabled:
            FWidget->setEnabled(FControl->Enabled());
            break;
        case TChange::Parent:
            FWidget->setParent(qtbridge::ParentWidget(FControl));
            FWidget->setVisible(FControl->Visible());
            break;
        default:
            break;
        }
        FWidget->update();
    }
    void* Handle() override { return FWidget.data(); }

protected:
    TControl* FControl;
    QPointer<QWidget> FWidget;
};

class TLabelWidget : public QWidget {
public:
    TLabelWidget(TLabel* label, QWidget* parent) : QWidget(parent), FLabel(label) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (!FLabel->Transparent()) p.fillRect(rect(), ToQColor(FLabel->Color()));
        p.setFont(ToQFont(*FLabel->Font()));
        p.setPen(ToQColor(FLabel->Font()->Color()));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic,
                   ToQ(FLabel->Caption()));
    }

private:
    TLabel* FLabel;
};

// The character a key event types, as the library's 8-bit key: Enter is 13,
// ASCII stays itself, other Latin-1 characters keep their code and anything
// beyond becomes '?', as an ANSI window receives it. -1: no character.
int KeyChar(const QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return 13;
    const QString text = e->text();
    if (text.isEmpty()) return -1;
    const char16_t c = text.at(0).unicode();
    return c < 256 ? c : '?';
}

class TEditWidget : public QLineEdit {
public:
    TEditWidget(TEdit* edit, QWidget* parent) : QLineEdit(parent), FEdit(edit) {
        setFrame(true);
        setTextMargins(0, 0, 0, 0);
        connect(this, &QLineEdit::textEdited, this,
                [this](const QString& text) { FEdit->TextEdited(qtbridge::FromQ(text)); });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const int typed = KeyChar(e);
        if (typed < 0) {
            QLineEdit::keyPressEvent(e);
            return;
        }
        char key = static_cast<char>(typed);
        // The handler may disable this box or run a long task; the widget
        // is still ours afterwards unless the form went away meanwhile.
        QPointer<TEditWidget> self(this);
        FEdit->KeyPress(key);
        if (!self) return;
        if (key == 0) {
            e->accept();
            return;
        }
        const unsigned char now = static_cast<unsigned char>(key);
        if (now != typed && now >= 32) {
            insert(QString(QChar(now)));
            FEdit->TextEdited(qtbridge::FromQ(this->text()));
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

private:
    TEdit* FEdit;
};

class TEditPeer : public TWidgetPeer {
public:
    TEditPeer(TEdit* edit, TEditWidget* widget) : TWidgetPeer(edit, widget), FEdit(widget) {
        FEdit->setText(ToQ(edit->Text()));
        ApplyColors();
    }

    void Changed(TChange what) override {
        if (!FEdit) return;
        if (what == TChange::Enabled && !FControl->Enabled() && FEdit->hasFocus()) {
            // Qt would hand the focus to the next control in the chain; the
            // library's rule is that it goes to the form and stays there.
            if (QWidget* window = FEdit->window()) window->setFocus(Qt::OtherFocusReason);
        }
        TWidgetPeer::Changed(what);
        if (what == TChange::Text && qtbridge::FromQ(FEdit->text()) != FControl->Text()) {
            FEdit->setText(ToQ(FControl->Text()));
            // As a native edit box does: text set by the program shows from its start.
            FEdit->setCursorPosition(0);
        }
        if (what == TChange::Color || what == TChange::Font) ApplyColors();
    }
    void SetFocus() override {
        if (FEdit) FEdit->setFocus(Qt::OtherFocusReason);
    }
    bool Focused() const override { return FEdit && FEdit->hasFocus(); }

private:
    void ApplyColors() {
        QPalette pal = FEdit->palette();
        pal.setColor(QPalette::Base, ToQColor(FControl->Color()));
        pal.setColor(QPalette::Text, ToQColor(FControl->Font()->Color()));
        FEdit->setPalette(pal);
    }

    QPointer<TEditWidget> FEdit;
};

class TPanelWidget : public QWidget {
public:
    TPanelWidget(TPanel* panel, QWidget* parent) : QWidget(parent), FPanel(panel) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ToQColor(FPanel->Color()));
        if (FPanel->BevelOuter() == TBevelCut::bvNone) return;
        const bool raised = FPanel->BevelOuter() == TBevelCut::bvRaised;
        const QColor light(255, 255, 255), dark(128, 128, 128);
        const int r = width() - 1, b = height() - 1;
        p.setPen(raised ? light : dark);
        p.drawLine(0, 0, r, 0);
        p.drawLine(0, 0, 0, b);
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
        const bool outline = pen->Style() != TPenStyle::psClear && pen->Width() > 0;
        const int pw = outline ? pen->Width() : 0;
        // The whole stroke lies inside the bounds: the outline's centre line
        // runs half a pen width in from the edge.
        int w = width() - pw, h = height() - pw;
        int x = 0, y = 0;
        const TShapeType type = FShape->Shape();
        if (type == TShapeType::stSquare || type == TShapeType::stRoundSquare || type == TShapeType::stCircle) {
            const int side = std::min(w, h);
            x += (w - side) / 2;
            y += (h - side) / 2;
            w = h = side;
        }
        const QRectF r(x + pw / 2.0, y + pw / 2.0, w, h);
        if (outline) {
            QPen qp(ToQColor(pen->Color()));
            qp.setWidth(pw);
            qp.setJoinStyle(Qt::MiterJoin);
            p.setPen(qp);
        } else {
            p.setPen(Qt::NoPen);
        }
        if (brush->Style() == TBrushStyle::bsClear)
            p.setBrush(Qt::NoBrush);
        else
            p.setBrush(ToQColor(brush->Color()));
        if (type == TShapeType::stEllipse || type == TShapeType::stCircle) {
            p.setRenderHint(QPainter::Antialiasing);
            p.drawEllipse(r);
        } else if (type == TShapeType::stRoundRect || type == TShapeType::stRoundSquare) {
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

void TLabel::CreatePeer() { FPeer = new TWidgetPeer(this, new TLabelWidget(this, qtbridge::ParentWidget(this))); }

void TEdit::CreatePeer() { FPeer = new TEditPeer(this, new TEditWidget(this, qtbridge::ParentWidget(this))); }

void TPanel::CreatePeer() { FPeer = new TWidgetPeer(this, new TPanelWidget(this, qtbridge::ParentWidget(this))); }

void TShape::CreatePeer() { FPeer = new TWidgetPeer(this, new TShapeWidget(this, qtbridge::ParentWidget(this))); }
