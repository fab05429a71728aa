// The main window on Qt: ticks, the amount box and its Enter key, focus and
// the first activation, driven through the real widgets.
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include "main_window/MyMemory.h"
#include "tests/FakeMemory.h"

namespace {
constexpr std::uint64_t MiB = FakeMemory::MiB;
}

class MyMemoryTest : public QObject {
    Q_OBJECT

private:
    FakeMemory* memory = nullptr;
    TMyMemory* form = nullptr;

    QLineEdit* Box() const { return static_cast<QLineEdit*>(form->TryToFree->Handle()); }
    QWidget* Window() const { return static_cast<QWidget*>(form->Handle()); }

    // Shows the form and waits until it has the keyboard focus.
    void ShowActive() {
        form->Show();
        QVERIFY(QTest::qWaitForWindowActive(Window()));
    }

    // Replaces the box's text as a user would: select all, then type.
    void Type(const QString& text) {
        Box()->setFocus();
        QTest::keyClick(Box(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Box(), Qt::Key_Delete);
        TypeMore(text);
    }

    // Types each character, those beyond Latin-1 included (QTest::keyClicks
    // takes Latin-1 only).
    void TypeMore(const QString& text) {
        for (QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(Box(), static_cast<char>(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, Box(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

private slots:
    void initTestCase() { Application->Initialize(); }

    void init() {
        memory = new FakeMemory;
        memory->status.AvailPhys = 3072 * MiB;
        form = new TMyMemory(nullptr);
        form->AboutComp->SetMemorySystem(memory);
    }

    void cleanup() {
        delete form;
        form = nullptr;
        delete memory;
        memory = nullptr;
    }

    void layoutFromTheStoredData() {
        QCOMPARE(form->Caption(), String("Pelvorin"));
        QCOMPARE(Window()->size(), QSize(207, 112));
        QCOMPARE(Window()->minimumSize(), Window()->maximumSize());
        QCOMPARE(Box()->geometry(), QRect(128, 86, 56, 17));
        QCOMPARE(Box()->text(), QString("0"));
        QCOMPARE(form->Timer1->Interval(), 500u);
        QCOMPARE(form->PopupMenu1->Items()->Count(), 4);
        QCOMPARE(form->PopupMenu1->Items()->Items(0)->Caption(), String("On Top"));
        QCOMPARE(form->PopupMenu1->Items()->Items(1)->Caption(), String("Normal"));
        QCOMPARE(form->PopupMenu1->Items()->Items(2)->Caption(), String("-"));
        QCOMPARE(form->PopupMenu1->Items()->Items(3)->Caption(), String("About"));
        QCOMPARE(form->AboutComp->Version(), String("1.0a"));
        QCOMPARE(form->Label5->Caption(), String("Try to free  :"));
        const QFontInfo info(static_cast<QWidget*>(form->Label1->Handle())->font());
        QCOMPARE(info.family(), QString("Liberation Mono"));
        QVERIFY(info.bold());
        QCOMPARE(info.pixelSize(), 13);
    }

    void tickUpdatesLabelsAndTitle() {
        Application->SetTitle("Pelvorin");
        // The real timer: the first tick comes about 500 ms after creation.
        QTRY_COMPARE_WITH_TIMEOUT(form->Label2->Caption(), String("Ridi  Zurory  : 3072 Mb"), 10000);
        QCOMPARE(Application->Title(), String("Ridi Zur : 3072 Mb"));
        QCOMPARE(form->Label1->Caption(), String("Total Memory  : 16384 Mb"));
        QCOMPARE(form->Label7->Caption(), String("Total MemoryV : 64 Mb"));
        QCOMPARE(form->Label3->Caption(), String("Swap file     : 4096 Mb"));
        QCOMPARE(form->Label4->Caption(), String("Avail. page   : 12288 Mb"));
        QCOMPARE(form->Label6->Caption(), String("Disk usage    : 134217728 Mb"));
        QCOMPARE(form->Caption(), String("Pelvorin"));
        memory->status.AvailPhys = 1000 * MiB;
        QTRY_COMPARE_WITH_TIMEOUT(Application->Title(), String("Ridi Zur : 1000 Mb"), 10000);
        QCOMPARE(form->Label2->Caption(), String("Ridi  Zurory  : 1000 Mb"));
    }

    void enterOnTheBox_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("freedMiB");
        QTest::newRow("zero") << "0" << 0 << 0;
        QTest::newRow("empty") << "" << 0 << 0;
        QTest::newRow("leading space") << " 5" << 5 << 5;
        QTest::newRow("dollar hex") << "$10" << 16 << 16;
        QTest::newRow("trailing space") << "5 " << 0 << 0;
        QTest::newRow("letter after") << "5a" << 0 << 0;
        QTest::newRow("beyond 32 bits") << "2147483648" << 0 << 0;
        QTest::newRow("negative passed on, frees nothing") << "-3" << -3 << 0;
        QTest::newRow("4097 is not 1") << "4097" << 4097 << 4097;
    }

    void enterOnTheBox() {
        QFETCH(QString, text);
        QFETCH(int, tag);
        QFETCH(int, freedMiB);
        form->Timer1->SetEnabled(false);
        ShowActive();
        Type(text);
        QCOMPARE(form->TryToFree->Text(), qtbridgeless(text));
        QTest::keyClick(Box(), Qt::Key_Return);
        QCOMPARE(static_cast<int>(form->Tag()), tag);
        if (freedMiB == 0) {
            QVERIFY(memory->commits.empty());
        } else {
            QCOMPARE(memory->commits.size(), std::size_t{1});
            QCOMPARE(memory->commits[0], static_cast<std::uint64_t>(freedMiB) * MiB);
            QCOMPARE(memory->releases, memory->commits);
        }
        QVERIFY(form->TryToFree->Enabled());
        QVERIFY(Box()->isEnabled());
        // The Enter key itself is passed on: the text is still the typed one.
        QCOMPARE(Box()->text(), text);
    }

    void boxDisabledDuringTheCallAndFocusStaysOnTheForm() {
        form->Timer1->SetEnabled(false);
        ShowActive();
        Type("7");
        QVERIFY(Box()->hasFocus());
        bool portableEnabled = true, nativeEnabled = true;
        memory->duringCommit = [&] {
            portableEnabled = form->TryToFree->Enabled();
            nativeEnabled = Box()->isEnabled();
        };
        QTest::keyClick(Box(), Qt::Key_Return);
        QCOMPARE(memory->commits.size(), std::size_t{1});
        QVERIFY(!portableEnabled);
        QVERIFY(!nativeEnabled);
        QVERIFY(Box()->isEnabled());
        // Disabling moved the focus to the form, and enabling does not bring it back.
        QVERIFY(!Box()->hasFocus());
        QVERIFY(!form->TryToFree->Focused());
        QTest::keyClicks(QApplication::focusWidget(), "9");
        QCOMPARE(Box()->text(), QString("7"));
        // A click gives the box the focus again.
        QTest::mouseClick(Box(), Qt::LeftButton);
        QVERIFY(Box()->hasFocus());
        QTest::keyClicks(Box(), "9");
        QCOMPARE(form->TryToFree->Text(), String("79"));
    }

    // During the call the window goes on handling events (a repaint, the
    // window manager's ping) but acts on no input: a key and a click that
    // arrive are dropped, and a request to close the window waits for the
    // end of the call. (A right click acted on would open the popup menu,
    // whose own loop would not return here.)
    void inputDuringTheCallIsDroppedAndCloseWaits() {
        form->Timer1->SetEnabled(false);
        ShowActive();
        Type("7");
        bool visibleAfterClose = false;
        memory->duringCommit = [&] {
            QCoreApplication::postEvent(Box(), new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5"));
            const QPoint at(5, 5);
            QCoreApplication::postEvent(Window(),
                                        new QContextMenuEvent(QContextMenuEvent::Mouse, at, Window()->mapToGlobal(at)));
            QCoreApplication::postEvent(Window(), new QCloseEvent);
            Application->KeepAlive();
            visibleAfterClose = Window()->isVisible();
        };
        QTest::keyClick(Box(), Qt::Key_Return);
        QCOMPARE(memory->commits.size(), std::size_t{1});
        QVERIFY(memory->goOnGiven);
        QVERIFY2(visibleAfterClose, "the window closed during the call");
        QVERIFY2(!Window()->isVisible(), "the close request was lost");
        QCoreApplication::processEvents();
        QCOMPARE(Box()->text(), QString("7"));
    }

    // Seven digits fit the box: typed in, with the cursor after the last,
    // the first is still in view (Qt scrolls the text of a box it does not
    // fit), and their width fits the text area inside the frame.
    void sevenDigitsFitTheBox() {
        form->Timer1->SetEnabled(false);
        ShowActive();
        Type("9999999");
        Box()->grab();  // lays the text out as painted
        QStyleOptionFrame option;
        option.initFrom(Box());
        option.lineWidth = Box()->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, Box());
        const QRect text = Box()->style()->subElementRect(QStyle::SE_LineEditContents, &option, Box());
        const int digits = QFontMetrics(Box()->font()).horizontalAdvance("9999999");
        qInfo("\"9999999\" is %d px wide; the box %d px, its text area %d px", digits, Box()->width(), text.width());
        QCOMPARE(Box()->cursorPositionAt(QPoint(text.left() + 3, text.center().y())), 0);
        QVERIFY(digits < text.width());
    }

    void keysOtherThanEnterStartNothing() {
        form->Timer1->SetEnabled(false);
        ShowActive();
        Type("123");
        QTest::keyClick(Box(), Qt::Key_Backspace);
        QTest::keyClick(Box(), Qt::Key_Home);
        QTest::keyClicks(Box(), "4");
        QTest::keyClick(Box(), Qt::Key_Escape);
        QTest::keyClick(Box(), Qt::Key_Tab);
        QCOMPARE(form->TryToFree->Text(), String("412"));
        QVERIFY(memory->commits.empty());
        QCOMPARE(static_cast<int>(form->Tag()), 0);
    }

    void formActivateFillsTheBoxOnce() {
        form->Timer1->SetEnabled(false);
        QCOMPARE(form->TryToFree->Text(), String("0"));
        ShowActive();
        QCOMPARE(form->TryToFree->Text(), String("3072"));
        QCOMPARE(Box()->text(), QString("3072"));
        // The box got the focus: it is the first control in tab order.
        QVERIFY(Box()->hasFocus());
        Type("12");
        memory->status.AvailPhys = 99 * MiB;
        // Another window takes the focus, then ours gets it back.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        Window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Window()));
        form->Hide();
        form->Show();
        QVERIFY(QTest::qWaitForWindowActive(Window()));
        QCOMPARE(form->TryToFree->Text(), String("12"));
    }

    void badInputNeitherCrashesNorFrees_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::newRow("very long text") << QString(300, '9') << QString(20000, '7');
        QTest::newRow("non-ASCII") << QString::fromUtf8("\xC4\x83\xC3\x9F\xE2\x82\xAC")
                                   << QString::fromUtf8("5\xE2\x82\xAC");
        QTest::newRow("pasted inner space") << ""
                                            << "1 2";
        QTest::newRow("pasted letters") << "3"
                                        << "abc";
        QTest::newRow("pasted nothing") << ""
                                        << "";
    }

    void badInputNeitherCrashesNorFrees() {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        form->Timer1->SetEnabled(false);
        ShowActive();
        Type(typed);
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(Box(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->TryToFree->Text(), qtbridgeless(Box()->text()));
        QTest::keyClick(Box(), Qt::Key_Return);
        QVERIFY(memory->commits.empty());
        QCOMPARE(static_cast<int>(form->Tag()), 0);
        QVERIFY(Box()->isEnabled());
    }

    void pastedNumberIsTheAmount() {
        form->Timer1->SetEnabled(false);
        ShowActive();
        Type("");
        QApplication::clipboard()->setText("$20");
        QTest::keyClick(Box(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(Box(), Qt::Key_Return);
        QCOMPARE(memory->commits, std::vector<std::uint64_t>{32 * MiB});
    }

    void onTopAndNormalSwitchTheFormStyle() {
        form->Timer1->SetEnabled(false);
        ShowActive();
        const QPoint where = Window()->pos();
        form->OnTop1->Click();
        QCOMPARE(form->FormStyle(), TFormStyle::fsStayOnTop);
        QVERIFY(Window()->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        form->OnTop1->Click();
        QVERIFY(Window()->isVisible());
        form->Normal1->Click();
        QCOMPARE(form->FormStyle(), TFormStyle::fsNormal);
        QVERIFY(!Window()->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(Window()->isVisible());
        QCOMPARE(Window()->pos(), where);
    }

private:
    static String qtbridgeless(const QString& s) {
        const QByteArray b = s.toUtf8();
        return String(b.constData(), static_cast<std::size_t>(b.size()));
    }
};

QTEST_MAIN(MyMemoryTest)
#include "test_MyMemory.moc"
