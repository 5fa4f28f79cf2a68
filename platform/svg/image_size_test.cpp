/*
 * Tests build image headers in memory and check that raster_image_size reads each format's size
 * from them, gives none for bytes no loader takes, and gives an error when a loader finds no size
 * before the read stops. Each builder writes integers one byte at a time in either byte order, so
 * every raster case carries the same 30000 x 20000 size. The drawing test checks
 * embedded_drawing_size on one-element SVG texts that differ only in their root attributes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/svg/images_internal.h"
#include "platform/testing/image_fixtures.h"

namespace horavanta::platform::svg::detail {
namespace {

using platform::testing::png_header;

// The lowest `bytes` bytes of value, least significant first: little_endian(0x1234, 2) gives 0x34
// then 0x12. Bytes of value beyond that count are dropped.
std::string little_endian(std::uint64_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
    return out;
}

// The same bytes read back to front, so big_endian(0x1234, 2) gives 0x12 then 0x34.
std::string big_endian(std::uint64_t value, int bytes)
{
    std::string out = little_endian(value, bytes);
    return { out.rbegin(), out.rend() };
}

// Start of frame and start of scan: the markers a JPEG reader takes the
// size from.
std::string jpeg_header(std::uint32_t width, std::uint32_t height)
{
    // The height comes before the width here, each as two big-endian bytes.
    return std::string("\xFF\xD8\xFF\xC0\x00\x11\x08", 7) + big_endian(height, 2) + big_endian(width, 2)
        + std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10)
        + std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14);
}

std::string gif_header(std::uint32_t width, std::uint32_t height)
{
    // The width and height appear twice: once right after the six-character signature, and again
    // after the 0x2C byte and four zero bytes.
    return "GIF89a" + little_endian(width, 2) + little_endian(height, 2) + std::string("\x00\x00\x00", 3) + "\x2C"
        + std::string(4, '\0') + little_endian(width, 2) + little_endian(height, 2) + std::string("\x00\x02", 2);
}

std::string bmp_header(std::uint32_t width, std::uint32_t height)
{
    // The size field is 54 + 3 * width * height. For 30000 x 20000 that is 1,800,000,054, which
    // still fits the four bytes written. The std::uint64_t stops the product from wrapping in 32
    // bits before little_endian keeps its low four bytes.
    return "BM" + little_endian(54 + 3 * std::uint64_t { width } * height, 4) + little_endian(0, 4)
        + little_endian(54, 4) + little_endian(40, 4) + little_endian(width, 4) + little_endian(height, 4)
        + little_endian(1, 2) + little_endian(24, 2) + std::string(24, '\0');
}

// Classic TIFF, little-endian: width as a SHORT, height as a LONG.
std::string tiff_header(std::uint32_t width, std::uint32_t height)
{
    // The offset 8 points just past these first eight bytes. Two entries follow, each ending in
    // four bytes that hold its value, and a zero offset closes the list.
    return std::string("II*\0", 4) + little_endian(8, 4) + little_endian(2, 2) + little_endian(256, 2)
        + little_endian(3, 2) + little_endian(1, 4) + little_endian(width, 4) + little_endian(257, 2)
        + little_endian(4, 2) + little_endian(1, 4) + little_endian(height, 4) + little_endian(0, 4);
}

// BigTIFF, big-endian, both sides as LONG8.
std::string big_tiff_header(std::uint32_t width, std::uint32_t height)
{
    // The header is 2 + 2 + 2 + 2 + 8 = 16 bytes, so the directory offset 16 points right after
    // it. The entry count that follows is eight bytes wide.
    std::string out = std::string("MM\0+", 4) + big_endian(8, 2) + big_endian(0, 2) + big_endian(16, 8)
        + big_endian(2, 8);
    // Each entry is 2 + 2 + 8 + 8 = 20 bytes, with the side in its last eight.
    for (auto [tag, value] : { std::pair { 256u, width }, std::pair { 257u, height } })
        out += big_endian(tag, 2) + big_endian(16, 2) + big_endian(1, 8) + big_endian(value, 8);
    return out + big_endian(0, 8);
}

std::string tga_header(std::uint32_t width, std::uint32_t height)
{
    // Twelve bytes come before the size, so the width sits at offset 12 and the height at 14.
    return std::string("\x00\x00\x02", 3) + std::string(9, '\0') + little_endian(width, 2) + little_endian(height, 2)
        + std::string("\x18\x00", 2);
}

// The bytes are headers with no pixel data, so a size can only come from the header. Cases with an
// empty type go through the byte-signature path, and the capitalised type checks that MIME types
// are matched regardless of case.
TEST(ImageSize, TheSizeComesFromTheHeaderOfEveryFormatLibrsvgLoads)
{
    struct Case {
        const char* what;
        std::string mime;
        std::string bytes;
    };
    const Case cases[] = {
        { "PNG", "image/png", png_header(30000, 20000) },
        { "PNG without a type", "", png_header(30000, 20000) },
        { "JPEG", "image/jpeg", jpeg_header(30000, 20000) },
        { "JPEG without a type", "", jpeg_header(30000, 20000) },
        { "GIF", "image/gif", gif_header(30000, 20000) },
        { "BMP", "image/bmp", bmp_header(30000, 20000) },
        { "BMP without a type", "", bmp_header(30000, 20000) },
        { "TIFF", "image/tiff", tiff_header(30000, 20000) },
        { "TIFF without a type", "", tiff_header(30000, 20000) },
        { "BigTIFF", "image/tiff", big_tiff_header(30000, 20000) },
        { "XPM", "", "/* XPM */\nstatic char *x[] = {\n\"30000 20000 1 1\",\n\"  c #000000\",\n" },
        { "XBM", "image/x-xbitmap", "#define x_width 30000\n#define x_height 20000\nstatic char x_bits[] = {" },
        { "PNM", "image/x-portable-pixmap", "P6\n# made here\n30000 20000\n255\n" },
        { "PNM without a type", "", "P5 30000\n20000 255\n" },
        { "TGA", "image/x-tga", tga_header(30000, 20000) },
        { "the type in capitals", "IMAGE/PNG", png_header(30000, 20000) },
    };
    for (const Case& c : cases) {
        auto size = raster_image_size(c.mime, c.bytes);
        // The outer Result must hold a value, and its error is printed if it doesn't. The inner
        // optional must then hold a size.
        ASSERT_TRUE(size.has_value()) << c.what << ": " << size.error();
        ASSERT_TRUE(size->has_value()) << c.what;
        EXPECT_EQ((*size)->width, 30000u) << c.what;
        EXPECT_EQ((*size)->height, 20000u) << c.what;
    }
}

