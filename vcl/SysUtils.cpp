/*
 * Converts between numbers and text and compares text, using fixed ASCII rules rather than the
 * locale's character tables for digits and letters. Integer parsing has one implementation that
 * reports failure by its result; the throwing form wraps it, so both accept the same text. No
 * state is kept between calls.
 */
#include "vcl/SysUtils.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool TryStrToInt(const String& s, std::int32_t& value) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n && s[i] == ' ') ++i;
    // Empty or all-blank text stops here, so s[i] below is a real character.
    if (i == n) return false;

    bool hex = false;
    if (s[i] == '$' || s[i] == 'x' || s[i] == 'X') {
        hex = true;
        ++i;
    } else if (s[i] == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    if (hex) {
        if (i == n) return false;
        std::uint64_t v = 0;
        for (; i < n; ++i) {
            const int d = HexDigit(s[i]);
            if (d < 0) return false;
            v = v * 16 + static_cast<unsigned>(d);
            // Checking after each digit keeps v under 2^32 before the next multiplication, so the
            // 64-bit sum cannot wrap however long the text is.
            if (v > 0xFFFFFFFFull) return false;
        }
        // The bit pattern is kept, not the magnitude: $FFFFFFFF gives -1.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return true;
    }

    bool negative = false;
    if (s[i] == '+' || s[i] == '-') {
        negative = s[i] == '-';
        ++i;
    }
    if (i == n) return false;
    std::int64_t v = 0;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        // The limit is one above the largest int32 because the sign is applied later: -2147483648
        // must pass, while the same digits unsigned fail the check after the negation.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

std::int32_t StrToInt(const String& s) {
    std::int32_t v = 0;
    if (!TryStrToInt(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}

String IntToStr(std::int64_t value) { return std::to_string(value); }

String FloatToStr(long double x) {
    // 15 significant digits fit a double exactly; formatting a double also
    // avoids the C runtimes that cannot print an 80-bit long double.
    const double value = static_cast<double>(x);
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buf[64];
    if (value == std::floor(value) && std::fabs(value) < 1e15L) {
        std::snprintf(buf, sizeof buf, "%.0f", value);
        // Negative zero, and only that, prints as "-0" here.
        if (std::strcmp(buf, "-0") == 0) return "0";
        return buf;
    }
    // Fractions and magnitudes from 10^15 up come here: 0.5 gives "0.5", 10^15 gives "1E+15".
    std::snprintf(buf, sizeof buf, "%.15G", value);
    return buf;
}

bool SameText(const String& a, const String& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only A to Z are folded; bytes above 127 must match exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}
