/*
 * Checks the display, diagnostic and plain text forms of values, value equality, and the
 * conversions that demand one kind. Float cases pair each display form with its diagnostic form,
 * and value cases check all three text forms of one value together. Conversion results are read
 * through value_of, or only after a fatal assertion, because taking the side a Result does not
 * hold aborts the whole test binary.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "formula/src/value/convert.h"
#include "platform/base/result_testing.h"
#include "formula/src/value/value.h"

namespace horavanta::formula {
namespace {

// display is nullptr where the positional form is too long to write inline; those two numbers are
// checked after the loop. debug also serves as the failure message.
struct FloatCase {
    double number;
    const char* display;
    const char* debug;
};

TEST(FloatText, DisplayAndDiagnosticForms)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Display stays positional while the diagnostic form may switch to an exponent: 1e-7 displays
    // as "0.0000001" but shows as "1e-7", whereas 0.0001 is positional in both. Negative NaN still
    // reads "NaN".
    const FloatCase cases[] = {
        { 3.0, "3", "3.0" },
        { 0.1, "0.1", "0.1" },
        { 0.1 + 0.2, "0.30000000000000004", "0.30000000000000004" },
        { 1e-7, "0.0000001", "1e-7" },
        { 1e21, "1000000000000000000000", "1e21" },
        { 1e16, "10000000000000000", "1e16" },
        { 9999999999999998.0, "9999999999999998", "9999999999999998.0" },
        { 0.0001, "0.0001", "0.0001" },
        { 0.00001, "0.00001", "1e-5" },
        { 0.00000015, "0.00000015", "1.5e-7" },
        { 123.456, "123.456", "123.456" },
        { -2.5, "-2.5", "-2.5" },
        { 0.0, "0", "0.0" },
        { -0.0, "-0", "-0.0" },
        { -1e-5, "-0.00001", "-1e-5" },
        { 5e-324, nullptr, "5e-324" },
        { 1.7976931348623157e308, nullptr, "1.7976931348623157e308" },
        { inf, "inf", "inf" },
        { -inf, "-inf", "-inf" },
        { std::nan(""), "NaN", "NaN" },
        { -std::nan(""), "NaN", "NaN" },
    };
    for (const auto& c : cases) {
        if (c.display) {
            EXPECT_EQ(display_float(c.number), c.display) << c.debug;
        }
        EXPECT_EQ(debug_float(c.number), c.debug) << c.debug;
    }
    // The 17 shortest digits of the largest double followed by 292 zeros give its 309 integer
    // digits.
    EXPECT_EQ(display_float(1.7976931348623157e308), "17976931348623157" + std::string(292, '0'));
    // The smallest subnormal puts its single digit 5 at the 324th decimal place: 323 zeros after
    // the point, then the 5.
    EXPECT_EQ(display_float(5e-324), "0." + std::string(323, '0') + "5");
}

// Large floats have fewer shortest digits than their exact binary value
// (1e16f is 10000000272564224).
TEST(FloatText, DisplayFormOfThirtyTwoBitFloats)
{
    struct Case {
        float number;
        std::string_view text;
    };
    // 16777217.0f cannot be held by a float; the literal rounds to 16777216 before display_float32
    // sees it.
    const Case cases[] = {
        { 100, "100" }, { 12.5f, "12.5" }, { 0.1f, "0.1" }, { -20, "-20" }, { 1e3f, "1000" }, { 1e-5f, "0.00001" },
        { 1e16f, "10000000000000000" }, { 16777217.0f, "16777216" }, { 0, "0" }, { -0.0f, "-0" },
        { 3.4028235e38f, "340282350000000000000000000000000000000" },
        { 1.17549435e-38f, "0.000000000000000000000000000000000000011754944" },
        { std::numeric_limits<float>::infinity(), "inf" }, { -std::numeric_limits<float>::infinity(), "-inf" },
        { std::numeric_limits<float>::quiet_NaN(), "NaN" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(display_float32(c.number), c.text) << c.text;
}

TEST(ValueText, DisplayDiagnosticAndPlainForms)
{
    struct Case {
        Value value;
        const char* display;
        const char* debug;
        const char* plain;
    };
    // The first case shows the three forms apart. Display keeps the inner quotes unescaped, debug
    // escapes them, and plain drops the outer quotes. Empty and the empty tuple share "()" in
    // display and plain but differ in debug.
    const Case cases[] = {
        { Value::from_string("a \"b\""), "\"a \"b\"\"", "String(\"a \\\"b\\\"\")", "a \"b\"" },
        { Value::from_int(-42), "-42", "Int(-42)", "-42" },
        { Value::from_float(3.0), "3", "Float(3.0)", "3" },
        { Value::from_boolean(true), "true", "Boolean(true)", "true" },
        { Value::empty(), "()", "Empty", "()" },
        { Value::from_tuple({}), "()", "Tuple([])", "()" },
        { Value::from_tuple({ Value::from_int(1), Value::from_float(2.5) }), "(1, 2.5)", "Tuple([Int(1), Float(2.5)])",
            "(1, 2.5)" },
        { Value::from_tuple({ Value::from_string("x"), Value::from_tuple({ Value::empty() }) }), "(\"x\", (()))",
            "Tuple([String(\"x\"), Tuple([Empty])])", "(\"x\", (()))" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(display_value(c.value), c.display);
        EXPECT_EQ(debug_value(c.value), c.debug);
        EXPECT_EQ(to_plain_string(c.value), c.plain);
    }
}

TEST(ValueText, DiagnosticTextEscapes)
{
    // The NUL case passes its length of 7 so the string keeps the bytes after the NUL. Unprintable
    // and combining characters come out as lowercase hex without leading zeros, printable
    // non-ASCII characters stay as their raw bytes, and the stray byte \xff becomes U+FFFD.
    const std::pair<std::string, const char*> cases[] = {
        { "plain 'quoted'", "\"plain 'quoted'\"" },
        { "tab\tcr\rlf\n", "\"tab\\tcr\\rlf\\n\"" },
        { std::string("nul\0end", 7), "\"nul\\0end\"" },
        { "back\\slash \"q\"", "\"back\\\\slash \\\"q\\\"\"" },
        { "bell\x07 del\x7f", "\"bell\\u{7} del\\u{7f}\"" },
        { "e\xcc\x81", "\"e\\u{301}\"" },                 // combining acute accent
        { "nbsp\xc2\xa0zwsp\xe2\x80\x8b", "\"nbsp\\u{a0}zwsp\\u{200b}\"" },
        { "\xc3\xa9\xe2\x82\xac\xf0\x9f\x95\x90", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x95\x90\"" }, // é € clock emoji
        { "bad\xff", "\"bad\xef\xbf\xbd\"" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(debug_text(text), expected);
}

TEST(ValueEquality, FollowsKindsAndIeee)
{
    const double nan = std::nan("");
    struct Case {
        Value left;
        Value right;
        bool equal;
    };
    // Int 1 and Float 1.0 are unequal despite the same number. A NaN inside a tuple also makes the
    // tuples unequal, so tuples compare their elements through value_eq. The empty tuple is not
    // Empty.
    const Case cases[] = {
        { Value::from_int(1), Value::from_float(1.0), false },
        { Value::from_float(nan), Value::from_float(nan), false },
        { Value::from_float(0.0), Value::from_float(-0.0), true },
        { Value::from_tuple({}), Value::from_tuple({}), true },
        { Value::from_tuple({}), Value::empty(), false },
        { Value::empty(), Value::empty(), true },
        { Value::from_string("a"), Value::from_string("a"), true },
        { Value::from_string("a"), Value::from_string("A"), false },
        { Value::from_boolean(true), Value::from_boolean(true), true },
        { Value::from_tuple({ Value::from_int(1) }), Value::from_tuple({ Value::from_int(1), Value::from_int(2) }), false },
        { Value::from_tuple({ Value::from_float(nan) }), Value::from_tuple({ Value::from_float(nan) }), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(value_eq(c.left, c.right), c.equal) << debug_value(c.left) << " vs " << debug_value(c.right);
}

TEST(Conversions, SucceedOnTheirKind)
{
    EXPECT_EQ(value_of(to_boolean(Value::from_boolean(true))), true);
    EXPECT_EQ(value_of(to_int(Value::from_int(-5))), -5);
    EXPECT_EQ(value_of(to_number(Value::from_float(2.5))), 2.5);
    // 2^53 + 1 has no exact double. The conversion yields 9007199254740992.0, which is 2^53.
    EXPECT_EQ(value_of(to_number(Value::from_int((std::int64_t(1) << 53) + 1))), 9007199254740992.0);
    EXPECT_EQ(value_of(to_text(Value::from_string("t"))), "t");
    EXPECT_TRUE(check_number_or_text(Value::from_float(1.0)).has_value());
    // The bounds { 2, 3 } are inclusive, so lengths 2 and 3 both pass. The next test shows that a
    // one-element tuple fails.
    for (std::size_t length : { 2, 3 }) {
        auto tuple = Value::from_tuple(Value::TupleType(length, Value::from_int(1)));
        auto elements = to_bounded_tuple(tuple, { 2, 3 });
        ASSERT_TRUE(elements.has_value());
        EXPECT_EQ(elements->size(), length);
    }
}

TEST(Conversions, FailWithACopyOfTheValue)
{
    auto one_tuple = Value::from_tuple({ Value::from_int(7) });
    struct Case {
        FormulaResult<Ok> result;
        const char* message;
    };
    // Collapses each conversion's differently typed result into FormulaResult<Ok> so all of them
    // fit one array. The error is moved out and rewrapped; a value becomes Ok.
    auto status = [](auto result) -> FormulaResult<Ok> {
        if (result.is_error())
            return Error { std::move(result).error() };
        return Ok {};
    };
    // Each message names the expected kind and the diagnostic form of the value received.
    // Float(2.0) fails to_int although it is integral, and to_number refuses the numeric text "2".
    const Case cases[] = {
        { status(to_boolean(Value::from_int(1))), "Expected a Value::Boolean, but got Int(1)." },
        { status(to_int(Value::from_float(2.0))), "Expected a Value::Int, but got Float(2.0)." },
        { status(to_number(Value::from_string("2"))), "Expected a Value::Float or Value::Int, but got String(\"2\")." },
        { status(to_text(Value::empty())), "Expected a Value::String, but got Empty." },
        { status(to_bounded_tuple(one_tuple, { 2, 3 })),
            "Expected a Value::Tuple of length 2 to 3, but got Tuple([Int(7)])." },
        { status(to_bounded_tuple(Value::from_int(1), { 2, 3 })), "Expected a Value::Tuple, but got Int(1)." },
        { check_number_or_text(Value::from_boolean(false)),
            "Expected a Value::Number or a Value::String, but got Boolean(false)." },
    };
    for (const auto& c : cases) {
        // error() on a value aborts the whole binary, so this must be an ASSERT before the message
        // is read.
        ASSERT_TRUE(c.result.is_error());
        EXPECT_EQ(c.result.error().message(), c.message);
    }
}

}
}
