/*
 * Checks the built-in Velmora face from its parsed metadata down to pixels. The metadata tests
 * parse the embedded SVG under settings built by settings_with, then inspect its elements, styles,
 * formulas, frames and hidden sets. Two glyph tests share full_hd_scale and the glyph_sets table
 * to rasterise each glyph alone and check its box and lit segments. compose runs the whole
 * pipeline (bounds, hiding, layer split, layer rendering, glyph placement) on the CPU, and the
 * last test writes its result to a PNG and checks where the lit pixels fall.
 */
#include "core/src/face/face.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include <cairo.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "core/src/metadata/parser/parser.h"
#include "core/src/metadata/style/style.h"
#include "core/src/settings/settings.h"
#include "core/src/svg/bounds/bounds.h"
#include "core/src/svg/processor/layers.h"
#include "core/src/svg/raster/raster.h"
#include "platform/log/log.h"

namespace horavanta::core {
namespace {

using platform::svg::Pixmap;
using platform::svg::Transform;

// The settings as the shell assembles them when nothing is stored.
Settings default_settings() { return resolve_auto_time_format(apply_option_defaults({}, BUILTIN_OPTIONS)); }

// Only seconds and timeformat are overridden; every other option keeps the value that
// default_settings assembles.
Settings settings_with(bool seconds, TimeFormat format)
{
    Settings settings = default_settings();
    insert_setting(settings, "seconds", seconds);
    insert_setting(settings, "timeformat", format);
    return settings;
}

// A parse failure is recorded as a non-fatal failure and an empty ClockMetadata is returned, so
// the calling test keeps running and its later checks fail on the empty result.
ClockMetadata parse(const Settings& settings)
{
    auto metadata = parse_metadata(velmora_svg(), settings);
    EXPECT_TRUE(metadata.has_value()) << metadata.error();
    return metadata.has_value() ? std::move(metadata).value() : ClockMetadata {};
}

std::vector<std::string> ids_of(const std::vector<ClockElement>& elements)
{
    std::vector<std::string> ids;
    for (const ClockElement& element : elements)
        ids.push_back(element.id);
    return ids;
}

const ElementTransform::Sprite& sprite_of(const ClockElement& element)
{
    // std::get throws bad_variant_access for an element that is not a sprite; every caller assumes
    // Velmora's elements are all sprites, which the first test checks.
    return std::get<ElementTransform::Sprite>(element.transform.value);
}

TEST(Velmora, ParsesWithTheAssembledDefaultSettingsWithoutAnyWarning)
{
    // The capture collects log output during the parse, so a parse that succeeds but warns still
    // fails this test.
    platform::log::Capture capture;
    auto metadata = parse_metadata(velmora_svg(), default_settings());
    ASSERT_TRUE(metadata.has_value()) << metadata.error();
    EXPECT_EQ(capture.messages(platform::log::Level::Warn), std::vector<std::string> {});
    EXPECT_EQ(capture.messages(platform::log::Level::Error), std::vector<std::string> {});

    EXPECT_EQ(ids_of(metadata->elements),
        (std::vector<std::string> { "hour_tens", "hour_ones", "minute_tens", "minute_ones", "second_tens",
            "second_ones", "ampm" }));
    std::vector<std::string> glyph_sets;
    for (const ClockElement& element : metadata->elements) {
        const auto& sprite = sprite_of(element);
        ASSERT_TRUE(sprite.glyphs && sprite.glyphs->position) << element.id;
        EXPECT_EQ(sprite.glyphs->fade, FadeTime { 300 }) << element.id;
        glyph_sets.push_back(sprite.frames);
    }
    EXPECT_EQ(glyph_sets,
        (std::vector<std::string> { "digit", "digit", "digit", "digit", "small", "small", "ampm" }));
    EXPECT_EQ(metadata->background, (Rgb { 0, 0, 0 }));
    EXPECT_EQ(metadata->styles.size(), 4u);
    // The size option is a percentage: the default gives 0.9 here, and the value 55 gives 0.55 in
    // the next test.
    EXPECT_EQ(size_fraction(*metadata, ClockTime {}), 0.9f);
    EXPECT_FALSE(follows_time(*metadata));
}

TEST(Velmora, StylesAndFormulasReadTheSixOptions)
{
    const ClockMetadata metadata = parse(default_settings());
    std::vector<std::string> styles;
    for (const StyleEntry& style : metadata.styles)
        styles.push_back(diagnostic_form(style));
    // These strings are diagnostic_form output, so a change to that format breaks this test as
    // well as a change to the face.
    const std::vector<std::string> expected_styles {
        "StyleEntry { ids: [\"glass\"], value: ValueExpression(\"$glass\"), fade: None, kind: Show }",
        "StyleEntry { ids: [\"second_tens\", \"second_ones\"], value: ValueExpression(\"$seconds\"), fade: None, "
        "kind: Show }",
        "StyleEntry { ids: [\"segment-on-body\", \"segment-off-body\"], value: ValueExpression(\"$color\"), "
        "fade: None, kind: Tint { from: (0, 255, 0) } }",
        "StyleEntry { ids: [\"ampm\"], value: ValueExpression(\"($timeformat) == 12\"), fade: Some(300ms), "
        "kind: Show }",
    };
    EXPECT_EQ(styles, expected_styles);
    ASSERT_TRUE(metadata.size);
    EXPECT_EQ(metadata.size->source(), "$size");

    std::vector<std::string> formulas;
    std::vector<std::string> markers;
    for (const ClockElement& element : metadata.elements) {
        formulas.push_back(sprite_of(element).value_expr.source());
        ASSERT_TRUE(sprite_of(element).glyphs) << element.id;
        markers.push_back(sprite_of(element).glyphs->marker);
    }
    const std::vector<std::string> expected_formulas {
        "if(($timeformat) == 12, $hour12, $hour) / 10",
        "if(($timeformat) == 12, $hour12, $hour) % 10",
        "$minute / 10",
        "$minute % 10",
        "$second / 10",
        "$second % 10",
        "$hour / 12",
    };
    EXPECT_EQ(formulas, expected_formulas);
    EXPECT_EQ(markers,
        (std::vector<std::string> { "hour_tens_at", "hour_ones_at", "minute_tens_at", "minute_ones_at",
            "second_tens_at", "second_ones_at", "ampm_at" }));
}

TEST(Velmora, SettingsReplaceEveryDeclaredValue)
{
    // Every option the face declares is set here away from its default, so each expected value
    // below shows that the setting reached the metadata.
    Settings settings = settings_with(true, TimeFormat::Hours24);
    insert_setting(settings, "glass", true);
    insert_setting(settings, "backgroundcolor", Rgb { 0x10, 0x20, 0x30 });
    insert_setting(settings, "size", 55);
    const ClockMetadata metadata = parse(settings);
    EXPECT_EQ(metadata.background, (Rgb { 0x10, 0x20, 0x30 }));
    EXPECT_EQ(size_fraction(metadata, std::nullopt), 0.55f);
    const StyleValues values = evaluate_style(metadata, std::nullopt);
    // The values follow the order of metadata.styles: glass, seconds, colour, then the A/P show
    // formula, which is false under 24-hour format.
    const StyleValues expected { true, true, Rgb { 0, 255, 0 }, false };
    EXPECT_EQ(values, expected);
}

TEST(Velmora, FramesAndHidesWhatTheSettingsLeaveOut)
{
    // The fields run left, top, width, height: the glyph test subtracts the first two as the view
    // box corner, and full_hd_scale divides by the third. Dropping seconds narrows the frame from
    // 462.5 to 353.0 units.
    const Bounds full { 37.3f, 116.7f, 462.5f, 170.9f };
    const Bounds compact { 43.0f, 116.7f, 353.0f, 170.9f };
    struct Case {
        bool seconds;
        TimeFormat format;
        Bounds bounds;
        std::vector<std::string> hidden;
    };
    const Case cases[] = {
        { true, TimeFormat::Hours12, full, { "glass" } },
        { true, TimeFormat::Hours24, full, { "glass", "ampm" } },
        { false, TimeFormat::Hours24, compact, { "glass", "second_tens", "second_ones", "ampm" } },
        // The A/P mark stands in the right-hand column: the compact frame would cut it off.
        { false, TimeFormat::Hours12, full, { "glass", "second_tens", "second_ones" } },
    };
    for (const Case& test : cases) {
        const ClockMetadata metadata = parse(settings_with(test.seconds, test.format));
        const std::string name = fmt::format("seconds {}, format {}", test.seconds, describe_time_format(test.format));
        EXPECT_EQ(metadata.bounds, test.bounds) << name;
        // Under these settings only glass, the seconds and the A/P mark can be hidden, and none of
        // them follows the clock, so a fixed time is enough.
        const ClockStyle style = split_style(metadata, evaluate_style(metadata, ClockTime { 9, 41, 0, 0 }));
        EXPECT_EQ(style.hidden, test.hidden) << name;
        for (const ClockElement& kept : without_hidden(metadata.elements, style.hidden))
            EXPECT_EQ(std::count(test.hidden.begin(), test.hidden.end(), kept.id), 0) << name;
    }
}

TEST(Velmora, SpritesShowTheDigitsOfTheTime)
{
    struct Case {
        TimeFormat format;
        ClockTime time;
        std::array<float, 7> frames; // hours, minutes, seconds, A/P
    };
    // Values are hour tens, hour ones, minute tens, minute ones, second tens, second ones, then
    // the A/P frame. At 13:45:30 in 12-hour format hour12 is 1, so the digits are 0 and 1, and 13
    // / 12 gives frame 1 (P). Midnight reads 12 in 12-hour format but 00 in 24-hour format, and
    // the 999 ms in the last case does not move any frame.
    const Case cases[] = {
        { TimeFormat::Hours12, { 0, 5, 0, 0 }, { 1, 2, 0, 5, 0, 0, 0 } },
        { TimeFormat::Hours12, { 13, 45, 30, 0 }, { 0, 1, 4, 5, 3, 0, 1 } },
        { TimeFormat::Hours12, { 12, 0, 9, 0 }, { 1, 2, 0, 0, 0, 9, 1 } },
        { TimeFormat::Hours24, { 0, 5, 0, 0 }, { 0, 0, 0, 5, 0, 0, 0 } },
        { TimeFormat::Hours24, { 23, 59, 58, 999 }, { 2, 3, 5, 9, 5, 8, 1 } },
    };
    for (const Case& test : cases) {
        const ClockMetadata metadata = parse(settings_with(true, test.format));
        ASSERT_EQ(metadata.elements.size(), 7u);
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(sprite_of(metadata.elements[i]).value_expr.number_at(test.time), test.frames[i])
                << metadata.elements[i].id << " at " << test.time.hour << ":" << test.time.minute << ":"
                << test.time.second;
        }
    }
}

TEST(Velmora, DigitColourTintsOnlyTheSegmentBodies)
{
    Settings settings = default_settings();
    insert_setting(settings, "color", Rgb { 0xff, 0x80, 0x00 });
    const ClockMetadata metadata = parse(settings);
    const ClockStyle style = split_style(metadata, evaluate_style(metadata, ClockTime {}));
    const std::vector<RecolorTarget> expected {
        { { "segment-on-body", "segment-off-body" }, RecolorTint { Rgb { 0, 255, 0 }, Rgb { 0xff, 0x80, 0x00 } } },
    };
    EXPECT_EQ(style.targets, expected);
}

// Pixels per drawing unit of the full frame fitted into 90% of 1920 x 1080.
constexpr float full_hd_scale = 1728.0f / 462.5f;

// Glyphs of a set are named prefix_0 to prefix_{count-1}. Glyph k sits at translate (x + step * k,
// y) with the given scale, so neighbouring glyphs differ only by step.
struct GlyphSet {
    const char* prefix;
    int count;
    float x; // translate of glyph 0
    float step;
    float y;
    float scale;
};
constexpr GlyphSet glyph_sets[] = {
    { "digit", 10, 30.298f, 60.0f, 485.819f, 0.2251f },
    { "small", 10, 35.147f, 30.0f, 592.906f, 0.1126f },
    { "ampm", 2, 37.578f, 20.0f, 646.459f, 0.0562f },
};

TEST(Velmora, EveryGlyphOfASetHasTheSameVisibleBox)
{
    auto tree = parse_svg_tree(velmora_svg());
    ASSERT_TRUE(tree.has_value()) << tree.error();
    // Glyphs sit side by side in their set: the boxes agree once each is
    // moved back by its own place, up to one pixel of antialiasing, where a
    // faint unlit edge drops under the visibility threshold.
    const float pixel = 1.0f / full_hd_scale;
    for (const GlyphSet& set : glyph_sets) {
        std::optional<DrawingBox> first;
        for (int k = 0; k < set.count; ++k) {
            const std::string id = fmt::format("{}_{}", set.prefix, k);
            auto glyph = render_element_scaled(*tree, id, full_hd_scale);
            ASSERT_TRUE(glyph.has_value()) << glyph.error();
            DrawingBox box = glyph->visible;
            // Shifting glyph k left by step * k brings every glyph onto glyph 0's place, so
            // differences that remain come from the glyph's own shape.
            box.left -= set.step * k;
            box.right -= set.step * k;
            if (!first) {
                first = box;
                continue;
            }
            EXPECT_NEAR(box.left, first->left, pixel) << id;
            EXPECT_NEAR(box.right, first->right, pixel) << id;
            EXPECT_NEAR(box.top, first->top, pixel) << id;
            EXPECT_NEAR(box.bottom, first->bottom, pixel) << id;
        }
    }
}

TEST(Velmora, GlyphsLightTheSegmentsOfTheirDigit)
{
    // Segment centres in a glyph's own units, before its translate and scale.
    const std::map<char, std::array<float, 2>> centres {
        { 'a', { 42.65f, -143.7f } }, { 'b', { 146.4f, -40.1f } }, { 'c', { 146.4f, 166.1f } },
        { 'd', { 42.6f, 269.65f } }, { 'e', { -60.4f, 166.1f } }, { 'f', { -60.4f, -40.1f } },
        { 'g', { 42.6f, 62.8f } },
    };
    // Segments are listed in alphabetical order because lit_here is built by walking the std::map
    // centres, which visits the keys a to g in order.
    const std::map<std::string, std::string> lit {
        { "0", "abcdef" }, { "1", "bc" }, { "2", "abdeg" }, { "3", "abcdg" }, { "4", "bcfg" },
        { "5", "acdfg" }, { "6", "acdefg" }, { "7", "abc" }, { "8", "abcdefg" }, { "9", "abcdfg" },
        { "A", "abcefg" }, { "P", "abefg" },
    };
    auto tree = parse_svg_tree(velmora_svg());
    ASSERT_TRUE(tree.has_value()) << tree.error();
    for (const GlyphSet& set : glyph_sets) {
        for (int k = 0; k < set.count; ++k) {
            const std::string id = fmt::format("{}_{}", set.prefix, k);
            const std::string glyph_name = std::string_view(set.prefix) == "ampm" ? std::string(k == 0 ? "A" : "P")
                                                                                  : std::to_string(k);
            auto glyph = render_element_scaled(*tree, id, full_hd_scale);
            ASSERT_TRUE(glyph.has_value()) << glyph.error();
            std::string lit_here;
            for (const auto& [segment, centre] : centres) {
                // Drawing units start at the view box's corner (37.3, 116.7).
                const float x = set.x + set.step * k + centre[0] * set.scale - 37.3f;
                const float y = set.y + centre[1] * set.scale - 116.7f;
                // origin is subtracted before scaling, so it is in drawing units. The scaled
                // difference is the pixel offset inside the glyph's own pixmap.
                const float left = (x - glyph->origin.x) * full_hd_scale;
                const float top = (y - glyph->origin.y) * full_hd_scale;
                // Checked before the cast: a negative float has no unsigned value.
                ASSERT_GE(left, 0.0f) << id << " " << segment;
                ASSERT_GE(top, 0.0f) << id << " " << segment;
                const auto column = static_cast<std::uint32_t>(left);
                const auto row = static_cast<std::uint32_t>(top);
                ASSERT_LT(column, glyph->pixmap.width()) << id << " " << segment;
                ASSERT_LT(row, glyph->pixmap.height()) << id << " " << segment;
                const auto pixel = glyph->pixmap.pixel(column, row);
                // A lit body is opaque and bright green; an unlit one is a faint ghost.
                if (pixel.a > 200 && pixel.g > 120)
                    lit_here += segment;
                else
                    EXPECT_LT(pixel.a, 60) << id << " segment " << segment;
            }
            // .at throws if a glyph name has no entry, so each name built above must appear in
            // lit.
            EXPECT_EQ(lit_here, lit.at(glyph_name)) << id;
        }
    }
}

// ---- The whole clock on the CPU, as the display composes it -------------

void write_png(const Pixmap& pixmap, const std::filesystem::path& path)
{
    // cairo wants premultiplied native-endian ARGB: B, G, R, A bytes here.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(pixmap.width()));
    // cairo may pad each row, so rows are laid out by stride and not by width * 4.
    std::vector<unsigned char> data(static_cast<std::size_t>(stride) * pixmap.height());
    for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
        for (std::uint32_t x = 0; x < pixmap.width(); ++x) {
            const auto pixel = pixmap.pixel(x, y);
            unsigned char* out = &data[static_cast<std::size_t>(y) * stride + x * 4];
            out[0] = pixel.b;
            out[1] = pixel.g;
            out[2] = pixel.r;
            out[3] = pixel.a;
        }
    }
    // The surface borrows data and does not copy it. It is destroyed below while the vector is
    // still alive.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(data.data(), CAIRO_FORMAT_ARGB32,
        static_cast<int>(pixmap.width()), static_cast<int>(pixmap.height()), stride);
    EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

