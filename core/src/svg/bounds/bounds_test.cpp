/*
 * Tests apply_bounds on three points. Only the root's width, height and viewBox attributes are
 * replaced, prefixed or not, and every other byte stays. Bounds that are not finite or not
 * positive are refused with the four numbers in the message. Text that is no XML document fails
 * with the parser's message.
 */
#include "core/src/svg/bounds/bounds.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavanta::core {
namespace {

TEST(ApplyBounds, RewritesOnlyTheRootSizeAttributes)
{
    struct Case {
        std::string_view name;
        std::string_view svg;
        Bounds bounds;
        std::string_view framed;
    };
    // Each case pairs an input with the exact expected text. The white space before a removed
    // attribute goes with it. A prefixed svg:width counts as a size attribute. xmlns:width and
    // width:q stay. Width and viewbox survive because names are compared case-sensitively.
    const std::vector<Case> cases {
        { "size attributes in place", 
            "<?xml version=\"1.0\"?>\n<!-- c -->\n<svg width=\"800\" height=\"300\" viewBox=\"0 0 800 300\" "
            "version=\"1.1\">\n  <rect width=\"5\"/>\n</svg>\n",
            { 100, 50, 600, 200 },
            "<?xml version=\"1.0\"?>\n<!-- c -->\n<svg viewBox=\"100 50 600 200\" width=\"600\" height=\"200\" "
            "version=\"1.1\">\n  <rect width=\"5\"/>\n</svg>\n" },
        { "line break before the first attribute", "<svg\n  width='1' id=\"s\"\n\theight='2'><g/></svg>",
            { 0, 0, 10, 20 }, "<svg viewBox=\"0 0 10 20\" width=\"10\" height=\"20\" id=\"s\"><g/></svg>" },
        { "no size attributes", "<svg id=\"s\"/>", { 1, 2, 3, 4 },
            "<svg viewBox=\"1 2 3 4\" width=\"3\" height=\"4\" id=\"s\"/>" },
        { "prefixed root", "<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\" svg:width=\"9\"></svg:svg>",
            { 0, 0, 1, 1 },
            "<svg:svg viewBox=\"0 0 1 1\" width=\"1\" height=\"1\" xmlns:svg=\"http://www.w3.org/2000/svg\"></svg:svg>" },
        // Dropping a declaration would leave its prefix unbound.
        { "namespace declaration of a prefix named width",
            "<svg xmlns:width=\"urn:w\" width:q=\"1\" width='3'/>", { 0, 0, 1, 1 },
            "<svg viewBox=\"0 0 1 1\" width=\"1\" height=\"1\" xmlns:width=\"urn:w\" width:q=\"1\"/>" },
        { "empty-element root", "<svg/>", { 0, 0, 1, 1 }, "<svg viewBox=\"0 0 1 1\" width=\"1\" height=\"1\"/>" },
        { "shortest float forms", "<svg viewBox=\"0 0 1 1\"/>", { 0.5f, 0, 1e3f, 2.25f },
            "<svg viewBox=\"0.5 0 1000 2.25\" width=\"1000\" height=\"2.25\"/>" },
        { "fractions and signs", "<svg/>", { -20, 0.1f, 12.5f, 37.3f },
            "<svg viewBox=\"-20 0.1 12.5 37.3\" width=\"12.5\" height=\"37.3\"/>" },
        { "doctype and case-sensitive names",
            "<!DOCTYPE svg [<!ENTITY w \"8\">]><svg Width=\"&w;\" viewbox=\"0\"/>", { 0, 0, 2, 2 },
            "<!DOCTYPE svg [<!ENTITY w \"8\">]><svg viewBox=\"0 0 2 2\" width=\"2\" height=\"2\" Width=\"&w;\" "
            "viewbox=\"0\"/>" },
    };
    // ASSERT ends the test at the first case that fails to frame, since that case has no value to
    // compare.
    for (const auto& test : cases) {
        auto framed = apply_bounds(test.svg, test.bounds);
        ASSERT_TRUE(framed.has_value()) << test.name << ": " << framed.error();
        EXPECT_EQ(*framed, test.framed) << test.name;
    }
}

TEST(ApplyBounds, RefusesBoundsThatCannotFrame)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Bounds bounds;
        std::string_view message;
    };
    // The messages show how format_number32 writes non-finite values: as NaN, inf and -inf.
    const std::vector<Case> cases {
        { { nan, 0, 1, 1 }, "bounds NaN 0 1 1 must be finite with a width and a height above 0" },
        { { 0, -inf, 1, 1 }, "bounds 0 -inf 1 1 must be finite with a width and a height above 0" },
        { { 0, 0, inf, 1 }, "bounds 0 0 inf 1 must be finite with a width and a height above 0" },
        { { 0, 0, 1, nan }, "bounds 0 0 1 NaN must be finite with a width and a height above 0" },
        { { 0, 0, 0, 1 }, "bounds 0 0 0 1 must be finite with a width and a height above 0" },
        { { 0, 0, 1, -2 }, "bounds 0 0 1 -2 must be finite with a width and a height above 0" },
    };
    for (const auto& test : cases) {
        // A valid root is used so that only the bounds can cause the error; they are checked
        // before any parsing.
        auto framed = apply_bounds("<svg/>", test.bounds);
        ASSERT_TRUE(framed.is_error()) << test.message;
        EXPECT_EQ(framed.error(), test.message);
    }
}

TEST(ApplyBounds, UnparsableTextFails)
{
    // An unclosed root gives the parser's message after the prefix, here pointing just past the
    // end of the five-byte text.
    auto framed = apply_bounds("<svg>", { 0, 0, 1, 1 });
    ASSERT_TRUE(framed.is_error());
    EXPECT_EQ(framed.error(), "Failed to parse SVG: no element found at line 1, column 6");
}

}
}
