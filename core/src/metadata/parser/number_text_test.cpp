/*
 * Checks both number readers against a table of accepted and rejected texts, then checks NaN and
 * 32-bit results on their own.
 */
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
    // NaN never compares equal to itself, so it cannot sit in the EXPECT_EQ table; value_or(0)
    // makes a missing result fail the isnan check.
    EXPECT_TRUE(std::isnan(read_number64(" NaN ").value_or(0)));
    EXPECT_TRUE(std::isnan(read_number32("-nan").value_or(0)));
    EXPECT_EQ(read_number32("\t2.5e1 "), 25.0f);
    // 1e39 is beyond the 32-bit float range, so only the 32-bit reader turns it into infinity.
    EXPECT_EQ(read_number32(" 1e39\n"), std::numeric_limits<float>::infinity());
    // Only the outer white space is trimmed, so a space between digits still rejects the text.
    EXPECT_EQ(read_number32(" 1 2 "), std::nullopt);
}

}
}
