/*
 * Tests the colour blending and the colour-function calls. The first table checks blend_color's
 * per-channel arithmetic, its rounding and its clamping of out-of-range, infinite and NaN shares.
 * The second table sends engine argument values to call_color_function and compares either the
 * colour text it returns or the usage error text. Two final checks confirm that names outside
 * darken, lighten and mix give no result.
 */
#include "core/src/metadata/formula/color/color.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace horavanta::core {
namespace {

using formula::Value;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Worked case: Mix from #102030 to #302010 at 0.5 takes red 16 to 32, green stays 32 and blue 48
// to 32, giving #202020. Mix #000000 to #ffffff at 0.25 gives 63.75, which rounds to 64 (0x40).
TEST(ColorBlend, ChannelArithmeticWithClampedShares)
{
    struct Case {
        BlendKind kind;
        const char* color;
        const char* other;
        double share;
        const char* expected;
    };
    // INF clamps to share 1 (white) and -INF to 0 (unchanged). A NaN share gives 0 in every
    // channel. 1e-300 adds almost nothing to 254, which still rounds to 254.
    const Case cases[] = {
        { BlendKind::Darken, "#ff0000", "#000000", 0.5, "#800000" }, // 127.5 rounds away from zero
        { BlendKind::Lighten, "#000000", "#000000", 0.5, "#808080" },
        { BlendKind::Mix, "#000000", "#ffffff", 0.25, "#404040" },
        { BlendKind::Mix, "#102030", "#302010", 0.5, "#202020" },
        { BlendKind::Darken, "#ff0000", "#000000", 2.0, "#000000" },
        { BlendKind::Darken, "#ff0000", "#000000", -1.0, "#ff0000" },
        { BlendKind::Lighten, "#123456", "#000000", INF, "#ffffff" },
        { BlendKind::Lighten, "#123456", "#000000", -INF, "#123456" },
        { BlendKind::Mix, "#123456", "#abcdef", NaN, "#000000" },
        { BlendKind::Darken, "#ffffff", "#000000", 0.0, "#ffffff" },
        { BlendKind::Lighten, "#fefefe", "#000000", 1e-300, "#fefefe" },
    };
    for (auto& c : cases) {
        // Every colour text in the table is a valid six-digit form, so both parses yield a value.
        auto result = blend_color(c.kind, *parse_hex_color(c.color), *parse_hex_color(c.other), c.share);
        EXPECT_EQ(format_hex_color(result), c.expected) << c.color << " " << c.other << " " << c.share;
    }
    // The inline wrappers must agree with blend_color, for example 255 × 0.5 = 127.5, which rounds
    // to 128.
    EXPECT_EQ(darken(Rgb { 255, 0, 0 }, 0.5), (Rgb { 128, 0, 0 }));
    EXPECT_EQ(mix(Rgb { 0, 0, 0 }, Rgb { 255, 255, 255 }, 1.0), (Rgb { 255, 255, 255 }));
}

Value tuple(std::vector<Value> values) { return Value::from_tuple(std::move(values)); }
Value text(const char* value) { return Value::from_string(value); }

// Covers calls that succeed with a Float or Int share and each way the arguments can be wrong.
TEST(ColorFunctions, CallsAndArgumentErrors)
{
    struct Case {
        const char* name;
        Value argument;
        const char* expected; // a colour text, or the error's display text
    };
    // "#f00" is rejected because parse_hex_color does not accept it, as the expected error shows.
    // The text "0.5" is rejected because the share must be a number. An Int in a colour position
    // is rejected, and Value::empty() fails because it is not a tuple.
    const Case cases[] = {
        { "darken", tuple({ text("#ff0000"), Value::from_float(0.5) }), "#800000" },
        { "lighten", tuple({ text("#000000"), Value::from_int(1) }), "#ffffff" },
        { "mix", tuple({ text("#000000"), text("#FFFFFF"), Value::from_float(0.25) }), "#404040" },
        { "darken", text("#ff0000"), "Error: write darken(color, share)" },
        { "darken", tuple({ text("#f00"), Value::from_float(0.5) }), "Error: write darken(color, share)" },
        { "darken", tuple({ text("#ff0000"), text("0.5") }), "Error: write darken(color, share)" },
        { "lighten", tuple({ text("#ff0000"), Value::from_float(0.5), Value::from_float(0.5) }),
            "Error: write lighten(color, share)" },
        { "mix", tuple({ text("#ff0000"), Value::from_float(0.5) }), "Error: write mix(color, color, share)" },
        { "mix", tuple({ text("#ff0000"), Value::from_int(1), Value::from_float(0.5) }),
            "Error: write mix(color, color, share)" },
        { "mix", Value::empty(), "Error: write mix(color, color, share)" },
    };
    for (auto& c : cases) {
        auto result = call_color_function(c.name, c.argument);
        // Every name in the table is a colour function, so a result, value or error, must always
        // come back.
        ASSERT_TRUE(result) << c.name;
        // A value other than a text shows in its diagnostic form, which no case expects.
        const std::string* text = result->has_value() ? result->value().as_string() : nullptr;
        // Success is read as the returned text, and failure as the error's message, which begins
        // with "Error: ".
        std::string actual = text ? *text
            : result->has_value() ? formula::debug_value(result->value())
                                  : result->error().message();
        EXPECT_EQ(actual, c.expected) << c.name << " " << formula::debug_value(c.argument);
    }
    // Capitalisation matters, and names outside the table such as "max" give no result.
    EXPECT_FALSE(call_color_function("Darken", tuple({ text("#ff0000"), Value::from_float(0.5) })));
    EXPECT_FALSE(call_color_function("max", Value::from_int(1)));
}

}
}
