// The about box on the Qt backend: a picture of it grabbed while it is open,
// closing it through a close event, and no widgets or objects left behind
// after many openings.
#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QImage>
#include <QWidget>
#include <QtTest>

#include <memory>

#include "AboutComp/AboutComp.h"
#include "tests/AboutComp/AboutBoxHarness.h"
#include "tests/AboutComp/AboutBoxPixels.h"
#include "vcl/Forms.h"

namespace {

int CountObjects(const QObject* root) {
    int n = 1;
    for (const QObject* child : root->children()) n += CountObjects(child);
    return n;
}

// Every live top-level widget with its children, and the application's own children.
int LiveObjects() {
    int n = CountObjects(qApp);
    for (QWidget* w : QApplication::topLevelWidgets()) n += CountObjects(w);
    return n;
}

void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace

class AboutBoxGrabTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Application->Initialize(); }

    void init() {
        owner.reset(new TForm(nullptr));
        comp = new TAboutComp(owner.get());
    }
    void cleanup() {
        owner.reset();
        FlushDeletes();
    }

    void thePictureShowsTheBandsLogoAndTexts() {
        QImage image;
        QVERIFY(aboutharness::ShowAboutAnd(
            comp, owner.get(), [&](TForm* box) { image = static_cast<QWidget*>(box->Handle())->grab().toImage(); }));
        const auto failures =
            aboutpixels::Check([&](int x, int y) { return static_cast<std::uint32_t>(image.pixel(x, y)) & 0xFFFFFFu; },
                               image.width(), image.height(), 48);
        for (const auto& f : failures) qWarning("%s", f.c_str());
        if (!failures.empty()) image.save("AboutBoxGrabTest-failed.png");
        QVERIFY(failures.empty());
    }

    void theBoxIsModalAndOnTheFormsWindow() {
        QVERIFY(aboutharness::ShowAboutAnd(comp, owner.get(), [&](TForm* box) {
            auto* w = static_cast<QWidget*>(box->Handle());
            Expect(QApplication::activeModalWidget() == w, "the box is the active modal widget");
            Expect(w->isWindow(), "the box is a top-level window");
            Expect(w->size() == QSize(265, 258), "the client area is 265 x 258");
            Expect(w->minimumSize() == w->maximumSize(), "the box has a fixed size");
        }));
        QCOMPARE(failures, 0);
    }

    void theHeadingIsInASerifFace() {
        QString family;
        QVERIFY(aboutharness::ShowAboutAnd(comp, owner.get(), [&](TForm* box) {
            auto* panel = static_cast<TWinControl*>(box->Controls(0));
            auto* heading = static_cast<QWidget*>(panel->Controls(20)->Handle());
            if (heading) family = QFontInfo(heading->font()).family();
        }));
        // "Roman" is not a face fontconfig knows; the backend substitutes it.
        QCOMPARE(family, QString("Liberation Serif"));
    }

    void aCloseEventEndsTheBox() {
        auto closeEvent = [](TForm* box) {
            // What the close box and Alt+F4 deliver: a close event from the window system.
            QCloseEvent close;
            QApplication::sendEvent(static_cast<QWidget*>(box->Handle()), &close);
        };
        QVERIFY(aboutharness::ShowAboutAnd(
            comp, owner.get(), [](TForm*) {}, closeEvent));
        QVERIFY(aboutharness::FindBox(owner.get()) == nullptr);
    }

    void manyOpeningsLeaveNothingBehind() {
        // The first opening may set up lasting things (fonts, the style).
        QVERIFY(aboutharness::ShowAboutAnd(comp, owner.get(), [](TForm*) {}));
        FlushDeletes();
        const int widgets = QApplication::allWidgets().size();
        const int objects = LiveObjects();
        const int components = owner->ComponentCount();
        int opened = 0;
        for (int i = 0; i < 200; ++i)
            if (aboutharness::ShowAboutAnd(comp, owner.get(), [](TForm*) {})) ++opened;
        FlushDeletes();
        QCOMPARE(opened, 200);
        QCOMPARE(QApplication::allWidgets().size(), widgets);
        QCOMPARE(LiveObjects(), objects);
        QCOMPARE(owner->ComponentCount(), components);
    }

private:
    // A check inside the modal loop, where QVERIFY cannot end the test.
    void Expect(bool ok, const char* what) {
        if (ok) return;
        qWarning("failed: %s", what);
        ++failures;
    }

    std::unique_ptr<TForm> owner;
    TAboutComp* comp = nullptr;
    int failures = 0;
};

QTEST_MAIN(AboutBoxGrabTest)
#include "test_AboutBox.moc"
