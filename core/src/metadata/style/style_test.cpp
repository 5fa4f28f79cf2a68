/*
 * Tests the style functions by compiling small formulas against a fixed set of two options and
 * building ClockMetadata one entry at a time. Most tests walk a table of cases, and clock times
 * come from at_second, which fixes every field of the time except the second.
 */
#include "core/src/metadata/style/style.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace horavanta::core {
namespace {

using std::chrono_literals::operator""ms;

const Settings& options()
{
    // Built once on first use and returned by reference. "seconds" is true and "size" is 90, which
    // the $size case turns into 0.9.
    static const Settings settings { { "seconds", OptionValue { true } }, { "size", OptionValue { 90 } } };
    return settings;
}

// The compiled formula; none when it does not compile, which fails the test.
std::optional<ValueExpression> expression(std::string_view source)
{
    // Uses EXPECT rather than ASSERT so that a formula that does not compile is reported and the
    // caller still receives none.
    auto compiled = ValueExpression::compile(source, options());
    EXPECT_TRUE(compiled.has_value()) << source << ": " << compiled.error();
    if (compiled.is_error())
        return std::nullopt;
    return std::move(compiled).value();
}

// Each entry defaults to one id, "group", and no fade. It is none when the formula does not
// compile.
std::optional<StyleEntry> entry(StyleKind kind, std::string_view formula, std::vector<std::string> ids = { "group" },
    std::optional<FadeTime> fade = std::nullopt)
{
    auto value = expression(formula);
    if (!value)
        return std::nullopt;
    // The aggregate fields are given in the order ids, formula, fade, kind.
    return StyleEntry { std::move(ids), std::move(*value), fade, kind };
}

// Adds an entry that compiled: one that did not has failed the test already.
void add(ClockMetadata& metadata, std::optional<StyleEntry> entry)
{
    // A skipped entry shifts the indexes of all later entries, which is acceptable only because
    // the test has already failed.
    if (entry)
        metadata.styles.push_back(std::move(*entry));
}

const StyleKind show { StyleKind::Show {} };
const StyleKind fill { StyleKind::Fill {} };
StyleKind tint_from(Rgb from) { return StyleKind { StyleKind::Tint { from } }; }

constexpr Rgb red { 255, 0, 0 };
constexpr Rgb green { 0, 255, 0 };
constexpr Rgb blue { 0, 0, 255 };

// Only the second varies between calls, so formulas using $second pick the case.
ClockTime at_second(std::uint32_t second) { return ClockTime { 12, 30, second, 0 }; }

TEST(FollowsTime, IsTrueExactlyWhenAStyleOrSizeFormulaReadsTheClock)
{
    struct Case {
        const char* name;
        std::vector<const char*> shows;
        std::optional<const char*> size;
        bool expected;
    };
    // "options only" stays false because $seconds and $size evaluate without a time. The third
    // case shows that one clock-reading entry after an option-only one is found. The last case
    // shows that the size formula is probed as well.
    const Case cases[] = {
        { "nothing at all", {}, std::nullopt, false },
        { "options only", { "$seconds", "true" }, "$size", false },
        { "a show after an option-only one", { "$seconds", "$second % 2 == 0" }, std::nullopt, true },
        { "only the size", { "$seconds" }, "50 + $minute % 2", true },
    };
    for (const Case& test : cases) {
        ClockMetadata metadata;
        for (const char* formula : test.shows)
            add(metadata, entry(show, formula));
        if (test.size)
            metadata.size = expression(*test.size);
        EXPECT_EQ(follows_time(metadata), test.expected) << test.name;
    }
}

TEST(EvaluateStyleEntry, KeepsOnlyValuesOfTheEntrysKind)
{
    struct Case {
        StyleKind kind;
        const char* formula;
        std::optional<ClockTime> time;
        std::optional<FormulaValue> expected;
    };
    // Boolean texts with spaces around them are accepted, while "False" and the number 0 are not.
    // A colour text without '#' works for a tint, true does not, and the fill gives the text
    // "nope" at second 40, which yields none.
    const Case cases[] = {
        { show, "$second % 2 == 0", at_second(4), true },
        { show, "$second % 2 == 0", at_second(5), false },
        { show, "\"false \"", std::nullopt, false },
        { show, "\" true\"", std::nullopt, true },
        { show, "\"False\"", std::nullopt, std::nullopt },
        { show, "0", std::nullopt, std::nullopt },
        { show, "$second > 1", std::nullopt, std::nullopt }, // fails without a time
        { tint_from(green), "#FF0000", std::nullopt, red },
        { tint_from(green), "\"ff0000\"", std::nullopt, red },
        { tint_from(green), "true", std::nullopt, std::nullopt },
        { fill, "if($second < 30, #0000ff, \"nope\")", at_second(10), blue },
        { fill, "if($second < 30, #0000ff, \"nope\")", at_second(40), std::nullopt },
    };
    for (const Case& test : cases) {
        const auto style = entry(test.kind, test.formula);
        // ASSERT rather than EXPECT, because dereferencing an entry that did not compile would be
        // undefined.
        ASSERT_TRUE(style) << test.formula;
        EXPECT_EQ(evaluate_style_entry(*style, test.time), test.expected) << test.formula;
    }
}

TEST(SizeFraction, ClampsThePercentageAndTreatsNonNumbersAsNoSize)
{
    struct Case {
        std::optional<const char*> formula;
        std::optional<float> expected;
    };
    // $size gives 90 and so 0.9. 150 and 5 clamp to 1.0 and 0.1. Number texts with spaces are
    // read, the text "inf" clamps to 1.0, and true, "ninety" and a clock-reading formula without a
    // time all give none.
    const Case cases[] = {
        { std::nullopt, std::nullopt },
        { "$size", 0.9f },
        { "150", 1.0f },
        { "5", 0.1f },
        { "\"95\"", 0.95f },
        { "\" 60 \"", 0.6f },
        { "\"inf\"", 1.0f },
        { "true", std::nullopt },
        { "\"ninety\"", std::nullopt },
        { "$minute", std::nullopt }, // fails without a time
        // Would pass the clamp and give a one-pixel clock.
        { "\"NaN\"", std::nullopt },
    };
    for (const Case& test : cases) {
        ClockMetadata metadata;
        if (test.formula)
            metadata.size = expression(*test.formula);
        // A case without a formula is labelled "no size" in the failure message.
        EXPECT_EQ(size_fraction(metadata, std::nullopt), test.expected) << test.formula.value_or("no size");
    }
}

TEST(SizeFraction, FollowsTheTimeWhenTheFormulaDoes)
{
    ClockMetadata metadata;
    // At second 2 the formula gives 80, so 0.8. At second 3 it gives 40, so 0.4.
    metadata.size = expression("if($second % 2 == 0, 80, 40)");
    EXPECT_EQ(size_fraction(metadata, at_second(2)), 0.8f);
    EXPECT_EQ(size_fraction(metadata, at_second(3)), 0.4f);
}

TEST(StyleValuesEqual, ComparesKindAndValueWithNaNEqualToNothing)
{
    using Values = StyleValues;
    // A quiet NaN, so that comparisons run without raising a floating-point signal.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Values left;
        Values right;
        bool expected;
    };
    // Texts are compared byte for byte, so "a" differs from "a ". 1.0 differs from true because
    // the kinds are compared first.
    const Case cases[] = {
        { "empty lists", {}, {}, true },
        { "both none", { std::nullopt }, { std::nullopt }, true },
        { "none and a value", { std::nullopt }, { true }, false },
        { "equal booleans", { true, false }, { true, false }, true },
        { "different booleans", { true }, { false }, false },
        { "equal numbers", { 1.5 }, { 1.5 }, true },
        { "NaN and NaN", { nan }, { nan }, false },
        { "same colour", { green }, { green }, true },
        { "colours differing in one channel", { green }, { Rgb { 0, 255, 1 } }, false },
        { "texts byte for byte", { std::string("a") }, { std::string("a ") }, false },
        { "number and boolean", { 1.0 }, { true }, false },
        { "different lengths", { true }, { true, true }, false },
    };
    for (const Case& test : cases)
        EXPECT_EQ(style_values_equal(test.left, test.right), test.expected) << test.name;
}

