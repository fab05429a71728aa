// The single-instance guard's steps, against a recording mark table and
// window search: which calls, in which order, with which names, and what
// the copy does with its title and its life.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AboutComp/AboutComp.h"
#include "main_window/MyMemory.h"
#include "tests/os/RecordingGuardSystem.h"
#include "vcl/Forms.h"
#include "vcl/Streaming.h"

namespace {

using Calls = std::vector<std::string>;

// Each test runs with an application object of its own (so Terminate seen
// by one test does not leak into the next) and the recording system.
class GuardTest : public ::testing::Test {
protected:
    // Puts the global Application aside for a fresh one and empties the global mark name, so that
    // a name left by an earlier test cannot be picked up by a release in this one.
    void SetUp() override {
        FSaved = Application;
        Application = FApp = new TApplication();
        OnlyOneAtomName[0] = '\0';
    }
    void TearDown() override {
        Application = FSaved;
        delete FApp;
    }

    // A component that uses the recording system.
    std::unique_ptr<TAboutComp> Guarded() {
        // With a null owner the unique_ptr is the sole owner, and a test decides when the
        // destructor runs. That destructor still uses the recorders, so the component must go
        // before the fixture does.
        auto comp = std::make_unique<TAboutComp>(nullptr);
        comp->SetGuardSystem(&FMarks, &FWindows);
        return comp;
    }
    // Neither wrapper passes a name: the check leaves it in the global OnlyOneAtomName, and the
    // release looks up whatever stands there.
    void Check() { CheckOnlyOne(FMarks, FWindows); }
    void Release() { ReleaseOnlyOne(FMarks); }

