/*
 * Turns the clock elements of one look into prepared GPU renderers, followed by a badge.
 * prepare_elements_ahead runs without any GPU object. It parses the drawing, indexes its frames
 * when a sprite element needs them, and renders the glyph frames for a scaled size.
 * create_element_renderers reuses that bundle only when its drawing and scaled size match the
 * call's; otherwise it parses again. It then builds one ElementContext and shares it across every
 * renderer's prepare, in element order. The first failure returns an error and drops every
 * renderer made so far.
 */
#include "core/src/renderer/svg/element/factory/factory.h"

#include <algorithm>
#include <chrono>
#include <string>

#include <fmt/format.h>

#include "core/src/renderer/svg/element/badge/badge.h"
#include "core/src/renderer/svg/element/glyph/glyph.h"
#include "core/src/renderer/svg/element/mod/frames.h"
#include "core/src/renderer/svg/element/sprite/sprite.h"
#include "core/src/svg/raster/raster.h"
#include "core/src/timing/timing.h"
#include "platform/log/log.h"

namespace horavanta::core {

namespace {

// Log target of the per-element debug lines; the tests filter captured records by this exact
// string.
constexpr const char* renderer_target = "horavanta_core::renderer::svg::renderer";

}

std::optional<FrameIndex> frame_index_for(std::string_view drawing, const std::vector<ClockElement>& elements)
{
    const bool has_sprite = std::any_of(elements.begin(), elements.end(), [](const ClockElement& element) {
        return std::holds_alternative<ElementTransform::Sprite>(element.transform.value);
    });
    // Only sprites look frames up, so a look made of rotations alone never indexes the drawing.
    if (!has_sprite)
        return std::nullopt;
    // A drawing that does not parse fails in each sprite with its own text.
    auto index = FrameIndex::parse(drawing);
    // The parse error is dropped here; each sprite that needs the index meets the failure again
    // and reports it with its own text.
    if (index.is_error())
        return std::nullopt;
    return std::move(index).value();
}

Result<std::unique_ptr<ElementRenderer>> create_element_renderer(ClockElement element)
{
    if (std::holds_alternative<ElementTransform::Rotate>(element.transform.value))
        return std::unique_ptr<ElementRenderer>(HV_TRY(RotateRenderer::create(std::move(element))));
    // Any transform that is not a Rotate is read as a Sprite; a glyph placement then picks the
    // glyph renderer over the frame renderer.
    if (std::get<ElementTransform::Sprite>(element.transform.value).glyphs)
        return std::unique_ptr<ElementRenderer>(HV_TRY(GlyphRenderer::create(std::move(element))));
    return std::unique_ptr<ElementRenderer>(HV_TRY(SpriteRenderer::create(std::move(element))));
}

ElementsAhead prepare_elements_ahead(std::string drawing, const std::vector<ClockElement>& elements, PixelSize scaled_size)
{
    auto tree = parse_svg_tree(drawing);
    auto frames = frame_index_for(drawing, elements);
    GlyphFramesAhead glyph_frames;
    // Glyph frames are rendered only for a drawing that parses; the tree's error is kept in the
    // bundle so the later preparation reports it as usual.
    if (tree.has_value())
        glyph_frames = GlyphFramesAhead::render(
            *tree, frames ? &*frames : nullptr, elements, glyph_scale(tree->size(), scaled_size));
    return ElementsAhead { std::move(drawing), scaled_size, std::move(tree), std::move(frames), std::move(glyph_frames) };
}

Result<ElementRenderers> create_element_renderers(const platform::gpu::Device& device, const platform::gpu::Queue& queue,
    const ClockPipelines& pipelines, std::string_view drawing, std::vector<ClockElement> elements,
    PixelSize window_size, PixelSize scaled_size, PixelSize fitted_size, std::optional<ElementsAhead> ahead,
    const LookBudget& budget, const std::function<bool()>& abandoned)
{
    // A bundle for another drawing or size is thrown away: glyph frames rendered for 864 x 486
    // would not fit a scaled size of 1728 x 972, so everything is made again.
    if (ahead && (ahead->drawing != drawing || ahead->scaled_size != scaled_size))
        ahead.reset();
    // The tree is moved out of the bundle, so the bundle is not read for it again.
    auto tree = ahead ? std::move(ahead->tree) : parse_svg_tree(drawing);
    if (tree.is_error())
        return error(fmt::format("Failed to parse SVG: {}", tree.error()));
    GlyphSetCache glyph_sets;
    // The index made ahead serves the same drawing; none there may be for
    // other elements.
    const auto frames = ahead && ahead->frames ? std::move(ahead->frames) : frame_index_for(drawing, elements);
    // The context holds references and pointers into tree, frames, glyph_sets and ahead, so all of
    // them must outlive every prepare call below.
    const ElementContext context { device, queue, pipelines, drawing, *tree, glyph_sets, window_size, scaled_size,
        fitted_size, ahead ? &ahead->glyph_frames : nullptr, budget, frames ? &*frames : nullptr };

    ElementRenderers renderers;
    // One slot per element, plus one for the badge appended last.
    renderers.reserve(elements.size() + 1);
    for (auto& element : elements) {
        // Abandonment is checked only between elements; an element already being prepared finishes
        // first.
        if (abandoned && abandoned())
            return error("The preparation was abandoned");
        HV_DEBUG(renderer_target, "  Creating renderer for element '{}'", element.id);
        const auto started = std::chrono::steady_clock::now();
        // The id is copied because the element is moved into the factory before the closing log
        // line needs it.
        std::string id = element.id;
        auto renderer = HV_TRY(create_element_renderer(std::move(element)));
        HV_TRY(renderer->prepare(context));
        renderers.push_back(std::move(renderer));
        HV_DEBUG(renderer_target, "  Element '{}' prepared in {}", id,
            format_duration(std::chrono::steady_clock::now() - started));
    }
    // The badge is prepared with the same context after every element, so it always comes last.
    auto badge = std::make_unique<BadgeRenderer>();
    HV_TRY(badge->prepare(context));
    renderers.push_back(std::move(badge));
    return renderers;
}

}
