/*
 * Pins what parse_metadata returns and logs: the exact text of each report, the diagnostic form of
 * parsed faces, the formulas a digital clock generates, the background and size rules, the
 * warnings and their order, and the refusal of wide encodings. Most faces are built by face from
 * block children, drawing elements and block attributes, in that argument order. The parameterized
 * suites turn each row's name into its test name. Error rows go through parse_error, so a face
 * that parses when it should not still fails, with its whole model in the message.
 */
#include "core/src/metadata/parser/parser.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/src/metadata/parser/test_faces_internal.h"
#include "platform/log/log.h"

namespace horavanta::core {
namespace {

using testing::face;

// Prefix of every gathered report; each expected text is this heading followed by the row's lines
// joined with newlines.
constexpr std::string_view heading = "Errors in the clock metadata:\n";

// One row of a report suite. block holds the children of the metadata block, attributes go on the
// block element itself, and drawing adds SVG elements, such as the rect a bounds names.
struct ReportCase {
    const char* name;
    std::string block;
    std::string report; // the lines under the heading
    std::string attributes = "";
    std::string drawing = "";
};

// Returns the error text, or on success "parsed: " followed by the whole diagnostic form. A face
// that should fail then gives a readable mismatch instead of a crash on error().
std::string parse_error(const std::string& svg, const Settings& settings = {})
{
    Result<ClockMetadata> metadata = parse_metadata(svg, settings);
    if (metadata.has_value())
        return "parsed: " + diagnostic_form(*metadata);
    return metadata.error();
}

class Report : public ::testing::TestWithParam<ReportCase> { };

// Compares the whole error text, so the order, wording and count of the lines are all pinned.
TEST_P(Report, GivesTheExactLines)
{
    const ReportCase& c = GetParam();
    EXPECT_EQ(parse_error(face(c.block, c.drawing, c.attributes)), std::string(heading) + c.report);
}

// Each element kind's problems in their check order: every row shows the one
// problem that stops the element.
INSTANTIATE_TEST_SUITE_P(Elements, Report, ::testing::Values(
    ReportCase { "show_without_id", R"(<show value="true"/>)", "<show>: it needs id" },
    ReportCase { "show_blank_id", R"(<show id="  " value="true"/>)", R"(<show id="  ">: it needs id)" },
    ReportCase { "show_without_value", R"(<show id="a"/>)", R"(<show id="a">: it needs value)" },
    ReportCase { "show_unknown_variable", R"(<show id="a" value="$nothing"/>)",
        R"(<show id="a">: formula '$nothing' fails: unknown variable $nothing)" },
    ReportCase { "show_clock_variable_without_dollar", R"(<show id="a" value="hour"/>)",
        R"(<show id="a">: formula 'hour' fails: unknown name hour: variables are written with $, such as $hour)" },
    ReportCase { "show_number", R"(<show id="a" value="5"/>)",
        R"(<show id="a">: value must be true or false, it is a number)" },
    ReportCase { "show_fraction_fade", R"(<show id="a" value="true" fade="0.5"/>)",
        R"(<show id="a">: fade must be a whole number of milliseconds, got '0.5')" },
    ReportCase { "show_fade_with_unit", R"(<show id="a" value="true" fade="300ms"/>)",
        R"(<show id="a">: fade must be a whole number of milliseconds, got '300ms')" },
    ReportCase { "show_negative_fade", R"(<show id="a" value="true" fade="-1"/>)",
        R"(<show id="a">: fade must be a whole number of milliseconds, got '-1')" },
    ReportCase { "show_fade_past_signed_64_bits", R"(<show id="a" value="true" fade="9223372036854775808"/>)",
        R"(<show id="a">: fade must be a whole number of milliseconds, got '9223372036854775808')" },
    ReportCase { "show_fade_past_64_bits", R"(<show id="a" value="true" fade="18446744073709551616"/>)",
        R"(<show id="a">: fade must be a whole number of milliseconds, got '18446744073709551616')" },
    ReportCase { "tint_without_from", R"(<tint id="a" value="#ff0000"/>)",
        R"(<tint id="a">: tint needs from, the color the parts are drawn in, as #rrggbb)" },
    ReportCase { "tint_short_from", R"(<tint id="a" from="#f00" value="#ff0000"/>)",
        R"(<tint id="a">: tint needs from, the color the parts are drawn in, as #rrggbb)" },
    ReportCase { "tint_without_value", R"(<tint id="a" from="#000000"/>)", R"(<tint id="a">: it needs value)" },
    ReportCase { "tint_boolean", R"(<tint id="a" from="#000000" value="true"/>)",
        R"(<tint id="a">: value must be a color, it is true or false)" },
    ReportCase { "fill_text", R"(<fill id="a" value="&quot;abc&quot;"/>)",
        R"(<fill id="a">: value must be a color, it is a text)" },
    ReportCase { "rotate_two_ids_first", R"(<rotate id="a b" fade="1"/>)",
        R"(<rotate id="a b">: it moves one group, id names several)" },
    ReportCase { "rotate_fade_before_value", R"(<rotate id="a" fade="1"/>)", R"(<rotate id="a">: <rotate> has no fade)" },
    ReportCase { "rotate_without_value", R"(<rotate id="a"/>)", R"(<rotate id="a">: it needs value)" },
    ReportCase { "rotate_colour", R"(<rotate id="a" value="#FF0000"/>)",
        R"(<rotate id="a">: formula '#FF0000' gives a color, not a number)" },
    ReportCase { "rotate_centre_with_unit", R"(<rotate id="a" value="1" center-x="1px" center-y="2"/>)",
        R"(<rotate id="a">: center-x must be a number, got '1px')" },
    ReportCase { "rotate_bad_centre_y", R"(<rotate id="a" value="1" center-x="1" center-y=""/>)",
        R"(<rotate id="a">: center-y must be a number, got '')" },
    ReportCase { "rotate_infinite_centre", R"(<rotate id="a" value="1" center-x="-inf" center-y="2"/>)",
        R"(<rotate id="a">: center-x must be a finite number, got '-inf')" },
    ReportCase { "rotate_nan_centre", R"(<rotate id="a" value="1" center-x="1" center-y=" NaN "/>)",
        R"(<rotate id="a">: center-y must be a finite number, got ' NaN ')" },
    ReportCase { "rotate_centre_past_float", R"(<rotate id="a" value="1" center-x="1e39" center-y="2"/>)",
        R"(<rotate id="a">: center-x must be a finite number, got '1e39')" },
    ReportCase { "rotate_half_centre", R"(<rotate id="a" value="1" center-y="2"/>)",
        R"(<rotate id="a">: center-x and center-y must be given together)" },
    ReportCase { "sprite_text", R"(<sprite id="a" value="&quot;x&quot;" glyphs="d"/>)",
        R"(<sprite id="a">: formula '"x"' gives a text, not a number)" },
    ReportCase { "sprite_without_glyphs", R"(<sprite id="a" value="1"/>)",
        R"(<sprite id="a">: glyphs, the prefix of the frames, is missing)" },
    ReportCase { "sprite_fade_without_at", R"(<sprite id="a" value="1" glyphs="d" fade="300"/>)",
        R"(<sprite id="a">: fade needs at)" },
    ReportCase { "sprite_bad_fade", R"(<sprite id="a" value="1" glyphs="d" at="m" fade="+"/>)",
        R"(<sprite id="a">: fade must be a whole number of milliseconds, got '+')" },
    ReportCase { "clock_format_13", R"(<digital-clock format="13"><hour3/></digital-clock>)",
        "<digital-clock>: format '13' must give 12 or 24" },
    ReportCase { "clock_format_spaced_text", R"(<digital-clock format="&quot; 12 &quot;"><hour3/></digital-clock>)",
        R"(<digital-clock>: format '" 12 "' must give 12 or 24)" },
    ReportCase { "clock_format_fails", R"(<digital-clock id="c" format="$nothing"/>)",
        R"(<digital-clock id="c">: formula '$nothing' fails: unknown variable $nothing)" },
    ReportCase { "clock_bad_fade", R"(<digital-clock fade="x"><hour3/></digital-clock>)",
        "<digital-clock>: fade must be a whole number of milliseconds, got 'x'" },
    ReportCase { "clock_parts_joined",
        R"(<digital-clock id="c"><hour3 id="h"/><minute1 id="m1" glyphs="d"/><minute2 id="a b" glyphs="d"/></digital-clock>)",
        R"(<digital-clock id="c">: <hour3 id="h">: unknown part, <minute2 id="a b">: it is one group, id names several)" },
    ReportCase { "clock_part_checks",
        R"(<digital-clock><hour1/><hour2 id="h" fade="1" glyphs="d"/><second1 id="s"/><second2 id="s" glyphs="d" at="m" fade="1.0"/></digital-clock>)",
        "<digital-clock>: <hour1>: it needs id, <hour2 id=\"h\">: fade needs at, <second1 id=\"s\">: glyphs, the prefix of "
        "the frames, is missing, <second2 id=\"s\">: fade must be a whole number of milliseconds, got '1.0'" },
    ReportCase { "old_text", R"(<text id="t"/>)",
        "<text id=\"t\">: <text> is no longer supported: show a number with <sprite> and a set of frames, see "
        "clock/create-clock-svg.adoc in the plan repository" },
    ReportCase { "old_element", "<element/>",
        "<element>: the old format: the action is now the tag, such as <rotate id=\"...\" value=\"...\"/>, see "
        "clock/create-clock-svg.adoc in the plan repository" },
    ReportCase { "unknown_tag", "<frob/>", "<frob>: unknown tag" },
    ReportCase { "prefixed_id_is_no_id", R"(<show xmlns:x="urn:x" x:id="a" value="true"/>)", "<show>: it needs id" }),
    [](const auto& info) { return info.param.name; });

// The size and bounds attributes of the block.
INSTANTIATE_TEST_SUITE_P(SizeAndBounds, Report, ::testing::Values(
    ReportCase { "size_fails_once", "", "size: formula '$nothing' fails: unknown variable $nothing", R"(size=" $nothing% ")" },
    ReportCase { "size_boolean", "", "size: size ' true ' must give a number of percent, it gives true or false",
        R"(size=" true ")" },
    ReportCase { "size_colour", "", "size: size '#000000' must give a number of percent, it gives a color",
        R"(size="#000000")" },
    ReportCase { "size_text", "", "size: size '\"ninety\"' must give a number of percent, it gives a text",
        R"(size="&quot;ninety&quot;")" },
    ReportCase { "bounds_follows_time", "", "bounds: '$hour' must not follow the time", R"(bounds="$hour")" },
    ReportCase { "bounds_number", "", "bounds: '5' must give the id of a <rect>, it gives a number", R"(bounds="5")" },
    ReportCase { "bounds_missing", "", "bounds: bounds \"frame\": there is no element with this id",
        R"(bounds="&quot;frame&quot;")" },
    ReportCase { "bounds_not_rect", "", "bounds: bounds \"frame\" must be a <rect>", R"(bounds="&quot;frame&quot;")",
        R"(<circle id="frame" r="5"/>)" },
    ReportCase { "bounds_transformed_group", "", "bounds: bounds \"frame\" must not be transformed",
        R"(bounds="&quot;frame&quot;")", R"(<g transform=""><g><rect id="frame" width="10" height="10"/></g></g>)" },
    ReportCase { "bounds_zero_width", "", "bounds: bounds \"frame\" must have a width and a height",
        R"(bounds="&quot;frame&quot;")", R"(<rect id="frame" width="0" height="10"/>)" },
    ReportCase { "bounds_width_with_unit", "", "bounds: bounds \"frame\" needs width as a plain number",
        R"(bounds="&quot;frame&quot;")", R"(<rect id="frame" width="10px" height="10"/>)" },
    ReportCase { "bounds_without_height", "", "bounds: bounds \"frame\" needs height as a plain number",
        R"(bounds="&quot;frame&quot;")", R"(<rect id="frame" x="1" width="10"/>)" },
    ReportCase { "bounds_nan_x", "", "bounds: bounds \"frame\" needs x as a plain number",
        R"(bounds="&quot;frame&quot;")", R"(<rect id="frame" x="NaN" width="10" height="10"/>)" },
    ReportCase { "bounds_infinite_height", "", "bounds: bounds \"frame\" needs height as a plain number",
        R"(bounds="&quot;frame&quot;")", R"(<rect id="frame" width="10" height="-inf"/>)" },
    // A frame that would make the drawing smaller than a pixel or too large
    // to measure.
    ReportCase { "bounds_tiny", "",
        "bounds: bounds \"frame\" must be from 1 to 8388608 units wide and high, not 1e-30 x 10",
        R"(bounds="&quot;frame&quot;")", R"(<rect id="frame" width="1e-30" height="10"/>)" },
    ReportCase { "bounds_huge", "",
        "bounds: bounds \"frame\" must be from 1 to 8388608 units wide and high, not 10 x 1e+30",
        R"(bounds="&quot;frame&quot;")", R"(<rect id="frame" width="10" height="1e30"/>)" },
    ReportCase { "bounds_id_quoted", "", "bounds: bounds \"a\\\"b\": there is no element with this id",
        R"(bounds="&quot;a\&quot;b&quot;")" }),
    [](const auto& info) { return info.param.name; });

// Several problems at once: size, bounds, then the children of every block in
// document order.
INSTANTIATE_TEST_SUITE_P(Order, Report, ::testing::Values(
    ReportCase { "four_lines",
        R"(<frob/><show id="a" value="5"/><rotate id="r" value="1"/>)",
        "size: size 'true' must give a number of percent, it gives true or false\n"
        "bounds: '5' must give the id of a <rect>, it gives a number\n"
        "<frob>: unknown tag\n"
        "<show id=\"a\">: value must be true or false, it is a number",
        R"(size="true" bounds="5")" },
    ReportCase { "second_block_children", R"(<frob/>)", "<frob>: unknown tag\n<later>: unknown tag", "",
        R"(<g><horavanta size="nonsense"><later/></horavanta></g>)" }),
    [](const auto& info) { return info.param.name; });

// An option row has only block children: its face has no drawing, and the suite adds the
// attributes itself.
struct OptionCase {
    const char* name;
    std::string block;
    std::string report;
};

class OptionReport : public ::testing::TestWithParam<OptionCase> { };

// Option problems come alone, before anything else of the face is read.
TEST_P(OptionReport, ComeAlone)
{
    const OptionCase& c = GetParam();
    // The added <frob/> and size="true" would each give a line of their own. An exact match
    // therefore shows that option problems are returned before either is read.
    EXPECT_EQ(parse_error(face(c.block + "<frob/>", "", R"(size="true")")), std::string(heading) + c.report);
}

// In all_in_order, the valid option between the two bad ones adds no line, and the bad ones keep
// document order. The quoted_value row shows a quote and a backslash escaped in the reported
// value.
INSTANTIATE_TEST_SUITE_P(Options, OptionReport, ::testing::Values(
    OptionCase { "no_name", R"(<option value="1"/>)", "<option> has no name" },
    OptionCase { "no_value", R"(<option name=" a "/>)", R"(<option name=" a "> has no value)" },
    OptionCase { "upper_case_word", R"(<option name="mode" value="Off"/>)",
        R"(<option name="mode">: value "Off" must be true, false, #rrggbb, a whole number or a word)" },
    OptionCase { "quoted_value", R"(<option name="q" value=" a&quot;b\ "/>)",
        R"(<option name="q">: value " a\"b\\ " must be true, false, #rrggbb, a whole number or a word)" },
    OptionCase { "all_in_order", R"(<option name="a" value="x y"/><option name="ok" value="1"/><option value="2"/>)",
        "<option name=\"a\">: value \"x y\" must be true, false, #rrggbb, a whole number or a word\n"
        "<option> has no name" }),
    [](const auto& info) { return info.param.name; });

// A good face. svg is the whole text, not block children, so a face with no block at all can be
// tested too.
struct ModelCase {
    const char* name;
    std::string svg;
    std::string form; // the diagnostic form of the whole ClockMetadata
};

class Model : public ::testing::TestWithParam<ModelCase> { };

TEST_P(Model, IsParsed)
{
    // Default settings, so only the declared option values count.
    Result<ClockMetadata> metadata = parse_metadata(GetParam().svg, Settings {});
    // The ASSERT stops the case and prints the parse's error, since there is no form to compare
    // then.
    ASSERT_TRUE(metadata.has_value()) << metadata.error();
    EXPECT_EQ(diagnostic_form(*metadata), GetParam().form);
}

// The rows show these rules. Ids split on white space, so " a  b " names a and b. A tint's from
// may lack '#'. A fade of "+300" is 300 ms and " 1500 " is 1.5 s. A sprite's at marker gets the
// circle's centre as its position. The size " 90% " keeps "90". With no format, (24) is spliced
// into each digital-clock formula; a part's own fade overrides the clock's, a part without at gets
// no placement, and ampm gains a show style. The last row shows that an option of a later block is
// known in the first.
INSTANTIATE_TEST_SUITE_P(GoodBlocks, Model, ::testing::Values(
    ModelCase { "no_block", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="1" height="1"/></svg>)",
        "ClockMetadata { elements: [], styles: [], size: None, bounds: None, background: None }" },
    ModelCase { "style_entries",
        face(R"(<show id=" a  b " value="&quot; true &quot;"/><tint id="t" from="00FF00" value="#ff0000" fade="+300"/>)"
             R"(<fill id="f" value="&quot;#0000ff&quot;" fade=" 1500 "/>)"),
        "ClockMetadata { elements: [], styles: ["
        "StyleEntry { ids: [\"a\", \"b\"], value: ValueExpression(\"\\\" true \\\"\"), fade: None, kind: Show }, "
        "StyleEntry { ids: [\"t\"], value: ValueExpression(\"#ff0000\"), fade: Some(300ms), kind: Tint { from: (0, 255, 0) } }, "
        "StyleEntry { ids: [\"f\"], value: ValueExpression(\"\\\"#0000ff\\\"\"), fade: Some(1.5s), kind: Fill }"
        "], size: None, bounds: None, background: None }" },
    ModelCase { "rotate_and_sprites",
        face(R"(<rotate id="hand" value="true"/><sprite id="sec" value="$second" glyphs="digit"/>)"
             R"(<sprite id="g" value="&quot;2.5&quot;" glyphs="" at="m" fade="300"/>)",
            R"(<g id="hand"/><g id="digit_0"/><circle id="m" cx="10" cy="20" r="2"/><g id="g"/>)"),
        "ClockMetadata { elements: ["
        "ClockElement { id: \"hand\", transform: Rotate { angle_expr: ValueExpression(\"true\"), center: None, pivot: None } }, "
        "ClockElement { id: \"sec\", transform: Sprite { value_expr: ValueExpression(\"$second\"), frames: \"digit\", glyphs: None } }, "
        "ClockElement { id: \"g\", transform: Sprite { value_expr: ValueExpression(\"\\\"2.5\\\"\"), frames: \"\", glyphs: "
        "Some(GlyphPlacement { prefix: \"\", marker: \"m\", position: Some((10, 20)), fade: Some(300ms) }) } }"
        "], styles: [], size: None, bounds: None, background: None }" },
    ModelCase { "size_and_bounds",
        face(R"(<option name="seconds" value="true"/>)", R"(<rect id="frame" x="10" y="0.5" width="80" height="40"/>)",
            R"svg(size=" 90% " bounds="if($seconds, &quot;frame&quot;, &quot;none&quot;)")svg"),
        "ClockMetadata { elements: [], styles: [], size: Some(ValueExpression(\"90\")), "
        "bounds: Some(Bounds { x: 10, y: 0.5, width: 80, height: 40 }), background: None }" },
    // The block's entries carry the ids of the drawing's elements, and come
    // first here: the bounds and the marker are still the drawing's.
    ModelCase { "ids_shared_with_the_block",
        face(R"(<show id="frame" value="true"/><fill id="m" value="#123456"/><sprite id="g" value="0" glyphs="" at="m"/>)",
            R"(<rect id="frame" width="80" height="40"/><circle id="m" cx="10" cy="20" r="2"/><g id="g"/>)",
            R"(bounds="&quot;frame&quot;")"),
        "ClockMetadata { elements: ["
        "ClockElement { id: \"g\", transform: Sprite { value_expr: ValueExpression(\"0\"), frames: \"\", glyphs: "
        "Some(GlyphPlacement { prefix: \"\", marker: \"m\", position: Some((10, 20)), fade: None }) } }"
        "], styles: ["
        "StyleEntry { ids: [\"frame\"], value: ValueExpression(\"true\"), fade: None, kind: Show }, "
        "StyleEntry { ids: [\"m\"], value: ValueExpression(\"#123456\"), fade: None, kind: Fill }"
        "], size: None, bounds: Some(Bounds { x: 0, y: 0, width: 80, height: 40 }), background: None }" },
    // Large floats are written with their shortest digits, not their exact
    // binary value (10000000272564224). A frame is at most 2^23 units a side.
    ModelCase { "large_coordinates",
        face("", R"(<rect id="frame" x="-1e16" y="3e38" width="8388608" height="2.5e6"/>)",
            R"(bounds="&quot;frame&quot;")"),
        "ClockMetadata { elements: [], styles: [], size: None, "
        "bounds: Some(Bounds { x: -10000000000000000, y: 300000000000000000000000000000000000000, width: 8388608, "
        "height: 2500000 }), background: None }" },
    ModelCase { "digital_clock",
        face(R"(<digital-clock fade="300"><hour1 id="h1" glyphs="d" at="m1" fade="100"/><hour2 id="h2" glyphs="d" at="m2"/>)"
             R"(<minute1 id="n1" glyphs="d"/><ampm id="ap" glyphs="ap" at="m3"/></digital-clock>)",
            R"(<circle id="m1" cx="10" cy="10" r="1"/><circle id="m2" cx="20" cy="10" r="1"/><g id="d_0"/>)"
            R"(<circle id="m3" cx="30" cy="10" r="1"/>)"),
        "ClockMetadata { elements: ["
        "ClockElement { id: \"h1\", transform: Sprite { value_expr: ValueExpression(\"if((24) == 12, $hour12, $hour) / 10\"), "
        "frames: \"d\", glyphs: Some(GlyphPlacement { prefix: \"d\", marker: \"m1\", position: Some((10, 10)), fade: Some(100ms) }) } }, "
        "ClockElement { id: \"h2\", transform: Sprite { value_expr: ValueExpression(\"if((24) == 12, $hour12, $hour) % 10\"), "
        "frames: \"d\", glyphs: Some(GlyphPlacement { prefix: \"d\", marker: \"m2\", position: Some((20, 10)), fade: Some(300ms) }) } }, "
        "ClockElement { id: \"n1\", transform: Sprite { value_expr: ValueExpression(\"$minute / 10\"), frames: \"d\", glyphs: None } }, "
        "ClockElement { id: \"ap\", transform: Sprite { value_expr: ValueExpression(\"$hour / 12\"), "
        "frames: \"ap\", glyphs: Some(GlyphPlacement { prefix: \"ap\", marker: \"m3\", position: Some((30, 10)), fade: Some(300ms) }) } }"
        "], styles: [StyleEntry { ids: [\"ap\"], value: ValueExpression(\"(24) == 12\"), fade: Some(300ms), kind: Show }], "
        "size: None, bounds: None, background: None }" },
    ModelCase { "places_without_fades",
        face(R"(<rotate id="hand" value="$minute * 6" pivot="p"/><sprite id="s" value="1" glyphs="d" at="m"/>)"
             R"(<digital-clock fade="300"><ampm id="ap" glyphs="a"/></digital-clock>)",
            R"(<circle id="p" cx="50" cy="60" r="1"/><g id="hand"/><circle id="m" cx="5" cy="6" r="1"/><g id="a_0"/>)"),
        "ClockMetadata { elements: ["
        "ClockElement { id: \"hand\", transform: Rotate { angle_expr: ValueExpression(\"$minute * 6\"), "
        "center: Some((50, 60)), pivot: Some(\"p\") } }, "
        "ClockElement { id: \"s\", transform: Sprite { value_expr: ValueExpression(\"1\"), frames: \"d\", glyphs: "
        "Some(GlyphPlacement { prefix: \"d\", marker: \"m\", position: Some((5, 6)), fade: None }) } }, "
        "ClockElement { id: \"ap\", transform: Sprite { value_expr: ValueExpression(\"$hour / 12\"), frames: \"a\", "
        "glyphs: None } }"
        "], styles: [StyleEntry { ids: [\"ap\"], value: ValueExpression(\"(24) == 12\"), fade: Some(300ms), kind: Show }], "
        "size: None, bounds: None, background: None }" },
    ModelCase { "option_of_a_later_block",
        face(R"(<show id="a" value="$late"/>)", R"(<g><horavanta><option name="late" value="true"/></horavanta></g>)"),
        "ClockMetadata { elements: [], styles: ["
        "StyleEntry { ids: [\"a\"], value: ValueExpression(\"$late\"), fade: None, kind: Show }"
        "], size: None, bounds: None, background: None }" }),
    [](const auto& info) { return info.param.name; });

// Evaluates a style's formula at a time. It gives nullopt on failure or on a non-boolean result,
// so comparing it with a bool fails in either case instead of passing.
std::optional<bool> shown_at(const StyleEntry& entry, ClockTime time)
{
    Result<FormulaValue> value = entry.value.evaluate(time);
    if (value.is_error() || !std::holds_alternative<bool>(*value))
        return std::nullopt;
    return std::get<bool>(*value);
}

// Evaluates a sprite element's number at a time; std::get throws bad_variant_access if the element
// is no sprite, which fails the test.
float sprite_at(const ClockElement& element, ClockTime time)
{
    return std::get<ElementTransform::Sprite>(element.transform.value).value_expr.number_at(time);
}

TEST(DigitalClock, FollowsTheFormatOption)
{
    std::string svg = face(R"(<option name="timeformat" value="24"/><digital-clock format="$timeformat">)"
                           R"(<hour1 id="h1" glyphs="d"/><hour2 id="h2" glyphs="d"/><ampm id="ap" glyphs="a"/></digital-clock>)");
    // At 13:05 in 24-hour form, hour 13 gives frames 13 / 10 → 1 and 13 % 10 → 3; in 12-hour form,
    // hour 1 gives 0 and 1. ampm is 13 / 12 → 1 either way, while the show style is true only in
    // 12-hour form.
    ClockTime afternoon { 13, 5, 0, 0 };
    // Expected frames for hour1, hour2 and ampm, and whether the ampm show style is true.
    struct Row {
        Settings settings;
        float hour1;
        float hour2;
        float ampm;
        bool shown;
    };
    // With empty settings the declared value 24 holds; a setting of Hours12 overrides the
    // declaration, and Hours24 repeats it.
    std::vector<Row> rows {
        { {}, 1, 3, 1, false },
        { { { "timeformat", TimeFormat::Hours12 } }, 0, 1, 1, true },
        { { { "timeformat", TimeFormat::Hours24 } }, 1, 3, 1, false },
    };
    for (const Row& row : rows) {
        Result<ClockMetadata> metadata = parse_metadata(svg, row.settings);
        ASSERT_TRUE(metadata.has_value()) << metadata.error();
        ASSERT_EQ(metadata->elements.size(), 3u);
        ASSERT_EQ(metadata->styles.size(), 1u);
        EXPECT_EQ(sprite_at(metadata->elements[0], afternoon), row.hour1);
        EXPECT_EQ(sprite_at(metadata->elements[1], afternoon), row.hour2);
        EXPECT_EQ(sprite_at(metadata->elements[2], afternoon), row.ampm);
        EXPECT_EQ(shown_at(metadata->styles[0], afternoon), row.shown);
        // Checked again at midnight: the show style depends only on the format, not on the hour.
        EXPECT_EQ(shown_at(metadata->styles[0], ClockTime {}), row.shown);
    }
}

TEST(DigitalClock, FormatAsNumberOrTextGivesTheSameHours)
{
    struct Row {
        const char* format;
        float hour2;
        bool shown;
    };
    // At 13:00, a twelve-hour format gives hour 1, so hour2 is 1 and the mark is shown;
    // twenty-four-hour gives 13 % 10 = 3 and hides it. The &quot; rows make the format a quoted
    // text instead of a number.
    const Row rows[] = {
        { "12", 1, true },
        { "&quot;12&quot;", 1, true },
        { "24", 3, false },
        { "&quot;24&quot;", 3, false },
    };
    // Each row builds its own face with the format spliced into the attribute.
    for (const Row& row : rows) {
        std::string svg = face(fmt::format(R"(<digital-clock format="{}"><hour2 id="h2" glyphs="d"/>)"
                                           R"(<ampm id="ap" glyphs="a"/></digital-clock>)",
            row.format));
        Result<ClockMetadata> metadata = parse_metadata(svg, {});
        ASSERT_TRUE(metadata.has_value()) << metadata.error();
        // Checked before indexing, so an empty list fails with the format shown instead of reading
        // past the end.
        ASSERT_FALSE(metadata->elements.empty() || metadata->styles.empty()) << row.format;
        ClockTime afternoon { 13, 0, 0, 0 };
        EXPECT_EQ(sprite_at(metadata->elements[0], afternoon), row.hour2) << row.format;
        EXPECT_EQ(shown_at(metadata->styles[0], afternoon), row.shown) << row.format;
    }
}

// The format is spliced into the generated formulas; a line comment at its
// end must stay inside the format's own operand.
TEST(DigitalClock, FormatEndingInALineCommentStaysOneOperand)
{
    std::string svg = face(R"(<digital-clock format="12 // twelve-hour"><hour2 id="h2" glyphs="d"/><ampm id="ap" glyphs="a"/>)"
                           R"(</digital-clock>)");
    Result<ClockMetadata> metadata = parse_metadata(svg, {});
    ASSERT_TRUE(metadata.has_value()) << metadata.error();
    ASSERT_FALSE(metadata->elements.empty() || metadata->styles.empty());
    ClockTime afternoon { 13, 0, 0, 0 };
    // At 13:00 the commented format acts as 12: hour2 is 1 and the mark is shown, the same as a
    // plain format of 12.
    EXPECT_EQ(sprite_at(metadata->elements[0], afternoon), 1);
    EXPECT_EQ(shown_at(metadata->styles[0], afternoon), true);
}

TEST(DigitalClock, WithoutFormatHidesTheAmPmMarkAtEveryHour)
{
    Result<ClockMetadata> metadata = parse_metadata(face(R"(<digital-clock><ampm id="ap" glyphs="a"/></digital-clock>)"), {});
    ASSERT_TRUE(metadata.has_value()) << metadata.error();
    ASSERT_FALSE(metadata->styles.empty());
    // With no format the show formula is (24) == 12, so it is false for each hour from 0 to 23.
    for (std::uint32_t hour = 0; hour < 24; ++hour)
        EXPECT_EQ(shown_at(metadata->styles[0], ClockTime { hour, 0, 0, 0 }), false) << hour;
}

TEST(Background, ComesFromTheDeclaredOptionThenTheSettings)
{
    Settings red { { "backgroundcolor", Rgb { 255, 0, 0 } } };
    // A text where a colour is expected.
    Settings word { { "backgroundcolor", std::string("off") } };
    std::string declared = face(R"(<option name="backgroundcolor" value="#0000ff"/>)");
    std::string undeclared = face("");
    // A declared number, which is no colour.
    std::string declared_number = face(R"(<option name="backgroundcolor" value="3"/>)");

    struct Case {
        const char* what;
        const std::string& svg;
        const Settings& settings;
        std::optional<Rgb> background;
    };
    const Settings none;
    // Traces: a declared blue with no settings gives blue. A red setting wins, whether or not the
    // option is declared. A declared 3 is no colour, so the red setting is used. A setting of the
    // word "off" leaves no colour in either the options or the settings, so there is no
    // background.
    const Case cases[] = {
        { "declared", declared, none, Rgb { 0, 0, 255 } },
        { "declared, set", declared, red, Rgb { 255, 0, 0 } },
        { "undeclared, set", undeclared, red, Rgb { 255, 0, 0 } },
        { "undeclared", undeclared, none, std::nullopt },
        { "declared as a number, set", declared_number, red, Rgb { 255, 0, 0 } },
        { "declared, set to a word", declared, word, std::nullopt },
    };
    // Each case is parsed with its own settings.
    for (const Case& c : cases) {
        Result<ClockMetadata> metadata = parse_metadata(c.svg, c.settings);
        ASSERT_TRUE(metadata.has_value()) << c.what << ": " << metadata.error();
        EXPECT_EQ(metadata->background, c.background) << c.what;
    }
}

// One size attribute and the exact warnings it must log, in order.
struct SizeWarningCase {
    std::string size;
    std::vector<std::string> warnings;
};

TEST(Size, OutOfRangeIsKeptWithAWarning)
{
    // 90 and 10 log nothing, so 10 itself is in range. 12.5 / 10 gives 1.25, and 1e300 * 1e300
    // overflows to inf; both are warned about. 1e23 is written out in full digits, and a quoted "
    // 50 " counts as 50.
    std::vector<SizeWarningCase> cases {
        { "90", {} },
        { "10", {} },
        { "150%", { "Size 150% at midnight is taken as the nearest of 10% and 100%" } },
        { "5", { "Size 5% at midnight is taken as the nearest of 10% and 100%" } },
        { "12.5 / 10", { "Size 1.25% at midnight is taken as the nearest of 10% and 100%" } },
        { "1e300 * 1e300", { "Size inf% at midnight is taken as the nearest of 10% and 100%" } },
        { "1e23", { "Size 100000000000000000000000% at midnight is taken as the nearest of 10% and 100%" } },
        { "NaN", { "Size NaN% at midnight is taken as the nearest of 10% and 100%" } },
        { "&quot; 50 &quot;", {} },
    };
    for (const SizeWarningCase& c : cases) {
        // Collects log records while it lives; one per case keeps warnings from carrying over
        // between cases.
        platform::log::Capture capture;
        Result<ClockMetadata> metadata = parse_metadata(face("", "", "size=\"" + c.size + "\""), {});
        ASSERT_TRUE(metadata.has_value()) << c.size << ": " << metadata.error();
        // The size is kept even when it is warned about.
        EXPECT_TRUE(metadata->size.has_value()) << c.size;
        EXPECT_EQ(capture.messages(platform::log::Level::Warn), c.warnings) << c.size;
    }
}

TEST(Warnings, AreWrittenUnderTheParserTargetInStepOrder)
{
    // Two declared options that the settings contradict, and a size of 5.
    std::string svg = face(R"(<option name="seconds" value="true"/><option name="timeformat" value="24"/>)", "",
        R"(size="5")");
    // seconds is set to a number though it is declared boolean, and timeformat is set to Auto;
    // both settings are ignored with a warning.
    Settings settings { { "seconds", std::int32_t { 5 } }, { "timeformat", TimeFormat::Auto } };
    platform::log::Capture capture;
    ASSERT_TRUE(parse_metadata(svg, settings).has_value());
    std::vector<std::pair<std::string, std::string>> warnings;
    // Only warnings count; records of other levels are passed over.
    for (const platform::log::Record& record : capture.records()) {
        if (record.level == platform::log::Level::Warn)
            warnings.emplace_back(record.target, record.message);
    }
    // Written out here because the parser's own constant sits in an unnamed namespace of another
    // file.
    constexpr const char* target = "horavanta_core::metadata::parser";
    // The option warnings come before the size warning, in the order of the steps in
    // parse_metadata.
    EXPECT_EQ(warnings, (std::vector<std::pair<std::string, std::string>> {
        { target, "Setting seconds = Number(5) ignored: the clock declares it as Boolean(true)" },
        { target, "Setting timeformat = auto ignored: the settings give the time format of the system in its place" },
        { target, "Size 5% at midnight is taken as the nearest of 10% and 100%" },
    }));
}

// "90%%": only the last % is removed, so '90%' reaches the formula compiler and is refused.
TEST(Size, DropsOnlyOnePercentSign)
{
    // Only the start is checked; the compiler's reason after the formula text is not pinned here.
    std::string report = parse_error(face("", "", R"(size="90%%")"));
    EXPECT_TRUE(report.starts_with(std::string(heading) + "size: formula '90%' ")) << report;
}

// Choices for widened: the order of the bytes within a character, and whether a U+FEFF mark leads.
enum class ByteOrder { Little, Big };
enum class Mark { With, Without };

// `ascii` in UTF-16 or UTF-32 (`width` 2 or 4 bytes a character).
std::string widened(std::string_view ascii, std::size_t width, ByteOrder order, Mark mark)
{
    // Writes each character as width bytes, with the highest byte first for Big. For 'A' (0x41) at
    // width 2, Big gives 0x00 0x41 and Little gives 0x41 0x00.
    std::string out;
    auto put = [&](char32_t c) {
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t shift = 8 * (order == ByteOrder::Big ? width - 1 - i : i);
            out += static_cast<char>((c >> shift) & 0xFF);
        }
    };
    // The mark comes first, in the same width and byte order as the text.
    if (mark == Mark::With)
        put(U'\uFEFF');
    // Each ASCII char becomes one code point of the same value.
    for (char c : ascii)
        put(static_cast<char32_t>(c));
    return out;
}

TEST(Encoding, WideUnicodeFacesAreRefusedByName)
{
    const std::string svg = face(R"(<rotate id="hand" value="0"/>)", R"(<g id="hand"/>)");
    struct Case {
        std::string text;
        std::string_view encoding;
    };
    // Some rows have no mark, so the detection is shown not to depend on one.
    const std::vector<Case> cases {
        { widened(svg, 2, ByteOrder::Little, Mark::With), "UTF-16LE" },
        { widened(svg, 2, ByteOrder::Big, Mark::With), "UTF-16BE" },
        { widened(svg, 2, ByteOrder::Little, Mark::Without), "UTF-16LE" },
        { widened(svg, 4, ByteOrder::Little, Mark::With), "UTF-32LE" },
        { widened(svg, 4, ByteOrder::Big, Mark::Without), "UTF-32BE" },
    };
    for (const Case& c : cases) {
        // The refusal names the encoding, and nothing else of the face is reported.
        EXPECT_EQ(parse_error(c.text),
            "Failed to parse SVG: the face is saved as " + std::string(c.encoding) + "; faces are UTF-8")
            << c.encoding;
    }
}

TEST(Encoding, AUtf8ByteOrderMarkIsSkipped)
{
    // The marker step reads the text with the SVG parser too.
    const std::string svg = face(R"(<sprite id="s" value="0" glyphs="d" at="m"/>)",
        R"(<rect id="frame" x="10" y="20" width="50" height="50"/><circle id="m" cx="30" cy="40" r="2"/>)",
        R"(bounds="&quot;frame&quot;")");
    // The three bytes are the UTF-8 byte-order mark. The frame's corner is (10, 20) and the
    // marker's centre is (30, 40), so the position relative to the frame is (20, 20).
    Result<ClockMetadata> metadata = parse_metadata("\xEF\xBB\xBF" + svg, {});
    ASSERT_TRUE(metadata.has_value()) << metadata.error();
    ASSERT_EQ(metadata->elements.size(), 1u);
    const auto& sprite = std::get<ElementTransform::Sprite>(metadata->elements.front().transform.value);
    // Both are checked so that the dereference below never runs on an empty optional.
    ASSERT_TRUE(sprite.glyphs && sprite.glyphs->position);
    EXPECT_EQ(*sprite.glyphs->position, (DrawingPoint { 20, 20 }));
}

}
}
