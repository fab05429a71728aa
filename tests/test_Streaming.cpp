// The reader of stored form data: values through the setters, nesting,
// references resolved before Loaded, and malformed data refused.
#include <gtest/gtest.h>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "vcl/Streaming.h"

namespace {

// Records what it saw when Loaded ran.
class TProbe : public TComponent {
public:
    using TComponent::TComponent;
    TLabel* Link = nullptr;
    String Note;
    bool LinkSetAtLoaded = false;
    bool LoadingAtLoaded = false;
    int LoadedCalls = 0;
    void Loaded() override {
        LoadingAtLoaded = ComponentState().Contains(TComponentStateFlag::csLoading);
        TComponent::Loaded();
        LinkSetAtLoaded = Link != nullptr;
        ++LoadedCalls;
    }
};

void RegisterProbe() {
    RegisterClassInfo<TProbe>("TProbe", "TComponent")
        .Prop("Note", [](TProbe* p, const TDfmValue& v) { p->Note += v.AsString() + ";"; })
        .Event("Link", [](TProbe* p, const TDfmValue& v, TReader& r) {
            r.Reference<TLabel>(v.AsIdent(), [p](TLabel* l) { p->Link = l; });
        });
}

class StreamingTest : public testing::Test {
protected:
    StreamingTest() : form(new TForm(nullptr)) { RegisterProbe(); }
    ~StreamingTest() override { delete form; }

    void Read(const String& data) {
        b.Field("Panel1", panel);
        b.Field("Label1", label);
        b.Field("Probe", probe);
        b.Field("PopupMenu1", menu);
        b.Field("Item1", item);
        b.Method("Clicked", TNotifyEvent([this](TObject*) { ++clicks; }));
        ReadComponentRes(form, data, b);
    }

    TForm* form;
    TFormBindings b;
    TPanel* panel = nullptr;
    TLabel* label = nullptr;
    TProbe* probe = nullptr;
    TPopupMenu* menu = nullptr;
    TMenuItem* item = nullptr;
    int clicks = 0;
};

TEST_F(StreamingTest, ValuesGoThroughTheSetters) {
    Read(R"(object F: TForm
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu, biMinimize]
  Caption = 'It''s' + ' a' + #32 + 'form'
  ClientWidth = 207
  ClientHeight = $70
  Color = clBlack
  Font.Height = -11
  Font.Style = [fsBold, fsItalic]
  FormStyle = fsStayOnTop
  Tag = -5
  PixelsPerInch = 96
end
)");
    EXPECT_EQ(form->BorderStyle(), TBorderStyle::bsSingle);
    EXPECT_TRUE(form->BorderIcons() == TBorderIcons({TBorderIcon::biSystemMenu, TBorderIcon::biMinimize}));
    EXPECT_EQ(form->Caption(), "It's a form");
    EXPECT_EQ(form->ClientWidth(), 207);
    EXPECT_EQ(form->ClientHeight(), 112);
    EXPECT_EQ(form->Color(), clBlack);
    EXPECT_EQ(form->Font()->Height(), -11);
    EXPECT_TRUE(form->Font()->Style() == TFontStyles({TFontStyle::fsBold, TFontStyle::fsItalic}));
    EXPECT_EQ(form->FormStyle(), TFormStyle::fsStayOnTop);
    EXPECT_EQ(form->Tag(), -5);
}

TEST_F(StreamingTest, NestingOwnershipAndReferences) {
    Read(R"(object F: TForm
  PopupMenu = PopupMenu1
  object Panel1: TPanel
    Left = 3
    object Label1: TLabel
      Caption = 'inside'
      ParentFont = False
      Font.Name = 'Courier New'
    end
  end
  object Probe: TProbe
    Link = Label1
    Note = 'a'
    Note = 'b'
  end
  object PopupMenu1: TPopupMenu
    object Item1: TMenuItem
      Caption = 'On Top'
      OnClick = Clicked
    end
  end
end
)");
    ASSERT_TRUE(panel && label && probe && menu && item);
    EXPECT_EQ(panel->Left(), 3);
    EXPECT_EQ(label->Parent(), panel);
    EXPECT_EQ(label->Owner(), form);
    EXPECT_EQ(panel->Parent(), form);
    EXPECT_EQ(label->Caption(), "inside");
    EXPECT_EQ(label->Font()->Name(), "Courier New");
    EXPECT_EQ(form->PopupMenu(), menu);
    ASSERT_EQ(menu->Items()->Count(), 1);
    EXPECT_EQ(menu->Items()->Items(0), item);
    item->Click();
    EXPECT_EQ(clicks, 1);
    // Stored order, each through the setter.
    EXPECT_EQ(probe->Note, "a;b;");
    EXPECT_EQ(probe->Link, label);
    EXPECT_TRUE(probe->LinkSetAtLoaded);
    EXPECT_TRUE(probe->LoadingAtLoaded);
    EXPECT_EQ(probe->LoadedCalls, 1);
    EXPECT_FALSE(probe->ComponentState().Contains(TComponentStateFlag::csLoading));
}

const char* const bad[] = {
    "",
    "object F: TForm\n",                                        // no end
    "object F: TNoSuchClass\nend\n",                            // unknown root class
    "object F: TForm\n  object X: TNoSuchClass\n  end\nend\n",  // unknown child class
    "object F: TForm\n  NoSuchProperty = 1\nend\n",
    "object F: TForm\n  Caption = 'open\nend\n",                // unterminated text
    "object F: TForm\n  Left = 'text'\nend\n",                  // wrong kind
    "object F: TForm\n  Color = clNoSuchColour\nend\n",
    "object F: TForm\n  BorderStyle = bsNoSuchStyle\nend\n",
    "object F: TForm\n  OnActivate = NoSuchHandler\nend\n",
    "object F: TForm\n  PopupMenu = NoSuchMenu\nend\n",         // dangling reference
    "object F: TForm\n  Font.NoSuch = 1\nend\n",
    "object F: TForm\nend\nend\n",                              // text after the end
    "object F: TForm\n  Caption = #300\nend\n",
    "object F: TForm\n  Left =\nend\n",
};

class StreamingBadData : public StreamingTest, public testing::WithParamInterface<const char*> {};

TEST_P(StreamingBadData, RaisesEReadError) { EXPECT_THROW(Read(GetParam()), EReadError); }

INSTANTIATE_TEST_SUITE_P(Table, StreamingBadData, testing::ValuesIn(bad));

}  // namespace