TEST(LongestChangedFade, TakesTheLongestFadeOfTheChangedEntries)
{
    ClockMetadata metadata;
    // Three entries with fades of 300 ms, 500 ms and none, all true before every change.
    add(metadata, entry(show, "true", { "a" }, 300ms));
    add(metadata, entry(show, "true", { "b" }, 500ms));
    add(metadata, entry(show, "true", { "c" }));
    const StyleValues before { true, true, true };

    struct Case {
        const char* name;
        StyleValues after;
        std::optional<FadeTime> expected;
    };
    // A value that becomes none counts as a change and picks up the 500 ms fade. The one-element
    // list compares only the first entry.
    const Case cases[] = {
        { "nothing changed", { true, true, true }, std::nullopt },
        { "both faded entries changed", { false, false, true }, 500ms },
        { "the first only", { false, true, true }, 300ms },
        { "the entry without a fade only", { true, true, false }, std::nullopt },
        { "a value that became none", { true, std::nullopt, true }, 500ms },
        { "a shorter list ignores the rest", { false }, 300ms },
    };
    for (const Case& test : cases)
        EXPECT_EQ(longest_changed_fade(metadata, before, test.after), test.expected) << test.name;
}

TEST(SplitStyle, HidesFalseShowsAndTargetsColouredTintsAndFills)
{
    ClockMetadata metadata;
    // Eight entries but only seven values, so the last fill has no value and must add nothing.
    add(metadata, entry(show, "true", { "a", "b" }));
    add(metadata, entry(show, "true", { "c" }));
    add(metadata, entry(show, "true", { "d" }));
    add(metadata, entry(tint_from(green), "#ff0000", { "e" }));
    add(metadata, entry(fill, "#0000ff", { "f", "g" }));
    add(metadata, entry(tint_from(green), "#ff0000", { "h" }));
    add(metadata, entry(show, "true", { "i" }));
    add(metadata, entry(fill, "#0000ff", { "beyond the values" }));

    // A value of another kind than the entry's adds nothing either.
    const StyleValues values { false, true, std::nullopt, red, blue, std::nullopt, red };

    // Trace: the first entry's false hides "a" and "b". True, none and none add nothing. Red on
    // the tint from green targets "e", and blue fills "f" and "g". Red on the last Show is the
    // wrong kind and is dropped.
    const ClockStyle expected {
        { "a", "b" },
        {
            RecolorTarget { { "e" }, RecolorTint { green, red } },
            RecolorTarget { { "f", "g" }, RecolorFill { blue } },
        },
    };
    EXPECT_EQ(split_style(metadata, values), expected);
}

TEST(WithoutHidden, DropsElementsWhoseIdIsExactlyAHiddenId)
{
    // The formula only fills the sprite that each element needs. without_hidden looks at ids
    // alone.
    const auto zero = expression("0");
    ASSERT_TRUE(zero);
    std::vector<ClockElement> elements;
    // "Seconds" differs from the hidden "seconds" only in case, so it must be kept.
    for (const char* id : { "hours", "minutes", "seconds", "Seconds" })
        elements.push_back(ClockElement { id, ElementTransform { ElementTransform::Sprite { *zero, "frame", {} } } });
    // "minute" does not remove "minutes", so there is no prefix matching, and "glass" matches no
    // element.
    const std::vector<std::string> hidden { "seconds", "minute", "glass" };

    std::vector<std::string> kept;
    for (const ClockElement& element : without_hidden(elements, hidden))
        kept.push_back(element.id);
    EXPECT_EQ(kept, (std::vector<std::string> { "hours", "minutes", "Seconds" }));
}

}
}
