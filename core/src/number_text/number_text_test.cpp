/*
 * Tests number texts in both directions. A table of accepted and refused spellings is read as
 * 64-bit values, followed by a few 32-bit reads. Round trips then require written numbers to have
 * no exponent and to read back as the same float.
 */
#include "core/src/number_text/number_text.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavanta::core {
namespace {

TEST(NumberText, ReadsTheFloatingPointSyntax)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string text;
        std::optional<double> value;
    };
    // Out-of-range exponents saturate instead of failing: 1e999 becomes infinity and 1e-999
    // becomes 0. Texts with units, commas, hex, inner spaces or doubled signs are refused.
    std::vector<Case> cases {
        { "12", 12 },
        { " +1.5e2\n", 150 },
        { "+1.5e3", 1500 },
        { " -2 ", -2 },
        { "-.5", -0.5 },
        { ".5", 0.5 },
        { "3.", 3 },
        { "1E-3", 0.001 },
        { "inf", inf },
        { "-Infinity", -inf },
        { "Infinity", inf },
        { "INF", inf },
        { "-INF", -inf },
        { "1e999", inf },
        { "-1e999", -inf },
        { "123e999999999999999999", inf },
        { "1e-999", 0 },
        { "0.0000001e-999", 0 },
        { "", std::nullopt },
        { "+", std::nullopt },
        { ".", std::nullopt },
        { "1e", std::nullopt },
        { "1e+", std::nullopt },
        { "0x10", std::nullopt },
        { "1 2", std::nullopt },
        { "1,5", std::nullopt },
        { "10px", std::nullopt },
        { "nan(1)", std::nullopt },
        { "infin", std::nullopt },
        { "infinit", std::nullopt },
        { "++1", std::nullopt },
        { "--1", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_number64(c.text), c.value) << c.text;
    // NaN never equals itself, so it is checked with isnan. value_or(0) turns a refused text into
    // 0, which fails the check.
    EXPECT_TRUE(std::isnan(read_number64(" NaN ").value_or(0)));
    EXPECT_TRUE(std::isnan(read_number64("nan").value_or(0)));
    EXPECT_TRUE(std::isnan(read_number32("-nan").value_or(0)));
    EXPECT_EQ(read_number32("\t2.5e1 "), 25.0f);
    EXPECT_EQ(read_number32(" 1e39\n"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(read_number32(" 1 2 "), std::nullopt);
}

TEST(NumberText, WrittenNumbersReadBackAsTheSameFloat)
{
    // The doubles include -0, the smallest subnormal, the largest finite value and 1e21, whose
    // plain digits run to 22 places.
    for (const double number : { 0.0, -0.0, 0.1, 1e21, -123.456, 5e-324, 1.7976931348623157e308 }) {
        const std::string text = format_number64(number);
        EXPECT_EQ(text.find('e'), std::string::npos) << text;
        EXPECT_EQ(read_number64(text), number) << text;
        ASSERT_TRUE(read_number64(text).has_value()) << text;
        // -0 equals 0 under ==, so the sign bit is compared separately.
        EXPECT_EQ(std::signbit(*read_number64(text)), std::signbit(number)) << text;
    }
    for (const float number : { 0.1f, 1e16f, -2.5f, 3.4028235e38f, 1e-45f }) {
        const std::string text = format_number32(number);
        EXPECT_EQ(text.find('e'), std::string::npos) << text;
        EXPECT_EQ(read_number32(text), number) << text;
    }
    EXPECT_EQ(format_number32(0.1f), "0.1");
    EXPECT_EQ(format_number64(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(read_number64(format_number64(-std::numeric_limits<double>::infinity())),
        -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(read_number64(format_number64(std::nan(""))).value_or(0)));
}

}
}
