// A busy section on the Qt backend, with events delivered the way Qt
// delivers the window system's: keys and clicks to the form's window, a
// close request, a message posted to a hidden window, a timer's tick. Each
// has the one outcome of the event gate's rule (vcl/EventGate.h), and an
// application-wide event filter, as the accessibility bridge installs to
// hand every key to the screen reader first, still sees each key during the
// section, whether it was installed before the section began or after.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <memory>
#include <vector>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"
#include "vcl/StdCtrls.h"

namespace {

// Stands for Qt's accessibility bridge (QSpiApplicationAdaptor): takes
// every spontaneous key, and posts a copy of it, no longer spontaneous, to
// where it was going (what the bridge does when no listener consumed it).
class TKeyWatcher : public QObject {
public:
    std::vector<int> Seen;

protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        if ((e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) || !e->spontaneous()) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (e->type() == QEvent::KeyPress) Seen.push_back(key->key());
        QCoreApplication::postEvent(target, new QKeyEvent(key->type(), key->key(), key->modifiers(), key->text()));
        return true;
    }
};

void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(1);
    }
}

}  // namespace

class BusyGateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm> form;
    TEdit* edit = nullptr;

    QWindow* Window() { return static_cast<QWidget*>(form->Handle())->windowHandle(); }
    QLineEdit* Box() { return static_cast<QLineEdit*>(edit->Handle()); }

private slots:
    void initTestCase() { Application->Initialize(); }

    void init() {
        form = std::make_unique<TForm>(nullptr);
        form->SetClientWidth(200);
        form->SetClientHeight(80);
        edit = new TEdit(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(10, 10, 150, 24);
        edit->SetText("12");
        form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Window()));
        edit->SetFocus();
        QTRY_VERIFY(Box()->hasFocus());
        Box()->deselect();
        Box()->end(false);
    }

    void cleanup() {
        form.reset();
        Application->ResetState();
    }

    // Typed during the section: dropped, then and afterwards; the same key
    // after the section types.
    void keysAreDropped() {
        {
            TBusySection busy;
            QTest::keyClick(Window(), Qt::Key_7, Qt::NoModifier);
            Application->KeepAlive();
        }
        Pump(50);
        QCOMPARE(edit->Text(), String("12"));
        QTest::keyClick(Window(), Qt::Key_7, Qt::NoModifier);
        Pump(50);
        QCOMPARE(edit->Text(), String("127"));
    }

    // The filter sees every key of the section; its copies, handed on, are
    // dropped; after the section they type.
    void anApplicationFilterSeesEachKey_data() {
        QTest::addColumn<bool>("before");
        QTest::newRow("installed before the section") << true;
        QTest::newRow("installed during the section") << false;
    }
    void anApplicationFilterSeesEachKey() {
        QFETCH(bool, before);
        TKeyWatcher watcher;
        if (before) qApp->installEventFilter(&watcher);
        {
            TBusySection busy;
            if (!before) qApp->installEventFilter(&watcher);
            QTest::keyClick(Window(), Qt::Key_5, Qt::NoModifier);
            QTest::keyClick(Window(), Qt::Key_6, Qt::NoModifier);
            Application->KeepAlive();
            Application->KeepAlive();
        }
        QCOMPARE(watcher.Seen, (std::vector<int>{Qt::Key_5, Qt::Key_6}));
        Pump(50);
        QCOMPARE(edit->Text(), String("12"));
        QTest::keyClick(Window(), Qt::Key_8, Qt::NoModifier);
        Pump(50);
        qApp->removeEventFilter(&watcher);
        QCOMPARE(watcher.Seen, (std::vector<int>{Qt::Key_5, Qt::Key_6, Qt::Key_8}));
        QCOMPARE(edit->Text(), String("128"));
    }

    // A double click on the box selects its word, except during the section.
    void clicksAreDropped() {
        const QPoint at = Box()->mapTo(static_cast<QWidget*>(form->Handle()), QPoint(8, 12));
        {
            TBusySection busy;
            QTest::mouseDClick(Window(), Qt::LeftButton, Qt::NoModifier, at);
            Application->KeepAlive();
        }
        Pump(50);
        QVERIFY(Box()->selectedText().isEmpty());
        QTest::mouseDClick(Window(), Qt::LeftButton, Qt::NoModifier, at);
        Pump(50);
        QCOMPARE(Box()->selectedText(), QString("12"));
    }

    // The window's close box: the form closes once the section is over.
    void aCloseWaitsForTheEnd() {
        auto* w = static_cast<QWidget*>(form->Handle());
        {
            TBusySection busy;
            w->close();
            Application->KeepAlive();
            QVERIFY(w->isVisible());
            QVERIFY(form->Visible());
        }
        QVERIFY(!w->isVisible());
        QVERIFY(!form->Visible());
    }

    // Posted during the section: held, then delivered from the loop in order.
    void postedMessagesAreHeld() {
        std::vector<unsigned> got;
        THandle wnd = AllocateHWnd([&](TMessage& m) { got.push_back(m.Msg); });
        {
            TBusySection busy;
            PostWindowMessage(wnd, FirstPrivateMessage + 1, 0, 0);
            Application->KeepAlive();
            PostWindowMessage(wnd, FirstPrivateMessage + 2, 0, 0);
            Application->KeepAlive();
            QVERIFY(got.empty());
        }
        PostWindowMessage(wnd, FirstPrivateMessage + 3, 0, 0);
        QTRY_COMPARE(got.size(), std::size_t{3});
        QCOMPARE(got,
                 (std::vector<unsigned>{FirstPrivateMessage + 1, FirstPrivateMessage + 2, FirstPrivateMessage + 3}));
        DeallocateHWnd(wnd);
    }

    // A timer that comes due during the section does not tick; it does after.
    void ticksAreSkipped() {
        TTimer timer(nullptr);
        int ticks = 0;
        timer.OnTimer = [&](TObject*) { ++ticks; };
        timer.SetInterval(10);
        {
            TBusySection busy;
            for (int i = 0; i < 6; ++i) {
                QTest::qSleep(10);
                Application->KeepAlive();
            }
            QCOMPARE(ticks, 0);
        }
        QTRY_VERIFY(ticks > 0);
    }
};

QTEST_MAIN(BusyGateTest)
#include "test_BusyGate.moc"