    GuardLog FLog;
    RecordingMarks FMarks{FLog, true};
    // The title is read when a search is logged, not at setup. This is how the expected "own title
    // 'destroy me'" proves that the copy had renamed itself before searching, so that it could not
    // find its own window.
    RecordingWindows FWindows{FLog, [] { return Application->Title(); }};
    TApplication* FApp = nullptr;
    TApplication* FSaved = nullptr;
};

struct CheckCase {
    const char* What;
    std::string Title;
    // Tells whether a found mark is proof enough of a running copy. If true, the mark ends the new
    // copy even without a window; if false, a window must bear it out, or the mark counts as
    // stale.
    bool LiveHoldersOnly;
    std::vector<std::string> OtherCopies;               // marks held elsewhere
    std::vector<std::pair<std::string, bool>> Windows;  // caption, minimised
    Calls Expected;
    bool Terminated;
    // "destroy me" stays on a copy told to terminate. A copy that runs on has its own title again,
    // also after a stale mark made it rename itself for the search.
    std::string TitleAfter;
};

// Its first 20 characters are "Memory watcher of th" and its first 30 "Memory watcher of the night
// sh", so the mark's cut and the search's cut give different strings. Must stay above CheckCases,
// which is built from it at start-up.
const std::string Long35 = "Memory watcher of the night shift 7";  // 35 characters

// When Find finds no mark, Add follows at once. Otherwise FindTopLevel looks for a whole caption:
// on a hit IsMinimised chooses Restore or Raise, on a miss HasCaptionHead runs if marks may be
// stale. Add comes last in each row, also for a copy that ends. In the 30-character row the window
// with the full title is opened first, yet the one captioned with just the 30 is restored.
// "Pelvorin's cousin" fails the head search because it differs from "Pelvorin" inside the first 20
// characters.
const CheckCase CheckCases[] = {
    {"no other copy",
     "Pelvorin",
     true,
     {},
     {{"Pelvorin", false}},
     {"Find OnlyOnePelvorin", "Add OnlyOnePelvorin"},
     false,
     "Pelvorin"},
    {"other copy's window raised",
     "Pelvorin",
     true,
     {"OnlyOnePelvorin"},
     {{"Pelvorin", false}},
     {"Find OnlyOnePelvorin", "FindTopLevel 'Pelvorin' (own title 'destroy me')", "IsMinimised Pelvorin",
      "Raise Pelvorin", "Add OnlyOnePelvorin"},
     true,
     "destroy me"},
    {"other copy's minimised window restored",
     "Pelvorin",
     true,
     {"OnlyOnePelvorin"},
     {{"Pelvorin", true}},
     {"Find OnlyOnePelvorin", "FindTopLevel 'Pelvorin' (own title 'destroy me')", "IsMinimised Pelvorin",
      "Restore Pelvorin", "Add OnlyOnePelvorin"},
     true,
     "destroy me"},
    {"live mark without a window still ends the copy",
     "Pelvorin",
     true,
     {"OnlyOnePelvorin"},
     {},
     {"Find OnlyOnePelvorin", "FindTopLevel 'Pelvorin' (own title 'destroy me')", "Add OnlyOnePelvorin"},
     true,
     "destroy me"},
    {"atom without a window is stale: the copy runs on",
     "Pelvorin",
     false,
     {"OnlyOnePelvorin"},
     {{"Pelvorin's cousin", false}},
     {"Find OnlyOnePelvorin", "FindTopLevel 'Pelvorin' (own title 'destroy me')", "HasCaptionHead 'Pelvorin' 20",
      "Add OnlyOnePelvorin"},
     false,
     "Pelvorin"},
    {"atom with a window of a title sharing the mark ends the copy",
     "Memory watcher of thE DAY",
     false,
     {"OnlyOneMemory watcher of th"},
     {{"MEMORY WATCHER OF THe night", false}},
     {"Find OnlyOneMemory watcher of th", "FindTopLevel 'Memory watcher of thE DAY' (own title 'destroy me')",
      "HasCaptionHead 'Memory watcher of th' 20", "Add OnlyOneMemory watcher of th"},
     true,
     "destroy me"},
    {"atom with a window ends the copy",
     "Pelvorin",
     false,
     {"OnlyOnePelvorin"},
     {{"Pelvorin", false}},
     {"Find OnlyOnePelvorin", "FindTopLevel 'Pelvorin' (own title 'destroy me')", "IsMinimised Pelvorin",
      "Raise Pelvorin", "Add OnlyOnePelvorin"},
     true,
     "destroy me"},
    {"name from the first 20 characters, search by the first 30",
     Long35,
     true,
     {"OnlyOneMemory watcher of th"},
     {{Long35, false}, {Long35.substr(0, 30), true}},
     {"Find OnlyOneMemory watcher of th", "FindTopLevel '" + Long35.substr(0, 30) + "' (own title 'destroy me')",
      "IsMinimised " + Long35.substr(0, 30), "Restore " + Long35.substr(0, 30), "Add OnlyOneMemory watcher of th"},
     true,
     "destroy me"},
    {"titles agreeing in 20 characters share the mark",
     "Memory watcher of thE DAY",
     true,
     {"OnlyOneMemory watcher of th"},
     {{"Memory watcher of thE DAY", false}},
     {"Find OnlyOneMemory watcher of th", "FindTopLevel 'Memory watcher of thE DAY' (own title 'destroy me')",
      "IsMinimised Memory watcher of thE DAY", "Raise Memory watcher of thE DAY", "Add OnlyOneMemory watcher of th"},
     true,
     "destroy me"},
    {"letter case aside",
     "PELVORIN",
     true,
     {"OnlyOnepelvorin"},
     {{"PELVORIN", false}},
     {"Find OnlyOnePELVORIN", "FindTopLevel 'PELVORIN' (own title 'destroy me')", "IsMinimised PELVORIN",
      "Raise PELVORIN", "Add OnlyOnePELVORIN"},
     true,
     "destroy me"},
    {"empty title", "", true, {}, {}, {"Find OnlyOne", "Add OnlyOne"}, false, ""},
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.What; }

class CheckOnlyOneTable : public GuardTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckOnlyOneTable, StepsInOrder) {
    const CheckCase& c = GetParam();
    FMarks.SetLiveHoldersOnly(c.LiveHoldersOnly);
    for (const auto& m : c.OtherCopies) FMarks.Hold(m);
    for (const auto& [caption, minimised] : c.Windows) FWindows.Open(caption, minimised);
    Application->SetTitle(c.Title);

