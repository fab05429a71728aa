// What the tray tests of both builds share: pumping the event loop, a small
// icon image, and test names from table rows.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Forms.h"

namespace traytest {

inline void Pump() {
    // A few rounds: a handled message may post another.
    for (int i = 0; i < 3; ++i) Application->ProcessMessages();
}

inline std::vector<std::uint8_t> SmallIcon() {
    // A 1x1 32-bit .ico: header, one entry, the image (header, pixel, mask).
    std::vector<std::uint8_t> ico = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0, 0};
    const std::uint8_t info[40] = {40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0};
    ico.insert(ico.end(), info, info + 40);
    const std::uint8_t pixelAndMask[8] = {0x20, 0x50, 0xC8, 0xFF, 0, 0, 0, 0};
    ico.insert(ico.end(), pixelAndMask, pixelAndMask + 8);
    return ico;
}

// A table row's Name, letters and digits only, as the case's test name.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.Name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

}  // namespace traytest