// Each case must give no error and no size. PNG bytes under image/jpeg count as no image, because
// a named type picks its own loader whatever the bytes are.
TEST(ImageSize, BytesNoLoaderTakesMakeNoImage)
{
    struct Case {
        const char* what;
        std::string mime;
        std::string bytes;
    };
    const Case cases[] = {
        { "a type gdk-pixbuf has no loader for", "image/foo", png_header(30000, 20000) },
        { "text", "text/plain", png_header(30000, 20000) },
        { "bytes of no format", "", "hello, world" },
        { "nothing", "", "" },
        { "a PNG of another type", "image/jpeg", png_header(30000, 20000) },
        { "an XBM without its sizes", "image/x-xbitmap", "static char x_bits[] = {" },
    };
    for (const Case& c : cases) {
        auto size = raster_image_size(c.mime, c.bytes);
        ASSERT_TRUE(size.has_value()) << c.what << ": " << size.error();
        EXPECT_FALSE(size->has_value()) << c.what;
    }
}

TEST(ImageSize, AnImageWhoseSizeIsNotInItsFirst64KiBIsAnError)
{
    // The expected text is what raster_image_size returns when the loader accepted every chunk it
    // was given but reported no size before the read stopped short of the last byte.
    auto size = raster_image_size("image/x-icon", platform::testing::icon_with_distant_image());
    ASSERT_TRUE(size.is_error());
    EXPECT_EQ(size.error(), "its size is not in its first 64 KiB");
}

TEST(ImageSize, AnEmbeddedDrawingIsRasterisedAtItsOwnSize)
{
    struct Case {
        const char* root;
        std::optional<PixelSize> size;
    };
    const Case cases[] = {
        { R"(width="300" height="200")", PixelSize { 300, 200 } },
        { R"(width="1in" height="0.5in")", PixelSize { 96, 48 } },
        { R"(viewBox="0 0 20000 10000")", PixelSize { 20000, 10000 } },
        { R"(width="100%" height="100%" viewBox="0 0 640 480")", PixelSize { 640, 480 } },
        { R"(width="100%")", std::nullopt },
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" )") + c.root + "/>";
        const auto size = embedded_drawing_size(text);
        ASSERT_EQ(size.has_value(), c.size.has_value()) << c.root;
        if (size) {
            EXPECT_EQ(size->width, c.size->width) << c.root;
            EXPECT_EQ(size->height, c.size->height) << c.root;
        }
    }
    // Text that does not parse as SVG makes no handle, so the result is none.
    EXPECT_FALSE(embedded_drawing_size("<svg").has_value());
}

}
}
