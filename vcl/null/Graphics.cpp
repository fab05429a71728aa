// Null backend of vcl/Graphics.h: the classic colour scheme, fixed text
// extents, and icons checked but never drawn.
#include "vcl/Graphics.h"

std::uint32_t ColorToRGB(TColor color) { return ClassicSchemeRGB(color); }

// Every byte is half as wide as the font's character height (at least one
// pixel), and a line is that height and a fifth: the same text in the same
// font always measures the same, on any machine.
TSize TextExtent(const TFont& font, const String& text) {
    const std::int64_t h = font.Height();
    const std::int64_t height = h < 0 ? -h : h * 4 / 5;
    const std::int64_t width = height / 2 > 0 ? height / 2 : 1;
    return TSize{ClampToInt(static_cast<std::int64_t>(text.size()) * width), ClampToInt(height + height / 5)};
}

// The "native icon" is the peer itself, made for bytes that open as an .ico
// file: reserved 0, type 1 and at least one image.
struct TIcon::Peer {};

TIcon::~TIcon() { ReleaseHandle(); }

void* TIcon::Handle() {
    const auto& d = FData;
    const bool ico = d.size() >= 6 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0 && (d[4] | d[5]) != 0;
    if (!ico) return nullptr;
    if (!FPeer) FPeer = new Peer;
    return FPeer;
}

void TIcon::ReleaseHandle() {
    delete FPeer;
    FPeer = nullptr;
}
