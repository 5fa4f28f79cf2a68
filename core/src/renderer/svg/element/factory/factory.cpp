#include "core/src/renderer/svg/element/factory/factory.h"

#include <chrono>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "core/src/renderer/svg/element/badge/badge.h"
#include "core/src/renderer/svg/element/glyph/glyph.h"
#include "core/src/renderer/svg/element/sprite/sprite.h"
#include "core/src/svg/raster/raster.h"
#include "platform/log/log.h"

namespace horavanta::core {

namespace {

constexpr const char* renderer_target = "horavanta_core::renderer::svg::renderer";

// FIXME: the clock's timing marks write durations the same way; one writer
// should serve both.
std::string duration_text(std::chrono::nanoseconds duration)
{
    const std::int64_t nanoseconds = duration.count() < 0 ? 0 : duration.count();
    struct Unit {
        std::int64_t size;
        const char* name;
        int digits;
    };
    constexpr Unit units[] = { { 1'000'000'000, "s", 9 }, { 1'000'000, "ms", 6 }, { 1'000, "\u00b5s", 3 } };
    for (const auto& unit : units) {
        if (nanoseconds < unit.size)
            continue;
        const std::int64_t whole = nanoseconds / unit.size;
        const std::int64_t rest = nanoseconds % unit.size;
        if (rest == 0)
            return fmt::format("{}{}", whole, unit.name);
        std::string fraction = fmt::format("{:0{}}", rest, unit.digits);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        return fmt::format("{}.{}{}", whole, fraction, unit.name);
    }
    return fmt::format("{}ns", nanoseconds);
}

}

Result<std::unique_ptr<ElementRenderer>> create_element_renderer(ClockElement element)
{
    if (std::holds_alternative<ElementTransform::Rotate>(element.transform.value))
        return std::unique_ptr<ElementRenderer>(HV_TRY(RotateRenderer::create(std::move(element))));
    if (std::get<ElementTransform::Sprite>(element.transform.value).glyphs)
        return std::unique_ptr<ElementRenderer>(HV_TRY(GlyphRenderer::create(std::move(element))));
    return std::unique_ptr<ElementRenderer>(HV_TRY(SpriteRenderer::create(std::move(element))));
}

Result<ElementRenderers> create_element_renderers(const platform::gpu::Device& device, const platform::gpu::Queue& queue,
    const ClockPipelines& pipelines, std::string_view drawing, std::vector<ClockElement> elements,
    PixelSize window_size, PixelSize scaled_size, PixelSize fitted_size)
{
    auto tree = parse_svg_tree(drawing);
    if (tree.is_error())
        return error(fmt::format("Failed to parse SVG: {}", tree.error()));
    GlyphSetCache glyph_sets;
    const ElementContext context { device, queue, pipelines, drawing, *tree, glyph_sets, window_size, scaled_size,
        fitted_size };

    ElementRenderers renderers;
    renderers.reserve(elements.size() + 1);
    for (auto& element : elements) {
        HV_DEBUG(renderer_target, "  Creating renderer for element '{}'", element.id);
        const auto started = std::chrono::steady_clock::now();
        std::string id = element.id;
        auto renderer = HV_TRY(create_element_renderer(std::move(element)));
        HV_TRY(renderer->prepare(context));
        renderers.push_back(std::move(renderer));
        HV_DEBUG(renderer_target, "  Element '{}' prepared in {}", id,
            duration_text(std::chrono::steady_clock::now() - started));
    }
    auto badge = std::make_unique<BadgeRenderer>();
    HV_TRY(badge->prepare(context));
    renderers.push_back(std::move(badge));
    return renderers;
}

}
