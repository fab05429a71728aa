// Scaling a layout from the pixels per inch it was made for: the rounding,
// and what a form's scaling moves (positions, client size, controls' bounds
// and font heights, fonts that follow their parent's) and what it leaves.
#include <gtest/gtest.h>

#include <climits>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/Streaming.h"

namespace {

TEST(MulDivRound, RoundsHalfAwayFromZero) {
    const struct {
        int Number, Numerator, Denominator, Result;
    } cases[] = {
        {207, 144, 96, 311},
        {112, 144, 96, 168},
        {-13, 144, 96, -20},
        {13, 144, 96, 20},
        {-11, 144, 96, -17},
        {5, 144, 96, 8},
        {-5, 144, 96, -8},
        {27, 144, 96, 41},
        {0, 144, 96, 0},
        {2, 1, 3, 1},
        {1, 1, 3, 0},
        {-2, 1, 3, -1},
        {3, -2, 4, -2},
        {-3, 2, -4, 2},
        {311, 96, 144, 207},
        // A quotient beyond the int range takes its end; a denominator of
        // INT_MIN has no int magnitude, the 64-bit one is used.
        {2000000000, 3, 2, INT_MAX},
        {-2000000000, 3, 2, INT_MIN},
        {INT_MIN, -1, 1, INT_MAX},
        {INT_MAX, INT_MAX, 1, INT_MAX},
        {1, 1, INT_MIN, 0},
        {INT_MIN, 1, INT_MIN, 1},
        {INT_MIN, -1, INT_MIN, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MulDivRound(c.Number, c.Numerator, c.Denominator), c.Result)
            << c.Number << " * " << c.Numerator << " / " << c.Denominator;
    }
    // The product is formed in 64 bits: only the quotient needs to fit.
    EXPECT_EQ(MulDivRound(2000000000, 96, 144), 1333333333);
}

// Sizes and font heights at the ends of the int range, set in code: the
// frame added or taken away and the conversion between points and pixels
// take the range's end where the exact result leaves it, and never wrap.
TEST(ExtremeValues, FormSizeWithItsFrameStaysInRange) {
    TForm form(nullptr);
    form.SetClientWidth(INT_MAX);
    form.SetClientHeight(INT_MAX);
    EXPECT_EQ(form.Width(), INT_MAX);
    EXPECT_EQ(form.Height(), INT_MAX);
    form.SetBounds(0, 0, INT_MIN, INT_MIN);
    EXPECT_EQ(form.ClientWidth(), INT_MIN);
    EXPECT_EQ(form.ClientHeight(), INT_MIN);
}

TEST(ExtremeValues, FontSizeAndHeightStayInRange) {
    TFont font;
    font.SetSize(INT_MAX);
    EXPECT_EQ(font.Height(), INT_MIN);
    font.SetSize(INT_MIN);
    EXPECT_EQ(font.Height(), INT_MAX);
    font.SetHeight(INT_MIN);
    EXPECT_EQ(font.Size(), 1610612736);  // 2^31 * 72 / 96
    font.SetHeight(INT_MAX);
    EXPECT_EQ(font.Size(), 1610612735);
}

class FormScaling : public testing::Test {
protected:
    FormScaling() : form(new TForm(nullptr)) {}
    ~FormScaling() override { delete form; }

    void Read(const String& ppi) {
        b.Field("Panel1", panel);
        b.Field("Label1", label);
        b.Field("Edit1", edit);
        ReadComponentRes(form, R"(object F: TForm
  Left = 100
  Top = 51
  ClientHeight = 112
  ClientWidth = 207
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
)" + ppi + R"(
  object Panel1: TPanel
    Left = 3
    Top = 5
    Width = 201
    Height = 97
    object Label1: TLabel
      Left = 8
      Top = 27
      Caption = 'Try to free  :'
      Font.Height = -13
      Font.Name = 'Courier New'
      ParentFont = False
    end
    object Edit1: TEdit
      Left = 128
      Top = 86
      Width = 33
      Height = 17
      AutoSize = False
    end
  end
end
)",
                         b);
    }

    TForm* form;
    TFormBindings b;
    TPanel* panel = nullptr;
    TLabel* label = nullptr;
    TEdit* edit = nullptr;
};

