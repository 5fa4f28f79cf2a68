/*
 * Checks decode_data_url and data_urls_in against tables of inputs and expected results. The first
 * table covers case, white space, extra parameters, escapes inside base64, skipped characters, a
 * fragment and a missing comma, and text without the scheme, which gives no result. The second
 * covers URLs in url(), in quotes, after @import, bare and unclosed, and words that merely contain
 * "data:".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/svg/images_internal.h"

namespace horavanta::platform::svg::detail {
namespace {

TEST(DataUrl, DecodesWhatLibrsvgDecodesAndMore)
{
    struct Case {
        const char* url;
        const char* mime;
        std::string bytes;
    };
    const Case cases[] = {
        { "data:image/png;base64,aGVsbG8=", "image/png", "hello" },
        { "  DATA:Image/PNG;BASE64,aGVsbG8  ", "image/png", "hello" },
        { "data:image/png;charset=utf-8;base64,aGVs\n bG8=", "image/png", "hello" },
        { "data:;base64,aGVsbG8", "", "hello" },
        { "data:image/png;base64,aGV%73bG8=", "image/png", "hello" },
        // Characters outside the alphabet are skipped, which librsvg refuses.
        { "data:image/png;base64,aGV!sbG8=", "image/png", "hello" },
        { "data:image/svg+xml,%3Csvg%3E", "image/svg+xml", "<svg>" },
        { "data:,a%2", "", "a%2" },
        { "data:text/css,.a{}#fragment", "text/css", ".a{}" },
        { "data:image/png", "image/png", "" },
    };
    for (const Case& c : cases) {
        const auto decoded = decode_data_url(c.url);
        // ASSERT ends the test at the first case that fails to decode, since the two checks after
        // it read through the optional.
        ASSERT_TRUE(decoded.has_value()) << c.url;
        EXPECT_EQ(decoded->mime, c.mime) << c.url;
        EXPECT_EQ(decoded->bytes, c.bytes) << c.url;
    }
    // A truncated scheme and an empty string both give no result.
    for (const char* other : { "#gradient", "image.png", "file:///etc/hostname", "dat:x", "" })
        EXPECT_FALSE(decode_data_url(other).has_value()) << other;
}

TEST(DataUrl, FoundInStyleSheetsAndValuesWhereverWritten)
{
    struct Case {
        const char* text;
        std::vector<std::string_view> urls;
    };
    const Case cases[] = {
        { "fill: url(data:image/svg+xml,%3Csvg/%3E#g); stroke: red", { "data:image/svg+xml,%3Csvg/%3E#g" } },
        { "url( \"data:a,b c\" ) url('DATA:x,y')", { "data:a,b c", "DATA:x,y" } },
        { "@import \"data:text/css,.a{}\";\n@import url(data:text/css,.b{});",
            { "data:text/css,.a{}", "data:text/css,.b{}" } },
        { "data:,bare and then some", { "data:,bare" } },
        { "url(#local) url(image.png) metadata: none", {} },
        { "url(data:,unclosed", { "data:,unclosed" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(data_urls_in(c.text), c.urls) << c.text;
}

}
}
