// An edit box's AutoSelect on the null backend, whose boxes keep whether
// their whole text is selected: the keyboard's focus selects the text, and
// text the program sets into the box then is selected too, until the user
// edits the box, clicks in it or leaves it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/Streaming.h"
#include "vcl/null/Private.h"

namespace {

// A form with two boxes whose OnActivate writes a proposal into the focused
// one, as the main window does.
class AutoSelect : public testing::Test {
public:
    AutoSelect() : form(new TForm(nullptr)) {
        box = Box(0);
        other = Box(1);
        box->SetText("0");
        form->OnActivate = [this](TObject*) { box->SetText("22497"); };
    }

    TEdit* Box(int tabOrder) {
        auto* e = new TEdit(form.get());
        e->SetParent(form.get());
        e->SetTabOrder(tabOrder);
        return e;
    }

    std::unique_ptr<TForm> form;
    TEdit* box = nullptr;
    TEdit* other = nullptr;
};

TEST_F(AutoSelect, TheProposalWrittenOnTheFirstActivationIsSelected) {
    form->Show();
    ASSERT_TRUE(box->Focused());
    EXPECT_EQ(box->Text(), String("22497"));
    EXPECT_TRUE(nullui::WholeTextSelected(box));
}

// What happens between the focus coming in and the program's text decides
// whether that text is selected.
TEST_F(AutoSelect, TextSetAfterTheUserTouchedTheBoxIsNotSelected) {
    const struct {
        const char* What;
        std::function<void(AutoSelect&)> Do;
        bool Selected;
    } cases[] = {
        {"nothing", [](AutoSelect&) {}, true},
        {"AutoSelect off", [](AutoSelect& t) { t.box->SetAutoSelect(false); }, false},
        {"an edit", [](AutoSelect& t) { t.box->TextEdited("01"); }, false},
        {"a click", [](AutoSelect& t) { t.box->Clicked(); }, false},
        {"the focus on the other box", [](AutoSelect& t) { t.other->SetFocus(); }, false},
        {"the focus away and back by Tab",
         [](AutoSelect& t) {
             t.other->SetFocus();
             t.form->SelectNext(t.other);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        form.reset(new TForm(nullptr));
        box = Box(0);
        other = Box(1);
        box->SetText("0");
        form->SelectNext(nullptr);
        ASSERT_TRUE(box->Focused());
        c.Do(*this);
        box->SetText("22497");
        EXPECT_EQ(nullui::WholeTextSelected(box), c.Selected);
    }
}

TEST_F(AutoSelect, TabRoundToTheFocusedBoxSelectsItsTextAgain) {
    auto* only = new TForm(nullptr);
    std::unique_ptr<TForm> owner(only);
    auto* alone = new TEdit(only);
    alone->SetParent(only);
    alone->SetText("100");
    only->Show();
    ASSERT_TRUE(nullui::WholeTextSelected(alone));
    alone->Clicked();
    alone->SetText("101");  // the caret at the start, nothing selected
    ASSERT_FALSE(nullui::WholeTextSelected(alone));
    only->SelectNext(alone);
    EXPECT_TRUE(alone->Focused());
    EXPECT_TRUE(nullui::WholeTextSelected(alone));
}

TEST(AutoSelectStored, IsReadFromTheFormData) {
    TForm form(nullptr);
    TEdit* box = nullptr;
    TFormBindings b;
    b.Field("Box", box);
    ReadComponentRes(&form, "object F: TForm\n  object Box: TEdit\n    AutoSelect = False\n  end\nend\n", b);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->AutoSelect());
    EXPECT_TRUE(TEdit(nullptr).AutoSelect());
}

}  // namespace
