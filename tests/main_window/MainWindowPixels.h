// What a picture of the main window's client area must show once the first
// tick has written the figures, checked through a pixel reader so that the
// Windows and the X11 checks judge the same layout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mainpixels {

// 0x00RRGGBB of the pixel at client coordinates x, y.
using TPixelReader = std::function<std::uint32_t(int x, int y)>;

// The failures found, one line each; empty when the picture is right. `dpi`:
// the screen's pixels per inch; the window is laid out for 96 and scales by
// dpi / 96 (MulDivRound): its size, the rows of its labels, the size of
// their text and the amount box.
std::vector<std::string> Check(const TPixelReader& pixel, int width, int height, int dpi = 96);

}  // namespace mainpixels
