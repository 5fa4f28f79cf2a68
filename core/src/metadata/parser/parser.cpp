/*
 * Turns a face's SVG text into ClockMetadata in fixed stages. It refuses UTF-16 and UTF-32 text,
 * parses the XML under the renderer's nesting limit, resolves the declared options against the
 * settings, then reads size and bounds from the first metadata block and every child of every
 * block. Size, bounds and child problems are gathered into one list of lines and returned
 * together. Option, framing, drawing-check and marker problems each stop the parse alone. Only a
 * face with no gathered problems is framed to its bounds, checked as drawn, given marker positions
 * and ordered; read_child shares the Children accumulator across all blocks.
 */
#include "core/src/metadata/parser/parser.h"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/src/metadata/parser/bounds_rect_internal.h"
#include "core/src/metadata/parser/elements_internal.h"
#include "core/src/metadata/parser/marker_drawing_internal.h"
#include "core/src/metadata/parser/markers_internal.h"
#include "core/src/metadata/parser/options_internal.h"
#include "core/src/metadata/parser/readings.h"
#include "core/src/number_text/number_text.h"
#include "core/src/svg/bounds/bounds.h"
#include "platform/log/log.h"
#include "platform/svg/checks.h"
#include "platform/svg/svg.h"
#include "platform/unicode/unicode.h"
#include "platform/xml/xml.h"

