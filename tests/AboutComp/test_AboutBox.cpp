// The about box as built by TAboutComp::ShowAbout, on the real UI backend:
// its window, controls and texts, read while it is open, and what it leaves
// behind.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "AboutComp/AboutComp.h"
#include "main_window/MyMemory.h"
#include "tests/AboutComp/AboutBoxHarness.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

namespace {

using aboutharness::FindBox;
using aboutharness::ShowAboutAnd;

// Each test opens the modal box through the harness, whose timer runs the test's checks inside the
// box's modal loop and then closes it. If those checks never ran, nothing in them could fail, so
// the tests insist on the harness returning true. The box is found again among the owner form's
// components, which is why the component gets a form as its owner.
class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        owner.reset(new TForm(nullptr));
        comp = new TAboutComp(owner.get());
        comp->SetProduct("Pelvorin");
        comp->SetVersion("1.0a");
    }

    // The caption of the information line at `top` in the open box.
    static String LineAt(TForm* box, int top) {
        // The box's sole control is the panel that holds the rest. Information lines sit 8 from
        // its left and the heading 38, so the left edge keeps the heading out of the search.
        auto* panel = static_cast<TWinControl*>(box->Controls(0));
        for (int i = 0; i < panel->ControlCount(); ++i) {
            auto* label = dynamic_cast<TLabel*>(panel->Controls(i));
            if (label && label->Left() == 8 && label->Top() == top) return label->Caption();
        }
        // An empty string could not stand for a missing line, since an empty property can give an
        // empty caption, as the line at 60 does in the information lines test.
        return "<no line at " + std::to_string(top) + ">";
    }

    std::unique_ptr<TForm> owner;
    TAboutComp* comp = nullptr;
};

TEST_F(AboutBox, TheWindow) {
    ASSERT_TRUE(ShowAboutAnd(comp, owner.get(), [](TForm* box) {
        EXPECT_EQ(box->Caption(), "About");
        EXPECT_EQ(box->ClientWidth(), 265);
        EXPECT_EQ(box->ClientHeight(), 258);
        EXPECT_EQ(box->Color(), clGray);
        EXPECT_TRUE(box->BorderStyle() == TBorderStyle::bsSingle);
        EXPECT_TRUE(box->BorderIcons() == TBorderIcons{TBorderIcon::biSystemMenu});
        EXPECT_TRUE(box->Position() == TPosition::poScreenCenter);
        EXPECT_EQ(box->Font()->Name(), "Lucida Console");
        EXPECT_EQ(box->Font()->Size(), 10);
        EXPECT_EQ(box->Font()->Color(), clWhite);
        EXPECT_EQ(box->Font()->Charset(), ANSI_CHARSET);
        EXPECT_TRUE(box->Font()->Style().Empty());
        // The client size above belongs to the 96 dpi layout; at another resolution the box would
        // scale and those numbers would not hold.
        EXPECT_EQ(box->PixelsPerInch(), 96);
    }));
}

