/*
 * Splits a face SVG into layer texts around its animated elements, works out pixel sizes for those
 * layers, rasterises them into images charged to a texture budget, and uploads the images as GPU
 * textures. A layer text or image may be absent. Absent entries stay in place, so index i keeps
 * meaning the same layer from the texts through the images to the textures. Layer 0 is the drawing
 * under the elements, and fitted_size reads it. The split derives excluded ids, sprite frame
 * prefixes and one anchor per visible element from the clock elements. If splitting fails, the
 * whole drawing stays in layer 0.
 */
#include "core/src/renderer/svg/layers/layers.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/src/svg/raster/raster.h"
#include "platform/base/overloaded.h"
#include "platform/base/verify.h"
#include "platform/log/log.h"

namespace horavanta::core {

namespace {

// Log target for the warnings and debug lines of this file.
constexpr const char* target = "horavanta_core::renderer::svg::layers";

// Saturating: NaN and negatives give 0.
std::uint32_t to_unsigned(float value)
{
    // Every comparison with NaN is false, so NaN lands here together with zero and negative
    // values.
    if (!(value > 0))
        return 0;
    // The float form of the uint32 maximum rounds up to 2^32, so this catches every value whose
    // cast would overflow.
    if (value >= static_cast<float>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// One texel more on each side, inside the image: a pixel outside it samples
// only transparent texels, also through the linear sampler.
PixelRect grown_within(PixelRect texels, PixelSize image)
{
    // 64-bit arithmetic keeps left - 1 and left + width + 1 from overflowing. For example, texels
    // {0, 5, 10, 10} in a 100 x 100 image grow to {0, 4, 11, 12}.
    const std::int64_t left = std::max<std::int64_t>(0, std::int64_t { texels.left } - 1);
    const std::int64_t top = std::max<std::int64_t>(0, std::int64_t { texels.top } - 1);
    const std::int64_t right = std::min<std::int64_t>(image.width, std::int64_t { texels.left } + texels.width + 1);
    const std::int64_t bottom = std::min<std::int64_t>(image.height, std::int64_t { texels.top } + texels.height + 1);
    return { static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::uint32_t>(right - left),
        static_cast<std::uint32_t>(bottom - top) };
}

bool is_hidden(std::string_view id, std::span<const std::string> hidden)
{
    for (const std::string& name : hidden) {
        if (name == id)
            return true;
    }
    return false;
}

}

// Returns the element's own id, plus its pivot when it is a rotation and its glyph marker when it
// is a sprite with glyphs. split_into_layers excludes all of these from the layer texts.
std::vector<std::string> element_excluded_ids(const ClockElement& element)
{
    std::vector<std::string> ids { element.id };
    std::visit(Overloaded {
                   [&](const ElementTransform::Rotate& rotate) {
                       if (rotate.pivot)
                           ids.push_back(*rotate.pivot);
                   },
                   [&](const ElementTransform::Sprite& sprite) {
                       if (sprite.glyphs)
                           ids.push_back(sprite.glyphs->marker);
                   },
               },
        element.transform.value);
    return ids;
}

// One prefix per sprite, in element order. Rotations add none.
std::vector<std::string> frame_prefixes(std::span<const ClockElement> elements)
{
    std::vector<std::string> prefixes;
    for (const ClockElement& element : elements) {
        if (const auto* sprite = std::get_if<ElementTransform::Sprite>(&element.transform.value))
            prefixes.push_back(sprite->frames);
    }
    return prefixes;
}

// Gives one anchor per visible element, in element order. A rotation anchors on its own id, and a
// sprite anchors on its glyph marker or, without glyphs, on its frame prefix. A hidden element
// gives no anchor and so no layer boundary.
std::vector<LayerAnchor> layer_anchor_ids(std::span<const ClockElement> elements, std::span<const std::string> hidden)
{
    std::vector<LayerAnchor> anchors;
    for (const ClockElement& element : elements) {
        if (is_hidden(element.id, hidden))
            continue;
        anchors.push_back(std::visit(Overloaded {
                                         [&](const ElementTransform::Rotate&) -> LayerAnchor {
                                             return LayerAnchor::Id { element.id };
                                         },
                                         [&](const ElementTransform::Sprite& sprite) -> LayerAnchor {
                                             if (sprite.glyphs)
                                                 return LayerAnchor::Id { sprite.glyphs->marker };
                                             return LayerAnchor::FramePrefix { sprite.frames };
                                         },
                                     },
            element.transform.value));
    }
    return anchors;
}

LayerTexts split_into_layers(std::string_view svg, std::span<const ClockElement> elements,
    std::span<const std::string> hidden)
{
    std::vector<std::string> excluded;
    for (const ClockElement& element : elements) {
        for (std::string& id : element_excluded_ids(element))
            excluded.push_back(std::move(id));
    }
    // Hidden ids are excluded as well, so hidden elements drop out of every layer.
    excluded.insert(excluded.end(), hidden.begin(), hidden.end());
    const auto prefixes = frame_prefixes(elements);
    const auto anchors = layer_anchor_ids(elements, hidden);

    auto layers = split_layers(svg, excluded, prefixes, anchors);
    if (layers)
        return std::move(layers).value();
    HV_WARN(target, "Clock elements stay in the background: {}", layers.error());
    // Keeps the layer count at anchors + 1 even on failure. Layer 0 holds the whole SVG and the
    // others stay empty.
    LayerTexts fallback(anchors.size() + 1);
    fallback[0] = std::string(svg);
    return fallback;
}

// Rounds each side to the nearest pixel and lifts 0 to 1. For example, 600 at 0.9 gives 540, and 1
// at 0.4 rounds to 0, which becomes 1.
PixelSize scaled_size(std::uint32_t width, std::uint32_t height, float fraction)
{
    auto side = [&](std::uint32_t length) {
        std::uint32_t scaled = to_unsigned(std::round(static_cast<float>(length) * fraction));
        return scaled == 0 ? 1u : scaled;
    };
    return { side(width), side(height) };
}

Result<PixelSize> fitted_size(const LayerTexts& texts, PixelSize scaled)
{
    // split_into_layers always gives layer 0.
    verify(!texts.empty() && texts[0].has_value(), "the layer under the elements is always drawn");
    auto tree = parse_svg_tree(*texts[0]);
    if (tree.is_error())
        return error(fmt::format("Failed to parse SVG: {}", tree.error()));
    DrawingSize drawing = tree->size();
    // The smaller ratio keeps the whole drawing inside the scaled size. A 200 x 100 drawing in 540
    // x 270 gets a scale of 2.7 and fits at 540 x 270. In 900 x 540 it gets 4.5 and fits at 900 x
    // 450.
    float scale = std::fmin(static_cast<float>(scaled.width) / drawing.width,
        static_cast<float>(scaled.height) / drawing.height);
    // A side of 0 would reach a pixmap or a texture; a very wide face in a
    // tiny window keeps one pixel row instead.
    auto side = [&](float length, std::uint32_t limit) {
        std::uint32_t fitted = to_unsigned(length * scale);
        // The upper bound is the scaled side, lifted to at least 1 so that the clamp's lower bound
        // never exceeds its upper one.
        return std::clamp(fitted, 1u, std::max(limit, 1u));
    };
    return PixelSize { side(drawing.width, scaled.width), side(drawing.height, scaled.height) };
}

// Uploads each present image as a texture and chooses how it is drawn. An absent image gives a
// default-constructed entry, so indices still match. The first failing GPU call returns its error.
Result<LayerTextures> upload_layer_images(const platform::gpu::Device& device, const platform::gpu::Queue& queue,
    LayerImages&& images, QuadPlacement placement)
{
    LayerTextures layers;
    layers.reserve(images.size());
    for (auto& image : images) {
        if (!image) {
            layers.emplace_back();
            continue;
        }
        LayerTexture layer;
        layer.binding = HV_TRY(upload_texture(device, queue, image->pixels, "Layer"));
        // The image's budget share goes over to the binding, so the texture stays counted.
        layer.binding.share = image->share;
        const ImageCoverage coverage = image->coverage;
        const PixelSize size { image->pixels.width(), image->pixels.height() };
        // The coverage and size were copied out above, so the image, with its pixels, is released
        // before the next layer is uploaded.
        image.reset();
        HV_TRY(add_texel_bind_group(device, layer.binding));
        // A layer with nothing visible gets a texture but no vertex buffer, and draws nothing.
        if (coverage.visible.width == 0 || coverage.visible.height == 0) {
            layer.draw = LayerDraw::Nothing;
        } else {
            layer.draw = coverage.opaque ? LayerDraw::Opaque : LayerDraw::Blended;
            // The quad covers only the visible texels plus a one-texel border, clipped to the
            // image.
            const PixelRect texels = grown_within(coverage.visible, size);
            layer.vertices = HV_TRY(create_quad_buffer(
                device, cropped_quad_vertices(placement.fitted, placement.window, texels, size), "Layer Vertices"));
        }
        layers.emplace_back(std::move(layer));
    }
    return layers;
}

// Integer thirds, at least 1. For example, 540 x 270 gives 180 x 90, and 2 x 2 gives 1 x 1.
PixelSize preview_size(PixelSize full) { return { std::max(1u, full.width / 3), std::max(1u, full.height / 3) }; }

// Charges every present preview as a texture of the fitted size. The first reservation that fails
// returns its error, and shares already reserved stay on their images.
Status<> count_at_full_size(LayerImages& previews, PixelSize fitted, const LookBudget& budget)
{
    for (std::size_t i = 0; i < previews.size(); ++i) {
        if (previews[i])
            previews[i]->share = HV_TRY(TextureShare::reserve(
                budget, texture_bytes(fitted.width, fitted.height), fmt::format("layer {}", i)));
    }
    return Ok {};
}

// Checks for abandonment before each layer, not during one. One parse, rasterise or budget error
// fails the whole call. Otherwise the result has one entry per text, and the entry is empty for an
// absent text, a layer without ink, a drawing thinner than a pixel at this size, a layer the
// rasteriser leaves out, or an image with no visible pixel.
Result<LayerImages> rasterize_layers(
    const LayerTexts& texts, PixelSize size, LookBudget budget, const std::function<bool()>& abandoned)
{
    // Without the look's budget the images are still bound by one as large.
    if (!budget)
        budget = std::make_shared<TextureBudget>();
    LayerImages images;
    images.reserve(texts.size());
    for (const auto& text : texts) {
        if (abandoned && abandoned())
            return error("The preparation was abandoned");
        if (!text) {
            images.emplace_back();
            continue;
        }
        auto tree = parse_svg_tree(*text);
        if (tree.is_error())
            return error(fmt::format("Failed to parse SVG: {}", tree.error()));
        // A layer without ink (every shape of it hidden or cut out) is not
        // rasterised at all.
        if (!tree->bounding_box()) {
            images.emplace_back();
            continue;
        }
        // The drawing fitted into the size may be less than a pixel thin.
        const auto [width, height] = fitted_pixels(tree->size(), size.width, size.height);
        if (width == 0 || height == 0) {
            images.emplace_back();
            continue;
        }
        // A rasterisation error fails the call. An empty result means the layer cannot be drawn at
        // this size, and it is left out.
        auto rasterized = HV_TRY(rasterize_to_fit_or_leave_out(*tree, size.width, size.height));
        if (!rasterized) {
            HV_DEBUG(target, "Layer {} cannot be drawn at {}x{}: left out", images.size(), size.width, size.height);
            images.emplace_back();
            continue;
        }
        auto image = std::move(*rasterized);
        const ImageCoverage coverage = image_coverage(image);
        // A layer with nothing to show (all its shapes hidden) would hold a
        // texture of the fitted size only to blend in nothing.
        if (coverage.visible.width == 0 || coverage.visible.height == 0) {
            images.emplace_back();
            continue;
        }
        // Charges the image at its own rasterised size. When the budget is exhausted, the whole
        // call fails and returns no images.
        auto share = HV_TRY(TextureShare::reserve(
            budget, texture_bytes(image.width(), image.height()), fmt::format("layer {}", images.size())));
        images.emplace_back(LayerImage { std::move(image), coverage, std::move(share) });
    }
    return images;
}

}
