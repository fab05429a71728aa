// The event gate (vcl/EventGate.h) on every backend: its rule for each kind
// of event inside and outside a busy section, and what it keeps for the end
// of the section, through the backend's own queue (posted messages, a close
// request, a timer's tick).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vcl/EventGate.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"

namespace {

constexpr TGateAction Deliver = TGateAction::Deliver;

TEST(EventGateRule, EachKindInsideAndOutsideABusySection) {
    const struct {
        const char* What;
        TEventKind Kind;
        TGateAction Busy;
    } rows[] = {
        {"a key", TEventKind::Key, TGateAction::Drop},
        {"a click or the wheel", TEventKind::Pointer, TGateAction::Drop},
        {"a context menu request", TEventKind::ContextMenu, TGateAction::Drop},
        {"a menu command", TEventKind::MenuCommand, TGateAction::Drop},
        {"a click on the notification icon", TEventKind::TrayClick, TGateAction::Drop},
        {"a posted message", TEventKind::Posted, TGateAction::Hold},
        {"a timer's tick", TEventKind::Tick, TGateAction::Skip},
        {"a close request", TEventKind::Close, TGateAction::Defer},
        {"a repaint", TEventKind::Paint, Deliver},
        {"the window manager's ping", TEventKind::Liveness, Deliver},
        {"a screen reader's request", TEventKind::Accessibility, Deliver},
        {"anything else", TEventKind::Other, Deliver},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(GateAction(r.Kind, false), Deliver) << r.What << ", outside a busy section";
        EXPECT_EQ(GateAction(r.Kind, true), r.Busy) << r.What << ", during a busy section";
    }
    // The application's gate follows its sections.
    TEventGate& gate = Application->Gate();
    ASSERT_FALSE(gate.Busy());
    EXPECT_TRUE(gate.Admit(TEventKind::Key));
    {
        TBusySection busy;
        EXPECT_FALSE(gate.Admit(TEventKind::Key));
        EXPECT_FALSE(gate.Admit(TEventKind::TrayClick));
        EXPECT_TRUE(gate.Admit(TEventKind::Paint));
        EXPECT_EQ(gate.Ask(TEventKind::Posted), TGateAction::Hold);
    }
    EXPECT_TRUE(gate.Admit(TEventKind::Key));
}

class EventGate : public testing::Test {
protected:
    EventGate() {
        wnd = AllocateHWnd([this](TMessage& m) {
            if (m.Msg >= FirstPrivateMessage) delivered.push_back(m.Msg - FirstPrivateMessage);
        });
    }
    ~EventGate() override {
        DeallocateHWnd(wnd);
        Application->ResetState();
    }
    // Runs the backend's queue until `count` messages have come, or a while.
    void PumpFor(std::size_t count) {
        for (int i = 0; i < 200 && delivered.size() < count; ++i) Application->ProcessMessages();
    }

    THandle wnd = nullptr;
    std::vector<unsigned> delivered;
};

// Messages that the backend's queue handed on during the section (the
// keep-alive and a nested ProcessMessages both hand them on) are held and
// come from the loop once the section has ended, in the order they were
// posted, before any posted after it; one whose window went meanwhile is
// dropped.
TEST_F(EventGate, PostedMessagesAreHeldAndComeInOrderAfterTheSection) {
    THandle gone = AllocateHWnd([this](TMessage&) { delivered.push_back(99); });
    {
        TBusySection busy;
        ASSERT_TRUE(PostWindowMessage(wnd, FirstPrivateMessage + 1, 0, 0));
        ASSERT_TRUE(PostWindowMessage(gone, FirstPrivateMessage + 1, 0, 0));
        ASSERT_TRUE(PostWindowMessage(wnd, FirstPrivateMessage + 2, 0, 0));
        Application->KeepAlive();
        for (int i = 0; i < 20; ++i) Application->ProcessMessages();
        ASSERT_TRUE(PostWindowMessage(wnd, FirstPrivateMessage + 3, 0, 0));
        for (int i = 0; i < 20; ++i) Application->ProcessMessages();
        Application->KeepAlive();
        EXPECT_TRUE(delivered.empty()) << "a message came during the section";
        EXPECT_EQ(Application->Gate().HeldCount(), 4u);
        DeallocateHWnd(gone);
    }
    EXPECT_TRUE(delivered.empty()) << "a message came before the loop ran again";
    ASSERT_TRUE(PostWindowMessage(wnd, FirstPrivateMessage + 4, 0, 0));
    PumpFor(4);
    EXPECT_EQ(delivered, (std::vector<unsigned>{1, 2, 3, 4}));
}

// A nested section ends nothing: what was held waits for the outermost end.
TEST_F(EventGate, OnlyTheOutermostEndReleases) {
    {
        TBusySection outer;
        ASSERT_TRUE(PostWindowMessage(wnd, FirstPrivateMessage + 1, 0, 0));
        {
            TBusySection inner;
            for (int i = 0; i < 20; ++i) Application->ProcessMessages();
        }
        for (int i = 0; i < 20; ++i) Application->ProcessMessages();
        EXPECT_TRUE(delivered.empty());
        EXPECT_EQ(Application->Gate().HeldCount(), 1u);
    }
    PumpFor(1);
    EXPECT_EQ(delivered, (std::vector<unsigned>{1}));
}

// A request to close a form during the section closes it once the section
// ends, once however often it came; a form destroyed meanwhile is forgotten.
TEST_F(EventGate, ACloseRequestWaitsForTheEndOfTheSection) {
    auto form = std::make_unique<TForm>(nullptr);
    auto other = std::make_unique<TForm>(nullptr);
    form->Show();
    other->Show();
    {
        TBusySection busy;
        Application->Gate().RequestClose(form.get());
        Application->Gate().RequestClose(form.get());
        Application->Gate().RequestClose(other.get());
        Application->KeepAlive();
        EXPECT_TRUE(form->Visible()) << "closed during the section";
        EXPECT_EQ(Application->Gate().DeferredCloseCount(), 2u);
        other.reset();
        EXPECT_EQ(Application->Gate().DeferredCloseCount(), 1u);
    }
    EXPECT_FALSE(form->Visible()) << "not closed once the section ended";
    EXPECT_EQ(Application->Gate().DeferredCloseCount(), 0u);
    // Outside a section it closes at once.
    form->Show();
    Application->Gate().RequestClose(form.get());
    EXPECT_FALSE(form->Visible());
}

// A tick that comes due during the section is skipped; the next one after
// it runs the handler.
TEST_F(EventGate, ATickDuringTheSectionIsSkipped) {
    TTimer timer(nullptr);
    timer.SetEnabled(false);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetEnabled(true);
    {
        TBusySection busy;
        timer.Timer();
        EXPECT_EQ(ticks, 0);
    }
    EXPECT_EQ(ticks, 0) << "a skipped tick came afterwards";
    timer.Timer();
    EXPECT_EQ(ticks, 1);
}

}  // namespace
