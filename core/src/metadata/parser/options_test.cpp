/*
 * Tests how one option element is read, how user settings replace declared values, and, through
 * parse_metadata, that formulas see the replaced value.
 */
#include "core/src/metadata/parser/options_internal.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/src/metadata/parser/parser.h"
#include "core/src/metadata/parser/test_faces_internal.h"
#include "platform/log/log.h"

namespace horavanta::core {
namespace {

using platform::log::Level;

// The option the element declares; an error when it is no XML, which fails
// the test.
Result<DeclaredOption> option_of(const std::string& element)
{
    // Each case is parsed as a standalone XML document whose root is the option element itself.
    auto document = platform::xml::Document::parse(element);
    EXPECT_TRUE(document.has_value()) << element << ": " << document.error();
    // A document that fails to parse is returned as an error instead of being dereferenced; the
    // EXPECT above has already failed the test.
    if (document.is_error())
        return error("no XML: " + document.error());
    return parse_option_element(document->root());
}

TEST(OptionElement, DeclaresTheFirstKindThatReads)
{
    struct Case {
        std::string element;
        OptionValue value;
    };
    // The table shows the order of the readers: booleans, then a colour for '#' texts, then a
    // whole number, then a word. Digit texts beyond int32 become words.
    std::vector<Case> cases {
        { R"(<option name="a" value="true"/>)", true },
        { R"(<option name="a" value=" false "/>)", false },
        { R"(<option name="a" value="##00ff00"/>)", Rgb { 0, 255, 0 } },
        { R"(<option name="a" value=" 7 "/>)", std::int32_t { 7 } },
        { R"(<option name="a" value="12"/>)", std::int32_t { 12 } },
        { R"(<option name="a" value="-2147483648"/>)", std::int32_t { -2147483648 } },
        { R"(<option name="a" value="00ff00"/>)", std::string("00ff00") },
        { R"(<option name="a" value="night_2"/>)", std::string("night_2") },
        // Too large for a number, but a word of digits.
        { R"(<option name="a" value="2147483648"/>)", std::string("2147483648") },
    };
    for (const Case& c : cases) {
        Result<DeclaredOption> option = option_of(c.element);
        ASSERT_TRUE(option.has_value()) << c.element << ": " << option.error();
        EXPECT_EQ(option->second, c.value) << c.element;
    }
    // The name keeps its spaces, while values are trimmed.
    const Result<DeclaredOption> spaced = option_of(R"(<option name=" spaced " value="1"/>)");
    ASSERT_TRUE(spaced.has_value()) << spaced.error();
    EXPECT_EQ(spaced->first, " spaced ");
    // Each of these texts must be rejected by every reader.
    for (std::string_view value : { "Off", "-2147483649", "#12", "a-b", "" }) {
        EXPECT_TRUE(option_of(fmt::format(R"(<option name="a" value="{}"/>)", value)).is_error()) << value;
    }
}

TEST(OptionValues, SettingsReplaceDeclarationsOfASuitableKind)
{
    struct Case {
        const char* name;
        OptionValue declared;
        std::optional<OptionValue> setting;
        OptionValue value;
        std::vector<std::string> warnings;
    };
    // Each case gives the declared value, the setting (if any), the resolved value and the exact
    // warnings expected. Warnings print values as Kind(value).
    std::vector<Case> cases {
        { "no_setting", true, std::nullopt, true, {} },
        { "auto_time_format", std::int32_t { 24 }, TimeFormat::Auto, std::int32_t { 24 },
            { "Setting o = auto ignored: the settings give the time format of the system in its place" } },
        { "boolean", true, false, false, {} },
        { "color", Rgb { 1, 2, 3 }, Rgb { 4, 5, 6 }, Rgb { 4, 5, 6 }, {} },
        { "time_format_over_number", std::int32_t { 24 }, TimeFormat::Hours12, TimeFormat::Hours12, {} },
        { "number", std::int32_t { 1 }, std::int32_t { 5 }, std::int32_t { 5 }, {} },
        { "choice_over_boolean", true, std::string("off"), std::string("off"), {} },
        { "number_over_boolean", true, std::int32_t { 5 }, true,
            { "Setting o = Number(5) ignored: the clock declares it as Boolean(true)" } },
        { "time_format_over_word", std::string("x"), TimeFormat::Hours24, std::string("x"),
            { "Setting o = TimeFormat(Hours24) ignored: the clock declares it as Choice(\"x\")" } },
        { "boolean_over_color", Rgb { 0, 255, 0 }, true, Rgb { 0, 255, 0 },
            { "Setting o = Boolean(true) ignored: the clock declares it as Color((0, 255, 0))" } },
    };
    for (const Case& c : cases) {
        // The unrelated setting must not appear in the result, which checks that undeclared
        // settings are dropped.
        Settings settings { { "unrelated", true } };
        if (c.setting)
            settings.emplace("o", *c.setting);
        // The capture collects log messages so that each case can compare its warnings exactly,
        // including when there are none.
        platform::log::Capture capture;
        Settings values = option_values({ { "o", c.declared } }, settings);
        EXPECT_EQ(values, (Settings { { "o", c.value } })) << c.name;
        EXPECT_EQ(capture.messages(Level::Warn), c.warnings) << c.name;
    }
}

TEST(OptionValues, LaterDeclarationWinsAfterBothWarn)
{
    platform::log::Capture capture;
    // Both declarations are compared against the same colour setting and both warn; the later
    // declaration, 3, is the value kept.
    Settings values = option_values({ { "o", true }, { "o", std::int32_t { 3 } } }, { { "o", Rgb {} } });
    EXPECT_EQ(values, (Settings { { "o", std::int32_t { 3 } } }));
    EXPECT_EQ(capture.messages(Level::Warn),
        (std::vector<std::string> { "Setting o = Color((0, 0, 0)) ignored: the clock declares it as Boolean(true)",
            "Setting o = Color((0, 0, 0)) ignored: the clock declares it as Number(3)" }));
}

TEST(OptionValues, FormulasReadTheReplacedValue)
{
    // The formula compares $nightmode with the word "off", so it is true only if the text setting
    // replaced the declared true.
    std::string svg = testing::face(R"(<option name="nightmode" value="true"/><show id="a" value="$nightmode == &quot;off&quot;"/>)");
    Result<ClockMetadata> metadata = parse_metadata(svg, { { "nightmode", std::string("off") } });
    ASSERT_TRUE(metadata.has_value()) << metadata.error();
    ASSERT_FALSE(metadata->styles.empty());
    // The default clock time is enough here because the formula reads only the option.
    Result<FormulaValue> shown = metadata->styles.front().value.evaluate(ClockTime {});
    ASSERT_TRUE(shown.has_value()) << shown.error();
    EXPECT_EQ(*shown, FormulaValue { true });
}

}
}
