// The library's classes and properties as stored form data names them.
#include "vcl/StandardClasses.h"

#include <cstdint>
#include <limits>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "vcl/Streaming.h"
#include "vcl/SysUtils.h"

namespace {

using V = TDfmValue;

// The ranges of the stored numbers. Positions and sizes stay within what a
// toolkit window can have (Qt's widget size limit, 2^24 - 1), so that no
// frame, scale or sum made of them leaves the int range.
constexpr int MaxCoordinate = (1 << 24) - 1;
// A character or cell height in pixels, and its size in points at 96 dpi.
constexpr int MaxFontHeight = 32767;
// With 96 pixels per inch this gives 32767 * 72 / 96 = 24575, rounded down. Multiplying before
// dividing keeps the precision, and the product, 2359224, still fits an int.
constexpr int MaxFontSize = MaxFontHeight * 72 / DesignPixelsPerInch;
constexpr int MaxPenWidth = 32767;

// A position may be negative, for a control that starts left of or above its parent's origin; an
// extent may not. AsInt throws for a value outside the bounds, so the cast to int cannot cut
// anything off.
int Position(const V& v) { return static_cast<int>(v.AsInt(-MaxCoordinate, MaxCoordinate)); }
int Extent(const V& v) { return static_cast<int>(v.AsInt(0, MaxCoordinate)); }
int IntIn(const V& v, int min, int max) { return static_cast<int>(v.AsInt(min, max)); }

// Takes a number or a colour name. The cast to 32 unsigned bits adds 2^32 to a negative number, so
// -2147483643 becomes 2147483653, which is $80000005, and both spellings give the same colour.
TColor ColorValue(const V& v) {
    // A colour may be written signed ($80000005 as -2147483643) or not.
    if (v.Kind == V::TKind::Integer)
        return static_cast<TColor>(static_cast<std::uint32_t>(
            v.AsInt(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max())));
    // Just a starting value for IdentToColor to overwrite: an unknown name throws, so black does
    // not stand in for it.
    TColor c = clBlack;
    if (!IdentToColor(v.AsIdent(), c)) throw EReadError("stored form data: unknown colour " + v.Str);
    return c;
}

int CharsetValue(const V& v) {
    if (v.Kind == V::TKind::Integer) return IntIn(v, 0, 255);
    // AsIdent throws here when the value is not a name, which is why the next comparison can use
    // Str directly.
    if (SameText(v.AsIdent(), "ANSI_CHARSET")) return ANSI_CHARSET;
    if (SameText(v.Str, "DEFAULT_CHARSET")) return DEFAULT_CHARSET;
    throw EReadError("stored form data: unknown character set " + v.Str);
}

// An enumeration stored by name: the names in ordinal order.
template <typename E, std::size_t N>
E EnumValue(const V& v, const char* const (&names)[N]) {
    // The index found becomes the enumeration's value: "bsDialog" is entry 3 of BorderStyles and
    // gives static_cast<TBorderStyle>(3). A value that is not a name fails in AsIdent on the first
    // round.
    for (std::size_t i = 0; i < N; ++i)
        if (SameText(v.AsIdent(), names[i])) return static_cast<E>(i);
    throw EReadError("stored form data: unknown value " + v.Str);
}

// Reads a set such as [fsBold, fsItalic], whose names arrive as plain strings in Items. Each is
// wrapped in a name value so that EnumValue does the lookup and reports an unknown one, which
// fails the read instead of being skipped. An empty [] gives an empty set.
template <typename E, std::size_t N>
TSet<E> SetValue(const V& v, const char* const (&names)[N]) {
    if (v.Kind != V::TKind::Set) throw EReadError("stored form data: set expected");
    TSet<E> set;
    for (const String& item : v.Items) {
        V one;
        one.Kind = V::TKind::Ident;
        one.Str = item;
        set << EnumValue<E>(one, names);
    }
    return set;
}

// These tables must keep the order of the enumerations they are cast to, starting at 0 and without
// gaps. A name put in the wrong place shifts the meaning of those after it without any error.
const char* const FontStyles[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
const char* const BorderStyles[] = {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"};
const char* const BorderIcons[] = {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"};
const char* const Positions[] = {"poDesigned", "poDefault", "poScreenCenter"};
const char* const FormStyles[] = {"fsNormal", "fsStayOnTop"};
const char* const BrushStyles[] = {"bsSolid", "bsClear"};
const char* const PenStyles[] = {"psSolid", "psClear"};
const char* const ShapeTypes[] = {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"};
const char* const BevelCuts[] = {"bvNone", "bvLowered", "bvRaised"};

// Accepts a property and drops its value, whatever its kind. Without such an entry the reader
// would stop at the name as an unknown property.
void Ignore(TPersistent*, const V&) {}

}  // namespace

void RegisterStandardClasses() {
    static bool done = false;
    if (done) return;
    done = true;

    RegisterClassInfo<TComponent>("TComponent", "").Prop("Tag", [](TComponent* c, const V& v) {
        using Limits = std::numeric_limits<std::intptr_t>;
        c->SetTag(static_cast<std::intptr_t>(v.AsInt(Limits::min(), Limits::max())));
    });

    RegisterClassInfo<TFont>("TFont", "")
        .Prop("Name", [](TFont* f, const V& v) { f->SetName(v.AsString()); })
        .Prop("Height", [](TFont* f, const V& v) { f->SetHeight(IntIn(v, -MaxFontHeight, MaxFontHeight)); })
        .Prop("Size", [](TFont* f, const V& v) { f->SetSize(IntIn(v, -MaxFontSize, MaxFontSize)); })
        .Prop("Style", [](TFont* f, const V& v) { f->SetStyle(SetValue<TFontStyle>(v, FontStyles)); })
        .Prop("Color", [](TFont* f, const V& v) { f->SetColor(ColorValue(v)); })
        .Prop("Charset", [](TFont* f, const V& v) { f->SetCharset(CharsetValue(v)); });
    RegisterClassInfo<TBrush>("TBrush", "")
        .Prop("Color", [](TBrush* b, const V& v) { b->SetColor(ColorValue(v)); })
        .Prop("Style", [](TBrush* b, const V& v) { b->SetStyle(EnumValue<TBrushStyle>(v, BrushStyles)); });
    RegisterClassInfo<TPen>("TPen", "")
        .Prop("Color", [](TPen* p, const V& v) { p->SetColor(ColorValue(v)); })
        .Prop("Style", [](TPen* p, const V& v) { p->SetStyle(EnumValue<TPenStyle>(v, PenStyles)); })
        .Prop("Width", [](TPen* p, const V& v) { p->SetWidth(IntIn(v, 0, MaxPenWidth)); });
    RegisterClassInfo<TIcon>("TIcon", "").Prop("Data", [](TIcon* i, const V& v) {
        if (v.Kind != V::TKind::Binary) throw EReadError("stored form data: binary data expected");
        i->SetData(v.Bytes);
    });

    RegisterClassInfo<TControl>("TControl", "TComponent")
        .Prop("Left", [](TControl* c, const V& v) { c->SetLeft(Position(v)); })
        .Prop("Top", [](TControl* c, const V& v) { c->SetTop(Position(v)); })
        .Prop("Width", [](TControl* c, const V& v) { c->SetWidth(Extent(v)); })
        .Prop("Height", [](TControl* c, const V& v) { c->SetHeight(Extent(v)); })
        .Prop("ClientWidth", [](TControl* c, const V& v) { c->SetClientWidth(Extent(v)); })
        .Prop("ClientHeight", [](TControl* c, const V& v) { c->SetClientHeight(Extent(v)); })
        .Prop("Caption", [](TControl* c, const V& v) { c->SetCaption(v.AsString()); })
        .Prop("Text", [](TControl* c, const V& v) { c->SetText(v.AsString()); })
        .Prop("Color", [](TControl* c, const V& v) { c->SetColor(ColorValue(v)); })
        .Prop("Visible", [](TControl* c, const V& v) { c->SetVisible(v.AsBool()); })
        .Prop("Enabled", [](TControl* c, const V& v) { c->SetEnabled(v.AsBool()); })
        .Prop("ParentFont", [](TControl* c, const V& v) { c->SetParentFont(v.AsBool()); })
        .Prop("ParentColor", [](TControl* c, const V& v) { c->SetParentColor(v.AsBool()); })
        .Object<TFont>("Font", "TFont", [](TControl* c) { return c->Font(); })
        .Event("PopupMenu", [](TControl* c, const V& v, TReader& r) {
            r.Reference<TPopupMenu>(v.AsIdent(), [c](TPopupMenu* m) { c->SetPopupMenu(m); });
        });
    RegisterClassInfo<TGraphicControl>("TGraphicControl", "TControl");
    RegisterClassInfo<TWinControl>("TWinControl", "TControl")
        .Prop("TabOrder", [](TWinControl* c, const V& v) { c->SetTabOrder(IntIn(v, -1, 32767)); })
        .Prop("TabStop", [](TWinControl* c, const V& v) { c->SetTabStop(v.AsBool()); })
        .Children([](TWinControl* parent, TComponent* child) {
            if (auto* control = dynamic_cast<TControl*>(child)) control->SetParent(parent);
        });

    RegisterClassInfo<TLabel>("TLabel", "TGraphicControl")
        .Prop("AutoSize", [](TLabel* l, const V& v) { l->SetAutoSize(v.AsBool()); })
        .Prop("Transparent", [](TLabel* l, const V& v) { l->SetTransparent(v.AsBool()); });
    RegisterClassInfo<TEdit>("TEdit", "TWinControl")
        .Prop("AutoSize", [](TEdit* e, const V& v) { e->SetAutoSize(v.AsBool()); })
        .Prop("AutoSelect", [](TEdit* e, const V& v) { e->SetAutoSelect(v.AsBool()); })
        .Event("OnKeyPress",
               [](TEdit* e, const V& v, TReader& r) { e->OnKeyPress = r.Bindings().KeyPressMethod(v.AsIdent()); });
    RegisterClassInfo<TPanel>("TPanel", "TWinControl").Prop("BevelOuter", [](TPanel* p, const V& v) {
        p->SetBevelOuter(EnumValue<TBevelCut>(v, BevelCuts));
    });
    RegisterClassInfo<TShape>("TShape", "TGraphicControl")
        .Prop("Shape", [](TShape* s, const V& v) { s->SetShape(EnumValue<TShapeType>(v, ShapeTypes)); })
        .Object<TBrush>("Brush", "TBrush", [](TShape* s) { return s->Brush(); })
        .Object<TPen>("Pen", "TPen", [](TShape* s) { return s->Pen(); });

    RegisterClassInfo<TForm>("TForm", "TWinControl")
        .Prop("BorderStyle", [](TForm* f, const V& v) { f->SetBorderStyle(EnumValue<TBorderStyle>(v, BorderStyles)); })
        .Prop("BorderIcons", [](TForm* f, const V& v) { f->SetBorderIcons(SetValue<TBorderIcon>(v, BorderIcons)); })
        .Prop("Position", [](TForm* f, const V& v) { f->SetPosition(EnumValue<TPosition>(v, Positions)); })
        .Prop("FormStyle", [](TForm* f, const V& v) { f->SetFormStyle(EnumValue<TFormStyle>(v, FormStyles)); })
        .Object<TIcon>("Icon", "TIcon", [](TForm* f) { return f->Icon(); })
        // The designer's screen: the form scales from it at Loaded.
        .Prop("PixelsPerInch", [](TForm* f, const V& v) { f->SetPixelsPerInch(IntIn(v, 0, 9600)); })
        // The height of a line of text there; the scale follows the pixels per inch.
        .Prop("TextHeight", Ignore)
        .Event("OnActivate",
               [](TForm* f, const V& v, TReader& r) { f->OnActivate = r.Bindings().NotifyMethod(v.AsIdent()); });

    RegisterClassInfo<TTimer>("TTimer", "TComponent")
        // Milliseconds; both toolkits take them as a signed int.
        .Prop("Interval",
              [](TTimer* t, const V& v) {
                  t->SetInterval(static_cast<unsigned>(IntIn(v, 0, std::numeric_limits<int>::max())));
              })
        .Prop("Enabled", [](TTimer* t, const V& v) { t->SetEnabled(v.AsBool()); })
        .Event("OnTimer",
               [](TTimer* t, const V& v, TReader& r) { t->OnTimer = r.Bindings().NotifyMethod(v.AsIdent()); });

    RegisterClassInfo<TMenuItem>("TMenuItem", "TComponent")
        .Prop("Caption", [](TMenuItem* m, const V& v) { m->SetCaption(v.AsString()); })
        .Prop("Enabled", [](TMenuItem* m, const V& v) { m->SetEnabled(v.AsBool()); })
        .Event("OnClick",
               [](TMenuItem* m, const V& v, TReader& r) { m->OnClick = r.Bindings().NotifyMethod(v.AsIdent()); })
        .Children([](TMenuItem* parent, TComponent* child) {
            if (auto* item = dynamic_cast<TMenuItem*>(child)) parent->Add(item);
        });
    RegisterClassInfo<TPopupMenu>("TPopupMenu", "TComponent").Children([](TPopupMenu* menu, TComponent* child) {
        if (auto* item = dynamic_cast<TMenuItem*>(child)) menu->Items()->Add(item);
    });
}
