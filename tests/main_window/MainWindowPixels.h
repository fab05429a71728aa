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

// The number of characters of each of the six figure rows, top to bottom
// (Label1, Label2, Label3, Label4, Label6, Label7); 0 where the checker
// cannot know it.
using TRowLengths = std::vector<int>;

// The failures found, one line each; empty when the picture is right. `dpi`:
// the screen's pixels per inch; the window is laid out for 96 and scales by
// dpi / 96 (MulDivRound): its height, the rows of its labels, the size of
// their text and the amount box. The width is at least the scaled 207, wide
// enough for every figure row: the rightmost text of each row stands inside
// the client area, and a row whose length is known (the first row's too)
// ends as far right of the first row's end as its extra characters make in
// the labels' fixed-pitch font.
std::vector<std::string> Check(const TPixelReader& pixel, int width, int height, int dpi = 96,
                               const TRowLengths& rows = {});

// The lengths of the rows whose figures stay put while the program runs:
// "Total Memory  : N Mb" from the physical memory and "Disk usage    : N Mb"
// from the process's address space, in bytes; the others 0.
TRowLengths SteadyRowLengths(std::uint64_t totalPhys, std::uint64_t totalVirtual);

}  // namespace mainpixels
