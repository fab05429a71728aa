// The notification icon and taskbar hiding of TAboutComp, against a shell
// that records its calls. The hidden window and the posted messages are the
// real ones of the platform: messages are delivered by pumping the loop.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "AboutComp/AboutComp.h"
#include "main_window/MyMemory.h"
#include "tests/AboutComp/RecordingShell.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"
#include "vcl/Streaming.h"

namespace {

using Events = std::vector<std::string>;

// Posted messages wait in the queue until this runs, so the tests post, pump and only then read
// what was recorded.
void Pump() {
    // A few rounds: a handled message may post another.
    for (int i = 0; i < 3; ++i) Application->ProcessMessages();
}

std::vector<std::uint8_t> SmallIcon() {
    // A 1x1 32-bit .ico: header, one entry, the image (header, pixel, mask).
    std::vector<std::uint8_t> ico = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0, 0};
    // Only the first 16 of the 40 elements are written out; the language sets the remaining 24 to
    // zero.
    const std::uint8_t info[40] = {40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0};
    ico.insert(ico.end(), info, info + 40);
    const std::uint8_t pixelAndMask[8] = {0x20, 0x50, 0xC8, 0xFF, 0, 0, 0, 0};
    ico.insert(ico.end(), pixelAndMask, pixelAndMask + 8);
    return ico;
}

class TryIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell.Events = &events;
        comp = new TAboutComp(nullptr);
        // The shell has to be in place before a test touches a setter, or the calls would not
        // reach the record.
        comp->SetShell(&shell);
    }
    void TearDown() override {
        delete comp;
        // Empties the queue after the component is gone, so a message left by this test is not
        // delivered during the next.
        Pump();
    }
    void Clear() {
        // Pumping comes first so that messages posted by the setup run now and their calls are
        // dropped with the rest. Switching the icon on with an empty tooltip, for instance, posts
        // a message that would otherwise add a late modify to the calls under test.
        Pump();
        events.clear();
        shell.Calls.clear();
    }

    Events events;
    RecordingShell shell;
    TAboutComp* comp = nullptr;
};

TEST_F(TryIconTest, TheRecordIsTheShellsAnsiRecord) {
    comp->SetTryIconToolTip("abc");
    comp->SetTryIconActive(true);
    ASSERT_EQ(shell.Names(), (std::vector<std::string>{"setwindowlong", "add"}));
    // The assertion on the names has fixed the order, so index 0 is the style change and index 1
    // the add.
    const os::NotifyIconData& d = shell.Calls[1].Data;
    EXPECT_EQ(d.cbSize, 88u);
    ASSERT_NE(comp->TryIconWindow(), nullptr);
    EXPECT_EQ(d.hWnd, comp->TryIconWindow());
    EXPECT_TRUE(shell.Calls[1].WindowAlive);
    EXPECT_EQ(d.uID, 0u);
    EXPECT_EQ(d.uFlags, 7u);
    EXPECT_EQ(d.uCallbackMessage, 1025u);
    EXPECT_EQ(d.hIcon, comp->TryIcon()->Handle());
    // Both strings are built with a length of 4, so the terminating zero is compared as well as
    // the letters.
    EXPECT_EQ(std::string(d.szTip, 4), std::string("abc\0", 4));
    // The application window gets the tool-window style, and only that.
    EXPECT_EQ(shell.Calls[0].Window, Application->Handle());
    EXPECT_EQ(shell.Calls[0].Index, -20);
    EXPECT_EQ(shell.Calls[0].Value, 0x80);
}

