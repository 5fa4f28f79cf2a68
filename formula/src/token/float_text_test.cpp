/*
 * Tests read_float_text and read_float_text32. It checks which texts the decimal syntax accepts
 * and how out-of-range numbers turn into infinity or zero. It also checks that the 32-bit reader
 * rounds the decimal text directly, not through a double. Each case is a text with its expected
 * value, checked against both readers.
 */
#include "formula/src/token/float_text.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavanta::formula {
namespace {

constexpr double inf64 = std::numeric_limits<double>::infinity();
constexpr float inf32 = std::numeric_limits<float>::infinity();

TEST(FloatText, AcceptsOnlyTheDecimalSyntax)
{
    struct Case {
        std::string text;
        std::optional<double> value;
    };
    const std::vector<Case> cases {
        { "12", 12 },
        { "+1.5e3", 1500 },
        { "-.5", -0.5 },
        { "5.", 5 },
        { "1E-2", 0.01 },
        { "2.5e+3", 2500 },
        { "inf", inf64 },
        { "-Infinity", -inf64 },
        { "INF", inf64 },
        { "", std::nullopt },
        { "+", std::nullopt },
        { ".", std::nullopt },
        { "1e", std::nullopt },
        { "1e+", std::nullopt },
        { "e5", std::nullopt },
        { "0x10", std::nullopt },
        { "1,5", std::nullopt },
        { "1 5", std::nullopt },
        { " 1", std::nullopt },
        { "1\n", std::nullopt },
        { "10px", std::nullopt },
        { "nan(1)", std::nullopt },
        { "infin", std::nullopt },
        { "--1", std::nullopt },
        { "1.2.3", std::nullopt },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_float_text(c.text), c.value) << c.text;
        // Only acceptance is compared for 32 bits, since values such as 0.01 as a double differ
        // from 0.01f.
        EXPECT_EQ(read_float_text32(c.text).has_value(), c.value.has_value()) << c.text;
    }
    // A NaN never equals itself, so these cases use isnan. A rejected text's value_or(0) gives 0,
    // which fails.
    for (const char* text : { "nan", "NaN", "-nan", "+NAN" }) {
        EXPECT_TRUE(std::isnan(read_float_text(text).value_or(0))) << text;
        EXPECT_TRUE(std::isnan(read_float_text32(text).value_or(0))) << text;
    }
}

// Out of range is told apart by the size of the number, not by the sign of
// its exponent: long mantissas move the value across the range.
TEST(FloatText, OutOfRangeIsInfinityWhenLargeAndZeroWhenSmall)
{
    const std::string zeros50(50, '0');
    const std::string zeros400(400, '0');
    struct Case {
        std::string text;
        float value32;
        double value64;
    };
    const std::vector<Case> cases {
        { "1e39", inf32, 1e39 },
        { "-1e39", -inf32, -1e39 },
        { "1e999", inf32, inf64 },
        { "-1e999", -inf32, -inf64 },
        { "1e-999", 0, 0 },
        { "0." + zeros400 + "1", 0, 0 },
        { "-0." + zeros400 + "1", 0, 0 },
        { "0." + zeros50 + "1", 0, 1e-51 },
        { "1" + zeros400 + "e-5", inf32, inf64 },
        { "1" + zeros50 + "e-5", inf32, 1e45 },
        { "0." + zeros400 + "1e5", 0, 0 },
        { "00000" + zeros400 + "1e-2", 0.01f, 0.01 },
        { "1e99999999999999999999", inf32, inf64 },
        { "1e-99999999999999999999", 0, 0 },
        { "0.000e999999999999999999", 0, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_float_text32(c.text), c.value32) << c.text;
        EXPECT_EQ(read_float_text(c.text), c.value64) << c.text;
    }
}

// Just above the midpoint between 1 and the next float: the nearest double is
// the midpoint itself, which rounds to even (1) when narrowed.
TEST(FloatText, ThirtyTwoBitIsTheFloatNearestToTheText)
{
    const char* text = "1.00000005960464477551";
    const float above_one = std::nextafter(1.0f, 2.0f);
    ASSERT_EQ(static_cast<float>(read_float_text(text).value()), 1.0f);
    // The 32-bit reader sees the text lie above the midpoint and picks the next float, not 1.
    EXPECT_EQ(read_float_text32(text), above_one);
    EXPECT_EQ(read_float_text32("0.1"), 0.1f);
}

}
}