TEST_F(AboutBox, TheControlsInPaintingOrder) {
    ASSERT_TRUE(ShowAboutAnd(comp, owner.get(), [](TForm* box) {
        // A failed ASSERT returns from this lambda alone; the harness still closes the box, so
        // ShowAbout can return and the tests go on.
        ASSERT_EQ(box->ControlCount(), 1);
        auto* panel = dynamic_cast<TPanel*>(box->Controls(0));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->Left(), 0);
        EXPECT_EQ(panel->Top(), 0);
        EXPECT_EQ(panel->Width(), 265);
        EXPECT_EQ(panel->Height(), 258);
        EXPECT_EQ(panel->Color(), clGray);
        // 3 bands, the square, 16 dots, the heading, 9 lines.
        ASSERT_EQ(panel->ControlCount(), 30);

        // Top and height of each band. They join without a gap, 0 + 127 = 127 and 127 + 68 = 195,
        // and the last ends at 195 + 65 = 260, past the panel's 258. The width of 266 is likewise
        // one more than the panel's.
        const int bands[3][2] = {{0, 127}, {127, 68}, {195, 65}};
        for (int i = 0; i < 3; ++i) {
            auto* band = dynamic_cast<TShape*>(panel->Controls(i));
            ASSERT_NE(band, nullptr);
            EXPECT_TRUE(band->Shape() == TShapeType::stRectangle);
            EXPECT_EQ(band->Left(), 0);
            EXPECT_EQ(band->Top(), bands[i][0]);
            EXPECT_EQ(band->Width(), 266);
            EXPECT_EQ(band->Height(), bands[i][1]);
            EXPECT_EQ(band->Brush()->Color(), clSilver);
            EXPECT_TRUE(band->Pen()->Style() == TPenStyle::psClear);
        }

        // Index 3 puts the square above the bands and beneath the dots, since later controls paint
        // over earlier ones. It spans 6 to 36 across and 6 to 35 down, which encloses the dots,
        // whose pixels run from 8 to 33.
        auto* square = dynamic_cast<TShape*>(panel->Controls(3));
        ASSERT_NE(square, nullptr);
        EXPECT_TRUE(square->Shape() == TShapeType::stRectangle);
        EXPECT_EQ(square->Left(), 6);
        EXPECT_EQ(square->Top(), 6);
        EXPECT_EQ(square->Width(), 31);
        EXPECT_EQ(square->Height(), 30);
        // A TColor holds blue in its high byte and red in its low one, so this is red 01, green
        // 66, blue FE.
        EXPECT_EQ(square->Brush()->Color(), 0xFE6601);
        EXPECT_EQ(square->Pen()->Color(), clBlack);
        EXPECT_TRUE(square->Pen()->Style() == TPenStyle::psSolid);
        EXPECT_EQ(square->Pen()->Width(), 1);

        const TColor B = clBlue, A = 0xFF8000;
        // The dots form a 4 by 4 grid with a step of 7 from 8 to 29, made as an inward spiral:
        // from the bottom right corner up, left along the top, down, right along the bottom, then
        // the inner four. The order is part of the check, because dot i must be control 4 + i.
        const struct {
            int left, top;
            TColor brush;
        } dots[16] = {{29, 29, B}, {29, 22, A}, {29, 15, A}, {29, 8, A}, {22, 8, A},  {15, 8, A},
                      {8, 8, B},   {8, 15, B},  {8, 22, B},  {8, 29, A}, {15, 29, B}, {22, 29, B},
                      {22, 22, B}, {15, 22, A}, {15, 15, B}, {22, 15, A}};
        for (int i = 0; i < 16; ++i) {
            auto* dot = dynamic_cast<TShape*>(panel->Controls(4 + i));
            ASSERT_NE(dot, nullptr) << "dot " << i;
            EXPECT_TRUE(dot->Shape() == TShapeType::stCircle) << "dot " << i;
            EXPECT_EQ(dot->Left(), dots[i].left) << "dot " << i;
            EXPECT_EQ(dot->Top(), dots[i].top) << "dot " << i;
            EXPECT_EQ(dot->Width(), 5) << "dot " << i;
            EXPECT_EQ(dot->Height(), 5) << "dot " << i;
            EXPECT_EQ(dot->Brush()->Color(), dots[i].brush) << "dot " << i;
            EXPECT_EQ(dot->Pen()->Color(), clNavy) << "dot " << i;
        }

        auto* heading = dynamic_cast<TLabel*>(panel->Controls(20));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->Caption(), "Memory Watch");
        EXPECT_EQ(heading->Left(), 38);
        EXPECT_EQ(heading->Top(), 1);
        EXPECT_EQ(heading->Font()->Name(), "Roman");
        EXPECT_EQ(heading->Font()->Size(), 24);
        EXPECT_EQ(heading->Font()->Color(), clNavy);
        EXPECT_TRUE(heading->Font()->Style() == (TFontStyles{TFontStyle::fsBold, TFontStyle::fsItalic}));
        EXPECT_TRUE(heading->Transparent());
        EXPECT_EQ(heading->Color(), clGray);
        // Sized to its text, which fits beside the logo.
        const TSize extent = TextExtent(*heading->Font(), heading->Caption());
        // Measured at run time instead of compared with a number, because the extent depends on
        // the fonts the system has.
        EXPECT_EQ(heading->Width(), extent.cx);
        EXPECT_EQ(heading->Height(), extent.cy);
        EXPECT_LE(heading->Width(), 239);

        for (int i = 21; i < 30; ++i) {
            auto* line = dynamic_cast<TLabel*>(panel->Controls(i));
            ASSERT_NE(line, nullptr) << "line " << i - 21;
            EXPECT_EQ(line->Left(), 8);
            EXPECT_EQ(line->Font()->Name(), "Arial");
            EXPECT_EQ(line->Font()->Size(), 10);
            EXPECT_EQ(line->Font()->Color(), clWindowText);
            EXPECT_TRUE(line->Font()->Style().Empty());
            EXPECT_TRUE(line->Transparent());
            EXPECT_EQ(line->Color(), clGray);
            EXPECT_TRUE(line->AutoSize());
            EXPECT_EQ(line->Width(), TextExtent(*line->Font(), line->Caption()).cx);
        }
    }));
}