// A table row's Name, letters and digits only, as the case's test name.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    // GoogleTest takes no spaces or punctuation in these names and wants them unique, so two rows
    // must differ in letters or digits. "HideFromTaskBar True" becomes HideFromTaskBarTrue.
    std::string name;
    for (const char* p = info.param.Name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

// One row of the setter table: Setup brings the component into a state, Act is the step under
// test, and Check looks at what the event text does not show.
struct SetterCase {
    const char* Name;
    std::function<void(TAboutComp&)> Setup;  // its calls are not recorded
    std::function<void(TAboutComp&)> Act;
    // The whole sequence is compared, so an extra, missing or reordered call fails the row. An
    // empty list means that the shell must not be called.
    Events Expected;
    std::function<void(TAboutComp&, const RecordingShell&)> Check;
    // The application window is shown (from before Setup).
    bool AppVisible = false;
};

// These two stand above the table because its rows copy them while the table is being built, and
// objects in one file are initialized in the order they are defined.
const std::string Long70(70, 'x');
const std::string Exactly62(62, 'y');

void Activate(TAboutComp& c) { c.SetTryIconActive(true); }
// Rows with nothing to do still need a function here: the test calls all three steps without
// asking, and calling an empty std::function throws.
void Nothing(TAboutComp&) {}
void NoCheck(TAboutComp&, const RecordingShell&) {}

// The rows are built before main runs, when there is no component yet, so their functions capture
// nothing and receive the component and shell as arguments.
const SetterCase SetterCases[] = {
    {"activating hides the taskbar entry, then adds",
     Nothing,
     Activate,
     {"setwindowlong 128", "add ''"},
     [](TAboutComp& c, const RecordingShell&) {
         EXPECT_TRUE(c.TryIconActive());
         // Switching the icon on also turns this property on, though the row never sets it.
         EXPECT_TRUE(c.HideFromTaskBar());
         EXPECT_NE(c.TryIconWindow(), nullptr);
     }},
    {"activating again does nothing", Activate, Activate, {}, NoCheck},
    {"activating with the entry already hidden only adds",
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     Activate,
     {"add ''"},
     NoCheck},
    {"switching off shows the entry, deletes, then drops the window",
     Activate,
     [](TAboutComp& c) { c.SetTryIconActive(false); },
     {"setwindowlong 65536", "delete ''"},
     [](TAboutComp& c, const RecordingShell& s) {
         // The shell identifies the icon by its window, so the delete has to be sent while that
         // window still exists.
         EXPECT_TRUE(s.Calls[1].WindowAlive) << "the window went before the icon";
         // Posting to a destroyed window fails, so the false result is the proof that it is gone.
         EXPECT_FALSE(PostWindowMessage(s.Calls[1].Window, 0, 0, 0)) << "the window is still there";
         EXPECT_EQ(c.TryIconWindow(), nullptr);
         EXPECT_FALSE(c.HideFromTaskBar());
     }},
    {"switching off when off does nothing", Nothing, [](TAboutComp& c) { c.SetTryIconActive(false); }, {}, NoCheck},
    {"a tooltip while inactive is cut and stored",
     Nothing,
     [](TAboutComp& c) { c.SetTryIconToolTip(Long70); },
     {},
     [](TAboutComp& c, const RecordingShell&) { EXPECT_EQ(c.TryIconToolTip(), std::string(62, 'x')); }},
    {"a tooltip of 62 stays whole",
     Activate,
     [](TAboutComp& c) { c.SetTryIconToolTip(Exactly62); },
     {"modify '" + Exactly62 + "'"},
     NoCheck},
    {"a tooltip of 63 loses its last character",
     Activate,
     [](TAboutComp& c) { c.SetTryIconToolTip(Exactly62 + "z"); },
     {"modify '" + Exactly62 + "'"},
     [](TAboutComp&, const RecordingShell& s) { EXPECT_EQ(s.Calls[0].Data.szTip[62], '\0'); }},
    {"assigning the icon its own object does nothing",
     Activate,
     [](TAboutComp& c) { c.SetTryIcon(c.TryIcon()); },
     {},
     NoCheck},
    {"another icon while active is copied and shown",
     Activate,
     [](TAboutComp& c) {
         // This icon is destroyed when the step ends. The check runs later, so it passes only if
         // the component keeps a copy of its own.
         TIcon other;
         other.SetData(SmallIcon());
         c.SetTryIcon(&other);
     },
     {"modify ''"},
     [](TAboutComp& c, const RecordingShell& s) {
         EXPECT_EQ(c.TryIcon()->Data(), SmallIcon());
         EXPECT_EQ(s.Calls[0].Data.hIcon, c.TryIcon()->Handle());
     }},
    {"another icon while inactive is only copied",
     Nothing,
     [](TAboutComp& c) {
         TIcon other;
         other.SetData(SmallIcon());
         c.SetTryIcon(&other);
     },
     {},
     [](TAboutComp& c, const RecordingShell&) { EXPECT_EQ(c.TryIcon()->Data(), SmallIcon()); }},
    {"HideFromTaskBar True",
     Nothing,
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     {"setwindowlong 128"},
     NoCheck},
    {"HideFromTaskBar back to False",
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     [](TAboutComp& c) { c.SetHideFromTaskBar(false); },
     {"setwindowlong 65536"},
     NoCheck},
    {"HideFromTaskBar to its current value", Nothing, [](TAboutComp& c) { c.SetHideFromTaskBar(false); }, {}, NoCheck},
    // A shown window's button style changes only while it is hidden: it is
    // hidden, restyled and shown again, unactivated and as it was (SW_SHOWNA).
    {"HideFromTaskBar True on a shown window hides, restyles, shows",
     Nothing,
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     {"showwindow 0", "setwindowlong 128", "showwindow 8"},
     [](TAboutComp&, const RecordingShell& s) {
         // The hiding, restyling and showing must all reach the application window and not the
         // hidden one that belongs to the icon.
         for (const RecordingShell::Call& call : s.Calls) EXPECT_EQ(call.Window, Application->Handle());
         EXPECT_TRUE(s.Visible);
         EXPECT_EQ(s.ExStyle, 0x80);
     },
     true},
    {"HideFromTaskBar back to False on a shown window",
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     [](TAboutComp& c) { c.SetHideFromTaskBar(false); },
     {"showwindow 0", "setwindowlong 65536", "showwindow 8"},
     [](TAboutComp&, const RecordingShell& s) {
         // The shell also keeps the resulting state, so the row checks that the window ends up
         // visible with its new style as well as the calls leading there.
         EXPECT_TRUE(s.Visible);
         EXPECT_EQ(s.ExStyle, 0x10000);
     },
     true},
    {"HideFromTaskBar to its current value on a shown window",
     Nothing,
     [](TAboutComp& c) { c.SetHideFromTaskBar(false); },
     {},
     NoCheck,
     true},
    {"activating with a shown window restyles it around, then adds",
     Nothing,
     Activate,
     {"showwindow 0", "setwindowlong 128", "showwindow 8", "add ''"},
     NoCheck,
     true},
    {"switching off with a shown window restyles it around, then deletes",
     Activate,
     [](TAboutComp& c) { c.SetTryIconActive(false); },
     {"showwindow 0", "setwindowlong 65536", "showwindow 8", "delete ''"},
     [](TAboutComp&, const RecordingShell& s) { EXPECT_TRUE(s.Visible); },
     true},
    {"design mode: HideFromTaskBar on a shown window only stored",
     [](TAboutComp& c) { c.SetDesigning(true); },
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     {},
     NoCheck,
     true},
    {"design mode: TryIconActive only stored",
     [](TAboutComp& c) { c.SetDesigning(true); },
     Activate,
     {},
     [](TAboutComp& c, const RecordingShell&) {
         EXPECT_TRUE(c.TryIconActive());
         // Outside design mode the same step would turn this property on and create the window;
         // here only the active flag changes.
         EXPECT_FALSE(c.HideFromTaskBar());
         EXPECT_EQ(c.TryIconWindow(), nullptr);
     }},
    {"design mode: HideFromTaskBar only stored",
     [](TAboutComp& c) { c.SetDesigning(true); },
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     {},
     [](TAboutComp& c, const RecordingShell&) { EXPECT_TRUE(c.HideFromTaskBar()); }},
    {"design mode: a tooltip is cut and modifies an icon that is not there",
     [](TAboutComp& c) {
         // Design mode has to come first. The other way round, switching on would add an icon and
         // create its window before the component knew it was being designed.
         c.SetDesigning(true);
         c.SetTryIconActive(true);
     },
     [](TAboutComp& c) { c.SetTryIconToolTip(Long70); },
     {"modify '" + std::string(62, 'x') + "'"},
     [](TAboutComp&, const RecordingShell& s) { EXPECT_EQ(s.Calls[0].Data.hWnd, nullptr); }},
};

// A failing case is named, not dumped as bytes.
void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.Name; }

