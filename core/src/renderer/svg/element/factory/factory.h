#pragma once

// Turning the visible clock elements of one look into prepared renderers.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/metadata/parser/metadata.h"
#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "core/src/renderer/svg/element/glyph/glyph.h"
#include "core/src/renderer/svg/element/mod/element.h"
#include "core/src/renderer/svg/element/mod/frames.h"
#include "core/src/svg/raster/raster.h"
#include "platform/gpu/gpu.h"

namespace horavanta::core {

// The unprepared renderer of the element's kind: a Rotate turns, a Sprite
// shows frames, a Sprite with glyphs draws a glyph set. Fails with the
// glyph renderer's texts.
[[nodiscard]] Result<std::unique_ptr<ElementRenderer>> create_element_renderer(ClockElement element);

// The frames of the drawing when an element is a sprite (they alone look
// frames up); none otherwise or when the drawing does not parse.
[[nodiscard]] std::optional<FrameIndex> frame_index_for(
    std::string_view drawing, const std::vector<ClockElement>& elements);

// What create_element_renderers can be handed from before the GPU is up: the
// drawing's render tree and its glyph frames. No GPU object; any thread.
struct ElementsAhead {
    std::string drawing; // what was parsed
    PixelSize scaled_size;
    Result<SvgTree> tree;
    std::optional<FrameIndex> frames; // frame_index_for the drawing and elements
    GlyphFramesAhead glyph_frames;
};

// The parse of `drawing`, its frame index and, when it parses, the glyph
// frames of the elements for `scaled_size`, as create_element_renderers
// would make them.
[[nodiscard]] ElementsAhead prepare_elements_ahead(
    std::string drawing, const std::vector<ClockElement>& elements, PixelSize scaled_size);

// One prepared renderer per element in their order, then the badge. Runs on
// a preparation thread. Fails with "Failed to parse SVG: {}" or the first
// element's (or the badge's) error text; nothing partial is returned. What
// `ahead` holds is used when it was made from the same drawing and scaled
// size, and gives the same renderers and failures. The elements' textures
// (and the badge's) are counted on `budget` when one is given. Stops with
// "The preparation was abandoned" before an element when `abandoned`
// answers true.
[[nodiscard]] Result<ElementRenderers> create_element_renderers(const platform::gpu::Device& device,
    const platform::gpu::Queue& queue, const ClockPipelines& pipelines, std::string_view drawing,
    std::vector<ClockElement> elements, PixelSize window_size, PixelSize scaled_size, PixelSize fitted_size,
    std::optional<ElementsAhead> ahead = std::nullopt, const LookBudget& budget = nullptr,
    const std::function<bool()>& abandoned = {});

}
