// The notification icon and taskbar hiding of TAboutComp, against a tray
// that records what is asked of the icon and of the taskbar entry. The
// hidden window, the posted messages and the tray's events are the real
// event loop's: they arrive when a test pumps it.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "AboutComp/AboutComp.h"
#include "main_window/MyMemory.h"
#include "tests/AboutComp/RecordingTray.h"
#include "tests/AboutComp/TrayTestSupport.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"
#include "vcl/Streaming.h"

namespace {

using traytest::CaseName;
using traytest::Pump;
using traytest::SmallIcon;

using Events = std::vector<std::string>;

class TryIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        tray.Events = &events;
        comp = new TAboutComp(nullptr);
        comp->SetTray(&tray);
    }
    void TearDown() override {
        delete comp;
        Pump();
    }
    // What was asked so far, and what the loop still had, is forgotten.
    void Clear() {
        Pump();
        events.clear();
        tray.Calls.clear();
    }
    // The handlers write into the same log as the tray.
    void LogClicks() {
        comp->TryIconOnClick = [this](TObject* sender) {
            events.push_back(sender == comp ? "onclick" : "onclick from another sender");
        };
        comp->TryIconOnRightClick = [this](TObject* sender, TMouseButton b, TShiftState s, int x, int y) {
            events.push_back(std::string(sender == comp ? "onrightclick " : "onrightclick from another sender ") +
                             std::to_string(x) + " " + std::to_string(y) +
                             (b == TMouseButton::mbRight ? " right" : " other") + (s.Empty() ? " noshift" : " shift"));
        };
    }
    // Every request to the taskbar entry named the application window.
    void ExpectEntryCallsOnTheApplicationWindow() {
        for (const RecordingTray::Call& c : tray.Calls)
            if (c.What == "hidden 1" || c.What == "hidden 0" || c.What == "bringback") {
                EXPECT_EQ(c.Window, Application->Handle()) << c.What;
            }
    }

    Events events;
    RecordingTray tray;
    TAboutComp* comp = nullptr;
};

TEST_F(TryIconTest, TheIconShowsTheImageAndTipOfTheApplication) {
    TIcon image;
    image.SetData(SmallIcon());
    comp->SetTryIcon(&image);
    comp->SetTryIconToolTip("abc");
    comp->SetTryIconActive(true);
    ASSERT_EQ(events, (Events{"hidden 1", "show 'abc'"}));
    ASSERT_NE(comp->TryIcon()->Handle(), nullptr);
    EXPECT_EQ(tray.Calls[1].Data.Image, comp->TryIcon()->Handle());
    EXPECT_EQ(comp->TryIconData().Image, comp->TryIcon()->Handle());
    EXPECT_EQ(comp->TryIconData().ToolTip, "abc");
    ExpectEntryCallsOnTheApplicationWindow();
    ASSERT_NE(tray.Newest(), nullptr);
    EXPECT_EQ(tray.IconsMade, 1);
    EXPECT_EQ(tray.Newest()->ApplicationWindow, Application->Handle());
    ASSERT_NE(comp->TryIconObject(), nullptr);
    EXPECT_TRUE(comp->TryIconObject()->Placed());
    EXPECT_TRUE(tray.EntryHidden());
}

// AddTryIcon is public: called again while the icon is in its area, the
// refused second add leaves the icon shown (changed, not added twice) and the
// taskbar entry away.
TEST_F(TryIconTest, AnAddWhileTheIconIsInItsAreaKeepsItShown) {
    comp->SetTryIconToolTip("abc");
    comp->SetTryIconActive(true);
    Clear();
    comp->SetTryIconToolTip("def");
    EXPECT_FALSE(comp->AddTryIcon());
    Pump();
    EXPECT_EQ(events, (Events{"update 'def'", "show 'def'", "update 'def'"}));
    EXPECT_TRUE(tray.EntryHidden());
    EXPECT_TRUE(comp->HideFromTaskBar());
    // Still counted as in: the area's end gives the entry back.
    tray.AreaEnds();
    Pump();
    EXPECT_FALSE(tray.EntryHidden());
}

struct SetterCase {
    const char* Name;
    std::function<void(TAboutComp&)> Setup;  // what it asks is not looked at
    std::function<void(TAboutComp&)> Act;
    Events Expected;
    std::function<void(TAboutComp&, const RecordingTray&)> Check;
};

// These two stand above the table because its rows copy them while the table is being built, and
// objects in one file are initialized in the order they are defined.
const std::string Long70(70, 'x');
const std::string Exactly62(62, 'y');

