/*
 * Turns the child elements of a metadata block into style entries and clock elements. Each user
 * formula is compiled with the given settings and evaluated once at midnight, so a value of the
 * wrong kind is caught when the block is read; the generated digit and ampm formulas are only
 * compiled. show, tint and fill share read_style_entry, and rotate and sprite share the one-id and
 * moving-value readers. read_digital_clock builds hour formulas from its format and hands each
 * part child to read_digital_part, which appends to the caller's vectors.
 */
#include "core/src/metadata/parser/elements_internal.h"

#include <array>
#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "core/src/metadata/parser/attributes_internal.h"
#include "core/src/metadata/parser/readings.h"

namespace horavanta::core {

namespace {

using metadata::kind_of;
using metadata::parse_fade;
using metadata::read_center;
using metadata::read_glyphs_prefix;
using metadata::read_ids;
using metadata::to_bool;
using metadata::to_color;
using metadata::to_number;

// Keeps the compiled expression together with its value at midnight, so callers can check the
// value's kind without evaluating again.
struct CheckedFormula {
    ValueExpression expression;
    FormulaValue midnight;
};

// Compiles `source` and evaluates it at 00:00:00.000. The failure texts
// already name the formula ("formula '{}' fails: {}"), so they are the
// problem as they are.
Result<CheckedFormula> compile_at_midnight(std::string_view source, const Settings& options)
{
    // A compile failure returns before evaluation; a formula that fails to evaluate at midnight is
    // rejected as well.
    ValueExpression expression = HV_TRY(ValueExpression::compile(source, options));
    FormulaValue midnight = HV_TRY(expression.evaluate(ClockTime {}));
    return CheckedFormula { std::move(expression), std::move(midnight) };
}

// The kind that a style entry's midnight value must convert to.
enum class Reading : std::uint8_t {
    Boolean,
    Color,
};

Result<StyleEntry> read_style_entry(
    const platform::xml::Node& element, const Settings& options, StyleKind kind, Reading reading)
{
    std::vector<std::string> ids = HV_TRY(read_ids(element));
    // Only a tint reads `from`, and the parsed colour replaces the placeholder Tint that read_tint
    // passes in.
    if (std::holds_alternative<StyleKind::Tint>(kind.value)) {
        std::optional<std::string_view> from = element.attribute("from");
        // A `from` that does not parse as hex gets the same message as a missing one.
        std::optional<Rgb> color = from ? parse_hex_color(*from) : std::nullopt;
        if (!color)
            return error("tint needs from, the color the parts are drawn in, as #rrggbb");
        kind.value = StyleKind::Tint { *color };
    }
    std::optional<std::string_view> source = element.attribute("value");
    if (!source)
        return error("it needs value");
    CheckedFormula formula = HV_TRY(compile_at_midnight(*source, options));
    // Only whether the value converts is checked; the converted value itself is dropped.
    bool accepted = reading == Reading::Boolean ? to_bool(formula.midnight).has_value()
                                                : to_color(formula.midnight).has_value();
    if (!accepted)
        return error(fmt::format("value must be {}, it is {}", reading == Reading::Boolean ? "true or false" : "a color",
            kind_of(formula.midnight)));
    // fade is read last, so an id, from or value problem is reported first.
    std::optional<FadeTime> fade = HV_TRY(parse_fade(element));
    return StyleEntry { std::move(ids), std::move(formula.expression), fade, std::move(kind) };
}

// The one id of a rotate or sprite.
Result<std::string> read_one_id(const platform::xml::Node& element, std::string_view several)
{
    std::vector<std::string> ids = HV_TRY(read_ids(element));
    // read_ids never gives an empty list, so front() below always has an element.
    if (ids.size() > 1)
        return error(std::string(several));
    return std::move(ids.front());
}

// The value formula of a rotate or sprite, which must give something that
// reads as a number or as true or false.
Result<ValueExpression> read_moving_value(const platform::xml::Node& element, const Settings& options)
{
    std::optional<std::string_view> source = element.attribute("value");
    if (!source)
        return error("it needs value");
    CheckedFormula formula = HV_TRY(compile_at_midnight(*source, options));
    // A value that reads as true or false passes here as well as a number.
    if (!to_number(formula.midnight) && !to_bool(formula.midnight))
        return error(fmt::format("formula '{}' gives {}, not a number", *source, kind_of(formula.midnight)));
    return std::move(formula.expression);
}

// A placement exists only when `at` is given; it holds the prefix, the `at` text and the fade, and
// the slot between them is left unset.
std::optional<GlyphPlacement> placement(
    const platform::xml::Node& element, const std::string& prefix, std::optional<FadeTime> fade)
{
    std::optional<std::string_view> at = element.attribute("at");
    if (!at)
        return std::nullopt;
    return GlyphPlacement { prefix, std::string(*at), std::nullopt, fade };
}

constexpr std::string_view several_moving = "it moves one group, id names several";

struct DigitalPart {
    std::string_view name;
    // "{}" stands for the hour text.
    std::string_view formula;
};

// The hour digits put the generated hour text in place of "{}"; the other formulas have no "{}"
// and are used as written, with ampm always based on $hour.
constexpr std::array<DigitalPart, 7> digital_parts { {
    { "hour1", "{} / 10" },
    { "hour2", "{} % 10" },
    { "minute1", "$minute / 10" },
    { "minute2", "$minute % 10" },
    { "second1", "$second / 10" },
    { "second2", "$second % 10" },
    { "ampm", "$hour / 12" },
} };

// One part of a digital clock; gives its sprite, and for ampm its show entry.
Status<> read_digital_part(const platform::xml::Node& part, const Settings& options, std::string_view hour_text,
    std::string_view condition_text, std::optional<FadeTime> clock_fade, std::vector<ClockElement>& elements,
    std::vector<StyleEntry>& styles)
{
    const DigitalPart* kind = nullptr;
    // The seven names are distinct, so at most one candidate matches.
    for (const DigitalPart& candidate : digital_parts) {
        if (part.local_name() == candidate.name)
            kind = &candidate;
    }
    if (!kind)
        return error("unknown part");
    std::vector<std::string> ids = HV_TRY(read_ids(part));
    // read_ids already rejected an empty list, so this check leaves exactly one id for ids.front()
    // below.
    if (ids.size() > 1)
        return error("it is one group, id names several");
    // This is checked before glyphs and fade are read, so a fade without `at` is reported even
    // when the fade text itself is malformed or glyphs is missing.
    if (part.find_attribute("fade") && !part.find_attribute("at"))
        return error("fade needs at");
    std::string prefix = HV_TRY(read_glyphs_prefix(part));
    std::optional<FadeTime> fade = HV_TRY(parse_fade(part));
    // A part's own fade wins; the clock's fade is used only for parts without one.
    if (!fade)
        fade = clock_fade;
    // For the default format, hour1 becomes "if((24) == 12, $hour12, $hour) / 10" and minute2
    // stays "$minute % 10".
    std::string source = fmt::format(fmt::runtime(kind->formula), hour_text);
    // The generated formula is only compiled, not evaluated at midnight.
    ValueExpression value = HV_TRY(ValueExpression::compile(source, options));

    std::optional<GlyphPlacement> glyphs = placement(part, prefix, fade);
    // The sprite is appended before the ampm condition is compiled, so a failing condition leaves
    // this sprite in `elements` while the part is still reported.
    elements.push_back(ClockElement {
        ids.front(), ElementTransform { ElementTransform::Sprite { std::move(value), prefix, std::move(glyphs) } } });
    if (kind->name == "ampm") {
        ValueExpression condition = HV_TRY(ValueExpression::compile(condition_text, options));
        // The ampm group gets a show entry on the clock's 12-hour condition and shares the part's
        // fade.
        styles.push_back(StyleEntry { std::move(ids), std::move(condition), fade, StyleKind { StyleKind::Show {} } });
    }
    return Ok {};
}

}

std::string report_line(const platform::xml::Node& element, std::string_view problem)
{
    std::optional<std::string_view> id = element.attribute("id");
    // The id text goes in raw, without splitting, so several ids appear exactly as written.
    return fmt::format("<{}{}>: {}", element.local_name(), id ? fmt::format(" id=\"{}\"", *id) : std::string(), problem);
}

Result<StyleEntry> read_show(const platform::xml::Node& element, const Settings& options)
{
    return read_style_entry(element, options, StyleKind { StyleKind::Show {} }, Reading::Boolean);
}

Result<StyleEntry> read_tint(const platform::xml::Node& element, const Settings& options)
{
    return read_style_entry(element, options, StyleKind { StyleKind::Tint {} }, Reading::Color);
}

Result<StyleEntry> read_fill(const platform::xml::Node& element, const Settings& options)
{
    return read_style_entry(element, options, StyleKind { StyleKind::Fill {} }, Reading::Color);
}

Result<ClockElement> read_rotate(const platform::xml::Node& element, const Settings& options)
{
    std::string id = HV_TRY(read_one_id(element, several_moving));
    // Any fade, even a valid one, is a problem here, and it is reported before the id-less checks
    // of value and centre.
    if (element.find_attribute("fade"))
        return error(fmt::format("<{}> has no fade", "rotate"));
    ValueExpression angle = HV_TRY(read_moving_value(element, options));
    std::optional<DrawingPoint> center = HV_TRY(read_center(element));
    // pivot is kept as written, and a centre and a pivot may both be returned together.
    std::optional<std::string_view> pivot = element.attribute("pivot");
    return ClockElement { std::move(id),
        ElementTransform { ElementTransform::Rotate {
            std::move(angle), center, pivot ? std::optional<std::string>(*pivot) : std::nullopt } } };
}

Result<ClockElement> read_sprite(const platform::xml::Node& element, const Settings& options)
{
    std::string id = HV_TRY(read_one_id(element, several_moving));
    ValueExpression value = HV_TRY(read_moving_value(element, options));
    std::string prefix = HV_TRY(read_glyphs_prefix(element));
    // Unlike a digital part, value and glyphs are read before the fade check, so their problems
    // come first.
    if (element.find_attribute("fade") && !element.find_attribute("at"))
        return error("fade needs at");
    std::optional<FadeTime> fade = HV_TRY(parse_fade(element));
    std::optional<GlyphPlacement> glyphs = placement(element, prefix, fade);
    return ClockElement { std::move(id),
        ElementTransform { ElementTransform::Sprite { std::move(value), std::move(prefix), std::move(glyphs) } } };
}

Status<> read_digital_clock(const platform::xml::Node& element, const Settings& options,
    std::vector<ClockElement>& elements, std::vector<StyleEntry>& styles)
{
    // Without `format`, the text "24" is compiled, so the default passes through the same checks.
    std::string format = std::string(element.attribute("format").value_or("24"));
    CheckedFormula checked = HV_TRY(compile_at_midnight(format, options));
    // A text passes only as the comparison below reads it: exactly "12" or
    // "24".
    const auto* text = std::get_if<std::string>(&checked.midnight);
    // A text result passes only as exactly "12" or "24"; any other value must convert to a number,
    // so 12.0 and 24.0 pass while 12.5 fails below.
    std::optional<double> hours = text ? (*text == "12" ? 12.0 : *text == "24" ? 24.0 : std::optional<double> {})
                                       : to_number(checked.midnight);
    if (!hours || (*hours != 12 && *hours != 24))
        return error(fmt::format("format '{}' must give 12 or 24", format));

    // The format is spliced into the generated formulas as one operand. A line
    // comment at its end would swallow the rest of the formula, so it is then
    // closed with a line break before the parenthesis.
    std::string_view close = format.find("//") != std::string::npos ? "\n)" : ")";
    // A format that gives the text "12" is compared with that text: the
    // number 12 equals no text.
    std::string condition = fmt::format("({}{} == {}", format, close, text ? "\"12\"" : "12");
    // With the format "12" giving a number, condition is "(12) == 12" and hour is "if((12) == 12,
    // $hour12, $hour)"; with a format giving the text "12", the right side of the comparison is
    // "\"12\"" instead.
    std::string hour = fmt::format("if({}, $hour12, $hour)", condition);
    // The clock's fade is parsed once and passed to every part as its fallback.
    std::optional<FadeTime> fade = HV_TRY(parse_fade(element));

    std::string problems;
    // Text and other non-element children are skipped; an element that is not a known part is
    // reported as "unknown part".
    for (platform::xml::Node part : element.children()) {
        if (!part.is_element())
            continue;
        // Every part is read even after one fails, so a single error lists all failing parts, and
        // the good parts keep what they appended.
        Status<> read = read_digital_part(part, options, hour, condition, fade, elements, styles);
        if (read.is_error())
            problems += (problems.empty() ? "" : ", ") + report_line(part, read.error());
    }
    if (!problems.empty())
        return error(std::move(problems));
    return Ok {};
}

}
