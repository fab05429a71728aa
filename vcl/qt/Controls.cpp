// Qt backend of vcl/Controls.h: each child control is one QWidget inside
// its parent's widget; TWidgetPeer keeps the widget's common properties in
// step with the portable ones.
#include "vcl/qt/Private.h"

// A control with no parent gives null, and a QWidget made with a null parent is a window of its
// own.
QWidget* qtbridge::ParentWidget(const TControl* control) {
    TWinControl* parent = control->Parent();
    return parent ? static_cast<QWidget*>(parent->Handle()) : nullptr;
}

namespace qtbridge {

// Brings a new widget up to the state the control already has; later changes arrive one at a time
// through Changed.
TWidgetPeer::TWidgetPeer(TControl* control, QWidget* widget) : FControl(control), FWidget(widget) {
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
