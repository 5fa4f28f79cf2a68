/*
 * Keeps a face's last evaluated style values and size fraction, so update_style can skip work when
 * nothing changed. When something did change, it recolours the framed SVG and splits it into
 * layers. first_style is used at set-up: it parses the metadata, crops the drawing to the metadata
 * bounds when there are any, builds the StyleState and runs the first update, which must give a
 * change.
 */
#include "core/src/renderer/svg/renderer/style_state.h"

#include "core/src/metadata/parser/parser.h"
#include "core/src/renderer/svg/layers/layers.h"
#include "core/src/svg/bounds/bounds.h"
#include "core/src/svg/recolor/recolor.h"
#include "platform/base/verify.h"

namespace horavanta::core {

// follows_time is declared after metadata, so it reads the moved-in member rather than the
// moved-from parameter.
StyleState::StyleState(std::string face_svg_text, ClockMetadata face_metadata)
    : face_svg(std::move(face_svg_text))
    , metadata(std::move(face_metadata))
    , follows_time(core::follows_time(metadata))
{
}

Result<std::optional<StyleChange>> update_style(StyleState& state, const ClockTime& time)
{
    // Skipped only when values exist, no formula reads the time and no resize asked for another
    // evaluation.
    if (state.last_values && !state.follows_time && !state.evaluate_again)
        return std::optional<StyleChange> {};
    state.evaluate_again = false;

    StyleValues values = evaluate_style(state.metadata, time);
    const float fraction = size_fraction(state.metadata, time).value_or(DEFAULT_SIZE_FRACTION);
    // A NaN fraction never equals the last one.
    if (state.last_values && fraction == state.last_fraction && style_values_equal(*state.last_values, values))
        return std::optional<StyleChange> {};

    // The first change of a state has no fade, because there are no earlier values to compare
    // with.
    std::optional<FadeTime> fade;
    if (state.last_values)
        fade = longest_changed_fade(state.metadata, *state.last_values, values);
    state.last_values = values;
    state.last_fraction = fraction;

    const ClockStyle style = split_style(state.metadata, values);
    std::string recolored = HV_TRY(recolor(state.face_svg, style.targets));
    LayerTexts layers = split_into_layers(recolored, state.metadata.elements, style.hidden);
    return std::optional<StyleChange> { StyleChange { std::move(recolored), std::move(layers),
        without_hidden(state.metadata.elements, style.hidden), fade, fraction } };
}


Result<FirstStyle> first_style(std::string_view svg, const Settings& settings, const ClockTime& time)
{
    ClockMetadata metadata = HV_TRY(parse_metadata(svg, settings));
    // Without bounds, the SVG text is used as it is.
    std::string framed = metadata.bounds ? HV_TRY(apply_bounds(svg, *metadata.bounds)) : std::string(svg);
    StyleState state(std::move(framed), std::move(metadata));
    std::optional<StyleChange> change = HV_TRY(update_style(state, time));
    // A state without last values always gives a change.
    verify(change.has_value(), "the first drawing is always made");
    return FirstStyle { std::move(state), std::move(*change) };
}

}