class SetterRules : public TryIconTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(SetterRules, MakeTheseShellCalls) {
    const SetterCase& c = GetParam();
    // Set before Setup, because Setup may itself hide, restyle and show the window, and which
    // calls it makes depends on this state.
    shell.Visible = c.AppVisible;
    c.Setup(*comp);
    // From here only the calls of Act count, and index 0 in shell.Calls is its first one.
    Clear();
    c.Act(*comp);
    EXPECT_EQ(events, c.Expected);
    c.Check(*comp, shell);
}

INSTANTIATE_TEST_SUITE_P(TryIcon, SetterRules, ::testing::ValuesIn(SetterCases), CaseName<SetterCase>);

TEST_F(TryIconTest, AnEmptyTooltipOnAddPostsOneModifyEvenWhenTheAddFails) {
    struct Row {
        std::string Tip;
        bool Accept;
        Events AfterLoop;
    } rows[] = {{"", true, {"modify ''"}}, {"", false, {"modify ''"}}, {"set", true, {}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Tip + (row.Accept ? " accepted" : " refused"));
        // The rows share one component, and switching on an icon that is already on does nothing,
        // so each round starts from off. The tooltip set next is then only stored.
        comp->SetTryIconActive(false);
        comp->SetTryIconToolTip(row.Tip);
        Clear();
        shell.Accept = row.Accept;
        comp->SetTryIconActive(true);
        // A refused icon gives the taskbar entry back at once.
        Events onAdd{"setwindowlong 128", "add '" + row.Tip + "'"};
        // The second row therefore expects "setwindowlong 128", "add ''", "setwindowlong 65536" at
        // once, and its "modify ''" only when the loop runs.
        if (!row.Accept) onAdd.push_back("setwindowlong 65536");
        EXPECT_EQ(events, onAdd);
        // Only the event list is emptied. Clear would also pump, and so swallow the posted modify
        // that the next lines wait for.
        events.clear();
        Pump();
        EXPECT_EQ(events, row.AfterLoop);
    }
}

// The taskbar entry goes for the icon only while the shell has the icon: a
// refused icon (no notification area yet) leaves the entry and activation
// changes alone, and the shell's TaskbarCreated, once a notification area
// exists, adds it and applies both from then on, unless HideFromTaskBar was
// set meanwhile.
struct RefusedCase {
    const char* Name;
    std::function<void(TAboutComp&, RecordingShell&)> Before;   // before the icon goes on
    std::function<void(TAboutComp&, RecordingShell&)> Between;  // refused, before the area comes
    Events OnRefusal;                                           // switching on, refused
    Events OnArrival;                                           // TaskbarCreated, then accepted
    bool HiddenAfter;  // activation changes hide the application window at the end
};

// Like Nothing, but with the shell as a second argument, so that a row can also change how the
// shell answers.
void NoStep(TAboutComp&, RecordingShell&) {}

// In the first row the arrival adds the icon and then takes the taskbar entry away. In the second,
// setting HideFromTaskBar to False in between leaves the add alone: an explicit setting overrides
// the hiding that was waiting for the icon. In the fourth the shell refuses again, so the entry is
// never taken.
const RefusedCase RefusedCases[] = {
    {"the area comes later",
     NoStep,
     NoStep,
     {"setwindowlong 128", "add 'tip'", "setwindowlong 65536"},
     {"add 'tip'", "setwindowlong 128"},
     true},
    {"HideFromTaskBar set meanwhile stands",
     NoStep,
     [](TAboutComp& c, RecordingShell&) { c.SetHideFromTaskBar(false); },
     {"setwindowlong 128", "add 'tip'", "setwindowlong 65536"},
     {"add 'tip'"},
     true},
    {"hidden from the taskbar before: stays hidden",
     [](TAboutComp& c, RecordingShell&) { c.SetHideFromTaskBar(true); },
     NoStep,
     {"add 'tip'"},
     {"add 'tip'"},
     true},
    {"still refused when the area comes",
     NoStep,
     [](TAboutComp&, RecordingShell& s) { s.Accept = false; },
     {"setwindowlong 128", "add 'tip'", "setwindowlong 65536"},
     {"add 'tip'"},
     false},
    {"switched off before the area comes",
     NoStep,
     [](TAboutComp& c, RecordingShell&) { c.SetTryIconActive(false); },
     {"setwindowlong 128", "add 'tip'", "setwindowlong 65536"},
     {},
     false},
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.Name; }

class RefusedIcon : public TryIconTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedIcon, KeepsTheTaskbarEntryUntilTheIconIsIn) {
    const RefusedCase& c = GetParam();
    comp->SetTryIconToolTip("tip");
    c.Before(*comp, shell);
    Clear();
    // Refusal starts only after Before has run, so the row's preparation meets a shell that
    // accepts.
    shell.Accept = false;
    comp->SetTryIconActive(true);
    EXPECT_EQ(events, c.OnRefusal);
    // The hidden window exists although the icon was refused, because it has to receive
    // TaskbarCreated later. The two posts below succeed only if it is there.
    const THandle wnd = comp->TryIconWindow();
    // Refused: activation changes leave the application window alone.
    Clear();
    ASSERT_TRUE(PostWindowMessage(wnd, 28, 1, 0));
    ASSERT_TRUE(PostWindowMessage(wnd, 28, 0, 0));
    Pump();
    EXPECT_EQ(events, Events{});

