// Titles of any make, through the guard into the running system's marks:
// each gives the mark "OnlyOne" + its first 20 characters, which titles
// agreeing there (letter case aside) share and all others do not.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "AboutComp/AboutComp.h"
#include "os/NamedMark.h"
#include "tests/os/RecordingGuardSystem.h"
#include "vcl/Forms.h"

namespace {

struct Started {
    bool Ended;
    std::string MarkName;
};

// One copy's check with a title, in a fresh application object, against the
// system's marks. A copy that runs on shows a (recorded) window captioned
// with its title; its reference stays until the test ends.
class Titles : public ::testing::Test {
protected:
    void SetUp() override { FSaved = Application; }
    void TearDown() override {
        for (os::MarkId id : FHeld) os::SystemMarks().Delete(id);
        Application = FSaved;
        for (TApplication* app : FApps) delete app;
    }
    Started Start(const std::string& title) {
        TApplication* app = new TApplication();
        FApps.push_back(app);
        Application = app;
        Application->SetTitle(title);
        CheckOnlyOne(os::SystemMarks(), FWindows);
        FHeld.push_back(os::SystemMarks().Find(OnlyOneAtomName));
        if (!app->Terminated()) FWindows.Open(title, false);
        return {app->Terminated(), OnlyOneAtomName};
    }

    GuardLog FLog;
    RecordingWindows FWindows{FLog, [] { return std::string(); }};
    std::vector<TApplication*> FApps;
    std::vector<os::MarkId> FHeld;
    TApplication* FSaved = nullptr;
};

const std::string Control = std::string("\x01\x02\t\n\r\x1b\x7f", 7);

TEST_F(Titles, AwkwardTitlesMakeMarksNamedByTheirFirst20Characters) {
    const std::vector<std::string> titles = {
        "/",
        "..",
        "../../../../etc/passwd",
        "/tmp/x/../../y",
        Control + "control",
        std::string(300, 'x'),
        std::string(300, '/'),
        "%2F%2e%2E",
        "C:\\Windows\\..\\x",
    };
    for (const std::string& t : titles) {
        SCOPED_TRACE(t);
        const Started s = Start(t);
        EXPECT_FALSE(s.Ended);
        EXPECT_EQ(s.MarkName, "OnlyOne" + t.substr(0, 20));
        EXPECT_NE(FHeld.back(), 0u);
    }
    // All different in their first 20 characters, so all different marks.
    std::set<os::MarkId> ids(FHeld.begin(), FHeld.end());
    EXPECT_EQ(ids.size(), titles.size());
}

TEST_F(Titles, TitlesAgreeingInTheirFirst20CharactersShareTheMark) {
    const std::string head = std::string(300, '/').substr(0, 20);
    ASSERT_FALSE(Start(std::string(300, '/')).Ended);
    EXPECT_TRUE(Start(head + "another tail").Ended);
    ASSERT_FALSE(Start(Control + "Shared Head 12").Ended);
    EXPECT_TRUE(Start(Control + "sHARED hEAD 12 and more").Ended);
    EXPECT_FALSE(Start(Control + "Shared Hexd 12").Ended);
    EXPECT_FALSE(Start(head.substr(0, 19)).Ended);
}

}  // namespace
