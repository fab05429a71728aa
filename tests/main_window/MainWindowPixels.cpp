#include "tests/main_window/MainWindowPixels.h"

#include "vcl/System.h"

namespace mainpixels {

std::vector<std::string> Check(const TPixelReader& pixel, int width, int height, int dpi) {
    std::vector<std::string> failures;
    const auto S = [dpi](int v) { return MulDivRound(v, dpi, 96); };
    const auto Area = [dpi](int n) { return static_cast<int>(static_cast<long long>(n) * dpi * dpi / (96 * 96)); };
    if (width != S(207) || height != S(112)) {
        failures.push_back("client size " + std::to_string(width) + " x " + std::to_string(height) + ", expected " +
                           std::to_string(S(207)) + " x " + std::to_string(S(112)));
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
    return failures;
}

}  // namespace mainpixels