    Check();

    EXPECT_EQ(FLog.Calls, c.Expected);
    EXPECT_EQ(Application->Terminated(), c.Terminated);
    EXPECT_EQ(Application->Title(), c.TitleAfter);
    // Built from the case's title, not the current one: a terminated copy is titled "destroy me"
    // by now, but its mark keeps the name made before the renaming.
    EXPECT_STREQ(OnlyOneAtomName, ("OnlyOne" + c.Title.substr(0, 20)).c_str());
    // The copy's own reference comes on top of those held elsewhere, even when it was told to end:
    // with one other copy the count is 2. In the "PELVORIN" row the two were added in different
    // letter case and still count as one mark.
    EXPECT_EQ(FMarks.Count(OnlyOneAtomName), static_cast<int>(c.OtherCopies.size()) + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckOnlyOneTable, ::testing::ValuesIn(CheckCases),
                         [](const ::testing::TestParamInfo<CheckCase>& info) {
                             // GoogleTest accepts just letters, digits and underscores here, so
                             // other characters become '_': "other copy's window raised" gives
                             // "other_copy_s_window_raised". Two cases must not end up with the
                             // same name. The cast keeps isalnum defined for characters that are
                             // negative as plain char.
                             std::string n;
                             for (char ch : std::string(info.param.What))
                                 n += std::isalnum((unsigned char)ch) ? ch : '_';
                             return n;
                         });

// A step that fails is passed over; the copy still marks itself.
struct FailureCase {
    const char* Failing;
    bool OtherCopy;
    Calls Expected;
    bool Terminated;
};

// A failed Find reads as no mark, so the copy runs on although another one holds it. A failed
// FindTopLevel reads as no window, which does not save the copy here because the mark counts as
// live. A failed Add does not end the copy.
const FailureCase FailureCases[] = {
    {"Find", true, {"Find OnlyOnePelvorin", "Add OnlyOnePelvorin"}, false},
    {"FindTopLevel",
     true,
     {"Find OnlyOnePelvorin", "FindTopLevel 'Pelvorin' (own title 'destroy me')", "Add OnlyOnePelvorin"},
     true},
    {"Add", false, {"Find OnlyOnePelvorin", "Add OnlyOnePelvorin"}, false},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Failing << " fails"; }

class CheckOnlyOneFailures : public GuardTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CheckOnlyOneFailures, NextStepStillRuns) {
    const FailureCase& c = GetParam();
    if (c.OtherCopy) FMarks.Hold("OnlyOnePelvorin");
    FWindows.Open("Pelvorin", false);
    FLog.Failing.insert(c.Failing);
    Application->SetTitle("Pelvorin");
    EXPECT_NO_THROW(Check());
    EXPECT_EQ(FLog.Calls, c.Expected);
    EXPECT_EQ(Application->Terminated(), c.Terminated);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckOnlyOneFailures, ::testing::ValuesIn(FailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.Failing);
                         });

// With marks that may be stale and no window open, the exact search misses and the head search is
// asked. Its failure leaves the question open and the copy ends, whereas a plain no, as in the
// stale row of CheckCases, lets it run on.
TEST_F(GuardTest, FailedHeadSearchStillEndsTheCopy) {
    FMarks.SetLiveHoldersOnly(false);
    FMarks.Hold("OnlyOnePelvorin");
    FLog.Failing = {"HasCaptionHead"};
    Application->SetTitle("Pelvorin");
    EXPECT_NO_THROW(Check());
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(FMarks.Count("OnlyOnePelvorin"), 2);
}

