/*
 * Tests Pixmap's limits on creation, the premultiplication done by fill, the abort on an
 * out-of-range pixel, drawing through a transform under each blend, decode_png on a PNG that cairo
 * writes, and the order and inverse of Transform products. make returns the pixmap, or none after
 * recording a failure, so each test asserts it before drawing on it.
 */
#include <cstdint>
#include <optional>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/base/result_testing.h"
#include "platform/svg/svg.h"

namespace horavanta::platform::svg {
namespace {

// The pixmap; none when it cannot be made, which fails the test. A test
// asserts it before it draws on it.
std::optional<Pixmap> make(std::uint32_t width, std::uint32_t height)
{
    auto pixmap = Pixmap::create(width, height);
    EXPECT_TRUE(pixmap.has_value()) << pixmap.error();
    return value_of(std::move(pixmap));
}

TEST(Pixmap, CreateRefusesEmptyAndOversizedSides)
{
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        bool accepted;
    };
    // 8192 is the largest side accepted on either axis; one more is refused, as is a side of 0.
    const Case cases[] = {
        { 1, 1, true },
        { 8192, 1, true },
        { 1, 8192, true },
        { 0, 10, false },
        { 10, 0, false },
        { 8193, 10, false },
        { 10, 8193, false },
    };
    for (const auto& item : cases) {
        const auto pixmap = Pixmap::create(item.width, item.height);
        EXPECT_EQ(pixmap.has_value(), item.accepted) << item.width << " x " << item.height;
        if (pixmap.is_error()) {
            EXPECT_FALSE(pixmap.error().empty());
        }
    }
    // The refusal message names the limit it exceeded.
    EXPECT_NE(error_of(Pixmap::create(9000, 4)).find("8192"), std::string::npos);
}

TEST(Pixmap, NewPixmapIsTransparentAndFillPremultiplies)
{
    auto pixmap = make(3, 2);
    ASSERT_TRUE(pixmap);
    EXPECT_EQ(pixmap->bytes().size(), 3u * 2 * 4);
    EXPECT_EQ(pixmap->pixel(2, 1), (Rgba8 { 0, 0, 0, 0 }));
    pixmap->fill(255, 100, 0, 128);
    // Red 255 and green 100 at alpha 128 premultiply to 128 and 50.
    EXPECT_EQ(pixmap->pixel(0, 0), (Rgba8 { 128, 50, 0, 128 }));
    EXPECT_EQ(pixmap->pixel(2, 1), (Rgba8 { 128, 50, 0, 128 }));
}

TEST(Pixmap, PixelOutsideThePixmapEndsTheProcess)
{
    // Under the threadsafe style, gtest runs each death test in a freshly started copy of the test
    // binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto pixmap = make(3, 2);
    ASSERT_TRUE(pixmap);
    // The pattern is a regular expression, so the parentheses are escaped.
    EXPECT_DEATH((void)pixmap->pixel(3, 0), "pixel \\(3, 0\\) outside a pixmap of 3 x 2");
    EXPECT_DEATH((void)pixmap->pixel(0, 2), "pixel \\(0, 2\\) outside a pixmap of 3 x 2");
}

TEST(Pixmap, DrawPlacesTheSourceUnderTheTransform)
{
    // A 2 x 1 source, red then blue, scaled by 2 and moved to (3, 1).
    auto source = make(2, 1);
    ASSERT_TRUE(source);
    auto bytes = source->bytes();
    // Two opaque pixels in red, green, blue, alpha order: red, then blue.
    const std::uint8_t pixels[] = { 255, 0, 0, 255, 0, 0, 255, 255 };
    std::copy(std::begin(pixels), std::end(pixels), bytes.begin());

    auto target = make(8, 4);
    ASSERT_TRUE(target);
    // The scale applies first, so source column 0 covers target x 3 to 4, column 1 covers x 5 to
    // 6, and the single row covers y 1 to 2.
    target->draw_pixmap(*source, Transform::translate(3, 1) * Transform::scale(2, 2), Filter::Nearest);

    const Rgba8 clear {};
    const Rgba8 red { 255, 0, 0, 255 };
    const Rgba8 blue { 0, 0, 255, 255 };
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            Rgba8 expected = clear;
            if (y >= 1 && y < 3 && x >= 3 && x < 5)
                expected = red;
            if (y >= 1 && y < 3 && x >= 5 && x < 7)
                expected = blue;
            EXPECT_EQ(target->pixel(x, y), expected) << x << ", " << y;
        }
    }
}

