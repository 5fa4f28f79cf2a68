#include "core/src/metadata/parser/number_text.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavanta::core::metadata {
namespace {

TEST(NumberText, ReadsTheFloatingPointSyntax)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string text;
        std::optional<double> value;
    };
    std::vector<Case> cases {
        { "12", 12 },
        { " +1.5e2\n", 150 },
        { "-.5", -0.5 },
        { "3.", 3 },
        { "1E-3", 0.001 },
        { "inf", inf },
        { "-Infinity", -inf },
        { "INF", inf },
        { "1e999", inf },
        { "-1e999", -inf },
        { "1e-999", 0 },
        { "", std::nullopt },
        { "+", std::nullopt },
        { ".", std::nullopt },
        { "1e", std::nullopt },
        { "1e+", std::nullopt },
        { "0x10", std::nullopt },
        { "1 2", std::nullopt },
        { "10px", std::nullopt },
        { "nan(1)", std::nullopt },
        { "infinit", std::nullopt },
        { "++1", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_number64(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isnan(read_number64(" NaN ").value_or(0)));
    EXPECT_TRUE(std::isnan(read_number32("-nan").value_or(0)));
}

TEST(NumberText, ThirtyTwoBitReadsOverflowAsInfinity)
{
    EXPECT_EQ(read_number32("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(read_number32("-1e39"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(read_number32("0.1"), 0.1f);
}

// Out of range is told apart by the size of the number, not by the sign of
// its exponent: long mantissas move the value across the range.
TEST(NumberText, OutOfRangeIsInfinityWhenLargeAndZeroWhenSmall)
{
    constexpr float inf32 = std::numeric_limits<float>::infinity();
    constexpr double inf64 = std::numeric_limits<double>::infinity();
    const std::string zeros50(50, '0');
    const std::string zeros400(400, '0');
    struct Case {
        std::string text;
        float value32;
        double value64;
    };
    std::vector<Case> cases {
        { "0." + zeros400 + "1", 0, 0 },
        { "-0." + zeros400 + "1", 0, 0 },
        { "0." + zeros50 + "1", 0, 1e-51 },
        { "1" + zeros400 + "e-5", inf32, inf64 },
        { "1" + zeros50 + "e-5", inf32, 1e45 },
        { "0." + zeros400 + "1e5", 0, 0 },
        { "00000" + zeros400 + "1e-2", 0.01f, 0.01 },
        { "1e99999999999999999999", inf32, inf64 },
        { "1e-99999999999999999999", 0, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_number32(c.text), c.value32) << c.text;
        EXPECT_EQ(read_number64(c.text), c.value64) << c.text;
    }
}

TEST(NumberText, ShortestDecimalNeverUsesAnExponent)
{
    EXPECT_EQ(shortest_decimal(150), "150");
    EXPECT_EQ(shortest_decimal(1.25), "1.25");
    EXPECT_EQ(shortest_decimal(1e16), "10000000000000000");
    EXPECT_EQ(shortest_decimal(0.00001), "0.00001");
    EXPECT_EQ(shortest_decimal(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(shortest_decimal(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(shortest_decimal32(0.1f), "0.1");
}

}
}
