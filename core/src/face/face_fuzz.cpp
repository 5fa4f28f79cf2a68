// libFuzzer entry: arbitrary bytes as a face file, the untrusted input of the
// program. The metadata is parsed with the default settings; a face that
// parses is then framed, cut into layers and recoloured as the display does.
// Errors are expected results; a crash or a sanitizer report is a bug.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/src/metadata/parser/parser.h"
#include "core/src/metadata/style/style.h"
#include "core/src/settings/settings.h"
#include "core/src/svg/bounds/bounds.h"
#include "core/src/svg/processor/layers.h"
#include "core/src/svg/recolor/recolor.h"

namespace {

namespace core = horavanta::core;

const core::Settings& default_settings()
{
    static const core::Settings settings = core::resolve_auto_time_format(
        core::apply_option_defaults({}, core::BUILTIN_OPTIONS), [] { return core::TimeFormat::Hours24; });
    return settings;
}

// Where each moving element lies in the stack of layers, and the frame sets
// that are cut out of every layer.
void anchors_of(const std::vector<core::ClockElement>& elements, std::vector<core::LayerAnchor>& anchors,
    std::vector<std::string>& frame_prefixes)
{
    for (const core::ClockElement& element : elements) {
        if (const auto* sprite = std::get_if<core::ElementTransform::Sprite>(&element.transform.value)) {
            frame_prefixes.push_back(sprite->frames);
            if (sprite->glyphs)
                anchors.emplace_back(core::LayerAnchor::Id { sprite->glyphs->marker });
            else
                anchors.emplace_back(core::LayerAnchor::FramePrefix { sprite->frames });
        } else {
            anchors.emplace_back(core::LayerAnchor::Id { element.id });
        }
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view svg(reinterpret_cast<const char*>(data), size);
    auto metadata = core::parse_metadata(svg, default_settings());
    if (!metadata)
        return 0;
    std::string framed(svg);
    if (metadata->bounds) {
        auto applied = core::apply_bounds(svg, *metadata->bounds);
        if (!applied)
            return 0;
        framed = std::move(applied).value();
    }
    const core::ClockStyle style
        = core::split_style(*metadata, core::evaluate_style(*metadata, core::ClockTime { 13, 5, 42, 500 }));
    std::vector<core::LayerAnchor> anchors;
    std::vector<std::string> frame_prefixes;
    anchors_of(core::without_hidden(metadata->elements, style.hidden), anchors, frame_prefixes);
    (void)core::split_layers(framed, style.hidden, frame_prefixes, anchors);
    (void)core::recolor(framed, style.targets);
    (void)core::size_fraction(*metadata, std::nullopt);
    return 0;
}
