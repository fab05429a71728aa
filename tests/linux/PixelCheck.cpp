// pixel_check main|about DPI PICTURE.ppm: judges a picture of the main
// window's or the about box's client area (a binary PPM, as ImageMagick
// writes it from a screenshot) by the same rules as the Windows checks.
// Exit code 0 when it is right; each failure on a line of its own. The
// rows of the main window whose figures stay put (the physical memory, the
// address space) are measured against what this system reports, which the
// program started by the same script reads as well.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/MemoryStatus.h"
#include "tests/AboutComp/AboutBoxPixels.h"
#include "tests/main_window/MainWindowPixels.h"

int main(int argc, char** argv) {
    if (argc != 4) return std::fprintf(stderr, "usage: pixel_check main|about DPI PICTURE.ppm\n"), 2;
    const std::string what = argv[1];
    const int dpi = std::atoi(argv[2]);
    FILE* f = std::fopen(argv[3], "rb");
    if (!f) return std::fprintf(stderr, "cannot open %s\n", argv[3]), 2;
    int w = 0, h = 0, max = 0;
    if (std::fscanf(f, "P6 %d %d %d", &w, &h, &max) != 3 || max != 255 || w <= 0 || h <= 0 || std::fgetc(f) == EOF)
        return std::fprintf(stderr, "%s is not an 8-bit binary PPM\n", argv[3]), 2;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    if (std::fread(rgb.data(), 1, rgb.size(), f) != rgb.size()) return std::fprintf(stderr, "short picture\n"), 2;
    std::fclose(f);
    const auto pixel = [&](int x, int y) -> std::uint32_t {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 3];
        return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    };
    std::vector<std::string> failures;
    if (what == "main") {
        const os::MemoryStatus status = os::SystemMemory().Status();
        failures =
            mainpixels::Check(pixel, w, h, dpi, mainpixels::SteadyRowLengths(status.TotalPhys, status.TotalVirtual));
    } else if (what == "about")
        failures = aboutpixels::Check(pixel, w, h, 48, dpi);  // Qt smooths edges of circles and text
    else
        return std::fprintf(stderr, "unknown picture %s\n", what.c_str()), 2;
    for (const std::string& s : failures) std::printf("%s\n", s.c_str());
    return failures.empty() ? 0 : 1;
}
