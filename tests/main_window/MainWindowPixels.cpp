#include "tests/main_window/MainWindowPixels.h"

#include "vcl/System.h"

namespace mainpixels {

namespace {

// "Total Memory  : " and the other prefixes are 16 characters, " Mb" 3;
// the figure is whole MiB, rounded up from 0.4999 MiB.
int RowLength(std::uint64_t bytes) {
    const std::uint64_t mib = (bytes + 524183) / 1048576;
    return 16 + static_cast<int>(std::to_string(mib).size()) + 3;
}

}  // namespace

TRowLengths SteadyRowLengths(std::uint64_t totalPhys, std::uint64_t totalVirtual) {
    return {RowLength(totalPhys), 0, 0, 0, RowLength(totalVirtual), 0};
}

std::vector<std::string> Check(const TPixelReader& pixel, int width, int height, int dpi, const TRowLengths& rows) {
    std::vector<std::string> failures;
    const auto S = [dpi](int v) { return MulDivRound(v, dpi, 96); };
    const auto Area = [dpi](int n) { return static_cast<int>(static_cast<long long>(n) * dpi * dpi / (96 * 96)); };
    if (width < S(207) || height != S(112)) {
        failures.push_back("client size " + std::to_string(width) + " x " + std::to_string(height) + ", expected " +
                           std::to_string(S(207)) + " or wider x " + std::to_string(S(112)));
        return failures;
    }
    const auto fail = [&](const std::string& what) { failures.push_back(what); };
    const auto white = [&](int x, int y) {
        const std::uint32_t c = pixel(x, y);
        return (c & 0xFF) >= 0xE0 && (c >> 8 & 0xFF) >= 0xE0 && (c >> 16 & 0xFF) >= 0xE0;
    };
    const auto whiteIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += white(x, y);
        return n;
    };

    int black = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) black += (pixel(x, y) & 0xFFFFFF) == 0;
    if (black * 10 < width * height * 6)
        fail("only " + std::to_string(black) + " of " + std::to_string(width * height) + " client pixels are black");

    // White text in each label's row, starting at the labels' left edge.
    const int tops[] = {0, 13, 27, 40, 54, 68, 88};
    for (int top : tops) {
        const int n = whiteIn(S(8), S(top), S(120), S(top) + S(16));
        if (n < Area(40)) fail("row at y " + std::to_string(S(top)) + ": " + std::to_string(n) + " white pixels");
    }
    if (whiteIn(0, 0, S(8), S(86))) fail("white pixels left of the labels");

    // The end of each figure row: its rightmost white column, which must
    // leave the margin free at the window's right edge (a cut line runs to
    // the edge). The rows overlap by a few pixels (13 apart, 16 high), so a
    // row is read in the band its capitals and digits fill.
    const int figureTops[] = {0, 13, 27, 40, 54, 68};
    int ends[6];
    for (int i = 0; i < 6; ++i) {
        const int y0 = S(figureTops[i]) + S(3), y1 = S(figureTops[i]) + S(12);
        ends[i] = -1;
        for (int x = width - 1; x >= S(8) && ends[i] < 0; --x)
            if (whiteIn(x, y0, x + 1, y1)) ends[i] = x;
        if (ends[i] < 0) {
            fail("figure row " + std::to_string(i + 1) + " has no text");
        } else if (ends[i] >= width - S(4)) {
            fail("figure row " + std::to_string(i + 1) + " runs to the right edge: text at x " +
                 std::to_string(ends[i]) + " of " + std::to_string(width));
        }
    }
    // Courier New advances 1229/2048 of its height a character: 0.6 of the
    // 13 pixels at 96 dpi, rounded to whole pixels by the rasterizer.
    const double pitch = 0.6 * S(13);
    const auto known = [&](int i) { return i < static_cast<int>(rows.size()) && rows[i] > 0; };
    if (known(0) && ends[0] >= 0) {
        for (int i = 1; i < 6; ++i) {
            if (!known(i) || ends[i] < 0) continue;
            const int extra = rows[i] - rows[0];
            const double expected = extra * pitch;
            const double slack = 0.5 * (extra < 0 ? -extra : extra) + 2;
            const int got = ends[i] - ends[0];
            if (got < expected - slack || got > expected + slack)
                fail("figure row " + std::to_string(i + 1) + " (" + std::to_string(rows[i]) + " characters) ends " +
                     std::to_string(got) + " pixels right of the first row's end (" + std::to_string(rows[0]) +
                     " characters), expected about " + std::to_string(static_cast<int>(expected + 0.5)));
        }
    }
    if (whiteIn(0, S(84), S(120), S(86))) fail("white pixels between the figures and \"Try to free\"");

    // The text of "Try to free  :" (Label5): from the top of its capitals
    // to the bottom of its descender, most of the font's character height
    // (13 pixels at 96 dpi), and no more.
    int first = -1, last = -1;
    for (int y = S(88); y < S(88) + S(20) && y < height; ++y)
        if (whiteIn(S(8), y, S(120), y + 1)) {
            if (first < 0) first = y;
            last = y;
        }
    const int ink = first < 0 ? 0 : last - first + 1, em = S(13);
    if (ink * 4 < em * 3 || ink > em)
        fail("the text of \"Try to free\" is " + std::to_string(ink) + " pixels high, for a font of " +
             std::to_string(em));

    // The amount box: white (clWindow) inside its border.
    const int boxWhite = whiteIn(S(131), S(89), S(158), S(100));
    if (boxWhite < (S(158) - S(131)) * (S(100) - S(89)) / 2)
        fail("the edit box is not white: " + std::to_string(boxWhite) + " white pixels");

    // The box's text (the proposed MiB, dark on white): drawn in the
    // window's font at this scale, so its digits stand about three quarters
    // of the font's height (11 pixels at 96 dpi) high, and at least 0.65 of
    // it. A face that does not scale stays nearer its 96 dpi size.
    const auto dark = [&](int x, int y) {
        const std::uint32_t c = pixel(x, y);
        return (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF) < 3 * 0x80;
    };
    // The caret of the focused box is as high as the font's whole line: a
    // row is the digits' only where it holds more than the caret's width.
    int top = -1, bottom = -1;
    for (int y = S(86) + S(2); y < S(86) + S(17) - S(2); ++y) {
        int n = 0;
        for (int x = S(128) + S(3); x < S(128) + S(56) - S(3); ++x) n += dark(x, y);
        if (n > S(2)) {
            if (top < 0) top = y;
            bottom = y;
        }
    }
    const int digits = top < 0 ? 0 : bottom - top + 1;
    if (digits * 20 < S(11) * 13)
        fail("the text in the edit box is " + std::to_string(digits) + " pixels high, for a font of " +
             std::to_string(S(11)));
    return failures;
}

}  // namespace mainpixels
