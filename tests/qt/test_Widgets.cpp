// The Qt backend's other pieces: panels, shapes, fonts, popup menus, modal
// forms, timers.
#include <QApplication>
#include <QFontInfo>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "vcl/qt/Private.h"

namespace {

// Drives the backend through the library's own classes and checks the outcome on the real QWidget
// behind each control, either in a grabbed picture or in its visibility, focus and size. The tests
// make their own forms without an owner, hang the controls on them and delete the form at the end,
// which takes the controls with it. The popup and modal tests call functions that block in an
// event loop of their own, so timers set up beforehand act from inside those loops. Exact pixel
// checks count on the black that the forms are filled with.
QImage Grab(TControl* c) { return static_cast<QWidget*>(c->Handle())->grab().toImage(); }
QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b); }

// A form of the given client size, shown.
TForm* MakeForm(int w, int h) {
    // The form has no owner, so the caller deletes it, and the caller shows it once its controls
    // are in place.
    auto* f = new TForm(nullptr);
    f->SetBorderStyle(TBorderStyle::bsSingle);
    f->SetClientWidth(w);
    f->SetClientHeight(h);
    f->SetColor(clBlack);
    return f;
}

}  // namespace

class WidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Application->Initialize(); }

    // The expected faces must be installed where the test runs, since the names are resolved by
    // the system's fonts.
    void fontNamesResolveToMetricCompatibleFaces_data() {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("Courier New") << "Courier New"
                                     << "Liberation Mono";
        QTest::newRow("Lucida Console") << "Lucida Console"
                                        << "Liberation Mono";
        QTest::newRow("MS Sans Serif") << "MS Sans Serif"
                                       << "Liberation Sans";
        QTest::newRow("Arial") << "Arial"
                               << "Liberation Sans";
        QTest::newRow("Roman") << "Roman"
                               << "Liberation Serif";
    }

    void fontNamesResolveToMetricCompatibleFaces() {
        QFETCH(QString, requested);
        QFETCH(QString, resolved);
        TFont font;
        font.SetName(qtbridge::FromQ(requested));
        // A negative height means the size of the characters themselves in pixels, so -13 must
        // come out as a pixel size of 13.
        font.SetHeight(-13);
        // QFontInfo tells which face was really picked; the QFont itself would only repeat what
        // was asked for.
        const QFontInfo info(qtbridge::ToQFont(font));
        QCOMPARE(info.family(), resolved);
        QCOMPARE(info.pixelSize(), 13);
    }

    void panelIsFilledWithItsColour() {
        TForm* f = MakeForm(60, 40);
        auto* p = new TPanel(f);
        p->SetParent(f);
        p->SetBounds(10, 10, 30, 20);
        // Without this a bevel could cover the edge, and the corner pixel checked below would not
        // show the panel's own colour.
        p->SetBevelOuter(TBevelCut::bvNone);
        p->SetColor(clRed);
        f->Show();
        const QImage img = Grab(p);
        QCOMPARE(img.size(), QSize(30, 20));
        QCOMPARE(img.pixel(0, 0), Rgb(255, 0, 0));
        QCOMPARE(img.pixel(15, 10), Rgb(255, 0, 0));
        delete f;
    }

    void shapeKeepsItsPenInsideTheBounds() {
        TForm* f = MakeForm(60, 60);
        auto* s = new TShape(f);
        s->SetParent(f);
        s->SetBounds(5, 5, 40, 30);
        s->Brush()->SetColor(clBlue);
        s->Pen()->SetColor(clWhite);
        s->Pen()->SetWidth(3);
        f->Show();
        QImage img = Grab(s);
        // A pen three pixels wide drawn wholly inside covers columns 0 to 2, so column 2 is still
        // white and column 3 is the first blue one. The two opposite corners show that no part of
        // the outline is cut off.
        QCOMPARE(img.pixel(0, 0), Rgb(255, 255, 255));
        QCOMPARE(img.pixel(39, 29), Rgb(255, 255, 255));
        QCOMPARE(img.pixel(2, 15), Rgb(255, 255, 255));
        QCOMPARE(img.pixel(3, 15), Rgb(0, 0, 255));
        QCOMPARE(img.pixel(20, 15), Rgb(0, 0, 255));
        // A circle leaves the corners to what is behind it.
        s->SetShape(TShapeType::stCircle);
        // With no outline drawn, only the brush paints: the centre lies in the circle and is blue,
        // while the corner shows the form's black.
        s->Pen()->SetStyle(TPenStyle::psClear);
        img = Grab(s);
        QCOMPARE(img.pixel(20, 15), Rgb(0, 0, 255));
        QCOMPARE(img.pixel(0, 0), Rgb(0, 0, 0));
        // A clear brush shows the background inside the outline.
        s->SetShape(TShapeType::stRectangle);
        s->Pen()->SetStyle(TPenStyle::psSolid);
        // The pen is still white and three pixels wide, so the left edge is painted while the
        // middle shows the form's black.
        s->Brush()->SetStyle(TBrushStyle::bsClear);
        img = Grab(s);
        QCOMPARE(img.pixel(20, 15), Rgb(0, 0, 0));
        QCOMPARE(img.pixel(0, 15), Rgb(255, 255, 255));
        delete f;
    }

    void labelPaintsItsCaptionOnItsColour() {
        TForm* f = MakeForm(100, 30);
        auto* l = new TLabel(f);
        l->SetParent(f);
        l->Font()->SetName("Courier New");
        l->Font()->SetColor(clWhite);
        l->Font()->SetHeight(-13);
        l->SetCaption("MMMM");
        f->Show();
        // No colour was set on the label; it takes the form's.
        QCOMPARE(l->Color(), clBlack);
        const QImage img = Grab(l);
        QCOMPARE(img.width(), l->Width());
        // One pure white pixel is enough, because smoothed glyph edges may be blends of white and
        // black.
        bool white = false;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y) white |= img.pixel(x, y) == Rgb(255, 255, 255);
        QVERIFY(white);
        QCOMPARE(img.pixel(0, 0), Rgb(0, 0, 0));
        delete f;
    }

    void popupRunsTheChosenItemAfterClosing() {
        TForm* f = MakeForm(50, 50);
        auto* menu = new TPopupMenu(f);
        TMenuItem* items[3] = {new TMenuItem(f), new TMenuItem(f), new TMenuItem(f)};
        items[0]->SetCaption("On Top");
        items[1]->SetCaption("-");
        items[2]->SetCaption("Normal");
        for (TMenuItem* i : items) menu->Items()->Add(i);
        f->SetPopupMenu(menu);
        QStringList seen;
        // Starts as true so that the test also fails if the click handler is never called.
        bool menuOpenDuringClick = true;
        items[2]->OnClick = [&](TObject*) { menuOpenDuringClick = QApplication::activePopupWidget() != nullptr; };
        f->Show();
        // ContextPopup does not return while the menu is open, so the keys have to come from a
        // timer that fires inside the menu's loop.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popup || !popup->isVisible()) return;
            // Stopped before the keys are sent, so that a later tick cannot send them a second
            // time.
            poll.stop();
            for (QAction* a : popup->actions()) seen << (a->isSeparator() ? "-" : a->text());
            // The first Down selects "On Top", the second passes over the separator to "Normal",
            // and Return chooses it.
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        });
        poll.start();
        f->ContextPopup(10, 10);
        QCOMPARE(seen, QStringList({"On Top", "-", "Normal"}));
        QVERIFY(!menuOpenDuringClick);
        delete f;
    }

    void showModalKeepsTimersTickingAndReturnsOnClose() {
        TForm* owner = MakeForm(50, 50);
        owner->Show();
        TForm* box = MakeForm(80, 60);
        auto* timer = new TTimer(box);
        timer->SetInterval(20);
        int ticks = 0;
        // The form closes itself from its own timer, so a timer that stood still during the modal
        // loop would leave ShowModal waiting for ever. The test for exactly 3 asks for the close
        // once.
        timer->OnTimer = [&](TObject*) {
            if (++ticks == 3) box->Close();
        };
        const TModalResult r = box->ShowModal();
        // Close without a modal result set counts as a cancel.
        QCOMPARE(r, mrCancel);
        QCOMPARE(ticks, 3);
        QVERIFY(!static_cast<QWidget*>(box->Handle())->isVisible());
        // And again: a modal form can be shown any number of times.
        ticks = 0;
        // The count had to go back to 0 first: going on from 3 it would never equal 3 again, and
        // the box would stay open.
        QCOMPARE(box->ShowModal(), mrCancel);
        QCOMPARE(ticks, 3);
        delete box;
        delete owner;
    }

    // The window's close box sends a QCloseEvent (QWidget::close does the
    // same): a form that is neither modal nor the main form is hidden, the
    // library's Visible with it, and the next Show shows the window again.
    void closeBoxHidesTheFormAndShowShowsItAgain() {
        TForm* f = MakeForm(40, 30);
        auto* w = static_cast<QWidget*>(f->Handle());
        // The second round shows the form after a close. The same widget pointer is used
        // throughout, so closing must hide the window and not destroy it.
        for (int round = 0; round < 2; ++round) {
            f->Show();
            QVERIFY(w->isVisible());
            QVERIFY(f->Visible());
            w->close();
            QVERIFY(!w->isVisible());
            QVERIFY(!f->Visible());
        }
        delete f;
    }

    // Tab and Shift+Tab follow the library's tab order, through a panel's
    // boxes, whatever order the widgets were made in.
    void tabFollowsTheTabOrderThroughPanels() {
        TForm* f = MakeForm(200, 100);
        auto edit = [f](TWinControl* parent, int order) {
            auto* e = new TEdit(f);
            e->SetParent(parent);
            e->SetTabOrder(order);
            return e;
        };
        // Made in the reverse of the tab order, so that following the order of creation would
        // fail. The order counts within a parent: first is 0, the panel 1 with inner inside it,
        // and last 2.
        TEdit* last = edit(f, 2);
        auto* panel = new TPanel(f);
        panel->SetParent(f);
        panel->SetTabOrder(1);
        TEdit* inner = edit(panel, 0);
        TEdit* first = edit(f, 0);
        f->Show();
        auto* w = static_cast<QWidget*>(f->Handle());
        QApplication::setActiveWindow(w);
        // Activation may take some event handling, hence the wait. The focus starts on the box
        // that is first in tab order.
        QTRY_VERIFY(first->Focused());
        // Forward from first: inner, last, then round to first again. Backward from there it wraps
        // to last and goes on to inner.
        const struct {
            Qt::KeyboardModifiers Modifiers;
            TEdit* To;
        } steps[] = {{Qt::NoModifier, inner},
                     {Qt::NoModifier, last},
                     {Qt::NoModifier, first},
                     {Qt::ShiftModifier, last},
                     {Qt::ShiftModifier, inner}};
        for (const auto& step : steps) {
            // The key goes to whichever widget has the focus now, so each step starts where the
            // one before ended. Qt reports Shift+Tab as a key of its own, Backtab.
            QTest::keyClick(QApplication::focusWidget(),
                            step.Modifiers == Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, step.Modifiers);
            QVERIFY(step.To->Focused());
        }
        delete f;
    }

    void disabledTimerDoesNotTick() {
        TForm* f = MakeForm(10, 10);
        auto* slow = new TTimer(f);
        auto* fast = new TTimer(f);
        int slowTicks = 0, fastTicks = 0;
        slow->SetInterval(10);
        slow->OnTimer = [&](TObject*) { ++slowTicks; };
        slow->SetEnabled(false);
        fast->SetInterval(10);
        fast->OnTimer = [&](TObject*) { ++fastTicks; };
        // The fast timer serves as the clock: both have the same interval, so by its fifth tick
        // the other would have ticked too if it were running.
        QTRY_VERIFY_WITH_TIMEOUT(fastTicks >= 5, 10000);
        QCOMPARE(slowTicks, 0);
        // The timers go with the form, before the counters their handlers refer to go out of
        // scope.
        delete f;
    }
};

QTEST_MAIN(WidgetsTest)
#include "test_Widgets.moc"
