// The reader of stored form data: values through the setters, nesting,
// references resolved before Loaded, and malformed data refused.
#include <gtest/gtest.h>

#include <cstdint>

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
    // Set by the callback given to the reader, which runs once the named label is resolved, not
    // while the Link line is being parsed.
    TLabel* Link = nullptr;
    // Each stored value is appended with a semicolon instead of replacing the last, so the text
    // shows how often the setter ran and in what order: 'a' then 'b' gives "a;b;".
    String Note;
    std::int64_t Number = 0;
    bool LinkSetAtLoaded = false;
    bool LoadingAtLoaded = false;
    int LoadedCalls = 0;
    void Loaded() override {
        // Sampled before the inherited call, so nothing that call does to the component's state
        // can change what is recorded here.
        LoadingAtLoaded = ComponentState().Contains(TComponentStateFlag::csLoading);
        TComponent::Loaded();
        LinkSetAtLoaded = Link != nullptr;
        ++LoadedCalls;
    }
};

// The fixture's constructor calls this for each test, so the same class is registered many times
// in one process and registering it again has to be harmless.
void RegisterProbe() {
    RegisterClassInfo<TProbe>("TProbe", "TComponent")
        .Prop("Note", [](TProbe* p, const TDfmValue& v) { p->Note += v.AsString() + ";"; })
        .Prop("Number", [](TProbe* p, const TDfmValue& v) { p->Number = v.AsInt(); })
        .Event("Link", [](TProbe* p, const TDfmValue& v, TReader& r) {
            // Link is registered through Event because that callback also receives the reader,
            // which is needed to ask for a reference. The lambda keeps the probe's pointer and
            // stores the label when the reader supplies it.
            r.Reference<TLabel>(v.AsIdent(), [p](TLabel* l) { p->Link = l; });
        });
}

// A form that reads its stored data from its constructor, as the programs'
// forms do; its data holds a form of its own class.
class TSelfContaining : public TForm {
public:
    // Creating one of these reads data that creates another, whose constructor reads the same data
    // again. Nothing in the class ends that chain; the reader has to refuse it.
    explicit TSelfContaining(TComponent* AOwner) : TForm(AOwner) {
        ReadComponentRes(this, "object S: TSelfContaining\n  object Inner: TSelfContaining\n  end\nend\n", {});
    }
};

// Objects nested levels deep, the root counting as one.
String Nested(int levels) {
    // Every opened object needs its own end, so both loops depend on levels, but the first starts
    // at 1 because the form is already written. Nested(3) gives F, P1 and P2, followed by three
    // ends.
    String text = "object F: TForm\n";
    for (int i = 1; i < levels; ++i) text += "object P" + std::to_string(i) + ": TPanel\n";
    for (int i = 0; i < levels; ++i) text += "end\n";
    return text;
}

// Each test gets a new form and new bindings. The component pointers start as null and are filled
// by the reader, so a pointer that is still null means the data held no object of that name.
class StreamingTest : public testing::Test {
protected:
    StreamingTest() : form(new TForm(nullptr)) {
        RegisterProbe();
        RegisterClassInfo<TSelfContaining>("TSelfContaining", "TForm");
    }
    // Only the form is deleted: the components read into it are owned by it, as the label's Owner
    // shows, so deleting them here as well would free them twice.
    ~StreamingTest() override { delete form; }