void Activate(TAboutComp& c) { c.SetTryIconActive(true); }
void SwitchOff(TAboutComp& c) { c.SetTryIconActive(false); }
void Designed(TAboutComp& c) { c.SetDesigning(true); }
void DesignedActive(TAboutComp& c) {
    c.SetDesigning(true);
    c.SetTryIconActive(true);
}
void Nothing(TAboutComp&) {}
void NoCheck(TAboutComp&, const RecordingTray&) {}
void AssignOtherIcon(TAboutComp& c) {
    TIcon other;
    other.SetData(SmallIcon());
    c.SetTryIcon(&other);
}

const SetterCase SetterCases[] = {
    {"switching on hides the taskbar entry, then shows the icon",
     Nothing,
     Activate,
     {"hidden 1", "show ''"},
     [](TAboutComp& c, const RecordingTray& t) {
         EXPECT_TRUE(c.TryIconActive());
         EXPECT_TRUE(c.HideFromTaskBar());
         EXPECT_TRUE(t.EntryHidden());
         EXPECT_NE(c.TryIconWindow(), nullptr);
         EXPECT_NE(c.TryIconObject(), nullptr);
     }},
    {"switching on again does nothing",
     Activate,
     Activate,
     {},
     [](TAboutComp&, const RecordingTray& t) { EXPECT_EQ(t.IconsMade, 1); }},
    {"switching on with the entry hidden already only shows the icon",
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     Activate,
     {"show ''"},
     NoCheck},
    {"switching off when off does nothing", Nothing, SwitchOff, {}, NoCheck},
    {"a tooltip while inactive is cut and stored",
     Nothing,
     [](TAboutComp& c) { c.SetTryIconToolTip(Long70); },
     {},
     [](TAboutComp& c, const RecordingTray&) {
         EXPECT_EQ(c.TryIconToolTip(), std::string(62, 'x'));
         EXPECT_EQ(c.TryIconData().ToolTip, std::string(62, 'x'));
     }},
    {"a tooltip of 62 stays whole",
     Activate,
     [](TAboutComp& c) { c.SetTryIconToolTip(Exactly62); },
     {"update '" + Exactly62 + "'"},
     [](TAboutComp& c, const RecordingTray&) { EXPECT_EQ(c.TryIconToolTip(), Exactly62); }},
    {"a tooltip of 63 loses its last character",
     Activate,
     [](TAboutComp& c) { c.SetTryIconToolTip(Exactly62 + "z"); },
     {"update '" + Exactly62 + "'"},
     [](TAboutComp& c, const RecordingTray&) { EXPECT_EQ(c.TryIconToolTip(), Exactly62); }},
    {"a zero byte ends the tip",
     Activate,
     [](TAboutComp& c) { c.SetTryIconToolTip(std::string("ab\0cd", 5)); },
     {"update 'ab'"},
     [](TAboutComp& c, const RecordingTray&) { EXPECT_EQ(c.TryIconData().ToolTip, "ab"); }},
    {"a zero byte at the start leaves no tip",
     Activate,
     [](TAboutComp& c) { c.SetTryIconToolTip(std::string("\0cd", 3)); },
     {"update ''"},
     NoCheck},
    {"assigning the icon its own object does nothing",
     Activate,
     [](TAboutComp& c) { c.SetTryIcon(c.TryIcon()); },
     {},
     NoCheck},
    {"another icon while active is copied and shown at once",
     Activate,
     AssignOtherIcon,
     {"update ''"},
     [](TAboutComp& c, const RecordingTray& t) {
         EXPECT_EQ(c.TryIcon()->Data(), SmallIcon());
         ASSERT_NE(c.TryIcon()->Handle(), nullptr);
         EXPECT_EQ(t.Calls[0].Data.Image, c.TryIcon()->Handle());
     }},
    {"another icon while inactive is only copied",
     Nothing,
     AssignOtherIcon,
     {},
     [](TAboutComp& c, const RecordingTray&) { EXPECT_EQ(c.TryIcon()->Data(), SmallIcon()); }},
    // The check then asks for an update: only that one carries the new image.
    {"an image changed inside TryIcon shows at the next update only",
     Activate,
     [](TAboutComp& c) { c.TryIcon()->SetData(SmallIcon()); },
     {},
     [](TAboutComp& c, const RecordingTray& t) {
         c.SetTryIconToolTip("next");
         ASSERT_EQ(t.Calls.size(), 1u);
         ASSERT_NE(c.TryIcon()->Handle(), nullptr);
         EXPECT_EQ(t.Calls[0].Data.Image, c.TryIcon()->Handle());
     }},
    {"HideFromTaskBar True",
     Nothing,
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     {"hidden 1"},
     [](TAboutComp& c, const RecordingTray& t) {
         EXPECT_TRUE(c.HideFromTaskBar());
         EXPECT_TRUE(t.EntryHidden());
         EXPECT_EQ(t.IconsMade, 0);
     }},
    {"HideFromTaskBar back to False",
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     [](TAboutComp& c) { c.SetHideFromTaskBar(false); },
     {"hidden 0"},
     [](TAboutComp&, const RecordingTray& t) { EXPECT_FALSE(t.EntryHidden()); }},
    {"HideFromTaskBar False to its current value",
     Nothing,
     [](TAboutComp& c) { c.SetHideFromTaskBar(false); },
     {},
     NoCheck},
    {"HideFromTaskBar True to its current value",
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     {},
     NoCheck},
    {"design mode: TryIconActive only stored",
     Designed,
     Activate,
     {},
     [](TAboutComp& c, const RecordingTray& t) {
         EXPECT_TRUE(c.TryIconActive());
         EXPECT_FALSE(c.HideFromTaskBar());
         EXPECT_EQ(c.TryIconWindow(), nullptr);
         EXPECT_EQ(c.TryIconObject(), nullptr);
         EXPECT_EQ(t.IconsMade, 0);
     }},
    {"design mode: switching off only stored",
     DesignedActive,
     SwitchOff,
     {},
     [](TAboutComp& c, const RecordingTray&) { EXPECT_FALSE(c.TryIconActive()); }},
    {"design mode: HideFromTaskBar only stored",
     Designed,
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     {},
     [](TAboutComp& c, const RecordingTray& t) {
         EXPECT_TRUE(c.HideFromTaskBar());
         EXPECT_FALSE(t.EntryHidden());
     }},
    {"design mode: a tooltip is cut and finds no icon to change",
     DesignedActive,
     [](TAboutComp& c) { c.SetTryIconToolTip(Long70); },
     {},
     [](TAboutComp& c, const RecordingTray&) {
         EXPECT_EQ(c.TryIconToolTip(), std::string(62, 'x'));
         EXPECT_EQ(c.TryIconData().ToolTip, std::string(62, 'x'));
         EXPECT_FALSE(c.ModifyTryIcon());
     }},
    {"design mode: another icon is copied and finds no icon to change",
     DesignedActive,
     AssignOtherIcon,
     {},
     [](TAboutComp& c, const RecordingTray&) { EXPECT_EQ(c.TryIcon()->Data(), SmallIcon()); }},
};

