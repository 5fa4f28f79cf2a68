/*
 * Tests the drawing checks by parsing SVG text around a fixed root element and comparing the exact
 * error text. The tests cover the pixels of images reached through every place a data: URL can
 * appear, and the sum of those pixels with each image counted once. They also cover refusals for
 * what cannot be measured, bounds on attributes and filters, and the memory estimate. The last
 * test checks that svg's Document::parse itself refuses a drawing past the bounds.
 */
#include "platform/svg/checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "platform/svg/svg.h"
#include "platform/testing/image_fixtures.h"
#include "platform/xml/xml.h"

namespace horavanta::platform::svg {
namespace {

using platform::testing::base64_data_url;
using platform::testing::png_header;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::string_view open_svg
    = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100">)";

std::string drawing(std::string_view body) { return fmt::format("{}\n{}\n</svg>", open_svg, body); }

// A text that fails to parse is reported with its own prefix, so it cannot pass for a bound being
// hit.
Status<> check(const std::string& text)
{
    auto document = xml::Document::parse(text);
    if (document.is_error())
        return error("does not parse: " + document.error());
    return check_drawing(*document);
}

// Only a PNG header of the given size is built; the check reads sizes from headers and decodes
// nothing.
std::string png_url(std::uint32_t width, std::uint32_t height)
{
    return base64_data_url("image/png", png_header(width, height));
}

std::string svg_url(std::string_view inner) { return base64_data_url("image/svg+xml", inner); }

std::string embedded_svg(std::string_view attributes, std::string_view body)
{
    return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" {}>{}</svg>)", attributes, body);
}

TEST(DrawingBounds, ImagesAreMeasuredInEveryFormTheRendererLoads)
{
    // 30000 × 30000 is 900,000,000 pixels, far past the 8,388,608 allowed.
    const std::string big = png_url(30000, 30000);
    // A style sheet whose rule paints with `big`, so @import and xml-stylesheet reach the image
    // one sheet deep.
    const std::string css = base64_data_url("text/css", fmt::format(".a {{ fill: url({}); }}", big));
    struct Case {
        const char* what;
        std::string body;
        const char* place;
    };
    // The place is always the outermost element whose reference leads to the image, even through
    // an embedded drawing or an entity.
    const Case cases[] = {
        { "an image", fmt::format(R"(<image href="{}"/>)", big), "the <image> at line 2" },
        { "an xlink:href", fmt::format(R"(<image xlink:href="{}"/>)", big), "the <image> at line 2" },
        { "a filter image", fmt::format(R"(<filter><feImage href="{}"/></filter>)", big), "the <feImage> at line 2" },
        { "a paint", fmt::format(R"x(<rect fill="url({})"/>)x", big), "the <rect> at line 2" },
        { "a style", fmt::format(R"x(<rect style="fill: url('{}')"/>)x", big), "the <rect> at line 2" },
        { "a style sheet", fmt::format("<style>.a {{ fill: url({}) }}</style>", big), "the <style> at line 2" },
        { "an imported style sheet", fmt::format("<style>@import \"{}\";</style>", css), "the <style> at line 2" },
        { "a linked style sheet", fmt::format("<?xml-stylesheet type=\"text/css\" href=\"{}\"?>", css),
            "the <?xml-stylesheet?> at line 2" },
        { "a drawing's image",
            fmt::format(R"(<image href="{}"/>)", svg_url(embedded_svg("", fmt::format(R"(<image href="{}"/>)", big)))),
            "the <image> at line 2" },
        { "an entity's image", "<image href=\"&img;\"/>", "the <image> at line 2" },
        { "a drawing under another name of its type",
            fmt::format(R"(<image href="{}"/>)",
                base64_data_url("image/svg", embedded_svg(R"(width="30000" height="30000")", ""))),
            "the <image> at line 2" },
        { "an id", fmt::format(R"(<g/><image id="photo" href="{}"/>)", big), "the <image id=\"photo\"> at line 2" },
    };
    for (const Case& c : cases) {
        std::string text = drawing(c.body);
        if (c.body.find("&img;") != std::string::npos)
            text = fmt::format("<!DOCTYPE svg [<!ENTITY img \"{}\">]>", big) + text;
        const Status<> checked = check(text);
        ASSERT_TRUE(checked.is_error()) << c.what;
        EXPECT_EQ(checked.error(),
            fmt::format("{} holds an image of 30000 x 30000 pixels, and the images of a drawing may have at most "
                        "8388608 pixels in all",
                c.place))
            << c.what;
    }
}

TEST(DrawingBounds, TheImagesOfADrawingAreCountedTogetherEachOnce)
{
    // 2048 × 2048 and 4096 × 1024 are each 4,194,304 pixels, together exactly the bound; the 1 × 1
    // image makes 8,388,609.
    const std::string half = png_url(2048, 2048);
    const std::string other_half = png_url(4096, 1024);
    const std::string one_more = png_url(1, 1);
    struct Case {
        const char* what;
        std::string body;
        const char* failure; // nullptr: within the bounds
    };
    const Case cases[] = {
        { "two halves", fmt::format(R"(<image href="{}"/><image href="{}"/>)", half, other_half), nullptr },
        { "one image drawn three times",
            fmt::format(R"(<image href="{}"/><image href="{}"/><pattern><image href="{}"/></pattern>)", half, half,
                half),
            nullptr },
        { "two halves and a pixel",
            fmt::format("<image href=\"{}\"/><image href=\"{}\"/>\n<image href=\"{}\"/>", half, other_half, one_more),
            "the <image> at line 3 brings the images of the drawing to 8388609 pixels, and they may have at most "
            "8388608 in all" },
        { "images the renderer is not given",
            fmt::format(R"(<metadata><image href="{0}"/></metadata><x:image xmlns:x="urn:x" href="{0}"/>)",
                png_url(30000, 30000)),
            nullptr },
        { "an embedded drawing at its own size",
            fmt::format(R"(<image href="{}"/>)", svg_url(embedded_svg(R"(width="20000" height="20000")", ""))),
            "the <image> at line 2 holds an image of 20000 x 20000 pixels, and the images of a drawing may have at "
            "most 8388608 pixels in all" },
        // librsvg rasterises it at the size the drawing would be drawn at:
        // a side not given follows from the other and the view box.
        { "an embedded drawing sized by its width and view box",
            fmt::format(R"(<image href="{}"/>)", svg_url(embedded_svg(R"(width="3000" viewBox="0 0 1 1")", ""))),
            "the <image> at line 2 holds an image of 3000 x 3000 pixels, and the images of a drawing may have at "
            "most 8388608 pixels in all" },
        { "an embedded drawing sized by its style",
            fmt::format(R"(<image href="{}"/>)",
                svg_url(embedded_svg(R"(width="1" height="1" style="width: 2900.5px; height: 2900px")", ""))),
            "the <image> at line 2 holds an image of 2901 x 2900 pixels, and the images of a drawing may have at "
            "most 8388608 pixels in all" },
        // Where a style sheet may size it, librsvg is asked.
        { "an embedded drawing whose sheet may size it",
            fmt::format(R"(<image href="{}"/>)",
                svg_url(embedded_svg(
                    R"(width="4000" height="4000")", "<style>svg:hover { width: 1px }</style>"))),
            "the <image> at line 2 holds an image of 4000 x 4000 pixels, and the images of a drawing may have at "
            "most 8388608 pixels in all" },
        { "an embedded drawing of no size", fmt::format(R"(<image href="{}"/>)", svg_url(embedded_svg("", ""))),
            nullptr },
    };
    // A null failure means the check must succeed; the error is printed only to explain an
    // unexpected one.
    for (const Case& c : cases) {
        const Status<> checked = check(drawing(c.body));
        if (!c.failure) {
            EXPECT_TRUE(checked.has_value()) << c.what << ": " << checked.error();
            continue;
        }
        ASSERT_TRUE(checked.is_error()) << c.what;
        EXPECT_EQ(checked.error(), c.failure) << c.what;
    }
}

TEST(DrawingBounds, WhatCannotBeMeasuredIsRefused)
{
    // The loop wraps an empty drawing max_embedding_depth times. With the outer drawing's own
    // <image> on top, the chain of drawings passes the bound.
    std::string nested = embedded_svg("", "");
    for (std::size_t depth = 1; depth < max_embedding_depth + 1; ++depth)
        nested = embedded_svg("", fmt::format(R"(<image href="{}"/>)", svg_url(nested)));
    struct Case {
        const char* what;
        std::string body;
        const char* failure;
    };
    // The compressed case carries only four header bytes: a compressed SVG type is refused as
    // such, before any content would matter.
    const Case cases[] = {
        { "an image without its size in its header",
            fmt::format(R"(<image href="{}"/>)",
                base64_data_url("image/x-icon", platform::testing::icon_with_distant_image())),
            "the size of the image in the <image> at line 2 cannot be read: its size is not in its first 64 KiB" },
        { "a drawing that does not parse", fmt::format(R"(<image href="{}"/>)", svg_url("<svg><g></svg>")),
            "the <image> at line 2 holds a drawing that cannot be read: mismatched tag at line 1, column 11" },
        { "drawings embedded too deep", fmt::format(R"(<image href="{}"/>)", svg_url(nested)),
            "the <image> at line 2 holds drawings embedded more than 4 deep" },
        { "a compressed drawing",
            fmt::format(R"(<image href="{}"/>)",
                base64_data_url("image/svg+xml-compressed", std::string("\x1F\x8B\x08\x00", 4))),
            "the <image> at line 2 holds a compressed drawing, and an embedded drawing is read only uncompressed" },
    };
    for (const Case& c : cases) {
        const Status<> checked = check(drawing(c.body));
        ASSERT_TRUE(checked.is_error()) << c.what;
        EXPECT_EQ(checked.error(), c.failure) << c.what;
    }
    // Bytes that no reader makes an image of are no image at all.
    EXPECT_TRUE(check(drawing(R"(<image href="data:image/png;base64,aGVsbG8="/><a href="data:text/html,hi"/>)")));
}

TEST(DrawingBounds, ElementsAndAttributesAreBounded)
{
    std::string many_attributes = "<rect";
    // i runs from 0 to the bound inclusive, giving 1001 attributes, one past it.
    for (std::size_t i = 0; i <= max_element_attributes; ++i)
        many_attributes += fmt::format(" a{}=\"\"", i);
    many_attributes += "/>";
    // "M0 0" adds 4 bytes to 1,048,576 spaces, making 1,048,580, four past the limit for one
    // attribute.
    const std::string long_path = fmt::format(R"(<path d="M0 0{}"/>)", std::string(max_attribute_bytes, ' '));
    std::string long_links;
    for (int i = 0; i < 9; ++i)
        long_links += fmt::format("<a href=\"data:text/plain,{}{}\"/>\n", i, std::string(1 << 20, 'x'));
    std::string results;
    // Runs from 0 to the bound inclusive, so 9 named results, one past 8.
    for (std::size_t i = 0; i <= max_filter_results; ++i)
        results += fmt::format(R"(<feOffset result="r{}"/>)", i);
    struct Case {
        const char* what;
        std::string body;
        std::string failure;
    };
    const Case cases[] = {
        { "many attributes", many_attributes,
            "the <rect> at line 2 has 1001 attributes, and an element may have at most 1000" },
        { "a long path", long_path,
            "the <path> at line 2 has 1048580 bytes in its d, and an attribute other than href may have at most "
            "1048576" },
        { "long links", long_links,
            "the attributes of the drawing hold more than 8388608 bytes in all at the <a> at line 9" },
        { "a filter's results", "<filter>" + results + "</filter>",
            "the <filter> at line 2 keeps 9 results, and a filter may keep at most 8" },
    };
    for (const Case& c : cases) {
        const Status<> checked = check(drawing(c.body));
        ASSERT_TRUE(checked.is_error()) << c.what;
        EXPECT_EQ(checked.error(), c.failure) << c.what;
    }
}

// librsvg aborts the process on a convolution past 400 numbers, and takes
// a tenth of a second for each octave of a turbulence at full screen.
TEST(DrawingBounds, FilterPrimitivesThatCannotBeDrawnAreRefused)
{
    // Writes `numbers` ones, alternately followed by a space and a comma, so both separators are
    // parsed.
    const auto kernel = [](std::string_view order, int numbers) {
        std::string matrix;
        for (int number = 0; number < numbers; ++number)
            matrix += number % 2 == 0 ? "1 " : "1,";
        return fmt::format(R"(<filter><feConvolveMatrix order="{}" kernelMatrix="{}"/></filter>)", order, matrix);
    };
    struct Case {
        std::string body;
        std::string failure; // empty: accepted
    };
    const std::string convolution = "the <feConvolveMatrix> at line 2 has a kernel of {} numbers, and a kernel may "
                                    "have at most 400";
    // The kernel counts as the larger of the declared order's size and the numbers given. "21"
    // with 400 numbers is 441. "1 400" is 1 × 400 = 400 and passes. "2,300" is 600. "1e9" squared
    // is 1e18 and is formatted as a floating number.
    const Case cases[] = {
        { kernel("3", 9), "" },
        { kernel("20", 400), "" },
        { kernel("1 400", 400), "" },
        { kernel("21", 441), fmt::format(fmt::runtime(convolution), 441) },
        { kernel("21", 400), fmt::format(fmt::runtime(convolution), 441) },
        { kernel("3", 441), fmt::format(fmt::runtime(convolution), 441) },
        { kernel("2,300", 600), fmt::format(fmt::runtime(convolution), 600) },
        { kernel("1e9", 9), fmt::format(fmt::runtime(convolution), 1e18) },
        { R"(<filter><feTurbulence baseFrequency="0.05" numOctaves="24"/></filter>)", "" },
        { R"(<filter><feTurbulence baseFrequency="0.05" numOctaves="1000000000"/></filter>)",
            "the <feTurbulence> at line 2 has 1000000000 octaves, and a turbulence may have at most 24" },
    };
    for (const Case& c : cases) {
        const Status<> checked = check(drawing(c.body));
        // An empty string stands for success, so accepted and refused cases are compared in one
        // expectation.
        EXPECT_EQ(checked.is_error() ? checked.error() : "", c.failure) << c.body.substr(0, 120);
    }
}

TEST(DrawingBounds, TheMemoryToHoldTheDrawingIsEstimated)
{
    std::string rects;
    // 110,000 rects plus the root make the 110,001 elements the message names.
    for (int i = 0; i < 110'000; ++i)
        rects += "<rect/>";
    const Status<> many = check(drawing(rects));
    ASSERT_TRUE(many.is_error());
    EXPECT_EQ(many.error(),
        "the drawing would take about 141 MiB to hold, mostly for its 110001 elements, and a drawing may take at "
        "most 128 MiB");

    // Five sheets of 900,000 bytes make 4,500,000 bytes of style sheets, which outweigh the
    // 200,000 bytes of plain text.
    std::string sheet(200'000, ' ');
    for (int i = 0; i < 5; ++i)
        sheet += fmt::format("<style>{}</style>", std::string(900'000, ' '));
    const Status<> sheets = check(drawing(sheet));
    ASSERT_TRUE(sheets.is_error());
    EXPECT_THAT(sheets.error(), HasSubstr("mostly for its 4500000 bytes of style sheets"));

    // Comments are not drawn, but every copy of the text holds them.
    const Status<> comments = check(drawing("<!--" + std::string(std::size_t { 17 } << 20, ' ') + "-->"));
    ASSERT_TRUE(comments.is_error());
    // 17 << 20 is 17,825,792 bytes of comment; only the leading digits of that count are checked.
    EXPECT_THAT(comments.error(), HasSubstr("mostly for its text of 17825"));

    // A drawing of a clock's size is far inside.
    EXPECT_TRUE(check(drawing(std::string(5000, ' ') + "<g><circle r=\"4\"/></g>")));
}

TEST(DrawingBounds, DocumentParseRefusesADrawingPastTheBounds)
{
    // This is svg's Document::parse, not xml's: it runs the same bound checks and gives the same
    // message.
    auto parsed = Document::parse(drawing(fmt::format(R"(<image href="{}"/>)", png_url(30000, 30000))));
    ASSERT_TRUE(parsed.is_error());
    EXPECT_THAT(parsed.error(), StartsWith("the <image> at line 2 holds an image of 30000 x 30000 pixels"));
}

}
}
