// Qt backend of vcl/Controls.h: each child control is one QWidget inside
// its parent's widget; TWidgetPeer keeps the widget's common properties in
// step with the portable ones.
#include <QEvent>

#include "vcl/Forms.h"
#include "vcl/qt/Private.h"

namespace {

// The kind of a Qt event for the gate; false for the events it leaves alone.
bool InputKind(const QEvent* e, TEventKind& kind) {
    switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
            kind = TEventKind::Key;
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            kind = TEventKind::Pointer;
            return true;
        case QEvent::ContextMenu:
            kind = TEventKind::ContextMenu;
            return true;
        default:
            return false;
    }
}

// One for each widget, its child: the widget's input that the gate drops
// goes no further.
class TInputGate : public QObject {
public:
    explicit TInputGate(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        TEventKind kind;
        if (!Application || !InputKind(e, kind)) return false;
        return !Application->Gate().Admit(kind);
    }
};

}  // namespace

void qtbridge::GateInput(QWidget* widget) {
    if (widget) new TInputGate(widget);
}

// A control with no parent gives null, and a QWidget made with a null parent is a window of its
// own.
QWidget* qtbridge::ParentWidget(const TControl* control) {
    TWinControl* parent = control->Parent();
    return parent ? static_cast<QWidget*>(parent->Handle()) : nullptr;
}

namespace qtbridge {

TWidgetPeer::TWidgetPeer(TControl* control, QWidget* widget) : FControl(control), FWidget(widget) {
    GateInput(FWidget);
    FWidget->setGeometry(control->Left(), control->Top(), control->Width(), control->Height());
    FWidget->setFont(ToQFont(*control->Font()));
    FWidget->setEnabled(control->Enabled());
    FWidget->setVisible(control->Visible());
}

// A parent widget deletes its children, so this widget may already be gone; the pointer is then
// null and the delete does nothing.
TWidgetPeer::~TWidgetPeer() { delete FWidget.data(); }

void TWidgetPeer::Changed(TChange what) {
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
            FWidget->setParent(ParentWidget(FControl));
            // QWidget::setParent hides the widget, so the control's visibility has to be applied
            // again.
            FWidget->setVisible(FControl->Visible());
            break;
        default:
            break;
    }
    // Changes without a case above still repaint, for widgets that paint from the control's
    // properties.
    FWidget->update();
}

}  // namespace qtbridge