// A failing case is named, not dumped as bytes.
void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.Name; }

class SetterRules : public TryIconTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(SetterRules, AskTheTrayForThis) {
    const SetterCase& c = GetParam();
    c.Setup(*comp);
    Clear();
    c.Act(*comp);
    EXPECT_EQ(events, c.Expected);
    ExpectEntryCallsOnTheApplicationWindow();
    c.Check(*comp, tray);
}

INSTANTIATE_TEST_SUITE_P(TryIcon, SetterRules, ::testing::ValuesIn(SetterCases), CaseName<SetterCase>);

// The update asked for while the icon is active is what ModifyTryIcon
// answers: whether the area took it. Inactive, nothing is asked and the
// answer is yes.
TEST_F(TryIconTest, ModifyTryIconSaysWhetherTheAreaTookTheChange) {
    EXPECT_TRUE(comp->ModifyTryIcon());
    EXPECT_EQ(events, Events{});
    comp->SetTryIconActive(true);
    Clear();
    EXPECT_TRUE(comp->ModifyTryIcon());
    tray.AreaEnds();
    Pump();
    EXPECT_FALSE(comp->ModifyTryIcon());
    EXPECT_EQ(tray.Names(), (std::vector<std::string>{"update", "hidden", "update"}));
}

// The tooltip request that showing an icon with an empty tooltip posts: one
// update once the loop runs, whether or not an area took the icon; never a
// second show.
TEST_F(TryIconTest, AnEmptyTooltipOnShowPostsOneUpdateEvenWhenRefused) {
    struct Row {
        std::string Tip;
        bool Area;
        Events OnShow;
        Events AfterLoop;
    } rows[] = {
        {"", true, {"hidden 1", "show ''"}, {"update ''"}},
        // A refused icon gives the taskbar entry back at once.
        {"", false, {"hidden 1", "show ''", "hidden 0"}, {"update ''"}},
        {"set", true, {"hidden 1", "show 'set'"}, {}},
        {"set", false, {"hidden 1", "show 'set'", "hidden 0"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("'" + row.Tip + "'" + (row.Area ? " taken" : " refused"));
        comp->SetTryIconActive(false);
        comp->SetTryIconToolTip(row.Tip);
        if (row.Area)
            tray.AreaComes();
        else
            tray.AreaEnds();
        Clear();
        comp->SetTryIconActive(true);
        EXPECT_EQ(events, row.OnShow);
        events.clear();
        Pump();
        EXPECT_EQ(events, row.AfterLoop);
    }
}

// The hidden window's procedure: the posted tooltip request applies the
// tooltip again; any other message asks nothing of the tray.
TEST_F(TryIconTest, TheHiddenWindowAppliesTheTooltipRequestOnly) {
    const struct {
        const char* Name;
        unsigned Msg;
        std::uintptr_t WParam;
        Events Expected;
    } rows[] = {
        {"the tooltip request", TAboutComp::WM_TRYICONTIP, 0, {"update 'tip'"}},
        {"a message the component does not know", 28, 1, {}},
        {"a message of the program's own", FirstPrivateMessage + 7, 0, {}},
    };
    comp->SetTryIconToolTip("tip");
    comp->SetTryIconActive(true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Clear();
        ASSERT_TRUE(PostWindowMessage(comp->TryIconWindow(), row.Msg, row.WParam, 0));
        Pump();
        EXPECT_EQ(events, row.Expected);
    }
}

// The taskbar entry goes for the icon only while an area has the icon: a
// refused icon (no area yet) gives it back at once, and the area that takes
// the icon later takes the entry away as if the icon had gone in at once,
// unless HideFromTaskBar was set meanwhile.
struct RefusedCase {
    const char* Name;
    std::function<void(TAboutComp&)> Before;   // before the icon goes on
    std::function<void(TAboutComp&)> Between;  // refused, before the area comes
    Events OnRefusal;                          // switching on, refused
    Events OnArrival;                          // an area comes, the loop runs
    bool HiddenAfter;
};

const RefusedCase RefusedCases[] = {
    {"an area comes later", Nothing, Nothing, {"hidden 1", "show 'tip'", "hidden 0"}, {"hidden 1"}, true},
    {"HideFromTaskBar False meanwhile stands",
     Nothing,
     [](TAboutComp& c) { c.SetHideFromTaskBar(false); },
     {"hidden 1", "show 'tip'", "hidden 0"},
     {},
     false},
    {"HideFromTaskBar True meanwhile stands",
     Nothing,
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     {"hidden 1", "show 'tip'", "hidden 0"},
     {},
     true},
    {"hidden from the taskbar before: stays hidden",
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     Nothing,
     {"show 'tip'"},
     {},
     true},
    // Asked for although refused: the tray keeps it for the next area.
    {"a tooltip set meanwhile is what the area shows",
     Nothing,
     [](TAboutComp& c) { c.SetTryIconToolTip("later"); },
     {"hidden 1", "show 'tip'", "hidden 0"},
     {"hidden 1"},
     true},
    {"switched off before the area comes", Nothing, SwitchOff, {"hidden 1", "show 'tip'", "hidden 0"}, {}, false},
    {"switched off and on again before the area comes",
     Nothing,
     [](TAboutComp& c) {
         c.SetTryIconActive(false);
         c.SetTryIconActive(true);
     },
     {"hidden 1", "show 'tip'", "hidden 0"},
     {"hidden 1"},
     true},
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.Name; }

class RefusedIcon : public TryIconTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedIcon, KeepsTheTaskbarEntryUntilAnAreaTakesIt) {
    const RefusedCase& c = GetParam();
    comp->SetTryIconToolTip("tip");
    c.Before(*comp);
    tray.AreaEnds();
    Clear();
    comp->SetTryIconActive(true);
    EXPECT_EQ(events, c.OnRefusal);
    EXPECT_EQ(tray.EntryHidden(), comp->HideFromTaskBar());
    events.clear();
    Pump();
    EXPECT_EQ(events, Events{}) << "still no area, yet something changed";

    c.Between(*comp);
    Clear();
    tray.AreaComes();
    Pump();
    EXPECT_EQ(events, c.OnArrival);
    EXPECT_EQ(comp->HideFromTaskBar(), c.HiddenAfter);
    EXPECT_EQ(tray.EntryHidden(), c.HiddenAfter);
    ExpectEntryCallsOnTheApplicationWindow();
    if (comp->TryIconActive()) {
        ASSERT_NE(tray.Newest(), nullptr);
        EXPECT_TRUE(tray.Newest()->Placed);
        EXPECT_EQ(tray.Newest()->Data.ToolTip, comp->TryIconData().ToolTip);
    } else {
        EXPECT_EQ(tray.IconsAlive(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(TryIcon, RefusedIcon, ::testing::ValuesIn(RefusedCases), CaseName<RefusedCase>);

// The icon leaves its area (a panel or desktop shell that ends). The taskbar
// entry the switching on took away comes back; changes still go to the
// icon, for the next area to show; the next area takes the icon (the tray's
// work: no second show) and the entry goes again, unless HideFromTaskBar was
// set after the icon went in.
struct LeavingCase {
    const char* Name;
    std::function<void(TAboutComp&)> Setup;     // ends with the icon in its area
    std::function<void(TAboutComp&)> WhileOut;  // out of the area
    Events OnLeaving;
    Events OnReturn;
    bool HiddenAfter;
    Events OnLeavingAgain;
};

void ActivateWithTip(TAboutComp& c) {
    c.SetTryIconToolTip("tip");
    c.SetTryIconActive(true);
}

const LeavingCase LeavingCases[] = {
    {"the entry comes back, and goes again with the next area",
     ActivateWithTip,
     Nothing,
     {"hidden 0"},
     {"hidden 1"},
     true,
     {"hidden 0"}},
    {"HideFromTaskBar False after the icon went in stands",
     [](TAboutComp& c) {
         ActivateWithTip(c);
         c.SetHideFromTaskBar(false);
     },
     Nothing,
     {},
     {},
     false,
     {}},
    {"HideFromTaskBar True after the icon went in stands",
     [](TAboutComp& c) {
         ActivateWithTip(c);
         c.SetHideFromTaskBar(true);
     },
     Nothing,
     {},
     {},
     true,
     {}},
    {"hidden from the taskbar before the icon: stays hidden",
     [](TAboutComp& c) {
         c.SetHideFromTaskBar(true);
         ActivateWithTip(c);
     },
     Nothing,
     {},
     {},
     true,
     {}},
    {"HideFromTaskBar True while out stands",
     ActivateWithTip,
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     {"hidden 0"},
     {},
     true,
     {}},
    {"HideFromTaskBar False while out stands",
     ActivateWithTip,
     [](TAboutComp& c) { c.SetHideFromTaskBar(false); },
     {"hidden 0"},
     {},
     false,
     {}},
};

void PrintTo(const LeavingCase& c, std::ostream* os) { *os << c.Name; }

class LeavingIcon : public TryIconTest, public ::testing::WithParamInterface<LeavingCase> {};

TEST_P(LeavingIcon, GivesBackTheEntryUntilTheNextAreaTakesIt) {
    const LeavingCase& c = GetParam();
    c.Setup(*comp);
    Clear();
    tray.AreaEnds();
    Pump();
    EXPECT_EQ(events, c.OnLeaving);
    EXPECT_EQ(tray.EntryHidden(), comp->HideFromTaskBar());

    Clear();
    comp->SetTryIconToolTip("while out");
    EXPECT_EQ(events, Events{"update 'while out'"});
    c.WhileOut(*comp);
    // Still no area: nothing more comes back.
    Clear();
    tray.AreaEnds();
    Pump();
    EXPECT_EQ(events, Events{});

    tray.AreaComes();
    Pump();
    EXPECT_EQ(events, c.OnReturn);
    EXPECT_EQ(comp->HideFromTaskBar(), c.HiddenAfter);
    EXPECT_EQ(tray.EntryHidden(), c.HiddenAfter);
    EXPECT_EQ(tray.IconsMade, 1);
    ASSERT_NE(tray.Newest(), nullptr);
    EXPECT_TRUE(tray.Newest()->Placed);
    EXPECT_EQ(tray.Newest()->Data.ToolTip, "while out");

    // In again, the rules apply again.
    Clear();
    tray.AreaEnds();
    Pump();
    EXPECT_EQ(events, c.OnLeavingAgain);
    ExpectEntryCallsOnTheApplicationWindow();
}

INSTANTIATE_TEST_SUITE_P(TryIcon, LeavingIcon, ::testing::ValuesIn(LeavingCases), CaseName<LeavingCase>);

// A shell that restarts: the area ends and the next one comes before the
// loop runs. The owner hears that its icon went and came back, in that
// order; the tray shows it as it is now, and no second show is asked.
struct RestartCase {
    const char* Name;
    std::function<void(TAboutComp&)> Setup;
    Events Expected;
    bool HiddenAfter;
};

void ActivateThenChange(TAboutComp& c) {
    c.SetTryIconToolTip("first");
    c.SetTryIconActive(true);
    c.SetTryIconToolTip("later");
    AssignOtherIcon(c);
}

const RestartCase RestartCases[] = {
    {"active: the entry comes back and goes again", ActivateThenChange, {"hidden 0", "hidden 1"}, true},
    {"active, the entry given back meanwhile: it stays",
     [](TAboutComp& c) {
         ActivateThenChange(c);
         c.SetHideFromTaskBar(false);
     },
     {},
     false},
    {"switched off again",
     [](TAboutComp& c) {
         c.SetTryIconActive(true);
         c.SetTryIconActive(false);
     },
     {},
     false},
    {"never active", Nothing, {}, false},
    {"design mode, stored as active", DesignedActive, {}, false},
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.Name; }

class AreaRestart : public TryIconTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(AreaRestart, TheIconGoesAndComesBack) {
    const RestartCase& c = GetParam();
    c.Setup(*comp);
    Clear();
    tray.AreaEnds();
    tray.AreaComes();
    Pump();
    EXPECT_EQ(events, c.Expected);
    EXPECT_EQ(tray.EntryHidden(), c.HiddenAfter);
    if (comp->TryIconActive() && !comp->ComponentState().Contains(TComponentStateFlag::csDesigning)) {
        ASSERT_NE(tray.Newest(), nullptr);
        EXPECT_TRUE(tray.Newest()->Placed);
        EXPECT_EQ(tray.Newest()->Data.ToolTip, "later");
        ASSERT_NE(comp->TryIcon()->Handle(), nullptr);
        EXPECT_EQ(tray.Newest()->Data.Image, comp->TryIcon()->Handle());
    } else {
        EXPECT_EQ(tray.IconsAlive(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(TryIcon, AreaRestart, ::testing::ValuesIn(RestartCases), CaseName<RestartCase>);

// Clicks on the icon, raised by the tray from the loop. A left click runs
// the handler and, with or without one, brings the program back; a right
// click hands its handler the place the click was at.
struct ClickCase {
    const char* Name;
    bool Handlers;
    std::function<void(RecordingTray&)> Raise;
    Events Expected;
    bool SwitchedOffBeforeTheLoop = false;
};

void LeftClick(RecordingTray& t) { t.Click(os::TrayButton::Left, {5, 6}); }
void RightClick(RecordingTray& t) { t.Click(os::TrayButton::Right, {321, 45}); }

const ClickCase ClickCases[] = {
    {"left click runs the handler, then brings the program back", true, LeftClick, {"onclick", "bringback"}},
    {"left click without a handler still brings the program back", false, LeftClick, {"bringback"}},
    {"right click hands over the place the click was at", true, RightClick, {"onrightclick 321 45 right noshift"}},
    {"right click without a handler asks for nothing", false, RightClick, {}},
    {"two right clicks, each at its own place",
     true,
     [](RecordingTray& t) {
         t.Click(os::TrayButton::Right, {10, 20});
         t.Click(os::TrayButton::Right, {-30, 40});
     },
     {"onrightclick 10 20 right noshift", "onrightclick -30 40 right noshift"}},
    {"middle click is ignored",
     true,
     [](RecordingTray& t) {
         t.Click(os::TrayButton::Middle, {1, 2});
     },
     {}},
    {"a double click adds nothing to its clicks",
     true,
     [](RecordingTray& t) {
         t.DoubleClick(os::TrayButton::Left, {1, 2});
         t.DoubleClick(os::TrayButton::Right, {1, 2});
     },
     {}},
    {"a click that comes after the icon went off does nothing", true, LeftClick, {"hidden 0", "remove"}, true},
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.Name; }

class Clicks : public TryIconTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(Clicks, ReachTheHandlers) {
    const ClickCase& c = GetParam();
    comp->SetTryIconToolTip("tip");
    comp->SetTryIconActive(true);
    if (c.Handlers) LogClicks();
    Clear();
    c.Raise(tray);
    EXPECT_EQ(events, Events{}) << "a click arrived before the loop ran";
    if (c.SwitchedOffBeforeTheLoop) comp->SetTryIconActive(false);
    Pump();
    EXPECT_EQ(events, c.Expected);
    ExpectEntryCallsOnTheApplicationWindow();
}

INSTANTIATE_TEST_SUITE_P(TryIcon, Clicks, ::testing::ValuesIn(ClickCases), CaseName<ClickCase>);

// A click's handler may switch the icon off, which destroys the icon that
// raised the click; a left click still brings the program back after it.
TEST_F(TryIconTest, AHandlerMaySwitchTheIconOff) {
    const struct {
        const char* Name;
        os::TrayButton Button;
        Events Expected;
    } rows[] = {
        {"left", os::TrayButton::Left, {"hidden 0", "remove", "bringback"}},
        {"right", os::TrayButton::Right, {"hidden 0", "remove"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        comp->SetTryIconActive(true);
        comp->TryIconOnClick = [this](TObject*) { comp->SetTryIconActive(false); };
        comp->TryIconOnRightClick = [this](TObject*, TMouseButton, TShiftState, int, int) {
            comp->SetTryIconActive(false);
        };
        Clear();
        tray.Click(row.Button, {1, 1});
        Pump();
        EXPECT_EQ(events, row.Expected);
        EXPECT_EQ(comp->TryIconWindow(), nullptr);
        EXPECT_EQ(comp->TryIconObject(), nullptr);
        EXPECT_EQ(tray.IconsAlive(), 0u);
        EXPECT_FALSE(tray.EntryHidden());
    }
}

// Switching the icon off sets HideFromTaskBar False, whoever hid the entry,
// and removes the icon, wherever it is; a later area gets no icon, and
// switching on again starts afresh.
TEST_F(TryIconTest, SwitchingOffGivesTheEntryBackAndRemovesTheIcon) {
    const struct {
        const char* Name;
        std::function<void(TAboutComp&, RecordingTray&)> Setup;
        Events Expected;
    } rows[] = {
        {"in its area", [](TAboutComp& c, RecordingTray&) { ActivateWithTip(c); }, {"hidden 0", "remove"}},
        {"hidden by hand as well",
         [](TAboutComp& c, RecordingTray&) {
             c.SetHideFromTaskBar(true);
             ActivateWithTip(c);
         },
         {"hidden 0", "remove"}},
        {"the entry given back by hand",
         [](TAboutComp& c, RecordingTray&) {
             ActivateWithTip(c);
             c.SetHideFromTaskBar(false);
         },
         {"remove"}},
        {"refused: the entry is back already",
         [](TAboutComp& c, RecordingTray& t) {
             t.AreaEnds();
             ActivateWithTip(c);
         },
         {"remove"}},
        {"out of its area: the entry is back already",
         [](TAboutComp& c, RecordingTray& t) {
             ActivateWithTip(c);
             t.AreaEnds();
         },
         {"remove"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        row.Setup(*comp, tray);
        Clear();
        comp->SetTryIconActive(false);
        EXPECT_EQ(events, row.Expected);
        EXPECT_FALSE(comp->HideFromTaskBar());
        EXPECT_FALSE(tray.EntryHidden());
        EXPECT_EQ(comp->TryIconWindow(), nullptr);
        EXPECT_EQ(comp->TryIconObject(), nullptr);
        EXPECT_EQ(tray.IconsAlive(), 0u);
        ExpectEntryCallsOnTheApplicationWindow();

        Clear();
        tray.AreaComes();
        Pump();
        EXPECT_EQ(events, Events{}) << "the next area still changed something";
        comp->SetTryIconActive(true);
        comp->SetTryIconActive(false);
        EXPECT_EQ(events, (Events{"hidden 1", "show 'tip'", "hidden 0", "remove"}));
        Clear();
    }
}

TEST_F(TryIconTest, DestructionRemovesAnActiveIconOnly) {
    struct Row {
        bool Designing, Active, Area;
        Events Expected;
    } rows[] = {
        {false, true, true, {"remove"}},
        {false, true, false, {"remove"}},
        {false, false, true, {}},
        {true, true, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Designing ? "designing " : "") + (row.Active ? "active" : "inactive") +
                     (row.Area ? "" : ", refused"));
        if (row.Area)
            tray.AreaComes();
        else
            tray.AreaEnds();
        auto* c = new TAboutComp(nullptr);
        c->SetTray(&tray);
        c->SetDesigning(row.Designing);
        c->SetTryIconToolTip("tip");
        c->SetTryIconActive(row.Active);
        THandle wnd = c->TryIconWindow();
        Clear();
        delete c;
        EXPECT_EQ(events, row.Expected);
        EXPECT_EQ(tray.IconsAlive(), 0u);
        if (wnd) {
            EXPECT_FALSE(PostWindowMessage(wnd, 0, 0, 0)) << "the hidden window outlived the component";
        }
    }
}

// ---- stored form data ----

RecordingTray* StoredTray = nullptr;

// Gets the recording tray before the stored values arrive.
class TTestAboutComp : public TAboutComp {
public:
    explicit TTestAboutComp(TComponent* AOwner) : TAboutComp(AOwner) { SetTray(StoredTray); }
};

// A plain root to hold the component, under a class name the form text can refer to.
class TTrayRoot : public TComponent {
public:
    using TComponent::TComponent;
};

const std::string IconHex = [] {
    std::string hex;
    for (std::uint8_t b : SmallIcon()) {
        static const char digits[] = "0123456789ABCDEF";
        // The high half of the byte comes first: 0xC8 gives 12 and then 8, written as C8.
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}();

// Places the property lines inside the component's block. They have to bring their own indentation
// and end with a newline, or the closing end would join the last property.
std::string StoredForm(const std::string& props) {
    return "object Root: TTrayRoot\n  object AboutComp: TTestAboutComp\n" + props + "  end\nend\n";
}

void RegisterStoredClasses() {
    TAboutComp::Register();
    RegisterClassInfo<TTestAboutComp>("TTestAboutComp", "TAboutComp");
    RegisterClassInfo<TTrayRoot>("TTrayRoot", "TComponent");
}

// The values apply in the stored order: TryIconActive, TryIcon,
// TryIconToolTip, HideFromTaskBar. An icon switched on shows before its
// image and tooltip are read; the posted tooltip request brings both once
// the loop runs. HideFromTaskBar, read last, decides the entry.
struct StoredCase {
    const char* Name;
    std::string Props;
    Events WhileRead;
    Events AfterLoop;
    bool FinalHidden;
    bool Area = true;
};

const std::string ActiveWithTip =
    "    TryIconActive = True\n    TryIcon.Data = {" + IconHex + "}\n    TryIconToolTip = 'Stored tip'\n";

const StoredCase StoredCases[] = {
    {"active with image and tooltip",
     ActiveWithTip + "    HideFromTaskBar = False\n",
     {"hidden 1", "show ''", "update 'Stored tip'", "hidden 0"},
     {"update 'Stored tip'"},
     false},
    {"active with image, no tooltip",
     "    TryIconActive = True\n    TryIcon.Data = {" + IconHex + "}\n    HideFromTaskBar = False\n",
     {"hidden 1", "show ''", "hidden 0"},
     {"update ''"},
     false},
    {"active and hidden from the taskbar",
     ActiveWithTip + "    HideFromTaskBar = True\n",
     {"hidden 1", "show ''", "update 'Stored tip'"},
     {"update 'Stored tip'"},
     true},
    {"active with no area",
     ActiveWithTip + "    HideFromTaskBar = False\n",
     {"hidden 1", "show ''", "hidden 0", "update 'Stored tip'"},
     {"update 'Stored tip'"},
     false,
     false},
    {"active and hidden with no area",
     ActiveWithTip + "    HideFromTaskBar = True\n",
     {"hidden 1", "show ''", "hidden 0", "update 'Stored tip'", "hidden 1"},
     {"update 'Stored tip'"},
     true,
     false},
    {"only hidden from the taskbar", "    TryIconActive = False\n    HideFromTaskBar = True\n", {"hidden 1"}, {}, true},
    {"both off", "    TryIconActive = False\n    HideFromTaskBar = False\n", {}, {}, false},
};

class StoredData : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredData, AppliesInStoredOrder) {
    const StoredCase& c = GetParam();
    RegisterStoredClasses();
    Events events;
    RecordingTray tray;
    tray.Events = &events;
    if (!c.Area) tray.AreaEnds();
    StoredTray = &tray;
    TTrayRoot root(nullptr);
    TAboutComp* comp = nullptr;
    TFormBindings b;
    b.Field("AboutComp", comp);
    ReadComponentRes(&root, StoredForm(c.Props), b);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(events, c.WhileRead);
    events.clear();
    Pump();
    EXPECT_EQ(events, c.AfterLoop);
    EXPECT_EQ(tray.EntryHidden(), c.FinalHidden);
    EXPECT_EQ(comp->HideFromTaskBar(), c.FinalHidden);
    if (comp->TryIconActive()) {
        // Shown before the image was read; the last update carries it.
        EXPECT_EQ(tray.Calls[1].Data.Image, nullptr);
        ASSERT_NE(comp->TryIcon()->Handle(), nullptr);
        EXPECT_EQ(tray.Calls.back().Data.Image, comp->TryIcon()->Handle());
        EXPECT_EQ(comp->TryIcon()->Data(), SmallIcon());
        ASSERT_NE(tray.Newest(), nullptr);
        EXPECT_EQ(tray.Newest()->Data.Image, comp->TryIcon()->Handle());
    }
}

INSTANTIATE_TEST_SUITE_P(TryIcon, StoredData, ::testing::ValuesIn(StoredCases), CaseName<StoredCase>);

TEST(StoredDataDesign, ADesignedFormOnlyStores) {
    RegisterStoredClasses();
    Events events;
    RecordingTray tray;
    tray.Events = &events;
    StoredTray = &tray;
    TTrayRoot root(nullptr);
    root.SetDesigning(true);
    TAboutComp* comp = nullptr;
    TFormBindings b;
    b.Field("AboutComp", comp);
    ReadComponentRes(&root, StoredForm("    TryIconActive = True\n    HideFromTaskBar = True\n"), b);
    Pump();
    EXPECT_EQ(events, Events{});
    EXPECT_EQ(tray.IconsMade, 0);
    ASSERT_NE(comp, nullptr);
    EXPECT_TRUE(comp->TryIconActive());
    EXPECT_TRUE(comp->HideFromTaskBar());
}

TEST(ProgramForm, KeepsTheIconAndTheTaskbarEntryOff) {
    TMyMemory* form = new TMyMemory(nullptr);
    ASSERT_NE(form->AboutComp, nullptr);
    EXPECT_FALSE(form->AboutComp->TryIconActive());
    EXPECT_FALSE(form->AboutComp->HideFromTaskBar());
    EXPECT_EQ(form->AboutComp->TryIconWindow(), nullptr);
    EXPECT_EQ(form->AboutComp->TryIconObject(), nullptr);
    delete form;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Application->Initialize(argc, argv);
    // A main form, so that the application window the entry's requests
    // name is a real one where the backend makes it from the main form.
    TForm* mainForm = nullptr;
    Application->CreateForm(mainForm);
    return RUN_ALL_TESTS();
}
