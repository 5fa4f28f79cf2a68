#pragma once

// The style of a face at one moment: what its show, tint and fill entries and
// its size formula give then, how two moments compare, and how the values
// become a ClockStyle. Nothing here keeps state; the renderer drives it.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/src/metadata/formula/formula.h"
#include "core/src/metadata/parser/metadata.h"
#include "core/src/metadata/style/clock_style.h"

namespace horavanta::core {

// One optional value per entry of ClockMetadata::styles, in the same order.
// None means the formula failed or gave something else at that moment.
using StyleValues = std::vector<std::optional<FormulaValue>>;

// The share of the window the drawing fills when size_fraction gives none.
inline constexpr float DEFAULT_SIZE_FRACTION = 0.9f;

// True when some style formula or the size formula fails without a clock
// time, that is when it reads the time and the style may change from one
// moment to the next. Evaluates every formula once; stores nothing.
[[nodiscard]] bool follows_time(const ClockMetadata& metadata);

// The entry's value at `time`: for Show a Boolean (also from the text "true"
// or "false" with white space around it), for Tint and Fill a Color (also
// from a colour text). None when the formula fails or gives anything else;
// failures are not reported.
[[nodiscard]] std::optional<FormulaValue> evaluate_style_entry(const StyleEntry& entry,
    std::optional<ClockTime> time);

// Every entry of `metadata.styles` evaluated at `time`, in order.
[[nodiscard]] StyleValues evaluate_style(const ClockMetadata& metadata, std::optional<ClockTime> time);

// The share of the window (each side) that the drawing fills at `time`: the
// size formula's percentage clamped to 10..100, divided by 100, so 0.1 to
// 1.0. None without a size formula, when it fails, when it gives neither a
// number nor a number text, and when the number is not a number (NaN), so
// that the caller's default applies.
[[nodiscard]] std::optional<float> size_fraction(const ClockMetadata& metadata, std::optional<ClockTime> time);

// True when both lists have the same length and every pair is equal: both
// none, or the same kind and equal (a NaN number equals nothing, not even
// itself).
[[nodiscard]] bool style_values_equal(std::span<const std::optional<FormulaValue>> left,
    std::span<const std::optional<FormulaValue>> right);

// The longest fade among the entries whose value changed from `old_values`
// to `new_values` (looking at as many entries as all three lists have). None
// when no changed entry has a fade: the new look then replaces the old one
// at once.
[[nodiscard]] std::optional<FadeTime> longest_changed_fade(const ClockMetadata& metadata,
    std::span<const std::optional<FormulaValue>> old_values,
    std::span<const std::optional<FormulaValue>> new_values);

// The groups to hide (Show entries whose value is false) and the recolour
// targets (Tint and Fill entries with a colour), in entry order. Entries
// without a value add nothing.
[[nodiscard]] ClockStyle split_style(const ClockMetadata& metadata, std::span<const std::optional<FormulaValue>> values);

// The elements whose id is none of the hidden ids, in their order.
[[nodiscard]] std::vector<ClockElement> without_hidden(std::span<const ClockElement> elements,
    std::span<const std::string> hidden);

}