TEST(Pixmap, OpacityAndBlendModes)
{
    auto source = make(1, 1);
    auto half_transparent = make(1, 1);
    auto over = make(2, 1);
    auto replaced = make(2, 1);
    ASSERT_TRUE(source && half_transparent && over && replaced);
    source->fill(0, 0, 255);
    half_transparent->fill(0, 0, 255, 128);

    over->fill(255, 0, 0);
    // Half of opaque blue over opaque red leaves red and blue each near 255 * 0.5 = 127.5, with
    // alpha staying 255. Pixel (1, 0) lies outside the 1 x 1 source and keeps its red.
    over->draw_pixmap(*source, Transform {}, Filter::Nearest, Blend::SourceOver, 0.5);
    const auto blended = over->pixel(0, 0);
    EXPECT_NEAR(blended.r, 128, 1);
    EXPECT_NEAR(blended.b, 128, 1);
    EXPECT_EQ(blended.a, 255);
    EXPECT_EQ(over->pixel(1, 0), (Rgba8 { 255, 0, 0, 255 }));

    // Source replaces only what it covers.
    replaced->fill(255, 0, 0);
    replaced->draw_pixmap(*half_transparent, Transform {}, Filter::Nearest, Blend::Source);
    // Source replaces the covered pixel with the premultiplied half-transparent blue, 0, 0, 128,
    // 128. The clip in draw_pixmap leaves the pixel beside it untouched.
    EXPECT_EQ(replaced->pixel(0, 0), (Rgba8 { 0, 0, 128, 128 }));
    EXPECT_EQ(replaced->pixel(1, 0), (Rgba8 { 255, 0, 0, 255 }));
}

// cairo hands the PNG over in chunks, and each chunk is appended to the vector passed as closure.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A 3 x 2 PNG: opaque red, half-transparent green, transparent; then
// opaque white, opaque black, quarter-opaque blue.
std::vector<std::uint8_t> small_png()
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
    // The flush comes before the pixel words are written directly, and mark_dirty afterwards tells
    // cairo the data changed.
    cairo_surface_flush(surface);
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    // The stride is in bytes, so dividing by 4 gives the row length in 32-bit words.
    const int row = cairo_image_surface_get_stride(surface) / 4;
    // cairo's native premultiplied 0xAARRGGBB words.
    data[0] = 0xFFFF0000;
    data[1] = 0x80008000;
    data[2] = 0x00000000;
    data[row + 0] = 0xFFFFFFFF;
    data[row + 1] = 0xFF000000;
    data[row + 2] = 0x40000040;
    cairo_surface_mark_dirty(surface);
    std::vector<std::uint8_t> png;
    EXPECT_EQ(cairo_surface_write_to_png_stream(surface, append_bytes, &png), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    return png;
}

TEST(DecodePng, GivesPremultipliedRgbaPixels)
{
    const auto png = small_png();
    // The expected pixels are each word's channels in red, green, blue, alpha order, still
    // premultiplied: 0x40000040 gives 0, 0, 64, 64.
    const auto pixmap = decode_png(png);
    ASSERT_TRUE(pixmap.has_value()) << pixmap.error();
    ASSERT_EQ(pixmap->width(), 3u);
    ASSERT_EQ(pixmap->height(), 2u);
    EXPECT_EQ(pixmap->pixel(0, 0), (Rgba8 { 255, 0, 0, 255 }));
    EXPECT_EQ(pixmap->pixel(1, 0), (Rgba8 { 0, 128, 0, 128 }));
    EXPECT_EQ(pixmap->pixel(2, 0), (Rgba8 { 0, 0, 0, 0 }));
    EXPECT_EQ(pixmap->pixel(0, 1), (Rgba8 { 255, 255, 255, 255 }));
    EXPECT_EQ(pixmap->pixel(1, 1), (Rgba8 { 0, 0, 0, 255 }));
    EXPECT_EQ(pixmap->pixel(2, 1), (Rgba8 { 0, 0, 64, 64 }));
}

TEST(DecodePng, RefusesDataThatIsNotAWholePng)
{
    const auto png = small_png();
    // The first half of a valid PNG must be refused as firmly as bytes that were never a PNG, or
    // no bytes at all.
    const std::vector<std::uint8_t> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    const std::vector<std::uint8_t> garbage = { 'n', 'o', 't', ' ', 'p', 'n', 'g' };
    const std::vector<std::uint8_t> empty;
    for (const auto& data : { truncated, garbage, empty }) {
        const auto pixmap = decode_png(data);
        ASSERT_TRUE(pixmap.is_error());
        EXPECT_FALSE(pixmap.error().empty());
    }
}

TEST(Transform, ProductAppliesTheRightOneFirstAndInverts)
{
    // The right factor applies first: (1, 1) scales to (2, 3), then moves to (12, 3).
    const auto transform = Transform::translate(10, 0) * Transform::scale(2, 3);
    EXPECT_EQ(transform.apply({ 1, 1 }), (Point { 12, 3 }));
    const auto inverse = transform.inverse();
    ASSERT_TRUE(inverse.has_value());
    EXPECT_EQ(inverse->apply({ 12, 3 }), (Point { 1, 1 }));
    // A zero scale collapses the plane, so it has no inverse.
    EXPECT_FALSE(Transform::scale(0, 1).inverse().has_value());
    const auto turned = Transform::rotate(90).apply({ 1, 0 });
    // cos 90° is not exactly 0 in floating point, so the rotated point is compared within 1e-12.
    EXPECT_NEAR(turned.x, 0, 1e-12);
    EXPECT_NEAR(turned.y, 1, 1e-12);
}

}
}