namespace horavanta::core {

namespace {

// Target of the size warning below; the tests expect every warning of a parse, the option ones
// included, under this same text.
constexpr const char* log_target = "horavanta_core::metadata::parser";

using metadata::kind_of;

// Checks a size formula at midnight and returns the compiled expression, not the midnight number.
// A trailing percent sign is optional and only one is dropped: '90%%' leaves '90%' for the
// compiler, which refuses it. A value out of range only warns: '150%' parses and logs that 150 is
// taken as the nearest of 10 and 100.
Result<ValueExpression> read_size(std::string_view attribute, const Settings& options)
{
    std::string_view source = platform::unicode::trim_white_space(attribute);
    if (source.ends_with('%'))
        source.remove_suffix(1);
    // A compile failure comes back as it is; the caller puts "size: " in front.
    ValueExpression size = HV_TRY(ValueExpression::compile(source, options));
    // The evaluation's failure already reads "formula '{}' fails: {}".
    FormulaValue value = HV_TRY(size.evaluate(ClockTime {}));

    // Per the tests, a quoted text such as " 50 " gives 50 here, while true, a color or a
    // non-numeric text is refused and the message names its kind.
    std::optional<double> percent = metadata::to_number(value);
    if (!percent)
        return error(fmt::format("size '{}' must give a number of percent, it gives {}", attribute, kind_of(value)));
    // Written as a negation so that NaN, which fails every comparison, also warns; 10 and 100
    // themselves are in range.
    if (!(*percent >= 10 && *percent <= 100))
        HV_WARN(log_target, "Size {}% at midnight is taken as the nearest of {}% and {}%",
            format_number64(*percent), format_number64(10), format_number64(100));
    return size;
}

Result<Bounds> read_bounds(std::string_view attribute, const Settings& options, const platform::xml::Document& document)
{
    ValueExpression expression = HV_TRY(ValueExpression::compile(attribute, options));
    // Evaluated with no time at all, so a formula that reads the clock fails. Any failure here is
    // reported as following the time, and the evaluation's own text is dropped. A formula on
    // options, such as if($seconds, "frame", "none"), still gives its id.
    Result<FormulaValue> value = expression.evaluate(std::nullopt);
    if (value.is_error())
        return error(fmt::format("'{}' must not follow the time", attribute));
    // Only a text is taken as an id; the <rect> checks and the frame's size limits are left to
    // resolve_bounds.
    const std::string* id = std::get_if<std::string>(&*value);
    if (!id)
        return error(fmt::format("'{}' must give the id of a <rect>, it gives {}", attribute, kind_of(*value)));
    return resolve_bounds(document, *id);
}

// Prefers the colour in the merged options and falls back on the settings. A value that is no
// colour counts as absent: with backgroundcolor declared as 3 and set to red in the settings, the
// result is red.
std::optional<Rgb> background_color(const Settings& options, const Settings& settings)
{
    if (std::optional<Rgb> declared = get_color(options, "backgroundcolor"))
        return declared;
    return get_color(settings, "backgroundcolor");
}

// Results and problem lines of every child of every block, gathered in document order by
// read_child.
struct Children {
    std::vector<ClockElement> elements;
    std::vector<StyleEntry> styles;
    std::vector<std::string> lines;
};

// Dispatches one child element on its local name, so a namespace prefix is not part of the tag.
// Each failure becomes one report_line that starts with the child's tag and id. Nothing is
// returned to the caller, so later children are still read.
void read_child(const platform::xml::Node& child, const Settings& options, Children& out)
{
    std::string_view name = child.local_name();
    auto add_style = [&](Result<StyleEntry> entry) {
        if (entry.is_error())
            out.lines.push_back(report_line(child, entry.error()));
        else
            out.styles.push_back(std::move(entry).value());
    };
    auto add_element = [&](Result<ClockElement> element) {
        if (element.is_error())
            out.lines.push_back(report_line(child, element.error()));
        else
            out.elements.push_back(std::move(element).value());
    };

    // Options were read and checked by collect_options before any child, so they are skipped here.
    if (name == "option")
        return;
    if (name == "show")
        return add_style(read_show(child, options));
    if (name == "tint")
        return add_style(read_tint(child, options));
    if (name == "fill")
        return add_style(read_fill(child, options));
    if (name == "rotate")
        return add_element(read_rotate(child, options));
    if (name == "sprite")
        return add_element(read_sprite(child, options));
    if (name == "digital-clock") {
        // A clock adds several sprites and a show style itself, so it writes into both lists. All
        // of its parts' problems come back as one error, and so as one line.
        Status<> clock = read_digital_clock(child, options, out.elements, out.styles);
        if (clock.is_error())
            out.lines.push_back(report_line(child, clock.error()));
        return;
    }
    // Tags of the old format get a pointer to the new one instead of the plain unknown-tag line.
    if (name == "text")
        return out.lines.push_back(report_line(child,
            "<text> is no longer supported: show a number with <sprite> and a set of frames, see "
            "clock/create-clock-svg.adoc in the plan repository"));
    if (name == "element")
        return out.lines.push_back(report_line(child,
            "the old format: the action is now the tag, such as <rotate id=\"...\" value=\"...\"/>, see "
            "clock/create-clock-svg.adoc in the plan repository"));
    out.lines.push_back(report_line(child, "unknown tag"));
}

}

Result<ClockMetadata> parse_metadata(std::string_view svg, const Settings& settings)
{
    // Editors save "Unicode" text as UTF-16 with a mark; say so plainly.
    if (std::optional<std::string_view> encoding = platform::xml::wide_unicode_encoding(svg))
        return error(fmt::format("Failed to parse SVG: the face is saved as {}; faces are UTF-8", *encoding));
    // A drawing nested deeper than the SVG renderer reads would fail only
    // when it is first drawn.
    auto parsed = platform::xml::Document::parse(svg, { platform::svg::max_nesting_depth, true });
    if (parsed.is_error())
        return error(fmt::format("Failed to parse SVG: {}", parsed.error()));
    const platform::xml::Document& document = *parsed;

    // Option problems return here, alone, before size, bounds or any child is read.
    std::vector<DeclaredOption> declared = HV_TRY(collect_options(document));
    // The values the formulas see: the declarations merged with the settings.
    Settings options = option_values(declared, settings);

    ClockMetadata metadata;
    std::vector<std::string> lines;
    // Size and bounds are read from the first block only; the same attributes on a later block
    // give neither a value nor a problem.
    std::optional<platform::xml::Node> first_block = find_metadata_element(document);
    if (first_block) {
        if (std::optional<std::string_view> size = first_block->attribute("size")) {
            Result<ValueExpression> expression = read_size(*size, options);
            if (expression.is_error())
                lines.push_back("size: " + expression.error());
            else
                metadata.size = std::move(expression).value();
        }
    }
    // The background never fails the parse; a missing colour stays nullopt.
    metadata.background = background_color(options, settings);
    if (first_block) {
        if (std::optional<std::string_view> bounds = first_block->attribute("bounds")) {
            Result<Bounds> resolved = read_bounds(*bounds, options, document);
            if (resolved.is_error())
                lines.push_back("bounds: " + resolved.error());
            else
                metadata.bounds = *resolved;
        }
    }

    Children children;
    // Children of all blocks are read in document order; text and comment nodes between them are
    // skipped.
    for (platform::xml::Node block : metadata_elements(document)) {
        for (platform::xml::Node child : block.children()) {
            if (child.is_element())
                read_child(child, options, children);
        }
    }
    // Size and bounds lines come first, then the children's.
    lines.insert(lines.end(), children.lines.begin(), children.lines.end());
    // Any gathered problem stops the parse here, before apply_bounds or check_drawing runs.
    if (!lines.empty())
        return error(fmt::format("Errors in the clock metadata:\n{}", fmt::join(lines, "\n")));
    metadata.elements = std::move(children.elements);
    metadata.styles = std::move(children.styles);

    // Every refusal that the file decides is made here, before anything of
    // the drawing is measured or drawn (librsvg aborts on some texts): at
    // start-up it shows the message screen. The drawing is checked as the
    // renderer draws it, framed to its bounds.
    std::optional<std::string> framed;
    // Owns the parse of the framed text. The drawing reference below points into it, so it must
    // live until the markers are placed.
    std::optional<platform::xml::Document> framed_document;
    if (metadata.bounds) {
        // apply_bounds gives a new text framed to the rect, which is parsed again here.
        framed = HV_TRY(apply_bounds(svg, *metadata.bounds));
        auto parsed_framed = platform::xml::Document::parse(*framed, { std::nullopt, true });
        if (parsed_framed.is_error())
            return error(fmt::format("Failed to parse SVG: {}", parsed_framed.error()));
        framed_document.emplace(std::move(parsed_framed).value());
    }
    const platform::xml::Document& drawing = framed_document ? *framed_document : document;
    HV_TRY(platform::svg::check_drawing(drawing));
    if (needs_markers(metadata.elements)) {
        // The markers are found on the part of the drawing that their boxes
        // depend on: the SVG renderer's tree of a large drawing would cost
        // more than all the rest of the parse.
        const std::vector<std::string> ids = marker_ids(metadata.elements);
        // The text handed on matches the document that was checked: the framed text when bounds
        // are set. Marker positions are then relative to the frame: a marker at (30, 40) in a
        // frame at (10, 20) comes out at (20, 20).
        const std::string marked = marker_drawing(drawing, framed ? std::string_view(*framed) : svg, ids);
        HV_TRY(place_markers(metadata.elements, marked));
    }
    // Ordering reads the original document, not the framed one.
    order_elements(metadata.elements, document);
    return metadata;
}

}
