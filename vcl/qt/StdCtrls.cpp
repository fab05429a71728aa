// Qt backend of vcl/StdCtrls.h: a label is a widget that paints its caption;
// an edit box is a QLineEdit whose typed characters reach TEdit::KeyPress
// first, and whose caret rests after a while without input.
//
// To a screen reader (AT-SPI) a label is what a QLabel is: static text named
// by its caption, which tells of a new caption with a name change and
// nothing more, as often as the caption really changes. An edit box is
// named by the label in front of it, and gives its text as one run of
// attributes from its first character to its last: Qt's own line edit gives
// each offset an empty run, and a reader that reads a line up to where its
// last run ends (Orca) drops the last character ("2177" for 21774).
#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>

#include "vcl/StdCtrls.h"
#include "vcl/qt/Private.h"

using qtbridge::ToQ;
using qtbridge::ToQColor;
using qtbridge::ToQFont;
using qtbridge::TWidgetPeer;

namespace {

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

    friend class TLabelAccessible;
};

class TLabelAccessible : public QAccessibleWidget {
public:
    explicit TLabelAccessible(TLabelWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        auto* widget = static_cast<TLabelWidget*>(object());
        if (t == QAccessible::Name && widget) return ToQ(CaptionWithoutMnemonic(widget->FLabel->Caption()));
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* LabelAccessible(const QString&, QObject* object) {
    if (auto* widget = dynamic_cast<TLabelWidget*>(object)) return new TLabelAccessible(widget);
    return nullptr;
}

// An edit box's accessible name: the caption of the label in front of it.
void NameFromLabel(TControl* control) {
    auto* widget = static_cast<QWidget*>(control->Handle());
    if (!widget) return;
    const TLabel* label = LabelInFrontOf(control);
    const QString name = label ? ToQ(CaptionWithoutMnemonic(label->Caption())) : QString();
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
}

class TLabelPeer : public TWidgetPeer {
public:
    TLabelPeer(TLabel* label, TLabelWidget* widget) : TWidgetPeer(label, widget) {
        static const bool installed = (QAccessible::installFactory(LabelAccessible), true);
        (void)installed;
    }

    void Changed(TChange what) override {
        TWidgetPeer::Changed(what);
        if (!FWidget) return;
        // TControl::SetText tells of a caption only when it is a new one.
        if (what == TChange::Text) {
            QAccessibleEvent event(FWidget.data(), QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
        if (what == TChange::Text || what == TChange::Bounds || what == TChange::Parent || what == TChange::Visible)
            NameTheEdits();
    }

private:
    // The edit boxes on the same parent that this label may name.
    void NameTheEdits() {
        const TWinControl* parent = FControl->Parent();
        if (!parent) return;
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* edit = dynamic_cast<TEdit*>(parent->Controls(i))) NameFromLabel(edit);
    }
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

// A focused box's caret blinks only for CaretTimeoutMs after the last input
// to it, then stays shown without a repaint, as Windows' edit boxes
// (CaretTimeout, 5 s) and GTK's (10 s) do: a monitor mostly sits untouched
// with its box focused, and a caret blinking for ever would repaint it twice
// a second. Qt's line edit takes its blink period from the application's
// style hints whenever they change, and a period of 0 means a steady caret;
// only the focused box blinks, so the one hint serves every box.
constexpr int CaretTimeoutMs = 5000;

int BlinkPeriod() {
    // The platform's period, read before this backend first changes it.
    static const int period = QGuiApplication::styleHints()->cursorFlashTime();
    return period;
}

class TEditWidget : public QLineEdit {
public:
    TEditWidget(TEdit* edit, QWidget* parent) : QLineEdit(parent), FEdit(edit) {
        setFrame(true);
        setTextMargins(0, 0, 0, 0);
        connect(this, &QLineEdit::textEdited, this,
                [this](const QString& text) { FEdit->TextEdited(qtbridge::FromQ(text)); });
        BlinkPeriod();
        FCaretRest.setSingleShot(true);
        FCaretRest.setInterval(CaretTimeoutMs);
        connect(&FCaretRest, &QTimer::timeout, this, [this] {
            if (hasFocus()) QGuiApplication::styleHints()->setCursorFlashTime(0);
        });
    }

protected:
    // Input to the box: the caret blinks again, for another while.
    void WakeCaret() {
        if (QGuiApplication::styleHints()->cursorFlashTime() != BlinkPeriod())
            QGuiApplication::styleHints()->setCursorFlashTime(BlinkPeriod());
        FCaretRest.start();
    }

    void focusInEvent(QFocusEvent* e) override {
        WakeCaret();
        QLineEdit::focusInEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        FCaretRest.stop();
        QLineEdit::focusOutEvent(e);
        // Another window took the activation (or a menu the focus): the box
        // gets the focus back as it left it.
        if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) FEdit->FocusLeft();
    }
    void mousePressEvent(QMouseEvent* e) override {
        WakeCaret();
        FEdit->Clicked();
        QLineEdit::mousePressEvent(e);
    }
    void inputMethodEvent(QInputMethodEvent* e) override {
        WakeCaret();
        QLineEdit::inputMethodEvent(e);
    }

    void keyPressEvent(QKeyEvent* e) override {
        WakeCaret();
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

public:
    // Text written by a screen reader, taken as if typed.
    void SetTextFromReader(const QString& text) {
        if (isReadOnly() || !isEnabled()) return;
        setText(text);
        FEdit->TextEdited(qtbridge::FromQ(text));
    }
    // The caret's rectangle, in this widget's coordinates.
    QRect CaretRect() const { return cursorRect(); }

private:
    TEdit* FEdit;
    QTimer FCaretRest;
};

// The box as a screen reader reads it: editable text with the box's text as
// its value, its selection and caret, and what a reader edits through it.
class TEditAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    explicit TEditAccessible(TEditWidget* widget) : QAccessibleWidget(widget, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return box()->text();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (t == QAccessible::Value)
            box()->SetTextFromReader(text);
        else
            QAccessibleWidget::setText(t, text);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectableText = true;
        if (box()->isReadOnly())
            s.readOnly = true;
        else
            s.editable = true;
        return s;
    }

    // Text.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || !box()->hasSelectedText()) return;
        *start = box()->selectionStart();
        *end = box()->selectionEnd();
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) box()->deselect();
    }
    void setSelection(int index, int start, int end) override {
        if (index != 0) return;
        box()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int start, int end) const override {
        const QString all = box()->text();
        start = qBound(0, start, int(all.size()));
        end = end < 0 ? int(all.size()) : qBound(start, end, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(box()->text().size()); }
    QRect characterRect(int offset) const override {
        // Measured from the caret, which Qt places where the text is drawn.
        const QString all = box()->text();
        if (offset < 0 || offset >= all.size()) return {};
        const QFontMetrics fm(box()->font());
        const QRect caret = box()->CaretRect();
        const int x = caret.center().x() + fm.horizontalAdvance(all.left(offset)) -
                      fm.horizontalAdvance(all.left(box()->cursorPosition()));
        const QRect local(x, caret.top(), fm.horizontalAdvance(all.mid(offset, 1)), caret.height());
        return QRect(box()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return box()->cursorPositionAt(box()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int) override { box()->setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override {
        const int count = characterCount();
        if (offset < 0 || offset > count) {
            *start = *end = -1;
            return {};
        }
        *start = 0;
        *end = count;
        return {};
    }

    // Editable text.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        QString all = box()->text();
        start = qBound(0, start, int(all.size()));
        end = qBound(start, end, int(all.size()));
        box()->SetTextFromReader(all.replace(start, end - start, text));
    }

private:
    TEditWidget* box() const { return static_cast<TEditWidget*>(widget()); }
};

QAccessibleInterface* EditAccessible(const QString&, QObject* object) {
    if (auto* widget = dynamic_cast<TEditWidget*>(object)) return new TEditAccessible(widget);
    return nullptr;
}

class TEditPeer : public TWidgetPeer {
public:
    TEditPeer(TEdit* edit, TEditWidget* widget) : TWidgetPeer(edit, widget), FEdit(widget) {
        static const bool installed = (QAccessible::installFactory(EditAccessible), true);
        (void)installed;
        FEdit->setText(ToQ(edit->Text()));
        ApplyColors();
        NameFromLabel(edit);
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
        if (what == TChange::Bounds || what == TChange::Parent) NameFromLabel(FControl);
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

}  // namespace

void TLabel::CreatePeer() { FPeer = new TLabelPeer(this, new TLabelWidget(this, qtbridge::ParentWidget(this))); }

void TEdit::CreatePeer() { FPeer = new TEditPeer(this, new TEditWidget(this, qtbridge::ParentWidget(this))); }

void TEdit::SelectAll() {
    if (auto* box = static_cast<QLineEdit*>(static_cast<QWidget*>(Handle()))) box->selectAll();
}
