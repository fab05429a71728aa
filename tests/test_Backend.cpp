// What every backend does alike (null, Qt and Win32): the tab order that
// the focus follows, what closing a form does, the modal loop's quit rule,
// and a hidden window's method that throws.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"
#include "vcl/StdCtrls.h"

namespace {

// A form as the about box and the main window are built: boxes on the form
// and on a panel, added in an order other than their tab order.
class TabOrder : public testing::Test {
protected:
    TabOrder() : form(new TForm(nullptr)) {
        last = Edit(form.get(), 2);
        panel = new TPanel(form.get());
        panel->SetParent(form.get());
        panel->SetTabOrder(1);
        inner2 = Edit(panel, 1);
        inner1 = Edit(panel, 0);
        first = Edit(form.get(), 0);
    }

    TEdit* Edit(TWinControl* parent, int tabOrder) {
        auto* e = new TEdit(form.get());
        e->SetParent(parent);
        e->SetTabOrder(tabOrder);
        return e;
    }

    std::unique_ptr<TForm> form;
    TPanel* panel = nullptr;
    TEdit *first = nullptr, *inner1 = nullptr, *inner2 = nullptr, *last = nullptr;
};

TEST_F(TabOrder, ListsEachParentsControlsInTabOrderFollowedByTheirOwn) {
    std::vector<TWinControl*> list;
    form->GetTabOrderList(list);
    EXPECT_EQ(list, (std::vector<TWinControl*>{first, panel, inner1, inner2, last}));
}

TEST_F(TabOrder, TheFocusGoesRoundTheTabStopsThatCanTakeIt) {
    const struct {
        const char* What;
        TWinControl* From;
        bool Forward;
        TWinControl* To;
    } steps[] = {
        {"from none", nullptr, true, first},
        {"from none, backwards", nullptr, false, last},
        {"into the panel", first, true, inner1},
        {"within the panel", inner1, true, inner2},
        {"out of the panel", inner2, true, last},
        {"round to the first", last, true, first},
        {"backwards round to the last", first, false, last},
        {"backwards into the panel", last, false, inner2},
        {"from the panel, no tab stop", panel, true, inner1},
        {"from the form itself", form.get(), true, first},
    };
    for (const auto& s : steps) EXPECT_EQ(form->FindNextControl(s.From, s.Forward), s.To) << s.What;

    // A hidden or disabled panel takes its boxes out of the round, and so
    // does a box that is no tab stop.
    panel->SetVisible(false);
    EXPECT_EQ(form->FindNextControl(first), last);
    panel->SetVisible(true);
    panel->SetEnabled(false);
    EXPECT_EQ(form->FindNextControl(first), last);
    panel->SetEnabled(true);
    inner1->SetTabStop(false);
    EXPECT_EQ(form->FindNextControl(first), inner2);
    // The only control that can take the focus keeps it.
    for (TEdit* e : {first, inner2, last}) e->SetEnabled(false);
    EXPECT_EQ(form->FindNextControl(nullptr), nullptr);
    inner2->SetEnabled(true);
    EXPECT_EQ(form->FindNextControl(inner2), inner2);
}

// Closing a form that is neither modal nor the main form hides it (as the
// window's close box does), and the next Show shows it again.
TEST(CloseForm, HidesTheFormAndTheNextShowShowsItAgain) {
    TForm form(nullptr);
    form.SetClientWidth(60);
    form.SetClientHeight(40);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        form.Show();
        EXPECT_TRUE(form.Visible());
        form.Close();
        EXPECT_FALSE(form.Visible());
        EXPECT_FALSE(Application->Terminated());
    }
}

// A method that throws ends its exception in the window procedure: the loop
// goes on, the messages after it arrive, and the window still works.
TEST(HiddenWindow, AMethodThatThrowsLeavesTheLoopRunning) {
    using namespace std::chrono_literals;
    std::vector<unsigned> delivered;
    THandle wnd = AllocateHWnd([&](TMessage& m) {
        if (m.Msg < FirstPrivateMessage) return;
        delivered.push_back(m.Msg);
        m.Result = 1;
        if (m.Msg == FirstPrivateMessage + 1) throw std::runtime_error("handler failed");
    });
    ASSERT_NE(wnd, nullptr);
    for (unsigned msg :
         {FirstPrivateMessage + 1, FirstPrivateMessage + 2, FirstPrivateMessage + 1, FirstPrivateMessage + 3})
        ASSERT_TRUE(PostWindowMessage(wnd, msg, 0, 0));
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (delivered.size() < 4 && std::chrono::steady_clock::now() < until) {
        EXPECT_NO_THROW(Application->ProcessMessages());
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(delivered, (std::vector<unsigned>{FirstPrivateMessage + 1, FirstPrivateMessage + 2,
                                                FirstPrivateMessage + 1, FirstPrivateMessage + 3}));
    DeallocateHWnd(wnd);
}

// The modal loop's quit rule, each case with an application object of its
// own (a quit request stays with the application that took it): a quit
// asked for while the box is open ends the box as cancelled, and then the
// main loop; one asked for before the box opened is the main loop's, and the
// box runs until it is closed.
class QuitRule : public testing::TestWithParam<bool> {
protected:
    QuitRule() : saved(Application) { Application = app = new TApplication(); }
    ~QuitRule() override {
        Application = saved;
        delete app;
    }
    TApplication* saved;
    TApplication* app;
};

TEST_P(QuitRule, EndsTheBoxOnlyWhenItComesDuringIt) {
    const bool before = GetParam();
    auto box = std::make_unique<TForm>(nullptr);
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        if (!before && ticks == 1) Application->Terminate();
        if (ticks == 3) box->SetModalResult(mrOk);
    };
    timer.SetInterval(10);
    if (before) Application->Terminate();
    const TModalResult result = box->ShowModal();
    timer.SetEnabled(false);
    EXPECT_FALSE(box->Visible());
    if (before) {
        EXPECT_EQ(result, mrOk) << "a quit asked for before the box ended it";
        EXPECT_EQ(ticks, 3);
    } else {
        EXPECT_EQ(result, mrCancel) << "a quit asked for during the box did not end it";
        EXPECT_LT(ticks, 3);
    }
    EXPECT_TRUE(Application->Terminated());
    // The main loop ends on the quit request; were it lost, the watch's
    // own request would end it.
    bool lost = false;
    TTimer watch(nullptr);
    watch.OnTimer = [&](TObject*) {
        lost = true;
        watch.SetEnabled(false);
        Application->Terminate();
    };
    watch.SetInterval(3000);
    Application->Run();
    EXPECT_FALSE(lost) << "the main loop did not end on the quit request";
}

INSTANTIATE_TEST_SUITE_P(Quit, QuitRule, testing::Values(true, false), [](const testing::TestParamInfo<bool>& p) {
    return p.param ? "BeforeTheBox" : "DuringTheBox";
});

}  // namespace
