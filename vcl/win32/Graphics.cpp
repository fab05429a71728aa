// Win32 graphics: system colours, text measurement, icons from .ico bytes.
#include "vcl/Graphics.h"

#include "vcl/win32/Private.h"

namespace win32 {

COLORREF Rgb(TColor color) { return static_cast<COLORREF>(ColorToRGB(color)); }

HFONT MakeFont(const TFont& font) {
    const TFontStyles st = font.Style();
    return CreateFontA(font.Height(), 0, 0, 0, st.Contains(TFontStyle::fsBold) ? FW_BOLD : FW_NORMAL,
                       st.Contains(TFontStyle::fsItalic), st.Contains(TFontStyle::fsUnderline),
                       st.Contains(TFontStyle::fsStrikeOut), static_cast<BYTE>(font.Charset()), OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.Name().c_str());
}

}  // namespace win32

std::uint32_t ColorToRGB(TColor color) {
    if (color < 0) return GetSysColor(static_cast<int>(color & 0xFF)) & 0xFFFFFF;
    return static_cast<std::uint32_t>(color) & 0xFFFFFF;
}

TSize TextExtent(const TFont& font, const String& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT hfont = win32::MakeFont(font);
    HGDIOBJ old = SelectObject(dc, hfont);
    TSize result;
    SIZE size{};
    if (GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size)) result.cx = size.cx;
    // The line height holds for empty text too.
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    result.cy = tm.tmHeight;
    SelectObject(dc, old);
    DeleteObject(hfont);
    DeleteDC(dc);
    return result;
}

struct TIcon::Peer {
    HICON Icon = nullptr;
};

TIcon::~TIcon() {
    ReleaseHandle();
    delete FPeer;
}

void TIcon::ReleaseHandle() {
    if (FPeer && FPeer->Icon) {
        DestroyIcon(FPeer->Icon);
        FPeer->Icon = nullptr;
    }
}

void* TIcon::Handle() {
    if (FPeer && FPeer->Icon) return FPeer->Icon;
    // An .ico file: a 6-byte header (0, type 1, count), then 16-byte entries
    // (width, height, colours, 0, planes, bit count, size, offset). The image
    // nearest to 32 x 32 is taken, as the window and tray icons want.
    const auto& d = FData;
    auto u16 = [&d](std::size_t at) { return static_cast<unsigned>(d[at] | d[at + 1] << 8); };
    auto u32 = [&d, &u16](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (d.size() < 6 || u16(0) != 0 || u16(2) != 1) return nullptr;
    const unsigned count = u16(4);
    if (d.size() < 6 + 16 * static_cast<std::size_t>(count)) return nullptr;
    int best = -1;
    int bestDistance = 0;
    for (unsigned i = 0; i < count; ++i) {
        const int w = d[6 + 16 * i] ? d[6 + 16 * i] : 256;
        const int distance = w > 32 ? w - 32 : 32 - w;
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    if (best < 0) return nullptr;
    const std::size_t entry = 6 + 16 * static_cast<std::size_t>(best);
    const std::size_t size = u32(entry + 8), offset = u32(entry + 12);
    if (offset > d.size() || size > d.size() - offset) return nullptr;
    HICON icon = CreateIconFromResourceEx(const_cast<BYTE*>(d.data() + offset), static_cast<DWORD>(size), TRUE,
                                          0x00030000, 0, 0, LR_DEFAULTCOLOR);
    if (!icon) return nullptr;
    if (!FPeer) FPeer = new Peer;
    FPeer->Icon = icon;
    return icon;
}
