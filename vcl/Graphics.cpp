/*
 * Implements the setters of fonts and icons, which store a value and then call Changed so that the
 * owner's OnChange handler can react, and two colour lookups that keep no state.
 */
#include "vcl/Graphics.h"

#include <cstdlib>

#include "vcl/SysUtils.h"

void TFont::SetName(const String& v) {
    FName = v;
    Changed();
}
void TFont::SetHeight(int v) {
    FHeight = v;
    Changed();
}
// In 64 bits: no height or size in the int range overflows.
int TFont::Size() const {
    // Widened before negating, since the lowest int has no positive counterpart.
    const std::int64_t h = FHeight < 0 ? -std::int64_t{FHeight} : FHeight;
    // Adding half the divisor rounds to nearest: height -11 gives (792 + 48) / 96 = 8 points, and
    // SetSize(8) gives -(804 / 72) = -11 again.
    return ClampToInt((h * 72 + DesignPixelsPerInch / 2) / DesignPixelsPerInch);
}
void TFont::SetSize(int points) {
    FHeight = ClampToInt(-((std::int64_t{points} * DesignPixelsPerInch + 36) / 72));
    Changed();
}
void TFont::SetStyle(TFontStyles v) {
    FStyle = v;
    Changed();
}
void TFont::SetColor(TColor v) {
    FColor = v;
    Changed();
}
void TFont::SetCharset(int v) {
    FCharset = v;
    Changed();
}
// Copies the fields directly and notifies once, so the handler sees a complete font. OnChange is
// not copied: each font keeps its own handler.
void TFont::Assign(const TFont& o) {
    FName = o.FName;
    FHeight = o.FHeight;
    FStyle = o.FStyle;
    FColor = o.FColor;
    FCharset = o.FCharset;
    Changed();
}

void TIcon::SetData(std::vector<std::uint8_t> data) {
    // The native icon was built from the old bytes, so it is released before they are replaced.
    ReleaseHandle();
    FData = std::move(data);
    Changed();
}

void TIcon::Assign(const TIcon* other) {
    if (other == this) return;
    // A null source empties the icon.
    SetData(other ? other->FData : std::vector<std::uint8_t>{});
}

std::uint32_t ClassicSchemeRGB(TColor color) {
    switch (color) {
        case clWindow:
            return 0xFFFFFF;
        case clWindowText:
            return 0x000000;
        case clBtnFace:
            return 0xC0C0C0;
        default:
            return static_cast<std::uint32_t>(color) & 0xFFFFFFu;
    }
}

bool IdentToColor(const String& ident, TColor& color) {
    static const struct {
        const char* name;
        TColor value;
    } names[] = {{"clBlack", clBlack},
                 {"clMaroon", clMaroon},
                 {"clGreen", clGreen},
                 {"clNavy", clNavy},
                 {"clGray", clGray},
                 {"clSilver", clSilver},
                 {"clRed", clRed},
                 {"clBlue", clBlue},
                 {"clWhite", clWhite},
                 {"clWindow", clWindow},
                 {"clWindowText", clWindowText},
                 {"clBtnFace", clBtnFace}};
    for (const auto& n : names) {
        if (SameText(ident, n.name)) {
            color = n.value;
            return true;
        }
    }
    // No name matched; `color` keeps the caller's value.
    return false;
}
