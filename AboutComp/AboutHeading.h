// The about box's heading, kept only scrambled under the key patru (made by
// tools/gen_cript_tables --patru) and unscrambled each time the box is built.
#pragma once

#include "vcl/System.h"

namespace about {

inline constexpr unsigned char ScrambledHeading[] = {
    0xBA, 0x5A, 0xBE, 0x0F, 0xF6, 0xB7, 0x40, 0x16, 0x09, 0xA6, 0x00, 0xD5,
};

inline String ScrambledHeadingText() {
    return String(reinterpret_cast<const char*>(ScrambledHeading), sizeof ScrambledHeading);
}

}  // namespace about
