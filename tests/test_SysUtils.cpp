// The amount box's conversion rules and the figures' text conversions.
#include <gtest/gtest.h>

#include <climits>

#include "vcl/SysUtils.h"

namespace {

struct Valid {
    const char* text;
    std::int32_t value;
};

// Decimal values must fit the signed range, but hexadecimal ones may fill all 32 bits and are then
// taken as two's complement: $FFFFFFFF is -1. Leading zeros don't count towards the width.
const Valid valid[] = {
    {"0", 0},
    {"5", 5},
    {" 5", 5},
    {"   -7", -7},
    {"+12", 12},
    {"007", 7},
    {"2147483647", INT_MAX},
    {"-2147483648", INT_MIN},
    {"$10", 16},
    {"x1F", 31},
    {"X1f", 31},
    {"0x10", 16},
    {"0X7FFFFFFF", INT_MAX},
    {"  $a", 10},
    {"$80000000", INT_MIN},
    {"$FFFFFFFF", -1},
    {"$00000000000000FF", 255},
};

class StrToIntValid : public testing::TestWithParam<Valid> {};

TEST_P(StrToIntValid, Reads) {
    EXPECT_EQ(StrToInt(GetParam().text), GetParam().value);
    // No row expects 12345, so a call that returned true without storing a result would be
    // noticed.
    std::int32_t v = 12345;
    EXPECT_TRUE(TryStrToInt(GetParam().text, v));
    EXPECT_EQ(v, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, StrToIntValid, testing::ValuesIn(valid));

// Blanks are accepted only in front, and a sign can't be combined with a hexadecimal prefix, so
// -$10 is refused here although the form reader takes it.
const char* const invalid[] = {
    "",
    " ",
    "+",
    "-",
    "$",
    "0x",
    "x",
    "5 ",
    "5a",
    "1.5",
    "\t5",
    "- 5",
    "2147483648",
    "-2147483649",
    "$100000000",
    "-$10",
    "+0x1",
    "$G",
    "99999999999999999999",
    "\xC3\xA9",
    "5\n",
};

class StrToIntInvalid : public testing::TestWithParam<const char*> {};

TEST_P(StrToIntInvalid, Raises) {
    EXPECT_THROW(StrToInt(GetParam()), EConvertError);
    std::int32_t v = 12345;
    EXPECT_FALSE(TryStrToInt(GetParam(), v));
}

INSTANTIATE_TEST_SUITE_P(Table, StrToIntInvalid, testing::ValuesIn(invalid));

// The explicit length keeps the zero byte in the string; built from the literal alone it would be
// a valid "5".
TEST(StrToInt, EmbeddedZeroByteIsInvalid) { EXPECT_THROW(StrToInt(String("5\0", 2)), EConvertError); }

// 999999999999999 has fifteen digits and is written out; one more reaches 1E+15.
TEST(FloatToStr, WholeNumbersHaveNoExponentBelowTenToTheFifteen) {
    EXPECT_EQ(FloatToStr(0), "0");
    EXPECT_EQ(FloatToStr(134217728), "134217728");
    EXPECT_EQ(FloatToStr(999999999999999.0L), "999999999999999");
    EXPECT_EQ(FloatToStr(-42), "-42");
    EXPECT_EQ(FloatToStr(1e15L), "1E+15");
    EXPECT_EQ(FloatToStr(0.5L), "0.5");
}

TEST(IntToStr, SixtyFourBit) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-1), "-1");
    EXPECT_EQ(IntToStr(INT64_MAX), "9223372036854775807");
}

}  // namespace