TEST_F(GuardTest, ReleaseDeletesTheMarkOnce) {
    Application->SetTitle("Pelvorin");
    Check();
    FLog.Calls.clear();
    Release();
    EXPECT_EQ(FLog.Calls, (Calls{"Find OnlyOnePelvorin", "Delete 1"}));
    EXPECT_EQ(FMarks.Count("OnlyOnePelvorin"), 0);
}

TEST_F(GuardTest, ReleaseOfAMissingMarkDeletesNothing) {
    std::snprintf(OnlyOneAtomName, OnlyOneAtomNameSize, "OnlyOneGone");
    Release();
    EXPECT_EQ(FLog.Calls, (Calls{"Find OnlyOneGone"}));
}

TEST_F(GuardTest, ReleaseSwallowsFailures) {
    FMarks.Hold("OnlyOnePelvorin");
    std::snprintf(OnlyOneAtomName, OnlyOneAtomNameSize, "OnlyOnePelvorin");
    FLog.Failing = {"Delete"};
    EXPECT_NO_THROW(Release());
    FLog.Failing = {"Find"};
    EXPECT_NO_THROW(Release());
    // A failing call is logged before it fails, so the list shows one full release with a failing
    // Delete and then one that stops at its failing Find.
    EXPECT_EQ(FLog.Calls, (Calls{"Find OnlyOnePelvorin", "Delete 1", "Find OnlyOnePelvorin"}));
}

// ---- wiring into the component ----

TEST_F(GuardTest, ComponentChecksOnLoadedAndReleasesOnDestruction) {
    Application->SetTitle("Pelvorin");
    auto comp = Guarded();
    comp->SetOnlyOne(true);
    comp->Loaded();
    EXPECT_EQ(FLog.Calls, (Calls{"Find OnlyOnePelvorin", "Add OnlyOnePelvorin"}));
    comp.reset();
    EXPECT_EQ(FLog.Calls, (Calls{"Find OnlyOnePelvorin", "Add OnlyOnePelvorin", "Find OnlyOnePelvorin", "Delete 1"}));
    EXPECT_EQ(FMarks.Count("OnlyOnePelvorin"), 0);
}

// Settings under which the component leaves the marks alone; Designing wins over OnlyOne when both
// are true.
struct GateCase {
    const char* What;
    bool OnlyOne;
    bool Designing;
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.What; }