    // The bindings must be in place before the reading starts, since names in the data are looked
    // up in them. Binding a name the data doesn't use is fine: most tests store only a few of
    // these or none.
    void Read(const String& data) {
        b.Field("Panel1", panel);
        b.Field("Label1", label);
        b.Field("Probe", probe);
        b.Field("PopupMenu1", menu);
        b.Field("Item1", item);
        // The handler captures the fixture, which outlives the form because the form is deleted in
        // the fixture's destructor.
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
    // The pieces join without separators: It's, then a blank and a, then character 32, which is
    // another blank, then form.
    EXPECT_EQ(form->Caption(), "It's a form");
    EXPECT_EQ(form->ClientWidth(), 207);
    // $70 is hexadecimal: 7 * 16 = 112.
    EXPECT_EQ(form->ClientHeight(), 112);
    EXPECT_EQ(form->Color(), clBlack);
    EXPECT_EQ(form->Font()->Height(), -11);
    EXPECT_TRUE(form->Font()->Style() == TFontStyles({TFontStyle::fsBold, TFontStyle::fsItalic}));
    EXPECT_EQ(form->FormStyle(), TFormStyle::fsStayOnTop);
    EXPECT_EQ(form->Tag(), -5);
}

// PopupMenu names a menu that is stored further down, so it can be resolved only after the later
// objects exist. Link names a label that has already been read, nested in another object.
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
    // Parent follows the nesting in the data, while Owner is the root form however deep the object
    // lies.
    EXPECT_EQ(label->Parent(), panel);
    EXPECT_EQ(label->Owner(), form);
    EXPECT_EQ(panel->Parent(), form);
    EXPECT_EQ(label->Caption(), "inside");
    EXPECT_EQ(label->Font()->Name(), "Courier New");
    EXPECT_EQ(form->PopupMenu(), menu);
    ASSERT_EQ(menu->Items()->Count(), 1);
    EXPECT_EQ(menu->Items()->Items(0), item);
    // Clicking runs the handler found by the name Clicked in the bindings, which proves that
    // OnClick was connected and not merely accepted.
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

// The extremes of the 64-bit integers, through a property that takes any.
TEST_F(StreamingTest, IntegersReadTheWholeSixtyFourBitRange) {
    // The magnitude of the minimum, 9223372036854775808, is one more than INT64_MAX. A reader that
    // converted the digits to a signed value first and negated afterwards would fail on the first
    // two rows.
    const struct {
        const char* Text;
        std::int64_t Value;
    } cases[] = {
        {"-$8000000000000000", INT64_MIN},
        {"-9223372036854775808", INT64_MIN},
        {"$7FFFFFFFFFFFFFFF", INT64_MAX},
        {"9223372036854775807", INT64_MAX},
        {"-$10", -16},
        {"0", 0},
    };
    for (const auto& c : cases) {
        // All rows read into the same form, so the pointer is cleared first; otherwise a row that
        // bound nothing would be checked against the probe of the row before.
        probe = nullptr;
        Read(String("object F: TForm\n  object Probe: TProbe\n    Number = ") + c.Text + "\n  end\nend\n");
        ASSERT_TRUE(probe) << c.Text;
        EXPECT_EQ(probe->Number, c.Value) << c.Text;
    }
}

// The stated limit itself is allowed.
TEST_F(StreamingTest, NestingUpToTheLimitReads) {
    Read(Nested(MaxFormNesting));
    // Walks down from the form, which counts as level one, through the single child of each panel.
    // The innermost panel has no child, so the loop ends there with the number of levels that were
    // really built.
    TWinControl* c = form;
    int levels = 1;
    while (c->ControlCount() == 1) {
        c = dynamic_cast<TWinControl*>(c->Controls(0));
        ASSERT_TRUE(c);
        ++levels;
    }
    EXPECT_EQ(levels, MaxFormNesting);
}

// Name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. Some numbers would look valid if cut to 32 bits: 4294967392 is 2^32 + 96, which
// would pass as 96 pixels per inch.
const struct TBadData {
    const char* Name;
    String Text;
} bad[] = {
    {"Empty", ""},
    {"NoEnd", "object F: TForm\n"},
    {"UnknownRootClass", "object F: TNoSuchClass\nend\n"},
    {"UnknownChildClass", "object F: TForm\n  object X: TNoSuchClass\n  end\nend\n"},
    {"UnknownProperty", "object F: TForm\n  NoSuchProperty = 1\nend\n"},
    {"UnterminatedText", "object F: TForm\n  Caption = 'open\nend\n"},
    {"WrongKind", "object F: TForm\n  Left = 'text'\nend\n"},
    {"UnknownColour", "object F: TForm\n  Color = clNoSuchColour\nend\n"},
    {"UnknownEnumValue", "object F: TForm\n  BorderStyle = bsNoSuchStyle\nend\n"},
    {"UnboundHandler", "object F: TForm\n  OnActivate = NoSuchHandler\nend\n"},
    {"DanglingReference", "object F: TForm\n  PopupMenu = NoSuchMenu\nend\n"},
    {"UnknownSubProperty", "object F: TForm\n  Font.NoSuch = 1\nend\n"},
    {"TextAfterTheEnd", "object F: TForm\nend\nend\n"},
    {"CharacterCodeOutOfRange", "object F: TForm\n  Caption = #300\nend\n"},
    {"NoValue", "object F: TForm\n  Left =\nend\n"},
    // The form read into is a TForm: the stored root's class must be one it is.
    {"RootOfAnotherClass", "object X: TTimer\n  Interval = 5\n  Enabled = False\nend\n"},
    {"RootOfADerivedClass", "object X: TLabel\n  AutoSize = True\nend\n"},
    {"RootOfAClassWithoutProperties", "object X: TPopupMenu\nend\n"},
    // A form inside itself: directly, and through a form that reads its own
    // data from its constructor (which read itself until the stack ran out).
    {"FormInsideItself", "object F: TForm\n  object G: TForm\n  end\nend\n"},
    {"FormReadingItself", "object F: TForm\n  object S: TSelfContaining\n  end\nend\n"},
    {"NestedOneLevelTooDeep", Nested(MaxFormNesting + 1)},
    {"NestedTwentyThousandLevels", Nested(20000)},
    // 64-bit integers: beyond them is an error, not a capped or wrapped value.
    {"IntegerAboveInt64", "object F: TForm\n  Tag = 9223372036854775808\nend\n"},
    {"IntegerBelowInt64", "object F: TForm\n  Tag = -9223372036854775809\nend\n"},
    {"HexAboveInt64", "object F: TForm\n  Tag = $8000000000000000\nend\n"},
    {"HexBeyond64Bits", "object F: TForm\n  Tag = -$10000000000000000\nend\n"},
    {"LongDecimal", "object F: TForm\n  Tag = 123456789012345678901234567890\nend\n"},
    {"MalformedFloat", "object F: TForm\n  Tag = 1.2.3\nend\n"},
    {"FloatBeyondRange", "object F: TForm\n  Tag = 1e999999\nend\n"},
    // Outside the property's range (today's 4294967396 would be 100 as an int).
    {"WidthBeyondInt", "object F: TForm\n  Width = 4294967396\nend\n"},
    {"WidthNegative", "object F: TForm\n  Width = -1\nend\n"},
    {"LeftBeyondCoordinates", "object F: TForm\n  Left = 16777216\nend\n"},
    {"TopBeyondCoordinates", "object F: TForm\n  Top = -16777216\nend\n"},
    {"ClientWidthAtIntMax", "object F: TForm\n  ClientWidth = 2147483647\nend\n"},
    {"ClientHeightAtIntMax", "object F: TForm\n  ClientHeight = 2147483647\nend\n"},
    {"FontHeightAtIntMin", "object F: TForm\n  Font.Height = -2147483648\nend\n"},
    {"FontHeightBeyondRange", "object F: TForm\n  Font.Height = 32768\nend\n"},
    {"FontSizeAtIntMax", "object F: TForm\n  Font.Size = 2147483647\nend\n"},
    {"FontSizeBeyondRange", "object F: TForm\n  Font.Size = -24576\nend\n"},
    {"CharsetBeyondAByte", "object F: TForm\n  Font.Charset = 256\nend\n"},
    {"ColourBeyond32Bits", "object F: TForm\n  Color = 4294967296\nend\n"},
    {"ColourBelowInt32", "object F: TForm\n  Color = -2147483649\nend\n"},
    {"TabOrderBeyondRange", "object F: TForm\n  object E: TEdit\n    TabOrder = 2147483648\n  end\nend\n"},
    {"PixelsPerInchNegative", "object F: TForm\n  PixelsPerInch = -96\nend\n"},
    {"PixelsPerInchBeyondInt", "object F: TForm\n  PixelsPerInch = 4294967392\nend\n"},
    {"IntervalBeyondInt", "object F: TForm\n  object T: TTimer\n    Interval = 4294967296\n  end\nend\n"},
    {"IntervalNegative", "object F: TForm\n  object T: TTimer\n    Interval = -1\n  end\nend\n"},
    {"PenWidthNegative", "object F: TForm\n  object S: TShape\n    Pen.Width = -1\n  end\nend\n"},
};

// The fixture already derives from testing::Test, so only the parameter interface is added. Each
// row runs as a test of its own with a new form, and one refused text can't affect the next.
class StreamingBadData : public StreamingTest, public testing::WithParamInterface<TBadData> {};

// An exception of an unrelated type fails the row too, so errors met in conversions or setters
// must reach the caller as EReadError.
TEST_P(StreamingBadData, RaisesEReadError) { EXPECT_THROW(Read(GetParam().Text), EReadError); }

INSTANTIATE_TEST_SUITE_P(Table, StreamingBadData, testing::ValuesIn(bad),
                         [](const testing::TestParamInfo<TBadData>& info) { return String(info.param.Name); });

}  // namespace