    // Accepting comes before Between, so that the row for a repeated refusal can switch it off
    // again.
    shell.Accept = true;
    c.Between(*comp, shell);
    Clear();
    // The number of this message is handed out at run time for its name, so it is looked up and
    // not written as a constant.
    TMessage created{RecordingShell::MessageNumber("TaskbarCreated"), 0, 0, 0};
    // The row that switches the icon off has no window left to post to, so the message goes
    // directly to the window procedure. The pump afterwards serves both ways, since handling may
    // post something.
    if (comp->TryIconWindow())
        ASSERT_TRUE(PostWindowMessage(comp->TryIconWindow(), created.Msg, 0, 0));
    else
        comp->TryIconWndProc(created);
    Pump();
    EXPECT_EQ(events, c.OnArrival);

    Clear();
    TMessage activate{28, 1, 0, 0};
    if (comp->TryIconWindow())
        ASSERT_TRUE(PostWindowMessage(comp->TryIconWindow(), 28, 1, 0));
    else
        comp->TryIconWndProc(activate);
    Pump();
    // The same activation message gives one hide when the icon is in and nothing when it is not,
    // which shows from outside which state the component is in.
    EXPECT_EQ(events, c.HiddenAfter ? Events{"showwindow 0"} : Events{});
}

INSTANTIATE_TEST_SUITE_P(TryIcon, RefusedIcon, ::testing::ValuesIn(RefusedCases), CaseName<RefusedCase>);

// A TaskbarCreated that finds the icon still there (sent by someone else):
// the shell refuses the second add but still changes the icon, so the icon
// counts as shown and activation changes go on hiding the application window.
TEST_F(TryIconTest, AnIconStillThereAfterARefusedAddStaysShown) {
    // A tooltip that is not empty keeps the posted modify out of the record, so the modify
    // expected below can only come from the refused add.
    comp->SetTryIconToolTip("tip");
    comp->SetTryIconActive(true);
    Clear();
    // Refuses adds but lets a modify through, whereas Accept = false below refuses both.
    shell.RefuseAdds = true;
    ASSERT_TRUE(PostWindowMessage(comp->TryIconWindow(), RecordingShell::MessageNumber("TaskbarCreated"), 0, 0));
    Pump();
    EXPECT_EQ(events, (Events{"add 'tip'", "modify 'tip'"}));
    Clear();
    ASSERT_TRUE(PostWindowMessage(comp->TryIconWindow(), 28, 0, 0));
    Pump();
    EXPECT_EQ(events, Events{"showwindow 0"});
    // Refused both ways: gone, and the taskbar entry stays from now on.
    shell.Accept = false;
    ASSERT_TRUE(PostWindowMessage(comp->TryIconWindow(), RecordingShell::MessageNumber("TaskbarCreated"), 0, 0));
    Pump();
    // Drops the calls of the failed attempt; what matters from here is that the activation change
    // adds none.
    Clear();
    ASSERT_TRUE(PostWindowMessage(comp->TryIconWindow(), 28, 1, 0));
    Pump();
    EXPECT_EQ(events, Events{});
}

// The icon leaves its notification area: a TaskbarCreated whose add the
// shell refuses, with no icon left to change. What the icon hid comes back
// (the taskbar entry switching it on took away, the application window an
// activation change hid) and activation changes hide nothing; the next
// notification area takes the icon and the rules apply again.
struct LeavingCase {
    // One row for an icon that goes in, is lost and goes in again; OnLeaving and OnReturn are the
    // calls for the two TaskbarCreated messages.
    const char* Name;
    std::function<void(TAboutComp&)> After;  // after the icon went in
    bool ActivatedBefore;                    // an activation change hid the application window
    // Starts with the refused add and the modify that tests whether the icon is still there; what
    // follows gives back what was hidden.
    Events OnLeaving;
    Events OnReturn;
};

// For rows that leave HideFromTaskBar as switching on set it.
void NoChange(TAboutComp&) {}

// In the first row leaving shows the window, so on return the restyle has a visible window to work
// around: hide, style, show. In the second row the window was never shown, so the style changes
// alone. In the last two HideFromTaskBar was set by hand after the icon went in, so neither
// leaving nor returning touches the style.
const LeavingCase LeavingCases[] = {
    {"the entry and the window come back",
     NoChange,
     true,
     {"add 'tip'", "modify 'tip'", "setwindowlong 65536", "showwindow 8"},
     {"add 'tip'", "showwindow 0", "setwindowlong 128", "showwindow 8"}},
    {"nothing hidden by an activation change",
     NoChange,
     false,
     {"add 'tip'", "modify 'tip'", "setwindowlong 65536"},
     {"add 'tip'", "setwindowlong 128"}},
    {"HideFromTaskBar False after the icon: the window only",
     [](TAboutComp& c) { c.SetHideFromTaskBar(false); },
     true,
     {"add 'tip'", "modify 'tip'", "showwindow 8"},
     {"add 'tip'"}},
    {"HideFromTaskBar True after the icon stands",
     [](TAboutComp& c) { c.SetHideFromTaskBar(true); },
     true,
     {"add 'tip'", "modify 'tip'", "showwindow 8"},
     {"add 'tip'"}},
};

void PrintTo(const LeavingCase& c, std::ostream* os) { *os << c.Name; }

class LeavingIcon : public TryIconTest, public ::testing::WithParamInterface<LeavingCase> {
protected:
    // Only posts, so the caller has to pump before looking at events. A failed ASSERT leaves just
    // this helper, and it needs a function that returns void.
    void Created() { ASSERT_TRUE(PostWindowMessage(comp->TryIconWindow(), Msg("TaskbarCreated"), 0, 0)); }
    static unsigned Msg(const char* name) { return RecordingShell::MessageNumber(name); }
    // Sends one activation change and returns the calls it caused. It clears the record first, so
    // earlier events must be compared before this is called. It returns a value, which rules out
    // ASSERT here and is why EXPECT is used.
    Events ActivationChange() {
        Clear();
        EXPECT_TRUE(PostWindowMessage(comp->TryIconWindow(), 28, 0, 0));
        Pump();
        return events;
    }
};