TEST_F(AboutBox, TheInformationLinesShowTheProperties) {
    comp->SetTaraOras("Brevania - Vellmar");
    // Empty here, as is Comments below: the address line stays in place with no text, while the
    // comments line keeps its label.
    comp->SetAdresa("");
    comp->SetTelefon("+00 555 0142");
    comp->SetEMail("hello@pelvorin.example");
    comp->SetWeb("www.pelvorin.example");
    comp->SetCopyright("(c) 2026 Pelvorin Works");
    comp->SetComments("");
    ASSERT_TRUE(ShowAboutAnd(comp, owner.get(), [](TForm* box) {
        const struct {
            int top;
            const char* caption;
        } lines[] = {
            {44, "Brevania - Vellmar"},
            {60, ""},
            {76, "Tel/Fax : +00 555 0142"},
            {92, "EMail : hello@pelvorin.example"},
            {108, "Web  : www.pelvorin.example"},
            {130, "Product : Pelvorin"},
            {146, "Version : 1.0a"},
            {162, "Copyright : (c) 2026 Pelvorin Works"},
            {178, "Comments : "},
        };
        for (const auto& l : lines) EXPECT_EQ(LineAt(box, l.top), l.caption) << "line at " << l.top;
    }));
}

TEST_F(AboutBox, LongValuesRunPastTheRightEdge) {
    const String longWeb(80, 'w');
    comp->SetWeb(longWeb);
    ASSERT_TRUE(ShowAboutAnd(comp, owner.get(), [&](TForm* box) {
        EXPECT_EQ(LineAt(box, 108), "Web  : " + longWeb);
        auto* panel = static_cast<TWinControl*>(box->Controls(0));
        // The lines start at control 21, so 25 is the fifth one, at top 108, the same that LineAt
        // read.
        auto* line = static_cast<TLabel*>(panel->Controls(25));
        EXPECT_GT(line->Left() + line->Width(), box->ClientWidth());
        EXPECT_EQ(box->ClientWidth(), 265);
    }));
}

TEST_F(AboutBox, ChangedPropertiesShowInTheNextBox) {
    String product, version;
    // Copies the captions out while the box exists; they are compared after it has closed.
    auto read = [&](TForm* box) {
        product = LineAt(box, 130);
        version = LineAt(box, 146);
    };
    ASSERT_TRUE(ShowAboutAnd(comp, owner.get(), read));
    EXPECT_EQ(product, "Product : Pelvorin");
    EXPECT_EQ(version, "Version : 1.0a");
    comp->SetProduct("Pelvorin Lite");
    comp->SetVersion("2.5");
    ASSERT_TRUE(ShowAboutAnd(comp, owner.get(), read));
    EXPECT_EQ(product, "Product : Pelvorin Lite");
    EXPECT_EQ(version, "Version : 2.5");
}

TEST_F(AboutBox, LeavesTheKeyAndTheHeadingAndNoBox) {
    // Values that ShowAbout must overwrite; without them the checks after the box could pass on
    // what was there before.
    comp->SetCheia(sapte);
    comp->SetStringCript("something else");
    // Counted before the harness adds its timer to the same owner. The timer is deleted before the
    // harness returns, so an equal count means that the box is gone as well.
    const int components = owner->ComponentCount();
    ASSERT_TRUE(ShowAboutAnd(comp, owner.get(), [](TForm*) {}));
    EXPECT_EQ(comp->Cheia(), patru);
    EXPECT_EQ(comp->StringCript(), "Memory Watch");
    EXPECT_EQ(FindBox(owner.get()), nullptr);
    EXPECT_EQ(owner->ComponentCount(), components);
}

// As a dialog box: Escape closes it; Escape with a modifier, or another key,
// does not, and a form that is not modal takes no Escape.
TEST_F(AboutBox, EscapeAloneClosesTheBox) {
    const struct {
        unsigned Key;
        TShiftState Shift;
        bool Closes;
    } keys[] = {{VK_ESCAPE, {TShiftKey::ssShift}, false},
                {VK_ESCAPE, {TShiftKey::ssCtrl}, false},
                {'A', {}, false},
                {VK_ESCAPE, {}, true}};
    for (const auto& k : keys) {
        bool took = false;
        TModalResult result = mrNone;
        ASSERT_TRUE(ShowAboutAnd(
            comp, owner.get(),
            [&](TForm* box) {
                took = box->KeyDown(k.Key, k.Shift);
                // Read before the closing step runs, since closing a modal form sets a result as
                // well.
                result = box->ModalResult();
            },
            [](TForm* box) {
                // A box that took Escape already has its result and is on its way out. For the
                // other keys it must be closed here, or ShowAbout would not return.
                if (box->ModalResult() == mrNone) box->Close();
            }));
        EXPECT_EQ(took, k.Closes) << k.Key;
        EXPECT_EQ(result, k.Closes ? mrCancel : mrNone) << k.Key;
        EXPECT_EQ(FindBox(owner.get()), nullptr);
    }
    // Shown without a modal loop, a form must leave Escape alone and stay open.
    owner->Show();
    EXPECT_FALSE(owner->KeyDown(VK_ESCAPE, {}));
    EXPECT_TRUE(owner->Visible());
    owner->Hide();
}

