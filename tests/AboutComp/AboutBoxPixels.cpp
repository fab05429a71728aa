#include "tests/AboutComp/AboutBoxPixels.h"

#include <cstdio>
#include <cstdlib>

#include "vcl/System.h"

namespace aboutpixels {

namespace {

constexpr std::uint32_t Silver = 0xC0C0C0;
constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t Navy = 0x000080;
constexpr std::uint32_t LogoBlue = 0x0166FE;  // VCL $FE6601
constexpr std::uint32_t Blue = 0x0000FF;      // VCL clBlue, $FF0000
constexpr std::uint32_t Light = 0x0080FF;     // VCL $FF8000

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

std::string Hex(std::uint32_t rgb) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(rgb));
    return buf;
}

struct TDot {
    int Left, Top;
    std::uint32_t Brush;
};
// In the order the box makes them.
const TDot Dots[16] = {
    {29, 29, Blue}, {29, 22, Light}, {29, 15, Light}, {29, 8, Light},  {22, 8, Light}, {15, 8, Light},
    {8, 8, Blue},   {8, 15, Blue},   {8, 22, Blue},   {8, 29, Light},  {15, 29, Blue}, {22, 29, Blue},
    {22, 22, Blue}, {15, 22, Light}, {15, 15, Blue},  {22, 15, Light},
};

}  // namespace

std::vector<std::string> Check(const TPixelReader& pixel, int width, int height, int tolerance, int dpi) {
    std::vector<std::string> failures;
    // A length of the 96 dpi layout on this screen.
    const auto S = [dpi](int v) { return MulDivRound(v, dpi, 96); };
    // A count of pixels in an area of the 96 dpi layout.
    const auto Area = [dpi](int n) { return static_cast<int>(static_cast<long long>(n) * dpi * dpi / (96 * 96)); };
    if (width != S(265) || height != S(258)) {
        failures.push_back("client size " + std::to_string(width) + " x " + std::to_string(height) + ", expected " +
                           std::to_string(S(265)) + " x " + std::to_string(S(258)));
        return failures;
    }
    auto expect = [&](const char* what, int x, int y, std::uint32_t rgb) {
        const std::uint32_t got = pixel(x, y);
        if (!Near(got, rgb, tolerance))
            failures.push_back(std::string(what) + " at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                               Hex(got) + ", expected " + Hex(rgb));
    };

    // The three bands, where no text runs: between the heading and the first
    // line, between the two groups of lines, and under the last line, and
    // in the corners (the bands are one pixel wider than the panel).
    expect("band 1", S(150), S(40), Silver);
    expect("band 1", S(262), S(2), Silver);
    expect("band 2", S(150), S(128), Silver);
    expect("band 3", S(150), S(230), Silver);
    expect("band 3", width - 1, height - 1, Silver);
    expect("band 3", 0, height - 1, Silver);

    // The logo square: the black pen inside its bounds, the brush within,
    // where no dot covers it.
    const int left = S(6), top = S(6), right = left + S(31) - 1, bottom = top + S(30) - 1;
    expect("square pen", left, S(20), Black);
    expect("square pen", right, S(20), Black);
    expect("square pen", S(20), top, Black);
    expect("square pen", S(20), bottom, Black);
    expect("square brush", left + 1, S(20), LogoBlue);
    expect("square brush", S(13), S(13), LogoBlue);
    expect("square brush", right - 2, bottom - 1, LogoBlue);

    // Each dot: its brush at the centre, the navy pen on its top edge.
    const int half = S(5) / 2;
    for (const TDot& d : Dots) {
        expect("dot brush", S(d.Left) + half, S(d.Top) + half, d.Brush);
        expect("dot pen", S(d.Left) + half, S(d.Top), Navy);
    }

    // The heading: navy text to the right of the logo.
    int navy = 0;
    for (int y = S(1); y < S(40); ++y)
        for (int x = S(38); x < width; ++x)
            if (Near(pixel(x, y), Navy, tolerance)) ++navy;
    if (navy < Area(150))
        failures.push_back("heading: " + std::to_string(navy) + " navy pixels, expected " + std::to_string(Area(150)) +
                           " or more");

    // Each information line: dark text in its row.
    const int tops[9] = {44, 60, 76, 92, 108, 130, 146, 162, 178};
    for (int t : tops) {
        int dark = 0;
        for (int y = S(t); y < S(t) + S(15); ++y)
            for (int x = S(8); x < width; ++x)
                if (Near(pixel(x, y), Black, 64)) ++dark;
        if (dark < Area(20))
            failures.push_back("line at " + std::to_string(S(t)) + ": " + std::to_string(dark) + " dark pixels");
    }
    return failures;
}

}  // namespace aboutpixels