class GuardGate : public GuardTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GuardGate, TouchesNoMark) {
    FMarks.Hold("OnlyOnePelvorin");
    // With a held mark and its name in place, a release that slipped past the gate would find
    // something to delete, and the count below would drop from 1 to 0.
    std::snprintf(OnlyOneAtomName, OnlyOneAtomNameSize, "OnlyOnePelvorin");
    Application->SetTitle("Pelvorin");
    auto comp = Guarded();
    comp->SetOnlyOne(GetParam().OnlyOne);
    comp->SetDesigning(GetParam().Designing);
    comp->Loaded();
    comp.reset();
    EXPECT_TRUE(FLog.Calls.empty());
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(FMarks.Count("OnlyOnePelvorin"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, GuardGate,
                         ::testing::Values(GateCase{"OnlyOneFalse", false, false}, GateCase{"Designing", true, true},
                                           GateCase{"DesigningOnlyOneFalse", false, true}),
                         [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.What); });

// Two copies, one after the other, in one process: the second finds the
// first, is told to terminate and still drops its own reference on the way
// out; once both are gone the mark is too.
TEST_F(GuardTest, EveryCopyDropsItsOwnReference) {
    // Stands for the first copy's window. The first check finds no mark and so does not search for
    // it; the second check does.
    FWindows.Open("Pelvorin", false);
    Application->SetTitle("Pelvorin");
    auto first = Guarded();
    first->SetOnlyOne(true);
    first->Loaded();
    ASSERT_FALSE(Application->Terminated());

    // Another application object plays the second process, so its Terminate leaves FApp untouched.
    // The mark name is still one global for both, which works because the titles are the same.
    TApplication second;
    Application = &second;
    Application->SetTitle("Pelvorin");
    auto copy = Guarded();
    copy->SetOnlyOne(true);
    copy->Loaded();
    EXPECT_TRUE(second.Terminated());
    EXPECT_EQ(FMarks.Count("OnlyOnePelvorin"), 2);
    copy.reset();
    // Restored before `second` goes out of scope, so that the first copy's release and TearDown
    // find a live object in the global.
    Application = FApp;
    EXPECT_EQ(FMarks.Count("OnlyOnePelvorin"), 1);
    first.reset();
    EXPECT_EQ(FMarks.Count("OnlyOnePelvorin"), 0);
}

// Stored form data sets OnlyOne; Loaded runs after every value is read. The
// stored component is made by the reader: its class here takes the
// recording system in its constructor.
RecordingMarks* StoredMarks = nullptr;
RecordingWindows* StoredWindows = nullptr;

class TGuardedAboutComp : public TAboutComp {
public:
    // Runs during construction, ahead of Loaded, so the check already meets the recorders.
    // StoredMarks and StoredWindows must therefore be set before the reader starts.
    explicit TGuardedAboutComp(TComponent* AOwner) : TAboutComp(AOwner) { SetGuardSystem(StoredMarks, StoredWindows); }
};

class TGuardHost : public TComponent {
public:
    using TComponent::TComponent;
    TAboutComp* AboutComp = nullptr;
};

TEST_F(GuardTest, StoredOnlyOneRunsTheCheckFromLoaded) {
    TAboutComp::Register();
    RegisterClassInfo<TGuardedAboutComp>("TGuardedAboutComp", "TAboutComp");
    RegisterClassInfo<TGuardHost>("TGuardHost", "TComponent");
    StoredMarks = &FMarks;
    StoredWindows = &FWindows;
    Application->SetTitle("Stored");
    FMarks.Hold("OnlyOneStored");
    // Minimised, so that the restore done by the check is visible below as a change of state.
    FWindows.Open("Stored", true);
    {
        TGuardHost host(nullptr);
        TFormBindings b;
        b.Field("AboutComp", host.AboutComp);
        ReadComponentRes(&host,
                         "object Host: TGuardHost\n"
                         "  object AboutComp: TGuardedAboutComp\n"
                         "    OnlyOne = True\n"
                         "  end\n"
                         "end\n",
                         b);
        ASSERT_NE(host.AboutComp, nullptr);
        EXPECT_TRUE(host.AboutComp->OnlyOne());
        EXPECT_TRUE(Application->Terminated());
        EXPECT_FALSE(FWindows.Minimised("Stored"));
        EXPECT_EQ(FMarks.Count("OnlyOneStored"), 2);
    }
    StoredMarks = nullptr;
    StoredWindows = nullptr;
}

// The program's own form has the guard but keeps it switched off: the
// running system's marks get none under its title.
TEST(ProgramForm, KeepsOnlyOneOffAndTouchesNoMark) {
    Application->SetTitle("Program form guard");
    // The name the guard would use. The title has 18 characters, so the cut at 20 leaves it whole.
    const std::string name = "OnlyOne" + Application->Title().substr(0, 20);
    // Must be free beforehand, or the lookup during the form's life could not tell whose mark it
    // saw.
    ASSERT_EQ(os::SystemMarks().Find(name), 0u);
    {
        TMyMemory form(nullptr);
        ASSERT_NE(form.AboutComp, nullptr);
        EXPECT_FALSE(form.AboutComp->OnlyOne());
        EXPECT_EQ(os::SystemMarks().Find(name), 0u);
    }
    Application->SetTitle("");
}

}  // namespace