TEST_P(LeavingIcon, GivesBackWhatItHidUntilItIsInAgain) {
    const LeavingCase& c = GetParam();
    comp->SetTryIconToolTip("tip");
    comp->SetTryIconActive(true);
    c.After(*comp);
    if (c.ActivatedBefore) {
        // Checks the starting point as well as creating it: without this hide the row would have
        // no window to bring back.
        ASSERT_EQ(ActivationChange(), Events{"showwindow 0"});
    }

    Clear();
    shell.Accept = false;
    Created();
    Pump();
    EXPECT_EQ(events, c.OnLeaving);
    EXPECT_EQ(ActivationChange(), Events{}) << "out of the notification area an activation change still hid the window";
    // Still no notification area: nothing more comes back, nothing is hidden.
    Clear();
    Created();
    Pump();
    // The first refusal already settled that the icon is gone, so this time there is no modify
    // after the add and nothing is given back twice.
    EXPECT_EQ(events, Events{"add 'tip'"});

    shell.Accept = true;
    Clear();
    Created();
    Pump();
    EXPECT_EQ(events, c.OnReturn);
    // Comes after the comparison with OnReturn because ActivationChange empties the record.
    EXPECT_EQ(ActivationChange(), Events{"showwindow 0"}) << "in again, activation changes no longer hide the window";
}

INSTANTIATE_TEST_SUITE_P(TryIcon, LeavingIcon, ::testing::ValuesIn(LeavingCases), CaseName<LeavingCase>);

// Switched off while out of the notification area: the taskbar entry is
// there already, and a later notification area gets no icon.
TEST_F(TryIconTest, SwitchedOffWhileOutOfTheAreaAddsNothingLater) {
    comp->SetTryIconToolTip("tip");
    comp->SetTryIconActive(true);
    shell.Accept = false;
    ASSERT_TRUE(PostWindowMessage(comp->TryIconWindow(), RecordingShell::MessageNumber("TaskbarCreated"), 0, 0));
    Pump();
    Clear();
    comp->SetTryIconActive(false);
    // The delete is sent even though the shell no longer has the icon, but there is no style
    // change, as the entry came back when the icon was lost.
    EXPECT_EQ(events, Events{"delete 'tip'"});
    shell.Accept = true;
    Clear();
    TMessage created{RecordingShell::MessageNumber("TaskbarCreated"), 0, 0, 0};
    // The hidden window went when the icon was switched off, so the message is handed directly to
    // the procedure.
    comp->TryIconWndProc(created);
    Pump();
    EXPECT_EQ(events, Events{});
}

// One message for the hidden window and the events it must cause.
struct WndProcCase {
    const char* Name;
    unsigned Msg;
    std::uintptr_t WParam;
    std::intptr_t LParam;
    // Whether both click handlers are assigned; without them the same click shows what the
    // component does by itself.
    bool Handlers;
    Events Expected;
};

// Clicks arrive as 1025, the callback number placed in the icon record, with the mouse message in
// LParam: 514 takes the left-click path, 517 the right-click path, and 512 neither.
const WndProcCase WndProcCases[] = {
    {"activation hides the application window", 28, 1, 0, true, {"showwindow 0"}},
    {"deactivation hides it too", 28, 0, 0, true, {"showwindow 0"}},
    {"left click runs the handler, then shows", 1025, 0, 514, true, {"onclick", "showwindow 1"}},
    {"left click without a handler still shows", 1025, 0, 514, false, {"showwindow 1"}},
    {"right click hands over the cursor position",
     1025,
     0,
     517,
     true,
     {"getcursorpos", "onrightclick 321 45 right noshift"}},
    {"right click without a handler asks for nothing", 1025, 0, 517, false, {}},
    {"other mouse messages are ignored", 1025, 0, 512, true, {}},
    {"the tip message applies the tooltip again", 1026, 0, 0, true, {"modify 'tip'"}},
};

class WindowProcedure : public TryIconTest, public ::testing::WithParamInterface<WndProcCase> {};

TEST_P(WindowProcedure, Reacts) {
    const WndProcCase& c = GetParam();
    comp->SetTryIconToolTip("tip");
    comp->SetTryIconActive(true);
    // Two different values, so a handler given x and y in the wrong order would be noticed.
    shell.Cursor = {321, 45};
    if (c.Handlers) {
        // The handlers write to the same list as the shell, so the order between a handler and the
        // shell calls around it is checked too. For a left click "onclick" has to come before
        // "showwindow 1".
        comp->TryIconOnClick = [this](TObject* sender) {
            EXPECT_EQ(sender, comp);
            events.push_back("onclick");
        };
        comp->TryIconOnRightClick = [this](TObject* sender, TMouseButton b, TShiftState s, int x, int y) {
            EXPECT_EQ(sender, comp);
            events.push_back("onrightclick " + std::to_string(x) + " " + std::to_string(y) +
                             (b == TMouseButton::mbRight ? " right" : " other") + (s.Empty() ? " noshift" : " shift"));
        };
    }
    Clear();
    ASSERT_TRUE(PostWindowMessage(comp->TryIconWindow(), c.Msg, c.WParam, c.LParam));
    Pump();
    EXPECT_EQ(events, c.Expected);
}

