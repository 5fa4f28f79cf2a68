/*
 * Evaluates a face's style entries and size formula at one moment and turns the results into what
 * drawing needs. evaluate_style gives one optional value per style entry. style_values_equal and
 * longest_changed_fade compare two such lists, and split_style turns a list into a ClockStyle
 * whose hidden ids feed without_hidden. Every list is tied to metadata.styles by index, so values
 * and metadata must come from the same face.
 */
#include "core/src/metadata/style/style.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/src/metadata/parser/readings.h"

namespace horavanta::core {

bool follows_time(const ClockMetadata& metadata)
{
    for (const StyleEntry& entry : metadata.styles) {
        // Evaluating with no time makes any formula that reads the clock fail. Any other failure
        // also counts here, since only is_error is checked.
        if (entry.value.formula().evaluate(std::nullopt).is_error())
            return true;
    }
    // The size is probed only after every style entry has passed. A face without a size formula
    // adds nothing to the answer.
    return metadata.size && metadata.size->formula().evaluate(std::nullopt).is_error();
}

std::optional<FormulaValue> evaluate_style_entry(const StyleEntry& entry, std::optional<ClockTime> time)
{
    auto result = entry.value.formula().evaluate(time);
    if (result.is_error())
        return std::nullopt;
    const FormulaValue& value = result.value();
    // Built in place: moving a temporary FormulaValue into the optional trips
    // g++ 12's maybe-uninitialized warning in sanitizer builds.
    return std::visit(
        [&](const auto& kind) -> std::optional<FormulaValue> {
            // Only Show entries are read as Booleans. Every other kind is read as a colour, so a
            // Tint or Fill giving a number or true yields none.
            if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, StyleKind::Show>) {
                if (auto boolean = metadata::to_bool(value))
                    return std::optional<FormulaValue>(std::in_place, std::in_place_type<bool>, *boolean);
            } else if (auto color = metadata::to_color(value)) {
                return std::optional<FormulaValue>(std::in_place, std::in_place_type<Rgb>, *color);
            }
            return std::nullopt;
        },
        entry.kind.value);
}

StyleValues evaluate_style(const ClockMetadata& metadata, std::optional<ClockTime> time)
{
    StyleValues values;
    // One push per entry keeps index i of the result matched to metadata.styles[i], including
    // entries whose value is none.
    values.reserve(metadata.styles.size());
    for (const StyleEntry& entry : metadata.styles)
        values.push_back(evaluate_style_entry(entry, time));
    return values;
}

std::optional<float> size_fraction(const ClockMetadata& metadata, std::optional<ClockTime> time)
{
    if (!metadata.size)
        return std::nullopt;
    auto result = metadata.size->formula().evaluate(time);
    if (result.is_error())
        return std::nullopt;
    // A text is also read as a number, so the text " 60 " gives 0.6 and "ninety" gives none.
    const std::optional<double> percent = metadata::to_number(result.value());
    // A NaN would pass the clamp and size the drawing to a single pixel;
    // treating it as no size lets the display's default apply instead.
    if (!percent || std::isnan(*percent))
        return std::nullopt;
    // Worked cases: 150 clamps to 100 and gives 1.0, 5 clamps to 10 and gives 0.1, and infinity
    // clamps to 100. The division happens after the narrowing to float.
    return static_cast<float>(std::clamp(*percent, 10.0, 100.0)) / 100.0f;
}

bool style_values_equal(std::span<const std::optional<FormulaValue>> left,
    std::span<const std::optional<FormulaValue>> right)
{
    // std::variant compares the kind first and then the payload with ==,
    // which keeps a NaN unequal to itself.
    return std::equal(left.begin(), left.end(), right.begin(), right.end());
}

std::optional<FadeTime> longest_changed_fade(const ClockMetadata& metadata,
    std::span<const std::optional<FormulaValue>> old_values,
    std::span<const std::optional<FormulaValue>> new_values)
{
    // Entries beyond the shortest of the three lists are ignored. If the new list has one value,
    // only the first entry is compared.
    const std::size_t count = std::min({ metadata.styles.size(), old_values.size(), new_values.size() });
    std::optional<FadeTime> longest;
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<FadeTime>& fade = metadata.styles[i].fade;
        // A changed entry without a fade adds nothing. A value that turns into none, or none into
        // a value, counts as a change.
        if (!fade || old_values[i] == new_values[i])
            continue;
        // The strict comparison keeps the first of two equal fades.
        if (!longest || *fade > *longest)
            longest = fade;
    }
    return longest;
}

ClockStyle split_style(const ClockMetadata& metadata, std::span<const std::optional<FormulaValue>> values)
{
    ClockStyle style;
    // Entries past the end of the values, or values past the end of the entries, are ignored.
    const std::size_t count = std::min(metadata.styles.size(), values.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (!values[i])
            continue;
        const StyleEntry& entry = metadata.styles[i];
        const FormulaValue& value = *values[i];
        std::visit(
            [&](const auto& kind) {
                using Kind = std::decay_t<decltype(kind)>;
                if constexpr (std::is_same_v<Kind, StyleKind::Show>) {
                    // A Show entry hides all its ids only when its value is the Boolean false. A
                    // true value, or a value of another kind, adds nothing.
                    if (const auto* shown = std::get_if<bool>(&value); shown && !*shown)
                        style.hidden.insert(style.hidden.end(), entry.ids.begin(), entry.ids.end());
                } else if (const auto* color = std::get_if<Rgb>(&value)) {
                    if constexpr (std::is_same_v<Kind, StyleKind::Tint>)
                        style.targets.push_back({ entry.ids, RecolorTint { kind.from, *color } });
                    else
                        style.targets.push_back({ entry.ids, RecolorFill { *color } });
                }
            },
            entry.kind.value);
    }
    return style;
}

std::vector<ClockElement> without_hidden(std::span<const ClockElement> elements, std::span<const std::string> hidden)
{
    std::vector<ClockElement> kept;
    for (const ClockElement& element : elements) {
        // The match is exact and case-sensitive, with a linear search over the hidden ids for each
        // element. Kept elements are copied into the result.
        if (std::find(hidden.begin(), hidden.end(), element.id) == hidden.end())
            kept.push_back(element);
    }
    return kept;
}

}
