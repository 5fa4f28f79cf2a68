/*
 * Tests parse_fade on a table of attribute texts. Each text is wrapped in a one-element XML
 * document, and the result is compared with the expected milliseconds or with the exact error
 * message. A second test checks that an element without the attribute gives none rather than an
 * error.
 */
#include "core/src/metadata/parser/attributes_internal.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavanta::core::metadata {
namespace {

// The fade the attribute gives; an error when the element is no XML, which
// fails the test.
Result<std::optional<FadeTime>> fade_of(const std::string& text)
{
    auto document = platform::xml::Document::parse("<show fade=\"" + text + "\"/>");
    EXPECT_TRUE(document.has_value()) << text << ": " << document.error();
    // The document fails to parse only when the text breaks the attribute quoting; the EXPECT_TRUE
    // above has then already failed the test.
    if (document.is_error())
        return error("no XML: " + document.error());
    return parse_fade(document->root());
}

TEST(Fade, IsAWholeNumberOfMilliseconds)
{
    constexpr auto longest = std::numeric_limits<FadeTime::rep>::max();
    struct Case {
        std::string text;
        std::optional<FadeTime::rep> milliseconds; // none: a problem
    };
    // The cases cover trimming (including non-ASCII spaces the trim removes), leading zeros, the
    // exact signed 64-bit maximum and one past it, signs other than a single '+', inner spaces and
    // a non-ASCII digit.
    std::vector<Case> cases {
        { "0", 0 },
        { " +300\t", 300 },
        { "\u00a0300\u3000", 300 },
        { "007", 7 },
        { "9223372036854775807", longest },
        { "", std::nullopt },
        { "  ", std::nullopt },
        { "-0", std::nullopt },
        { "+-1", std::nullopt },
        { "1 000", std::nullopt },
        { "\u0663", std::nullopt }, // a digit, but not an ASCII one
        { "9223372036854775808", std::nullopt },
    };
    for (const Case& c : cases) {
        Result<std::optional<FadeTime>> fade = fade_of(c.text);
        if (!c.milliseconds) {
            ASSERT_TRUE(fade.is_error()) << c.text;
            // The expected message quotes the untrimmed text, as parse_fade does.
            EXPECT_EQ(fade.error(), "fade must be a whole number of milliseconds, got '" + c.text + "'");
            continue;
        }
        ASSERT_TRUE(fade.has_value()) << c.text << ": " << fade.error();
        EXPECT_EQ(*fade, FadeTime { *c.milliseconds }) << c.text;
    }
}

TEST(Fade, IsNoneWithoutTheAttribute)
{
    auto document = platform::xml::Document::parse("<show/>");
    ASSERT_TRUE(document.has_value());
    Result<std::optional<FadeTime>> fade = parse_fade(document->root());
    ASSERT_TRUE(fade.has_value());
    EXPECT_EQ(*fade, std::nullopt);
}

}
}