TEST_F(FormScaling, ChangeScaleMovesEveryLengthAndFontHeight) {
    Read("  PixelsPerInch = 96");
    ASSERT_TRUE(panel && label && edit);
    const TSize frame{form->Width() - form->ClientWidth(), form->Height() - form->ClientHeight()};
    form->ChangeScale(144, 96);
    EXPECT_EQ(form->Left(), 150);
    EXPECT_EQ(form->Top(), 77);  // 76.5
    EXPECT_EQ(form->ClientWidth(), 311);
    EXPECT_EQ(form->ClientHeight(), 168);
    // The frame is the system's: it does not scale with the layout.
    EXPECT_EQ(form->Width() - form->ClientWidth(), frame.cx);
    EXPECT_EQ(form->Height() - form->ClientHeight(), frame.cy);
    EXPECT_EQ(form->Font()->Height(), -17);
    const struct {
        TControl* Control;
        int Left, Top, Width, Height;
    } bounds[] = {{panel, 5, 8, 302, 146}, {edit, 192, 129, 50, 26}};
    for (const auto& c : bounds) {
        SCOPED_TRACE(c.Control->Name());
        EXPECT_EQ(c.Control->Left(), c.Left);
        EXPECT_EQ(c.Control->Top(), c.Top);
        EXPECT_EQ(c.Control->Width(), c.Width);
        EXPECT_EQ(c.Control->Height(), c.Height);
    }
    EXPECT_EQ(label->Left(), 12);
    EXPECT_EQ(label->Top(), 41);
    EXPECT_EQ(label->Font()->Height(), -20);
    EXPECT_FALSE(label->ParentFont());
    // The label sizes itself to its caption in the scaled font.
    EXPECT_EQ(label->Width(), TextExtent(*label->Font(), label->Caption()).cx);
    EXPECT_EQ(label->Height(), TextExtent(*label->Font(), label->Caption()).cy);
    // The panel and the box follow the form's font, scaled once.
    EXPECT_TRUE(panel->ParentFont() && edit->ParentFont());
    EXPECT_EQ(panel->Font()->Height(), -17);
    EXPECT_EQ(edit->Font()->Height(), -17);
    EXPECT_EQ(edit->Font()->Name(), "MS Sans Serif");
}

TEST_F(FormScaling, ADpiChangeScalesFromThePixelsPerInchTheLayoutIsAt) {
    Read("  PixelsPerInch = 96");
    ASSERT_TRUE(edit);
    const int screen = form->PixelsPerInch();  // the test's screen; the form was scaled to it at Loaded
    const struct {
        int Dpi, ClientWidth, EditLeft, EditWidth, LabelFont;
    } steps[] = {
        {screen, MulDivRound(207, screen, 96), MulDivRound(128, screen, 96), MulDivRound(33, screen, 96),
         MulDivRound(-13, screen, 96)},
        {screen * 2, MulDivRound(207, screen, 96) * 2, MulDivRound(128, screen, 96) * 2,
         MulDivRound(33, screen, 96) * 2, MulDivRound(-13, screen, 96) * 2},
        {screen, MulDivRound(207, screen, 96), MulDivRound(128, screen, 96), MulDivRound(33, screen, 96),
         MulDivRound(-13, screen, 96)},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.Dpi);
        form->ScreenDpiChanged(st.Dpi);
        EXPECT_EQ(form->PixelsPerInch(), st.Dpi);
        EXPECT_EQ(form->ClientWidth(), st.ClientWidth);
        EXPECT_EQ(edit->Left(), st.EditLeft);
        EXPECT_EQ(edit->Width(), st.EditWidth);
        EXPECT_EQ(label->Font()->Height(), st.LabelFont);
    }
}

TEST_F(FormScaling, AFormThatNamesNoPixelsPerInchStaysAsItIs) {
    Read("");
    ASSERT_TRUE(edit);
    EXPECT_EQ(form->PixelsPerInch(), DesignPixelsPerInch);
    form->ScreenDpiChanged(144);
    form->ScaleToScreen();
    EXPECT_EQ(form->ClientWidth(), 207);
    EXPECT_EQ(edit->Left(), 128);
    EXPECT_EQ(label->Font()->Height(), -13);
}

}  // namespace
