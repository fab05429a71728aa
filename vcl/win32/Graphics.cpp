// Win32 graphics: system colours, text measurement, icons from .ico bytes.
#include "vcl/Graphics.h"

#include <map>
#include <string>
#include <vector>

#include "vcl/win32/Private.h"

namespace win32 {

COLORREF Rgb(TColor color) { return static_cast<COLORREF>(ColorToRGB(color)); }

namespace {

HFONT CreateFace(const TFont& font, const char* face) {
    const TFontStyles st = font.Style();
    return CreateFontA(font.Height(), 0, 0, 0, st.Contains(TFontStyle::fsBold) ? FW_BOLD : FW_NORMAL,
                       st.Contains(TFontStyle::fsItalic), st.Contains(TFontStyle::fsUnderline),
                       st.Contains(TFontStyle::fsStrikeOut), static_cast<BYTE>(font.Charset()), OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// How the system draws a font: the height it gives (the characters'
// height for a negative request, the cell's for a positive one, as the
// request means it), the face it took and whether that is fixed-pitch.
struct TDrawnFont {
    int Height = 0;
    std::string Face;
    bool FixedPitch = false;
};

TDrawnFont Measure(HFONT hfont, bool characterHeight) {
    TDrawnFont drawn;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, hfont);
    TEXTMETRICA tm{};
    if (GetTextMetricsA(dc, &tm)) {
        drawn.Height = characterHeight ? tm.tmHeight - tm.tmInternalLeading : tm.tmHeight;
        // The bit is set for a variable pitch.
        drawn.FixedPitch = !(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
    }
    char face[LF_FACESIZE] = "";
    GetTextFaceA(dc, sizeof face, face);
    drawn.Face = face;
    SelectObject(dc, old);
    DeleteDC(dc);
    return drawn;
}

// Within a tenth of what was asked: a scalable face gives the height
// exactly; a bitmap face gives its nearest size, which for a face such as
// "MS Sans Serif" (Windows' and Wine's alike) ends at 20 to 24 pixels.
bool Holds(int drawn, int asked) { return drawn * 10 >= asked * 9; }

}  // namespace

// A face that has no size as large as asked (a bitmap face at a high DPI)
// is drawn in a scalable face of its kind instead, which keeps a scaled
// layout's text at its scaled height. Fonts it can draw stay as they are.
HFONT MakeFont(const TFont& font) {
    HFONT made = CreateFace(font, font.Name().c_str());
    const int asked = font.Height() < 0 ? -font.Height() : font.Height();
    if (!made || asked == 0) return made;
    // Each request is measured once: TextExtent makes fonts on every
    // caption change.
    const TFontStyles st = font.Style();
    const std::string key =
        font.Name() + '/' + std::to_string(font.Height()) + '/' + std::to_string(static_cast<int>(font.Charset())) +
        '/' + (st.Contains(TFontStyle::fsBold) ? 'b' : '-') + (st.Contains(TFontStyle::fsItalic) ? 'i' : '-');
    std::map<std::string, std::string>& substitutes = State().FontSubstitutes;
    auto known = substitutes.find(key);
    if (known == substitutes.end()) {
        std::string substitute;
        const TDrawnFont drawn = Measure(made, font.Height() < 0);
        if (!Holds(drawn.Height, asked)) {
            const std::vector<const char*> faces = drawn.FixedPitch
                                                       ? std::vector<const char*>{"Courier New"}
                                                       : std::vector<const char*>{"Microsoft Sans Serif", "Tahoma"};
            for (const char* face : faces) {
                HFONT candidate = CreateFace(font, face);
                const TDrawnFont other = candidate ? Measure(candidate, font.Height() < 0) : TDrawnFont{};
                if (candidate) DeleteObject(candidate);
                if (lstrcmpiA(other.Face.c_str(), face) == 0 && Holds(other.Height, asked)) {
                    substitute = face;
                    break;
                }
            }
        }
        known = substitutes.emplace(key, substitute).first;
    }
    if (known->second.empty()) return made;
    DeleteObject(made);
    return CreateFace(font, known->second.c_str());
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
