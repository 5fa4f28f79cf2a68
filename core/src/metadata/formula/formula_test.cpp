/*
 * Exercises the face-formula layer through tables of cases. The cases cover translation,
 * evaluation against fixed option sets and two clock times, the midnight check and error wrapping
 * in compile, number_at's conversions and reads_variable. Smaller tests cover the value-kind
 * words, option conversion, and concurrent evaluation by copies of one compiled formula across
 * threads.
 */
#include "core/src/metadata/formula/formula.h"

#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "core/src/metadata/formula/color/color.h"
#include "core/src/metadata/formula/compiled.h"
#include "platform/base/result_testing.h"

namespace horavanta::core {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// One option of each kind, built once and kept for the program's lifetime so that cases can point
// at it.
const Settings& face_options()
{
    static const Settings options {
        { "seconds", true },
        { "glass", false },
        { "color", Rgb { 0, 255, 0 } },
        { "timeformat", TimeFormat::Hours12 },
        { "size", std::int32_t { 90 } },
        { "nightmode", std::string("off") },
    };
    return options;
}

// An option named like a clock variable, used to test that the clock hides it only when a time is
// given.
const Settings& options_with_hour()
{
    static const Settings options { { "hour", std::int32_t { 99 } } };
    return options;
}

// The expected outcome: a value, or the error text.
struct Expect {
    // When value is set the case must succeed with it; otherwise the evaluation must fail with
    // exactly error.
    std::optional<FormulaValue> value;
    std::string error;
};
Expect value(FormulaValue v) { return { std::move(v), {} }; }
Expect fails(std::string text) { return { std::nullopt, std::move(text) }; }

constexpr ClockTime MIDNIGHT {};
// 13:05:07.250.
constexpr ClockTime AFTERNOON { 13, 5, 7, 250 };

TEST(FaceFormula, EvaluatesTheFaceLanguage)
{
    struct Case {
        const char* source;
        std::optional<ClockTime> time;
        Expect expected;
        const Settings* options = &face_options();
    };
    // Worked cases: "$minute + $second * 100 + $millisecond" at AFTERNOON is 5 + 700 + 250 = 955.
    // In the mix case, 90 / 360.0 * 2 is share 0.5, which takes green 255 down to 127.5 and red 0
    // up to 127.5, both rounding to 128. "#00ff0" is not translated, so the engine reports it as a
    // name. "darken(#f00, 0.5)" fails before darken runs. "(1, 2)" is a tuple and gives no value.
    const Case cases[] = {
        // Clock variables, present only with a time.
        { "$hour", AFTERNOON, value(13.0) },
        { "$hour", std::nullopt, fails("unknown variable $hour") },
        { "$hour12", MIDNIGHT, value(12.0) },
        { "$hour12", AFTERNOON, value(1.0) },
        { "$minute + $second * 100 + $millisecond", AFTERNOON, value(955.0) },
        { "hour", AFTERNOON, fails("unknown name hour: variables are written with $, such as $hour") },
        { "$x", AFTERNOON, fails("unknown variable $x") },
        // The clock hides an option of the same name, but only with a time.
        { "$hour", AFTERNOON, value(13.0), &options_with_hour() },
        { "$hour", std::nullopt, value(99.0), &options_with_hour() },
        // Option variables by kind.
        { "$seconds and not $glass", std::nullopt, value(true) },
        { "$glass or not $seconds", std::nullopt, value(false) },
        { "$size lt 100 and $size ge 90 and $timeformat == 12", std::nullopt, value(true) },
        { "$size gt 90 or $size le 89", std::nullopt, value(false) },
        { "$color", std::nullopt, value(Rgb { 0, 255, 0 }) },
        { "$nightmode", std::nullopt, value(std::string("off")) },
        // Only lower-case words are operators: AND stays a name.
        { "$seconds AND $glass", std::nullopt,
            fails("Function identifier is not bound to anything by context: \"AND\".") },
        // Colour literals.
        { "#00FF00", std::nullopt, value(Rgb { 0, 255, 0 }) },
        { "#00ff0", std::nullopt, fails("unknown name #00ff0: variables are written with $, such as $hour") },
        { "#00ff000", std::nullopt, fails("unknown name #00ff000: variables are written with $, such as $hour") },
        // Result conversions.
        { "\"#12\"", std::nullopt, fails("gives the text \"#12\", not a color") },
        { "\"ff0000\"", std::nullopt, value(std::string("ff0000")) },
        { "(1, 2)", std::nullopt, fails("gives no value") },
        { "2.5", std::nullopt, value(2.5) },
        { "\"a and $b\"", std::nullopt, value(std::string("a and $b")) },
        // Colour functions.
        { "darken(#ff0000, 0.5)", std::nullopt, value(Rgb { 128, 0, 0 }) },
        { "lighten(#000000, 0.5)", std::nullopt, value(Rgb { 128, 128, 128 }) },
        { "mix(#000000, #ffffff, 0.25)", std::nullopt, value(Rgb { 64, 64, 64 }) },
        { "mix($color, #ff0000, $size / 360.0 * 2)", std::nullopt, value(Rgb { 128, 128, 0 }) },
        { "darken(#ff0000, 2)", std::nullopt, value(Rgb { 0, 0, 0 }) },
        { "darken(#ff0000, -1)", std::nullopt, value(Rgb { 255, 0, 0 }) },
        { "darken(#ff0000)", std::nullopt, fails("Error: write darken(color, share)") },
        { "darken(\"#f00\", 0.5)", std::nullopt, fails("Error: write darken(color, share)") },
        { "darken(#f00, 0.5)", std::nullopt, fails("unknown name #f00: variables are written with $, such as $hour") },
        { "mix(#ff0000, 0.5)", std::nullopt, fails("Error: write mix(color, color, share)") },
        // Other names go on to the built-ins; "__" in messages reads as "$".
        { "math::abs(-2)", std::nullopt, value(2.0) },
        { "$f(1)", std::nullopt, fails("Function identifier is not bound to anything by context: \"$f\".") },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto compiled = translate_formula(c.source, *c.options);
        // Compile errors are folded into the same Result, so both stages are checked against one
        // expected text.
        Result<FormulaValue> result = compiled.is_error() ? Result<FormulaValue>(error(compiled.error()))
                                                          : compiled.value()->evaluate(c.time);
        if (c.expected.value) {
            ASSERT_TRUE(result.has_value()) << result.error();
            EXPECT_EQ(result.value(), *c.expected.value);
        } else {
            ASSERT_TRUE(result.is_error());
            EXPECT_EQ(result.error(), c.expected.error);
        }
    }
}

TEST(FaceFormula, TranslatesOnlyOutsideQuotes)
{
    struct Case {
        const char* source;
        const char* translated;
    };
    // "a and b" shows two spaces on each side: the source's own space plus the one the translation
    // adds. Quoted text, including an escaped quote and an unclosed quote, is left alone.
    // Non-ASCII bytes pass through untouched.
    const Case cases[] = {
        { "$hour", "__hour" },
        { "$", "__" },
        { "$a:b_1+1", "__a:b_1+1" },
        { "a and b", "a  &&  b" },
        { "not$x", " ! __x" },
        { "1 lt 2 le 3 gt 4 ge 5 or 6", "1  <  2  <=  3  >  4  >=  5  ||  6" },
        { "order notes ltx math::sin", "order notes ltx math::sin" },
        { "2and _or", "2 &&  _ || " },
        { "x_and", "x_and" },
        { "#00FF00", "\"#00ff00\"" },
        { "#00ff0 #abcdefa #gg0000", "#00ff0 #abcdefa #gg0000" },
        { "#and", "#and" },
        { "\"$a \\\" and\" and $b", "\"$a \\\" and\"  &&  __b" },
        { "\"unclosed $a", "\"unclosed $a" },
        { "\"end\\", "\"end\\" },
        { "\xc3\xa9 and \xe2\x80\xa8", "\xc3\xa9  &&  \xe2\x80\xa8" },
    };
    for (auto& c : cases)
        EXPECT_EQ(translate_face_syntax(c.source), c.translated) << c.source;
}

TEST(FaceFormula, CompileChecksAtMidnightAndWrapsErrors)
{
    struct Case {
        const char* source;
        const char* error; // empty: compiles
    };
    // "(" fails in parsing. "hour" parses but fails the midnight check, which is why its message
    // says "fails" rather than "does not parse".
    const Case cases[] = {
        { "$hour * 30", "" },
        { "(", "formula '(' does not parse: Found an unmatched opening parenthesis '('." },
        { "hour", "formula 'hour' fails: unknown name hour: variables are written with $, such as $hour" },
        { "\"#zz\"", "formula '\"#zz\"' fails: gives the text \"#zz\", not a color" },
    };
    for (auto& c : cases) {
        auto compiled = ValueExpression::compile(c.source, face_options());
        if (*c.error == '\0') {
            ASSERT_TRUE(compiled.has_value()) << compiled.error();
            EXPECT_EQ(compiled->source(), c.source);
        } else {
            ASSERT_TRUE(compiled.is_error()) << c.source;
            EXPECT_EQ(compiled.error(), c.error);
        }
    }

    // A formula that passed the check still fails without a time, and gives 13 × 30 = 390 at
    // AFTERNOON.
    auto angle = ValueExpression::compile("$hour * 30", face_options());
    ASSERT_TRUE(angle.has_value());
    auto late = angle->evaluate(std::nullopt);
    ASSERT_TRUE(late.is_error());
    EXPECT_EQ(late.error(), "formula '$hour * 30' fails: unknown variable $hour");
    EXPECT_EQ(value_of(angle->evaluate(AFTERNOON)), FormulaValue { 390.0 });

    // Nesting beyond the engine's bound is an error, not a crash.
    std::string deep = std::string(100000, '(') + "$hour" + std::string(100000, ')');
    auto too_deep = ValueExpression::compile(deep, face_options());
    ASSERT_TRUE(too_deep.is_error());
    EXPECT_TRUE(too_deep.error().ends_with("does not parse: Error: the formula is too deep: it nests brackets or "
                                           "chains operators beyond the limit of 256 levels"))
        << too_deep.error();

    // Copies share one compiled formula.
    auto copy = *angle;
    EXPECT_EQ(copy.shared_formula(), angle->shared_formula());
}

TEST(FaceFormula, NumberAtNeverFails)
{
    struct Case {
        const char* source;
        std::optional<ClockTime> time;
        float expected;
    };
    // " 2.5 " reads as 2.5 despite the spaces. "1e999" and 1e300 overflow float and give +inf
    // through narrow_to_float. $millisecond * 0.36 at 250 ms is 90. Without a time that same
    // formula fails and gives 0.
    const Case cases[] = {
        { "true", std::nullopt, 1.0f },
        { "false", std::nullopt, 0.0f },
        { "#ff0000", std::nullopt, 0.0f },
        { "\" 2.5 \"", std::nullopt, 2.5f },
        { "\"abc\"", std::nullopt, 0.0f },
        { "\"-inf\"", std::nullopt, -std::numeric_limits<float>::infinity() },
        { "\"1e999\"", std::nullopt, std::numeric_limits<float>::infinity() },
        { "1e300", std::nullopt, std::numeric_limits<float>::infinity() },
        { "-1e300", std::nullopt, -std::numeric_limits<float>::infinity() },
        { "$millisecond * 0.36", AFTERNOON, 90.0f },
        { "$millisecond * 0.36", std::nullopt, 0.0f },
    };
    for (auto& c : cases) {
        auto expression = ValueExpression::compile(c.source, face_options());
        ASSERT_TRUE(expression.has_value()) << expression.error();
        EXPECT_EQ(expression->number_at(c.time), c.expected) << c.source;
    }
    // NaN never compares equal, so the result is checked with isnan. The empty Settings means no
    // options at all.
    auto nan_text = ValueExpression::compile("\"NaN\"", {});
    ASSERT_TRUE(nan_text.has_value()) << nan_text.error();
    EXPECT_TRUE(std::isnan(nan_text->number_at(std::nullopt)));
}

TEST(FaceFormula, ReadsVariable)
{
    struct Case {
        const char* source;
        const char* name;
        bool reads;
    };
    // "milli" is only a prefix of the name, "\"$millisecond\"" is a text, and "millisecond" lacks
    // the "$", so none of these reads the variable.
    const Case cases[] = {
        { "$millisecond * 0.36", "millisecond", true },
        { "$second * 6 + $millisecond / 1000 * 6", "millisecond", true },
        { "$millisecond * 0.36", "milli", false },
        { "$second * 6", "millisecond", false },
        { "\"$millisecond\"", "millisecond", false },
        { "millisecond", "millisecond", false },
        { "math::abs(max($hour, $minute))", "minute", true },
        // Assignments name their variable too; function names are no variables.
        { "$millisecond = 5", "millisecond", true },
        { "$f(1)", "f", false },
    };
    for (auto& c : cases) {
        auto compiled = translate_formula(c.source, {});
        ASSERT_TRUE(compiled.has_value()) << c.source;
        EXPECT_EQ(compiled.value()->reads_variable(c.name), c.reads) << c.source << " / " << c.name;
    }
}

// formula_value_kind depends on the variant's alternatives being in the same order as the enum.
TEST(FaceFormula, ValueKindsInMessageWords)
{
    struct Case {
        FormulaValue value;
        const char* words;
    };
    const Case cases[] = {
        { 1.5, "a number" },
        { true, "true or false" },
        { Rgb { 1, 2, 3 }, "a color" },
        { std::string("x"), "a text" },
    };
    for (auto& c : cases)
        EXPECT_EQ(describe_formula_value_kind(formula_value_kind(c.value)), c.words);
}

TEST(FaceFormula, OptionVariablesInNameOrder)
{
    auto variables = option_variables(face_options());
    std::vector<std::string> rendered;
    for (auto& [name, value] : variables)
        rendered.push_back(name + "=" + formula::debug_value(value));
    EXPECT_EQ(rendered,
        (std::vector<std::string> { "color=String(\"#00ff00\")", "glass=Boolean(false)", "nightmode=String(\"off\")",
            "seconds=Boolean(true)", "size=Int(90)", "timeformat=Int(12)" }));
    // Auto, like every TimeFormat other than Hours12, becomes the Int 24.
    auto auto_format = option_variables(Settings { { "timeformat", TimeFormat::Auto } });
    EXPECT_EQ(formula::debug_value(auto_format[0].second), "Int(24)");
}

// Four threads evaluate all 60 seconds each, with share second / 59.0 running from 0 to 1. Each
// thread counts mismatches only in its own slot, so the threads write to no shared element.
TEST(FaceFormula, SharedBetweenThreads)
{
    auto expression = ValueExpression::compile("mix(#000000, #ffffff, $second / 59.0)", {});
    ASSERT_TRUE(expression.has_value());
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The copy shares the compiled formula, so all four threads evaluate one Formula
            // object at the same time.
            auto copy = *expression;
            for (std::uint32_t second = 0; second < 60; ++second) {
                auto result = copy.evaluate(ClockTime { 0, 0, second, 0 });
                // The direct mix call computes the expected colour independently of the formula
                // engine.
                auto expected = mix(Rgb {}, Rgb { 255, 255, 255 }, second / 59.0);
                if (!result.has_value() || result.value() != FormulaValue { expected })
                    ++mismatches[t];
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}
}
