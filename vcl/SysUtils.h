// Text conversions with the library's rules.
#pragma once

#include <cstdint>
#include "vcl/System.h"

// Reads a signed 32-bit integer. Accepted: leading spaces, then either an
// optional sign and decimal digits within the signed 32-bit range, or a
// hexadecimal number after "$", "x", "X", "0x" or "0X" (no sign) whose value
// fits in 32 bits, values of $80000000 and above reading as negative.
// Anything else, trailing characters included, raises EConvertError.
std::int32_t StrToInt(const String& s);

// The same rules; false for text that StrToInt rejects.
bool TryStrToInt(const String& s, std::int32_t& value);

String IntToStr(std::int64_t value);

// General floating-point text: 15 significant digits, no exponent for whole
// numbers below 10^15, trailing zeros dropped.
String FloatToStr(long double value);

// Equal text without regard to ASCII letter case.
bool SameText(const String& a, const String& b);
