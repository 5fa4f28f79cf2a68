/*
 * Reads the attributes that metadata elements share from an XML node. Each reader looks its
 * attribute up by name and handles a missing one in its own way: `id` and `glyphs` fail, while
 * `fade` and the centre give none. Otherwise it parses the text strictly and rejects it rather
 * than clamping or guessing. The problem texts are the ones the element's report line shows.
 */
#include "core/src/metadata/parser/attributes_internal.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "core/src/number_text/number_text.h"
#include "platform/unicode/unicode.h"

namespace horavanta::core::metadata {

Result<std::vector<std::string>> read_ids(const platform::xml::Node& element)
{
    std::optional<std::string_view> text = element.attribute("id");
    if (!text)
        return error("it needs id");
    std::vector<std::string> ids;
    for (std::string_view piece : platform::unicode::split_white_space(*text))
        ids.emplace_back(piece);
    // Reached when `id` holds only white space, so the split yields no piece; it gets the same
    // message as a missing `id`.
    if (ids.empty())
        return error("it needs id");
    return ids;
}

Result<std::optional<FadeTime>> parse_fade(const platform::xml::Node& element)
{
    std::optional<std::string_view> text = element.attribute("fade");
    if (!text)
        return std::optional<FadeTime> {};
    // The message quotes the raw attribute text, not the trimmed digits.
    auto problem = [&] { return error(fmt::format("fade must be a whole number of milliseconds, got '{}'", *text)); };

    std::string_view digits = platform::unicode::trim_white_space(*text);
    // Only one leading '+' is removed, so "+-1" and "++1" reach the digit loop and fail on their
    // sign; a '-' is never accepted, not even in "-0".
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty())
        return problem();
    // The duration holds signed 64-bit milliseconds: anything longer counts
    // as an overflow.
    constexpr std::uint64_t limit = std::numeric_limits<FadeTime::rep>::max();
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return problem();
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before multiplying: value * 10 + digit must stay at or below limit.
        // With limit 9223372036854775807 and value 922337203685477580, digit 7 gives (limit - 7) /
        // 10 = 922337203685477580 and passes, but digit 8 gives 922337203685477579 and fails.
        if (value > (limit - digit) / 10)
            return problem();
        value = value * 10 + digit;
    }
    // The cast keeps the value, since the loop never let it pass the rep's maximum.
    return std::optional<FadeTime> { FadeTime { static_cast<FadeTime::rep>(value) } };
}

Result<std::string> read_glyphs_prefix(const platform::xml::Node& element)
{
    std::optional<std::string_view> text = element.attribute("glyphs");
    if (!text)
        return error("glyphs, the prefix of the frames, is missing");
    return std::string(*text);
}

Result<std::optional<DrawingPoint>> read_center(const platform::xml::Node& element)
{
    auto read = [&](std::string_view name) -> Result<std::optional<float>> {
        std::optional<std::string_view> text = element.attribute(name);
        if (!text)
            return std::optional<float> {};
        std::optional<float> value = read_number32(*text);
        if (!value)
            return error(fmt::format("{} must be a number, got '{}'", name, *text));
        // A hand turned about a NaN or an infinity would vanish.
        if (!std::isfinite(*value))
            return error(fmt::format("{} must be a finite number, got '{}'", name, *text));
        return value;
    };
    // center-x is read first, so when both texts are bad its problem is the one reported.
    std::optional<float> x = HV_TRY(read("center-x"));
    std::optional<float> y = HV_TRY(read("center-y"));
    if (x && y)
        return std::optional<DrawingPoint> { DrawingPoint { *x, *y } };
    // Exactly one of the two was given.
    if (x || y)
        return error("center-x and center-y must be given together");
    return std::optional<DrawingPoint> {};
}

}