// Activation changes hide the application window only while the icon is
// active and the component is not being designed. The hidden window goes
// with the icon, so these reach the window procedure directly.
TEST_F(TryIconTest, ActivationChangesAreIgnoredWithoutAnActiveIcon) {
    const struct {
        const char* Name;
        std::function<void(TAboutComp&)> Setup;
    } rows[] = {
        {"icon switched off",
         [this](TAboutComp& c) {
             c.SetTryIconActive(true);
             // The handle is taken before switching off, because afterwards the component returns
             // null and there would be nothing to probe.
             THandle wnd = c.TryIconWindow();
             c.SetTryIconActive(false);
             EXPECT_FALSE(PostWindowMessage(wnd, 28, 1, 0));  // the hidden window is gone
             Pump();
         }},
        {"design mode, icon stored as active",
         [](TAboutComp& c) {
             c.SetDesigning(true);
             c.SetTryIconActive(true);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Undoes the previous row, as the component is shared. Leaving design mode first means the
        // switch-off that follows runs under the ordinary rules.
        comp->SetDesigning(false);
        comp->SetTryIconActive(false);
        row.Setup(*comp);
        Clear();
        // Sends both the activation and the deactivation, since with an active icon either one
        // hides the window.
        for (std::uintptr_t active : {1u, 0u}) {
            TMessage m{28, active, 0, 0};
            comp->TryIconWndProc(m);
        }
        Pump();
        EXPECT_EQ(events, Events{});
    }
}

INSTANTIATE_TEST_SUITE_P(TryIcon, WindowProcedure, ::testing::ValuesIn(WndProcCases), CaseName<WndProcCase>);

// The shell's TaskbarCreated: its notification area is new, so an active
// icon is added again with the image and tooltip of the moment, and the
// taskbar entry is left as it is. The message goes through the real hidden
// window where there is one; otherwise straight to the window procedure.
struct TaskbarCreatedCase {
    const char* Name;
    std::function<void(TAboutComp&)> Setup;
    std::string Message;  // the name whose registered number arrives
    Events Expected;
    bool AppVisible = false;
};

// The changes come after the icon went in, so an add made from values remembered at activation
// would show 'first' where 'later' is expected.
void ActivateThenChange(TAboutComp& c) {
    c.SetTryIconToolTip("first");
    c.SetTryIconActive(true);
    c.SetTryIconToolTip("later");
    TIcon other;
    other.SetData(SmallIcon());
    c.SetTryIcon(&other);
}

// None of the expected lists contains a style or show call: a new notification area concerns the
// icon only. With an empty tooltip the add is followed by the posted "modify ''", as it is when
// the icon is first switched on.
const TaskbarCreatedCase TaskbarCreatedCases[] = {
    {"active: added again as it is now", ActivateThenChange, "TaskbarCreated", {"add 'later'"}},
    {"active on a shown application window: added, window left alone",
     ActivateThenChange,
     "TaskbarCreated",
     {"add 'later'"},
     true},
    {"active, taskbar entry given back meanwhile: added, entry stays",
     [](TAboutComp& c) {
         ActivateThenChange(c);
         c.SetHideFromTaskBar(false);
     },
     "TaskbarCreated",
     {"add 'later'"},
     true},
    {"active with an empty tooltip: added, then the tip message modifies",
     Activate,
     "TaskbarCreated",
     {"add ''", "modify ''"}},
    {"active: another registered message is not it", ActivateThenChange, "TaskbarChanged", {}},
    {"inactive again",
     [](TAboutComp& c) {
         c.SetTryIconActive(true);
         c.SetTryIconActive(false);
     },
     "TaskbarCreated",
     {}},
    {"never active", Nothing, "TaskbarCreated", {}},
    {"design mode, active stored",
     [](TAboutComp& c) {
         c.SetDesigning(true);
         c.SetTryIconActive(true);
     },
     "TaskbarCreated",
     {}},
};

void PrintTo(const TaskbarCreatedCase& c, std::ostream* os) { *os << c.Name; }

class TaskbarCreated : public TryIconTest, public ::testing::WithParamInterface<TaskbarCreatedCase> {};

TEST_P(TaskbarCreated, AddsAnActiveIconAgain) {
    const TaskbarCreatedCase& c = GetParam();
    shell.Visible = c.AppVisible;
    c.Setup(*comp);
    Clear();
    // Taken after the setup has settled, so the comparison below covers only what the message
    // changed.
    const std::intptr_t style = shell.ExStyle;
    const bool visible = shell.Visible;
    TMessage m;
    m.Msg = RecordingShell::MessageNumber(c.Message);
    // Where the window exists the message takes the real route through the queue; the rows without
    // a window call the procedure themselves.
    if (comp->TryIconWindow()) {
        ASSERT_TRUE(PostWindowMessage(comp->TryIconWindow(), m.Msg, 0, 0));
        Pump();
    } else {
        comp->TryIconWndProc(m);
        Pump();
    }
    EXPECT_EQ(events, c.Expected);
    EXPECT_EQ(shell.ExStyle, style);
    EXPECT_EQ(shell.Visible, visible);
    // Rows that expect no call have no record to look at. For the others the first call is the
    // add, and its data has to match the current window and icon.
    if (!shell.Calls.empty() && shell.Calls[0].What == "add") {
        const os::NotifyIconData& d = shell.Calls[0].Data;
        EXPECT_EQ(d.hWnd, comp->TryIconWindow());
        EXPECT_TRUE(shell.Calls[0].WindowAlive);
        EXPECT_EQ(d.uFlags, 7u);
        EXPECT_EQ(d.uCallbackMessage, 1025u);
        EXPECT_EQ(d.hIcon, comp->TryIcon()->Handle());
    }
}

INSTANTIATE_TEST_SUITE_P(TryIcon, TaskbarCreated, ::testing::ValuesIn(TaskbarCreatedCases),
                         CaseName<TaskbarCreatedCase>);

TEST_F(TryIconTest, AsksForTheShellsMessageWhenTheIconGoesOn) {
    comp->SetTryIconActive(true);
    // The list is compared whole, so registering a second name or asking twice would fail as well.
    EXPECT_EQ(shell.Registered, (std::vector<std::string>{"TaskbarCreated"}));
}

// Switching the icon off must leave the program reachable: when an
// activation change hid the application window and no left click showed it
// since, it is shown again, unactivated and as it was (SW_SHOWNA, 8). A
// window that is shown at the time gets its new style hidden and shown again
// around the change.
TEST_F(TryIconTest, SwitchingOffShowsAnApplicationWindowTheIconHid) {
    struct Row {
        const char* Name;
        // The messages are sent in this order, so the last one decides whether the window is
        // hidden when the icon goes off.
        std::vector<std::pair<unsigned, std::intptr_t>> Before;  // message, LParam
        Events Expected;
    } rows[] = {
        {"no activation change", {}, {"setwindowlong 65536", "delete 'tip'"}},
        {"an activation change", {{28, 0}}, {"setwindowlong 65536", "showwindow 8", "delete 'tip'"}},
        {"a left click after it",
         {{28, 0}, {1025, 514}},
         {"showwindow 0", "setwindowlong 65536", "showwindow 8", "delete 'tip'"}},
        {"an activation change after a click",
         {{1025, 514}, {28, 0}},
         {"setwindowlong 65536", "showwindow 8", "delete 'tip'"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // A round can leave the window shown, which would change the calls of the next row.
        shell.Visible = false;
        comp->SetTryIconToolTip("tip");
        comp->SetTryIconActive(true);
        // These are only posted here; the pump inside Clear delivers them and then drops the calls
        // they cause.
        for (const auto& m : row.Before) ASSERT_TRUE(PostWindowMessage(comp->TryIconWindow(), m.first, 1, m.second));
        Clear();
        comp->SetTryIconActive(false);
        // After a left click the window is already visible, so its "showwindow 8" ends the
        // restyle. In the rows where it is still hidden, the same call is what brings it back.
        EXPECT_EQ(events, row.Expected);
        for (const RecordingShell::Call& c : shell.Calls)
            if (c.What == "showwindow") {
                EXPECT_EQ(c.Window, Application->Handle());
            }
        // Once shown, a second round starts afresh.
        Clear();
        Events again;
        // Builds the expected calls from the current visibility. A restyle ends with the window as
        // it was, so both calls below can be worked out before the component runs. For a window
        // that is not shown the list is just "setwindowlong 128", "add 'tip'", "setwindowlong
        // 65536", "delete 'tip'".
        auto restyle = [&](const std::string& style) {
            if (shell.Visible) again.push_back("showwindow 0");
            again.push_back("setwindowlong " + style);
            if (shell.Visible) again.push_back("showwindow 8");
        };
        restyle("128");
        again.push_back("add 'tip'");
        restyle("65536");
        again.push_back("delete 'tip'");
        comp->SetTryIconActive(true);
        comp->SetTryIconActive(false);
        EXPECT_EQ(events, again);
    }
}

// On Windows showing the application window on a left click activates the
// program, and the WM_ACTIVATEAPP that comes inside that ShowWindow hides it
// again: switching the icon off must still show it.
TEST_F(TryIconTest, AnActivationInsideTheClicksShowStillCounts) {
    comp->SetTryIconToolTip("tip");
    comp->SetTryIconActive(true);
    // Runs inside the shell's ShowWindow, so the window procedure is entered again while it is
    // still handling the click.
    shell.DuringShowWindow = [this](int command) {
        // Only the show made by the click starts an activation. The hide that follows is a
        // ShowWindow call too and must not start another one.
        if (command != SW_SHOWNORMAL) return;
        TMessage m;
        m.Msg = 28;
        m.WParam = 1;
        comp->TryIconWndProc(m);
    };
    Clear();
    ASSERT_TRUE(PostWindowMessage(comp->TryIconWindow(), 1025, 0, 514));
    Pump();
    // The hide comes second although the click's own call has not returned yet, so the component
    // has to end up remembering that the window is hidden.
    ASSERT_EQ(events, (Events{"showwindow 1", "showwindow 0"}));
    shell.DuringShowWindow = nullptr;
    events.clear();
    comp->SetTryIconActive(false);
    // No "showwindow 0" comes first, because the window is hidden when the style changes.
    EXPECT_EQ(events, (Events{"setwindowlong 65536", "showwindow 8", "delete 'tip'"}));
    EXPECT_TRUE(shell.Visible);
}

TEST_F(TryIconTest, AHandlerMaySwitchTheIconOff) {
    comp->SetTryIconActive(true);
    // Switching off here destroys the hidden window while its own message is still being handled.
    comp->TryIconOnRightClick = [this](TObject*, TMouseButton, TShiftState, int, int) {
        comp->SetTryIconActive(false);
    };
    Clear();
    ASSERT_TRUE(PostWindowMessage(comp->TryIconWindow(), 1025, 0, 517));
    Pump();
    // The cursor position is fetched before the handler runs. The tooltip is empty, but the modify
    // it posted at switch-on was already used up by Clear.
    EXPECT_EQ(events, (Events{"getcursorpos", "setwindowlong 65536", "delete ''"}));
    EXPECT_EQ(comp->TryIconWindow(), nullptr);
}

TEST_F(TryIconTest, DestructionRemovesAnActiveIconOnly) {
    struct Row {
        bool Designing, Active;
        Events Expected;
    } rows[] = {{false, true, {"delete 'tip'"}}, {false, false, {}}, {true, true, {}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Designing ? "designing " : "") + (row.Active ? "active" : "inactive"));
        // Each row has a component of its own on the shared shell. The one from the fixture is
        // inactive and adds no calls.
        auto* c = new TAboutComp(nullptr);
        c->SetShell(&shell);
        c->SetDesigning(row.Designing);
        c->SetTryIconToolTip("tip");
        c->SetTryIconActive(row.Active);
        // Saved before the delete so it can be probed afterwards; it is null in the rows where no
        // window was created.
        THandle wnd = c->TryIconWindow();
        Clear();
        delete c;
        EXPECT_EQ(events, row.Expected);
        if (wnd) {
            EXPECT_FALSE(PostWindowMessage(wnd, 0, 0, 0));
        }
    }
}

// ---- stored form data ----

RecordingShell* StoredShell = nullptr;

// Gets the recording shell before the stored values arrive.
class TTestAboutComp : public TAboutComp {
public:
    // The form reader creates the component itself, so a test cannot hand it a shell. Taking it
    // from StoredShell in the constructor has it there before the first property is set.
    explicit TTestAboutComp(TComponent* AOwner) : TAboutComp(AOwner) { SetShell(StoredShell); }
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

struct StoredCase {
    const char* Name;
    std::string Props;
    // Calls made while the properties are being set, before any posted message is delivered;
    // AfterLoop holds those that follow.
    Events WhileRead;
    Events AfterLoop;
    std::intptr_t FinalStyle;
};

// In the first row TryIconActive comes first, so the icon is added without image or tooltip. The
// image causes no call of its own, the tooltip sends a modify, and HideFromTaskBar = False then
// undoes the hiding that switching on had done. The message posted for the empty tooltip arrives
// last and by then carries 'Stored tip'.
const StoredCase StoredCases[] = {
    {"active with image and tooltip",
     "    TryIconActive = True\n    TryIcon.Data = {" + IconHex +
         "}\n    TryIconToolTip = 'Stored tip'\n    HideFromTaskBar = False\n",
     {"setwindowlong 128", "add ''", "modify 'Stored tip'", "setwindowlong 65536"},
     {"modify 'Stored tip'"},
     0x10000},
    {"active with image, no tooltip",
     "    TryIconActive = True\n    TryIcon.Data = {" + IconHex + "}\n    HideFromTaskBar = False\n",
     {"setwindowlong 128", "add ''", "setwindowlong 65536"},
     {"modify ''"},
     0x10000},
    {"active and hidden from the taskbar",
     "    TryIconActive = True\n    TryIcon.Data = {" + IconHex +
         "}\n    TryIconToolTip = 'Stored tip'\n    HideFromTaskBar = True\n",
     {"setwindowlong 128", "add ''", "modify 'Stored tip'"},
     {"modify 'Stored tip'"},
     0x80},
    {"only hidden from the taskbar",
     "    TryIconActive = False\n    HideFromTaskBar = True\n",
     {"setwindowlong 128"},
     {},
     0x80},
    {"both off", "    TryIconActive = False\n    HideFromTaskBar = False\n", {}, {}, 0},
};

class StoredData : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredData, AppliesInStoredOrder) {
    const StoredCase& c = GetParam();
    TAboutComp::Register();
    // The form text names its classes, so they are registered before it is read.
    RegisterClassInfo<TTestAboutComp>("TTestAboutComp", "TAboutComp");
    RegisterClassInfo<TTrayRoot>("TTrayRoot", "TComponent");
    Events events;
    RecordingShell shell;
    shell.Events = &events;
    // Has to be set before the form is read, because the component picks it up in its constructor.
    StoredShell = &shell;
    // Declared after the events and the shell, so it is destroyed before them, while calls made
    // during its destruction still have somewhere to go.
    TTrayRoot root(nullptr);
    TAboutComp* comp = nullptr;
    TFormBindings b;
    // Connects the name in the form text with the local pointer, which is filled in during
    // reading.
    b.Field("AboutComp", comp);
    ReadComponentRes(&root, StoredForm(c.Props), b);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(events, c.WhileRead);
    // Only the text list is emptied. shell.Calls keeps the calls made during reading, so index 1
    // below is still the add.
    events.clear();
    Pump();
    EXPECT_EQ(events, c.AfterLoop);
    EXPECT_EQ(shell.ExStyle, c.FinalStyle);
    if (comp->TryIconActive()) {
        // Added before the image was read; the last change carries it.
        EXPECT_EQ(shell.Calls[1].Data.hIcon, nullptr);
        // The last call is the modify delivered by the loop, after the image had been read.
        EXPECT_NE(shell.Calls.back().Data.hIcon, nullptr);
        EXPECT_EQ(comp->TryIcon()->Data(), SmallIcon());
    }
}

INSTANTIATE_TEST_SUITE_P(TryIcon, StoredData, ::testing::ValuesIn(StoredCases),
                         [](const ::testing::TestParamInfo<StoredCase>& info) {
                             std::string name;
                             for (const char* p = info.param.Name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(StoredDataDesign, ADesignedFormOnlyStores) {
    TAboutComp::Register();
    RegisterClassInfo<TTestAboutComp>("TTestAboutComp", "TAboutComp");
    RegisterClassInfo<TTrayRoot>("TTrayRoot", "TComponent");
    Events events;
    RecordingShell shell;
    shell.Events = &events;
    StoredShell = &shell;
    TTrayRoot root(nullptr);
    // Only the root is put into design mode, and before reading, so the test also shows that a
    // component read into it follows its state.
    root.SetDesigning(true);
    TAboutComp* comp = nullptr;
    TFormBindings b;
    b.Field("AboutComp", comp);
    ReadComponentRes(&root, StoredForm("    TryIconActive = True\n    HideFromTaskBar = True\n"), b);
    // Delivers anything that might have been posted, so the empty list also rules out a delayed
    // call.
    Pump();
    EXPECT_EQ(events, Events{});
    EXPECT_TRUE(comp->TryIconActive());
    EXPECT_TRUE(comp->HideFromTaskBar());
}

TEST(ProgramForm, KeepsTheIconAndTheTaskbarEntryOff) {
    // The form uses its own shell and not a recording one, so the checks read the component's
    // state instead of its calls.
    TMyMemory* form = new TMyMemory(nullptr);
    ASSERT_NE(form->AboutComp, nullptr);
    EXPECT_FALSE(form->AboutComp->TryIconActive());
    EXPECT_FALSE(form->AboutComp->HideFromTaskBar());
    EXPECT_EQ(form->AboutComp->TryIconWindow(), nullptr);
    delete form;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes its own options out of the arguments first, so the application sees only
    // the rest. The application has to be ready before the tests run, because they use its window
    // handle and message loop.
    Application->Initialize(argc, argv);
    return RUN_ALL_TESTS();
}
