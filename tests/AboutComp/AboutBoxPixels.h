// What a picture of the about box's client area must show, checked through a
// pixel reader so that each platform's screenshot test can use it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace aboutpixels {

// 0x00RRGGBB of the pixel at client coordinates x, y.
using TPixelReader = std::function<std::uint32_t(int x, int y)>;

// The failures found, one line each; empty when the picture is right.
// Colours are compared per channel within `tolerance`, for toolkits that
// smooth the edges of circles and text. `dpi`: the screen's pixels per inch;
// the box is laid out for 96 and scales by dpi / 96 (MulDivRound).
std::vector<std::string> Check(const TPixelReader& pixel, int width, int height, int tolerance, int dpi = 96);

}  // namespace aboutpixels