// Layers and glyphs of the face at `time` in a window of width x height:
// the drawing fitted into the size fraction of the window and centred, each
// glyph's visible box centred on its marker and its set's middle on the
// marker's height.
Result<Pixmap> compose(const Settings& settings, ClockTime time, std::uint32_t width, std::uint32_t height)
{
    // HV_TRY returns the error from compose at once, so any failure along the pipeline ends the
    // composition.
    const ClockMetadata metadata = HV_TRY(parse_metadata(velmora_svg(), settings));
    const ClockStyle style = split_style(metadata, evaluate_style(metadata, time));
    // The face has to define bounds, since the drawing size and the scale come from the framed
    // SVG.
    if (!metadata.bounds)
        return error("the face has no bounds");
    const std::string framed = HV_TRY(apply_bounds(velmora_svg(), *metadata.bounds));
    // Hidden elements are removed before the anchors are built, so anchor i, layer slot i and
    // elements[i] all refer to the same visible element.
    const std::vector<ClockElement> elements = without_hidden(metadata.elements, style.hidden);

    std::vector<std::string> prefixes;
    std::vector<LayerAnchor> anchors;
    for (const ClockElement& element : elements) {
        const auto& sprite = sprite_of(element);
        // Glyphs are centred on their marker's position below, so an element without one cannot be
        // placed.
        if (!sprite.glyphs || !sprite.glyphs->position)
            return error(element.id + " has no glyphs placed at a marker");
        prefixes.push_back(sprite.frames);
        anchors.push_back(LayerAnchor::Id { sprite.glyphs->marker });
    }
    // The loop below reads layers at indices 0 through elements.size(): layer i is drawn before
    // element i's glyph, and the last one is drawn after every glyph.
    const LayerTexts layers = HV_TRY(split_layers(framed, style.hidden, prefixes, anchors));

    const SvgTree tree = HV_TRY(parse_svg_tree(framed));
    const float fraction = size_fraction(metadata, time).value_or(DEFAULT_SIZE_FRACTION);
    // With the full frame in 1920 x 1080: the width gives 1728 / 462.5, about 3.74, and the height
    // gives 972 / 170.9, about 5.69. The smaller one is used, so the drawing fits both ways and
    // keeps its aspect ratio.
    const float scale = std::min(std::round(width * fraction) / tree.size().width,
        std::round(height * fraction) / tree.size().height);
    // The truncated width is about 1728 pixels, which leaves an offset of about 96 on each side.
    // The last test checks for that margin.
    const float offset_x = (width - std::trunc(tree.size().width * scale)) * 0.5f;
    const float offset_y = (height - std::trunc(tree.size().height * scale)) * 0.5f;
    const Transform drawing_to_window = Transform::translate(offset_x, offset_y) * Transform::scale(scale, scale);

    Pixmap canvas = HV_TRY(Pixmap::create(width, height));
    const Rgb background = metadata.background.value_or(Rgb {});
    canvas.fill(background.red, background.green, background.blue);
    std::map<std::string, std::vector<ScaledElement>> glyph_cache;
    // The bound is inclusive so that the topmost layer gets drawn. The break stops the pass before
    // elements[i] would read past the end.
    for (std::size_t i = 0; i <= elements.size(); ++i) {
        if (layers[i]) {
            const SvgTree layer = HV_TRY(parse_svg_tree(*layers[i]));
            HV_TRY(layer.render(canvas, drawing_to_window));
        }
        if (i == elements.size())
            break;
        const auto& sprite = sprite_of(elements[i]);
        // The cache is keyed by frame set, so the four hour and minute elements render the digit
        // set only once.
        auto& glyphs = glyph_cache[sprite.frames];
        if (glyphs.empty()) {
            // The A/P set holds two glyphs and the others hold ten, as in the glyph_sets table.
            const std::uint32_t count = sprite.frames == "ampm" ? 2 : 10;
            glyphs = HV_TRY(render_frames_scaled(tree, sprite.frames, scale, 0, count));
        }
        // The vertical middle spans the whole set and not just this glyph, so a shorter glyph
        // keeps its place on the shared line instead of moving to the marker's height.
        float top = glyphs[0].visible.top;
        float bottom = glyphs[0].visible.bottom;
        for (const ScaledElement& glyph : glyphs) {
            top = std::min(top, glyph.visible.top);
            bottom = std::max(bottom, glyph.visible.bottom);
        }
        const float middle = (top + bottom) * 0.5f;
        // The formula's value is truncated to a frame index. .at throws if it falls outside the
        // rendered count.
        const auto index = static_cast<std::size_t>(sprite.value_expr.number_at(time));
        const ScaledElement& glyph = glyphs.at(index);
        const auto position = *sprite.glyphs->position;
        // The centre of the visible box lands on the marker's x. Adding origin turns glyph-local
        // coordinates into drawing units before the window transform, and rounding puts the glyph
        // on whole pixels.
        const float left = std::round(
            ((glyph.visible.left + glyph.visible.right) * -0.5f + position.x + glyph.origin.x) * scale + offset_x);
        const float glyph_top = std::round((position.y - middle + glyph.origin.y) * scale + offset_y);
        canvas.draw_pixmap(glyph.pixmap, Transform::translate(left, glyph_top));
    }
    return canvas;
}

