// The amount box's caret at rest: a focused edit box blinks (it repaints its
// caret) while it gets input, stops repainting after a while without any,
// with the caret left shown, and blinks again on the next key or click.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTest>

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++Count;
        return false;
    }
};

// Paint events over the next MS milliseconds, events handled meanwhile.
int PaintsDuring(PaintCounter& c, int ms) {
    const int before = c.Count;
    QTest::qWait(ms);
    return c.Count - before;
}

// Waits up to SECONDS for a stretch of QUIET_MS with no paint; true if one came.
bool BecomesQuiet(PaintCounter& c, int quietMs, int seconds) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000)
        if (PaintsDuring(c, quietMs) == 0) return true;
    return false;
}

}  // namespace

class CaretTest : public QObject {
    Q_OBJECT

    TForm* form = nullptr;
    TEdit* edit = nullptr;
    QLineEdit* Box() const { return static_cast<QLineEdit*>(edit->Handle()); }

    // The box's picture in the middle of its caret: the text colour while
    // the caret is shown.
    bool CaretShown() {
        const QRect r = Box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QImage img = Box()->grab().toImage();
        const QColor text = Box()->palette().color(QPalette::Text);
        for (int x = r.left(); x <= r.right() + 1; ++x)
            if (img.pixelColor(x, r.center().y()) == text) return true;
        return false;
    }

private slots:
    void initTestCase() { Application->Initialize(); }

    void init() {
        form = new TForm(nullptr);
        form->SetClientWidth(120);
        form->SetClientHeight(40);
        edit = new TEdit(form);
        edit->SetParent(form);
        edit->SetBounds(10, 10, 60, 17);
        edit->SetText("");
        form->Show();
        QVERIFY(QTest::qWaitForWindowActive(static_cast<QWidget*>(form->Handle())));
        edit->SetFocus();
        QTRY_VERIFY(Box()->hasFocus());
    }
    void cleanup() {
        delete form;
        form = nullptr;
    }

    // Blinking is a repaint every half period; at rest there is none, and
    // the caret stays on the screen.
    void caretStopsBlinkingWithoutInput() {
        PaintCounter paints(Box());
        QVERIFY2(PaintsDuring(paints, 1500) >= 2, "the focused box's caret does not blink");
        QVERIFY2(BecomesQuiet(paints, 1200, 12), "the caret went on blinking without input");
        QVERIFY2(PaintsDuring(paints, 2000) == 0, "the box repainted at rest");
        QVERIFY2(CaretShown(), "the caret rests hidden");
    }

    // Any input wakes it, each kind of it: it blinks again, then rests again.
    void inputWakesTheCaret_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("key") << "key";
        QTest::newRow("click") << "click";
        QTest::newRow("focus") << "focus";
    }
    void inputWakesTheCaret() {
        QFETCH(QString, input);
        PaintCounter paints(Box());
        QVERIFY(BecomesQuiet(paints, 1200, 12));
        if (input == "key") {
            QTest::keyClick(Box(), Qt::Key_End);
        } else if (input == "click") {
            QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(5, 8));
        } else {
            static_cast<QWidget*>(form->Handle())->setFocus();
            QTRY_VERIFY(!Box()->hasFocus());
            edit->SetFocus();
            QTRY_VERIFY(Box()->hasFocus());
        }
        QVERIFY2(PaintsDuring(paints, 1500) >= 2, "the caret did not blink again after input");
        QVERIFY2(BecomesQuiet(paints, 1200, 12), "after input the caret never came to rest");
        QVERIFY(CaretShown());
    }
};

QTEST_MAIN(CaretTest)
#include "test_Caret.moc"
