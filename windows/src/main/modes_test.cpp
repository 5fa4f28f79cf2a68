/*
 * Checks the command-line helpers against tables of cases. It covers mode selection with a fake
 * existence check that records every path it is asked about, and preview-handle parsing at the
 * 64-bit limit with Unicode blanks and digits. It also covers the UTF-8 repair of raw arguments
 * and how stored, command-line and default settings are layered.
 */
#include "windows/src/main/modes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace horavanta::windows {
namespace {

// Prints modes as words so a failed comparison is readable. "?" is returned only for a value
// outside the enumeration.
const char* name(Mode mode)
{
    switch (mode) {
    case Mode::Screensaver:
        return "screensaver";
    case Mode::Settings:
        return "settings";
    case Mode::Preview:
        return "preview";
    case Mode::FaceFile:
        return "face file";
    }
    return "?";
}

TEST(ModeSelection, EveryFormOfTheCommandLine)
{
    struct Case {
        std::vector<std::string> args;
        std::set<std::string> existing;
        Mode expected;
    };
    // Each case holds the arguments after the program's path, the paths the fake disk reports as
    // existing, and the expected mode.
    const Case cases[] = {
        { {}, {}, Mode::Screensaver },
        { { "/s" }, {}, Mode::Screensaver },
        { { "-S" }, {}, Mode::Screensaver },
        { { "/s:123" }, {}, Mode::Screensaver },
        { { "/S", "--size", "60" }, {}, Mode::Screensaver },
        { { "/c" }, {}, Mode::Settings },
        { { "/c:4711" }, {}, Mode::Settings },
        { { "-C" }, {}, Mode::Settings },
        { { "/p" }, {}, Mode::Preview },
        { { "/P", "4711" }, {}, Mode::Preview },
        { { "-p:x", "1" }, {}, Mode::Preview },
        { { "clock.svg" }, {}, Mode::FaceFile },
        { { "anim.swf" }, {}, Mode::FaceFile },
        { { "CLOCK.SVG" }, { "CLOCK.SVG" }, Mode::FaceFile },
        { { "CLOCK.SVG" }, {}, Mode::Screensaver },
        { { "notes.txt" }, { "notes.txt" }, Mode::FaceFile },
        { { "notes.txt" }, {}, Mode::Screensaver },
        { { "/x" }, {}, Mode::Screensaver },
        { { "/x" }, { "/x" }, Mode::FaceFile },
        { { "/sc" }, {}, Mode::Screensaver },
        { { "C:\\faces\\clock.svg" }, {}, Mode::FaceFile },
        { { "" }, {}, Mode::Screensaver },
        // Two bytes only after lower-casing by the Unicode rules: "İ" is
        // two bytes but lower-cases to three.
        { { "/\xC4\xB0" }, {}, Mode::Screensaver },
    };
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        // Records each path it is asked about, so the check below can prove that a ".svg" or
        // ".swf" ending never reaches the disk.
        auto exists = [&](const std::string& path) {
            asked.push_back(path);
            return c.existing.contains(path);
        };
        Mode mode = select_mode(c.args, exists);
        std::string shown = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_STREQ(name(mode), name(c.expected)) << shown;
        // Only the exact lower-case endings are tested here; "CLOCK.SVG" has to consult the disk
        // and is covered by the table.
        if (!c.args.empty() && (c.args.front().ends_with(".svg") || c.args.front().ends_with(".swf"))) {
            EXPECT_TRUE(asked.empty()) << shown << ": the ending decides without looking at the disk";
        }
    }
}

TEST(PreviewHandle, DecimalWithBlanksAndOnePlus)
{
    struct Case {
        const char* text;
        std::optional<std::uint64_t> expected;
    };
    // "18446744073709551615" is UINT64_MAX and parses, while one more, or twenty nines, overflows
    // and gives none. The em space shows that trimming follows Unicode white space, while digits
    // stay ASCII only.
    const Case cases[] = {
        { "4711", 4711 },
        { "  4711\t", 4711 },
        { "+4711", 4711 },
        { " +0 ", 0 },
        { "\xE2\x80\x83" "12", 12 }, // an em space is white space too
        { "18446744073709551615", UINT64_MAX },
        { "18446744073709551616", std::nullopt },
        { "99999999999999999999", std::nullopt },
        { "-4711", std::nullopt },
        { "+", std::nullopt },
        { "-", std::nullopt },
        { "++1", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "47a1", std::nullopt },
        { "0x12", std::nullopt },
        { "4 7", std::nullopt },
        { "\xD9\xA3", std::nullopt }, // an Arabic-Indic digit is no ASCII digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_preview_handle(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TextArguments, InvalidBytesBecomeReplacementCharacters)
{
    // argc is 4, so the trailing nullptr is never read. The lone "\xE9" before ".svg" becomes one
    // U+FFFD, and each of 0xFF and 0xFE becomes its own.
    const char* argv[] = { "horavanta", "/s", "caf\xE9.svg", "\xFF\xFE", nullptr };
    auto args = text_arguments(4, argv);
    EXPECT_THAT(args, ::testing::ElementsAre("horavanta", "/s", "caf\xEF\xBF\xBD.svg", "\xEF\xBF\xBD\xEF\xBF\xBD"));
}

TEST(RunSettings, CommandLineOverStoredOverDefaults)
{
    // Stored holds size 70 and an Auto time format. After "--size 60" the size is 60, while the
    // color still comes from storage. Auto becomes the system choice Hours12, nightbrightness
    // comes from the defaults as 30, and every option of the table is present.
    core::Settings stored { { "size", std::int32_t { 70 } }, { "color", core::Rgb { 1, 2, 3 } },
        { "timeformat", core::TimeFormat::Auto } };
    auto hours12 = [] { return core::TimeFormat::Hours12; };
    std::vector<std::string> after_s { "/s", "--size", "60" };
    auto run = assemble_settings(stored, after_s, hours12);
    EXPECT_EQ(core::get_number(run, "size"), 60);
    EXPECT_EQ(core::get_color(run, "color"), (core::Rgb { 1, 2, 3 }));
    EXPECT_EQ(core::get_time_format(run, "timeformat"), core::TimeFormat::Hours12);
    EXPECT_EQ(core::get_number(run, "nightbrightness"), 30);
    EXPECT_EQ(run.size(), core::BUILTIN_OPTIONS.size());

    // An override of 500 is dropped, so the size falls back to the stored 70 rather than to the
    // default.
    std::vector<std::string> bad_value { "/s", "--size", "500" };
    EXPECT_EQ(core::get_number(assemble_settings(stored, bad_value, hours12), "size"), 70);
    // Even with empty stored settings and the "/p" switch and handle in front, "--seconds false"
    // still sets the Boolean.
    std::vector<std::string> preview { "/p", "4711", "--seconds", "false" };
    EXPECT_EQ(core::get_bool(assemble_settings({}, preview, hours12), "seconds"), false);
}

}
}