// Repeats the whole cycle on one component, so that anything an opening leaves changed, such as
// the heading text, would show in a later round.
TEST_F(AboutBox, OpensAgainAfterEveryClose) {
    for (int i = 0; i < 5; ++i) {
        String heading;
        ASSERT_TRUE(ShowAboutAnd(comp, owner.get(),
                                 [&](TForm* box) {
                                     auto* panel = static_cast<TWinControl*>(box->Controls(0));
                                     heading = static_cast<TLabel*>(panel->Controls(20))->Caption();
                                 }))
            << "opening " << i;
        EXPECT_EQ(heading, "Memory Watch") << "opening " << i;
        EXPECT_EQ(FindBox(owner.get()), nullptr);
    }
}

TEST(AboutCommand, TheMenuEndsWithASeparatorAndAbout) {
    std::unique_ptr<TMyMemory> form(new TMyMemory(nullptr));
    TMenuItem* items = form->PopupMenu1->Items();
    ASSERT_EQ(items->Count(), 4);
    const char* captions[] = {"On Top", "Normal", "-", "About"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(items->Items(i)->Caption(), captions[i]) << "item " << i;
    EXPECT_EQ(items->Items(2), form->N1);
    // A caption of a single hyphen is what makes a VCL menu item a separator line.
    EXPECT_TRUE(form->N1->IsLine());
    EXPECT_FALSE(form->N1->OnClick);
    EXPECT_EQ(items->Items(3), form->About1);
}

TEST(AboutCommand, AboutOpensTheComponentsBox) {
    std::unique_ptr<TMyMemory> form(new TMyMemory(nullptr));
    form->AboutComp->SetProduct("Pelvorin from the menu");
    String product;
    // Goes through the menu item rather than ShowAbout. Click returns after the box has closed,
    // and the form serves as the owner to search, so the box must be among its components.
    EXPECT_TRUE(aboutharness::OpenAboutAnd(
        form.get(), [&] { form->About1->Click(); },
        [&](TForm* box) {
            auto* panel = static_cast<TWinControl*>(box->Controls(0));
            product = static_cast<TLabel*>(panel->Controls(26))->Caption();
        },
        [](TForm* box) { box->Close(); }));
    EXPECT_EQ(product, "Product : Pelvorin from the menu");
    EXPECT_EQ(FindBox(form.get()), nullptr);
}

TEST(AboutCommand, TheMainWindowKeepsRefreshingBehindTheBox) {
    std::unique_ptr<TMyMemory> form(new TMyMemory(nullptr));
    // A known title, so that the different text checked at the end can be put down to a tick of
    // the timer.
    Application->SetTitle("Pelvorin");
    String figure, title;
    EXPECT_TRUE(aboutharness::OpenAboutAnd(
        form.get(), [&] { form->About1->Click(); },
        [&](TForm*) {
            // The main window's timer ticks every 500 ms; wait (at most a
            // few seconds) for a tick handled by the box's modal loop.
            for (int i = 0; i < 300 && form->Label1->Caption() == "-"; ++i) {
                // This code runs inside a timer event of the box's loop, so messages have to be
                // handled here or no tick would arrive. The wait is at most 300 rounds of 10 ms,
                // about 3 seconds plus handling, against a tick every 500 ms.
                Application->ProcessMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            figure = form->Label1->Caption();
            title = Application->Title();
        },
        [](TForm* box) { box->Close(); }));
    // A search with rfind from position 0 can match only at the start, so this tests for the
    // prefix; the figure after it varies with the machine.
    EXPECT_EQ(figure.rfind("Total Memory  : ", 0), 0u) << figure;
    EXPECT_EQ(title, "Ridi Zur : " + IntToStr(form->AboutComp->FreeMemory()) + " Mb");
}

}  // namespace