TEST(Velmora, RasterisesToASevenSegmentClockAtFullHd)
{
    Settings settings = settings_with(true, TimeFormat::Hours12);
    insert_setting(settings, "glass", true);
    // Glass is switched on so its layer is drawn too, and the 12-hour format keeps the A/P mark,
    // so every element of the face is in the picture.
    auto picture = compose(settings, ClockTime { 10, 8, 42, 0 }, 1920, 1080);
    ASSERT_TRUE(picture.has_value()) << picture.error();

    // Kept for a look by eye; the process id keeps parallel runs apart.
    const auto path = std::filesystem::temp_directory_path() / fmt::format("velmora-1920x1080-{}.png", getpid());
    write_png(*picture, path);
    std::printf("Velmora at 10:08:42 written to %s\n", path.c_str());

    // The clock fills 90% of the width, centred: nothing lit at the window's
    // edges, lit segments in the middle band.
    std::uint32_t lit_left = picture->width();
    std::uint32_t lit_right = 0;
    for (std::uint32_t y = 0; y < picture->height(); ++y) {
        for (std::uint32_t x = 0; x < picture->width(); ++x) {
            // Only bright green counts here, so the black background and the faint unlit segments
            // stay out of the lit range.
            if (picture->pixel(x, y).g > 200) {
                lit_left = std::min(lit_left, x);
                lit_right = std::max(lit_right, x);
            }
        }
    }
    // 96 pixels is the margin on each side when the clock fills 90% of the 1920-pixel width: (1920
    // - 1728) / 2.
    EXPECT_GT(lit_left, 96u);
    EXPECT_LT(lit_right, 1920u - 96u);
    EXPECT_LT(lit_left, lit_right);
}

}
}
