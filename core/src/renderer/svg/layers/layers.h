#pragma once

// The still layers of a face: which parts of the drawing each layer holds,
// how large the drawing is drawn in a window, and the layers' images and
// textures.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/metadata/parser/metadata.h"
#include "core/src/renderer/gpu/pipelines/budget.h"
#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "core/src/svg/processor/layers.h"
#include "platform/base/result.h"
#include "platform/gpu/gpu.h"
#include "platform/svg/svg.h"

namespace horavanta::core {

// A layer's image, premultiplied RGBA, with the texels its drawing needs
// and what it holds of its look's budget (its texture takes that over).
struct LayerImage {
    platform::svg::Pixmap pixels;
    ImageCoverage coverage;
    TextureShare share {};
};

// One entry per layer text; absent exactly where the text is absent, the
// layer is too thin to cover a pixel or it shows nothing (every pixel fully
// transparent).
using LayerImages = std::vector<std::optional<LayerImage>>;

// The layer texts of the recoloured drawing: one more than the visible
// elements (those whose id is not hidden), entry 0 always present. When the
// text cannot be cut, logs the warning "Clock elements stay in the
// background: {}" and gives the whole text as layer 0 with absent others.
[[nodiscard]] LayerTexts split_into_layers(
    std::string_view svg, std::span<const ClockElement> elements, std::span<const std::string> hidden);

// The ids an element cuts out of every layer: its own, a rotation's pivot,
// a glyph sprite's marker.
[[nodiscard]] std::vector<std::string> element_excluded_ids(const ClockElement& element);

// The frames prefixes of every sprite, in element order.
[[nodiscard]] std::vector<std::string> frame_prefixes(std::span<const ClockElement> elements);

// One anchor per element whose id is not hidden, in element order.
[[nodiscard]] std::vector<LayerAnchor> layer_anchor_ids(
    std::span<const ClockElement> elements, std::span<const std::string> hidden);

// The box the drawing fills: each side round(side x fraction), half away
// from zero, saturated, at least 1.
[[nodiscard]] PixelSize scaled_size(std::uint32_t width, std::uint32_t height, float fraction);

// The drawing of layer 0 fitted into `scaled` with its aspect kept, each
// side truncated and at least 1 (never larger than `scaled`). Fails with
// "Failed to parse SVG: {}".
[[nodiscard]] Result<PixelSize> fitted_size(const LayerTexts& texts, PixelSize scaled);

// The preview size of a full size: a third of each side, at least 1.
[[nodiscard]] PixelSize preview_size(PixelSize full);

// Uploads each image as a "Layer" texture; an absent image stays a layer
// without a texture. Each is drawn, at `placement`, only over its visible
// texels (and a texel around them, which the linear sampler reads), without
// blending when opaque and not at all when nothing shows. Each image's
// pixels go as soon as its texture holds them, so that the images and the
// textures of a look take its memory once. Fails with the first upload's
// text.
[[nodiscard]] Result<LayerTextures> upload_layer_images(const platform::gpu::Device& device,
    const platform::gpu::Queue& queue, LayerImages&& images, QuadPlacement placement);

// Each present text fitted into width x height, with its coverage. A layer
// thinner than a pixel or without a visible pixel gets no image, as does
// one that librsvg cannot draw at this size but can at a larger one; the
// first other failure is the result. Each image kept holds its share of
// `budget` (or, without one, of a budget of their own of the same limit),
// and one past it fails the whole with the budget's text. Stops with "The
// preparation was abandoned" before a layer when `abandoned` answers true.
[[nodiscard]] Result<LayerImages> rasterize_layers(const LayerTexts& texts, PixelSize size,
    LookBudget budget = nullptr, const std::function<bool()>& abandoned = {});

// Gives each preview image the share of `budget` its full-size image of the
// fitted size will take, which replaces it: a look is counted at full size
// from its first picture on. Fails with the budget's text.
[[nodiscard]] Status<> count_at_full_size(LayerImages& previews, PixelSize fitted, const LookBudget& budget);

}
