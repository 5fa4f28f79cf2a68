// The structure of the built-in drawing, read back from its text: the ids,
// groups, places and colours that the metadata block, the layer cut and the
// glyph renderers rely on.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/src/face/face.h"
#include "core/src/settings/settings.h"
#include "platform/xml/xml.h"

namespace horavanta::core {
namespace {

namespace xml = platform::xml;

// The drawing, parsed once; none when it does not parse, which fails the
// test that asks first. A test asserts it before it reads it.
const std::optional<xml::Document>& drawing()
{
    // The initialiser runs once, on the first call; the EXPECT inside it records a parse failure
    // in whichever test calls first, and later calls simply see none.
    static const std::optional<xml::Document> document = []() -> std::optional<xml::Document> {
        auto parsed = xml::Document::parse(velmora_svg());
        EXPECT_TRUE(parsed.has_value()) << parsed.error();
        if (parsed.is_error())
            return std::nullopt;
        return std::move(parsed).value();
    }();
    return document;
}

// Keeps only element nodes, so text and comments between tags never shift the indexes the tests
// use, such as at(0) for the first defs.
std::vector<xml::Node> element_children(xml::Node node)
{
    std::vector<xml::Node> children;
    for (xml::Node child : node.children()) {
        if (child.is_element())
            children.push_back(child);
    }
    return children;
}

// Scans every node of the document and returns the first element whose id matches; returns none
// when the drawing did not parse or no element carries the id.
std::optional<xml::Node> find_by_id(std::string_view id)
{
    if (!drawing())
        return std::nullopt;
    for (xml::Node node : drawing()->nodes()) {
        if (node.is_element() && node.attribute("id") == id)
            return node;
    }
    return std::nullopt;
}

// A missing attribute reads as "(absent)", which no expected value equals, so the failure message
// shows that the attribute is missing.
std::string attribute_of(xml::Node node, std::string_view name)
{
    return std::string(node.attribute(name).value_or("(absent)"));
}

// Only the XLink-namespaced href is looked up; any other href attribute reads as "(absent)".
std::string href_of(xml::Node node)
{
    auto href = node.find_attribute(xml::xlink_namespace, "href");
    return href ? std::string(href->value) : "(absent)";
}

// The numbers of a text such as "M -99.9 0.025 L 70.05 -29.85" or "0 -1 0.9995 0".
std::vector<double> numbers_in(std::string_view text)
{
    std::vector<double> numbers;
    // The copy gives strtod the terminating zero that a string_view does not promise.
    const std::string copy(text);
    const char* cursor = copy.c_str();
    // A digit, '-' or '.' starts a number that strtod reads as far as it can, and the cursor moves
    // past it; letters, spaces and commas are stepped over one at a time.
    while (*cursor) {
        if (std::isdigit(static_cast<unsigned char>(*cursor)) || *cursor == '-' || *cursor == '.') {
            char* end = nullptr;
            numbers.push_back(std::strtod(cursor, &end));
            cursor = end;
        } else {
            ++cursor;
        }
    }
    return numbers;
}

// One step of a transform list: "translate(57.3 136.7)" is { "translate", { 57.3, 136.7 } }.
struct TransformStep {
    std::string name;
    std::vector<double> numbers;
};

// Cuts the text at each '(' and ')' pair in turn: the name is what comes before '(' with spaces
// and commas removed, and the numbers are what lies inside. "translate(57.3 136.7)
// scale(0.704849)" yields translate and then scale, with the space before scale dropped. Parsing
// stops at the first missing or out-of-order parenthesis.
std::vector<TransformStep> transform_steps(std::string_view text)
{
    std::vector<TransformStep> steps;
    while (true) {
        const std::size_t open = text.find('(');
        const std::size_t close = text.find(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            return steps;
        std::string name(text.substr(0, open));
        name.erase(std::remove_if(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c) || c == ','; }),
            name.end());
        steps.push_back({ name, numbers_in(text.substr(open + 1, close - open - 1)) });
        text.remove_prefix(close + 1);
    }
}

// The ASSERT on the count returns from this helper only, so a count mismatch skips the number
// checks while the calling test carries on.
void expect_numbers(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& where)
{
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << where << ", number " << i;
}

// Each attribute must hold exactly one number, compared within 1e-9; a missing attribute holds
// none and fails the count, with its raw text shown.
void expect_number_attributes(xml::Node node, const std::map<std::string, double>& expected, const std::string& where)
{
    for (const auto& [name, value] : expected) {
        const std::vector<double> numbers = numbers_in(attribute_of(node, name));
        ASSERT_EQ(numbers.size(), 1u) << where << " " << name << "=\"" << attribute_of(node, name) << "\"";
        EXPECT_NEAR(numbers[0], value, 1e-9) << where << " " << name;
    }
}

// Gives "g#glass" for an element with an id and just "defs" for one without.
std::string describe(xml::Node node)
{
    const auto id = node.attribute("id");
    return id ? fmt::format("{}#{}", node.local_name(), *id) : std::string(node.local_name());
}

TEST(VelmoraDrawing, RootHoldsTheFaceInItsOrder)
{
    ASSERT_TRUE(drawing());
    const xml::Node root = drawing()->root();
    EXPECT_EQ(root.local_name(), "svg");
    EXPECT_EQ(root.namespace_uri(), "http://www.w3.org/2000/svg");
    auto xlink = root.find_attribute(xml::xmlns_namespace, "xlink");
    ASSERT_TRUE(xlink.has_value());
    EXPECT_EQ(xlink->value, xml::xlink_namespace);
    // The viewBox size and the width and height agree, so one drawing unit is one unit of the
    // declared size.
    expect_numbers(numbers_in(attribute_of(root, "viewBox")), { 37.3, 116.7, 462.5, 170.9 }, "viewBox");
    expect_number_attributes(root, { { "width", 462.5 }, { "height", 170.9 } }, "svg");

    std::vector<std::string> children;
    for (xml::Node child : element_children(root))
        children.push_back(describe(child));
    // The root's child order is fixed, and later tests index into it: 0 is the first defs, 10 the
    // second defs, 11 the metadata.
    const std::vector<std::string> expected { "defs", "g#glass", "circle#hour_tens_at", "circle#hour_ones_at",
        "circle#minute_tens_at", "circle#minute_ones_at", "circle#second_tens_at", "circle#second_ones_at",
        "circle#ampm_at", "g#glyphs", "defs", "metadata" };
    EXPECT_EQ(children, expected);

    std::vector<std::string> shapes;
    // The first defs holds ten gradients followed by the three shapes they paint.
    for (xml::Node child : element_children(element_children(root).at(0)))
        shapes.push_back(describe(child));
    const std::vector<std::string> expected_shapes { "linearGradient#segOn0", "linearGradient#segOn1",
        "linearGradient#segOn2", "linearGradient#segOn3", "linearGradient#segOff0", "linearGradient#segOff1",
        "linearGradient#segOff2", "linearGradient#segOff3", "linearGradient#bolt0", "radialGradient#bolt1",
        "g#segment-on", "g#segment-off", "g#bolt" };
    EXPECT_EQ(shapes, expected_shapes);
}

TEST(VelmoraDrawing, HasNoTextElementsAnywhere)
{
    // Not even in a comment: a drawing with text would need the system fonts.
    EXPECT_EQ(velmora_svg().find("<text"), std::string_view::npos);
    EXPECT_EQ(velmora_svg().find("<tspan"), std::string_view::npos);
}

TEST(VelmoraDrawing, GradientsRunFromTheirListedColours)
{
    struct Stop {
        double offset;
        const char* color;
        double opacity;
    };
    struct Case {
        const char* id;
        const char* kind;
        std::vector<Stop> stops;
    };
    // The on and off sets share these highlight stop lists, each fading white from full to zero
    // opacity.
    const std::vector<Stop> highlight0 { { 0, "#FFFFFF", 1 }, { 0.3294, "#FFFFFF", 0 } };
    const std::vector<Stop> highlight1 { { 0, "#FFFFFF", 1 }, { 0.5255, "#FFFFFF", 0 } };
    const std::vector<Stop> highlight2 { { 0, "#FFFFFF", 1 }, { 0.4078, "#FFFFFF", 0 } };
    const Case cases[] = {
        { "segOn0", "linearGradient", highlight0 },
        { "segOn1", "linearGradient", highlight1 },
        { "segOn2", "linearGradient", highlight2 },
        { "segOn3", "linearGradient", { { 0, "#028701", 1 }, { 0.7882, "#00FF00", 1 } } },
        { "segOff0", "linearGradient", highlight0 },
        { "segOff1", "linearGradient", highlight1 },
        { "segOff2", "linearGradient", highlight2 },
        { "segOff3", "linearGradient", { { 0, "#001A00", 1 }, { 0.7882, "#01B101", 1 } } },
        { "bolt0", "linearGradient", { { 0, "#000000", 1 }, { 1, "#666666", 1 } } },
        { "bolt1", "radialGradient", { { 0, "#666666", 1 }, { 0.6431, "#000000", 1 }, { 1, "#000000", 1 } } },
    };
    ASSERT_TRUE(drawing());
    const xml::Node first_defs = element_children(drawing()->root()).at(0);
    for (const Case& test : cases) {
        const auto gradient = find_by_id(test.id);
        ASSERT_TRUE(gradient) << test.id;
        EXPECT_EQ(gradient->parent(), first_defs) << test.id;
        EXPECT_EQ(gradient->local_name(), test.kind) << test.id;
        // Only the presence of gradientTransform is checked, not its value.
        EXPECT_NE(gradient->attribute("gradientTransform"), std::nullopt) << test.id;
        if (std::string_view(test.id).starts_with("seg")) {
            EXPECT_EQ(attribute_of(*gradient, "gradientUnits"), "userSpaceOnUse") << test.id;
            expect_number_attributes(*gradient, { { "x1", -819.2 }, { "x2", 819.2 } }, test.id);
        }
        if (std::string_view(test.id) == "bolt1")
            expect_number_attributes(*gradient, { { "r", 819.2 } }, test.id);

        const std::vector<xml::Node> stops = element_children(*gradient);
        ASSERT_EQ(stops.size(), test.stops.size()) << test.id;
        for (std::size_t i = 0; i < stops.size(); ++i) {
            const std::string where = fmt::format("{} stop {}", test.id, i);
            EXPECT_EQ(stops[i].local_name(), "stop") << where;
            expect_number_attributes(stops[i], { { "offset", test.stops[i].offset } }, where);
            EXPECT_EQ(parse_hex_color(attribute_of(stops[i], "stop-color")), parse_hex_color(test.stops[i].color))
                << where;
            // A stop without stop-opacity counts as 1.
            const double opacity = std::strtod(std::string(stops[i].attribute("stop-opacity").value_or("1")).c_str(), nullptr);
            EXPECT_EQ(opacity, test.stops[i].opacity) << where;
        }
    }
}

TEST(VelmoraDrawing, SegmentsAreAHexagonBodyWithThreeHighlights)
{
    struct Case {
        const char* group;
        const char* opacity;
        std::vector<std::string> parts; // id (or "") and fill of each path, in order
    };
    // Each part reads as "id fill"; a path without an id gives a leading space, as in "
    // url(#segOn2)".
    const Case cases[] = {
        { "segment-on", "(absent)",
            { "segment-on-body url(#segOn3)", " url(#segOn2)", " url(#segOn1)", " url(#segOn0)" } },
        { "segment-off", "0.1015625",
            { "segment-off-body url(#segOff3)", " url(#segOff2)", " url(#segOff1)", " url(#segOff0)" } },
    };
    ASSERT_TRUE(drawing());
    for (const Case& test : cases) {
        const auto group = find_by_id(test.group);
        ASSERT_TRUE(group) << test.group;
        EXPECT_EQ(group->local_name(), "g") << test.group;
        EXPECT_EQ(group->parent(), element_children(drawing()->root()).at(0)) << test.group;
        // segment-on must have no opacity attribute, while segment-off carries one.
        EXPECT_EQ(attribute_of(*group, "opacity"), test.opacity) << test.group;
        std::vector<std::string> parts;
        for (xml::Node path : element_children(*group)) {
            EXPECT_EQ(path.local_name(), "path") << test.group;
            parts.push_back(fmt::format("{} {}", path.attribute("id").value_or(""), attribute_of(path, "fill")));
        }
        EXPECT_EQ(parts, test.parts) << test.group;

        // The body: pointed ends at x ±99.9, the other corners at x ±70.05,
        // from y -29.85 to 29.9.
        const std::vector<double> body = numbers_in(attribute_of(element_children(*group).at(0), "d"));
        // The twelve numbers are six corners read as x, y pairs; numbers_in skips the path
        // letters.
        ASSERT_EQ(body.size(), 12u) << test.group;
        std::multiset<double> xs;
        std::vector<double> ys;
        for (std::size_t i = 0; i < body.size(); i += 2) {
            xs.insert(body[i]);
            ys.push_back(body[i + 1]);
        }
        // A multiset, because the inner corners repeat: two at x -70.05 and two at x 70.05.
        EXPECT_EQ(xs, (std::multiset<double> { -99.9, -70.05, -70.05, 70.05, 70.05, 99.9 })) << test.group;
        EXPECT_EQ(*std::min_element(ys.begin(), ys.end()), -29.85) << test.group;
        EXPECT_EQ(*std::max_element(ys.begin(), ys.end()), 29.9) << test.group;
    }
}

TEST(VelmoraDrawing, BoltIsARoundHeadWithADiagonalSlot)
{
    const auto bolt = find_by_id("bolt");
    ASSERT_TRUE(bolt);
    const std::vector<xml::Node> parts = element_children(*bolt);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].local_name(), "circle");
    expect_number_attributes(parts[0], { { "cx", 0 }, { "cy", 0 } }, "bolt head");
    // The diameter must be within 1 of 12, so any radius from 5.5 to 6.5 passes.
    EXPECT_NEAR(2 * numbers_in(attribute_of(parts[0], "r")).at(0), 12.0, 1.0);
    EXPECT_EQ(attribute_of(parts[0], "fill"), "url(#bolt1)");
    EXPECT_EQ(attribute_of(parts[1], "fill"), "url(#bolt0)");
}

TEST(VelmoraDrawing, GlassPlateCoversTheViewBoxWithABoltInEachCorner)
{
    const auto glass = find_by_id("glass");
    ASSERT_TRUE(glass);
    const std::vector<xml::Node> parts = element_children(*glass);
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].local_name(), "rect");
    // The plate's rect matches the viewBox exactly.
    expect_number_attributes(parts[0],
        { { "x", 37.3 }, { "y", 116.7 }, { "width", 462.5 }, { "height", 170.9 }, { "fill-opacity", 0.12109375 } },
        "glass plate");
    EXPECT_EQ(parse_hex_color(attribute_of(parts[0], "fill")), (Rgb { 0x33, 0x33, 0x33 }));

    // Corners in document order; each bolt sits 20 units inside the viewBox edges, for example
    // 37.3 + 20 = 57.3 and 116.7 + 170.9 - 20 = 267.6.
    const double corners[4][2] = { { 57.3, 136.7 }, { 57.3, 267.6 }, { 479.8, 267.6 }, { 479.8, 136.7 } };
    for (std::size_t i = 0; i < 4; ++i) {
        const xml::Node use = parts[i + 1];
        const std::string where = fmt::format("bolt {}", i);
        EXPECT_EQ(use.local_name(), "use") << where;
        EXPECT_EQ(href_of(use), "#bolt") << where;
        const std::vector<TransformStep> steps = transform_steps(attribute_of(use, "transform"));
        // Every bolt use is a translate followed by the same scale, so the four bolts are the same
        // size.
        ASSERT_EQ(steps.size(), 2u) << where;
        EXPECT_EQ(steps[0].name, "translate") << where;
        expect_numbers(steps[0].numbers, { corners[i][0], corners[i][1] }, where);
        EXPECT_EQ(steps[1].name, "scale") << where;
        expect_numbers(steps[1].numbers, { 0.704849 }, where);
    }
}

TEST(VelmoraDrawing, MarkersAreSmallLimeCirclesAtTheDigitPlaces)
{
    struct Case {
        const char* id;
        double x;
        double y;
    };
    const Case cases[] = {
        { "hour_tens_at", 99.202, 202.031 },
        { "hour_ones_at", 169.202, 202.031 },
        { "minute_tens_at", 269.752, 202.031 },
        { "minute_ones_at", 339.752, 202.031 },
        { "second_tens_at", 412.503, 228.644 },
        { "second_ones_at", 452.503, 228.644 },
        { "ampm_at", 405.022, 162.091 },
    };
    for (const Case& test : cases) {
        const auto marker = find_by_id(test.id);
        ASSERT_TRUE(marker) << test.id;
        EXPECT_EQ(marker->local_name(), "circle") << test.id;
        expect_number_attributes(*marker, { { "cx", test.x }, { "cy", test.y }, { "r", 1 } }, test.id);
        // fill is compared as text, so it must be written as the name lime and not in a hex form.
        EXPECT_EQ(attribute_of(*marker, "fill"), "lime") << test.id;
    }
}

TEST(VelmoraDrawing, GlyphsPlaceTheirSegmentsAndLightTheirDigit)
{
    struct Segment {
        char name;
        double x;
        double y;
        std::vector<double> matrix;
    };
    // across keeps a segment level; upright maps (x, y) to (0.9995y - 0.4, -x - 0.1), a quarter
    // turn.
    const std::vector<double> across { 1, 0, 0, 0.9995, -0.1, -0.4 };
    const std::vector<double> upright { 0, -1, 0.9995, 0, -0.4, -0.1 };
    const Segment segments[] = {
        { 'a', 42.75, -143.3, across },
        { 'g', 42.7, 63.2, across },
        { 'd', 42.7, 270.05, across },
        { 'b', 146.8, -40, upright },
        { 'f', -60, -40, upright },
        { 'c', 146.8, 166.2, upright },
        { 'e', -60, 166.2, upright },
    };
    struct Set {
        const char* prefix;
        double x;
        double step;
        double y;
        double scale;
        std::vector<std::string> lit;
    };
    // The lit segments of digits 0 to 9, in sorted order; 7, for example, lights a, b and c.
    const std::vector<std::string> digits { "abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc",
        "abcdefg", "abcdfg" };
    // Glyph k of a set sits at x = set.x + step * k; digit_3 is at 30.298 + 3 * 60 = 210.298, y
    // 485.819.
    const Set sets[] = {
        { "digit", 30.298, 60, 485.819, 0.2251, digits },
        { "small", 35.147, 30, 592.906, 0.1126, digits },
        { "ampm", 37.578, 20, 646.459, 0.0562, { "abcefg", "abefg" } },
    };
    const auto glyphs = find_by_id("glyphs");
    ASSERT_TRUE(glyphs);
    std::vector<std::string> expected_ids;
    for (const Set& set : sets) {
        for (std::size_t k = 0; k < set.lit.size(); ++k) {
            const std::string id = fmt::format("{}_{}", set.prefix, k);
            expected_ids.push_back("g#" + id);
            const auto glyph = find_by_id(id);
            ASSERT_TRUE(glyph) << id;
            EXPECT_EQ(glyph->parent(), glyphs) << id;
            const std::vector<TransformStep> place = transform_steps(attribute_of(*glyph, "transform"));
            ASSERT_EQ(place.size(), 2u) << id;
            EXPECT_EQ(place[0].name, "translate") << id;
            expect_numbers(place[0].numbers, { set.x + set.step * static_cast<double>(k), set.y }, id);
            EXPECT_EQ(place[1].name, "scale") << id;
            expect_numbers(place[1].numbers, { set.scale }, id);

            std::string placed;
            std::string lit;
            for (xml::Node use : element_children(*glyph)) {
                EXPECT_EQ(use.local_name(), "use") << id;
                const std::vector<TransformStep> steps = transform_steps(attribute_of(use, "transform"));
                ASSERT_EQ(steps.size(), 2u) << id;
                // A use is matched to its segment by exact equality of the translate numbers, and
                // its matrix is then checked against that segment's matrix.
                const auto segment = std::find_if(std::begin(segments), std::end(segments), [&](const Segment& s) {
                    return steps[0].numbers == std::vector<double> { s.x, s.y };
                });
                ASSERT_NE(segment, std::end(segments)) << id << ": " << attribute_of(use, "transform");
                EXPECT_EQ(steps[0].name, "translate") << id;
                EXPECT_EQ(steps[1].name, "matrix") << id;
                expect_numbers(steps[1].numbers, segment->matrix, fmt::format("{} segment {}", id, segment->name));
                placed += segment->name;
                const std::string href = href_of(use);
                // A use that is not lit must point at the off shape; the lit ones are collected
                // for comparison with the set's entry.
                if (href == "#segment-on")
                    lit += segment->name;
                else
                    EXPECT_EQ(href, "#segment-off") << id << " segment " << segment->name;
            }
            // Sorting makes the order of uses inside a glyph irrelevant; each of a to g must be
            // placed exactly once.
            std::sort(placed.begin(), placed.end());
            EXPECT_EQ(placed, "abcdefg") << id;
            std::sort(lit.begin(), lit.end());
            EXPECT_EQ(lit, set.lit[k]) << id;
        }
    }
    std::vector<std::string> children;
    for (xml::Node child : element_children(*glyphs))
        children.push_back(describe(child));
    // The glyphs group must hold exactly these 22 groups in order: digit_0 to digit_9, small_0 to
    // small_9, ampm_0 and ampm_1.
    EXPECT_EQ(children, expected_ids);
}

TEST(VelmoraDrawing, FramesAreTheWholeFaceAndTheHoursAndMinutes)
{
    struct Case {
        const char* id;
        double x;
        double width;
    };
    // The compact frame ends at 43 + 353 = 396, left of the A/P marker at 405.022 and the seconds
    // markers from 412.503.
    const Case cases[] = {
        { "bounds", 37.3, 462.5 },
        { "bounds_compact", 43, 353 },
    };
    ASSERT_TRUE(drawing());
    // Index 10 is the second defs in the root order checked above.
    const xml::Node second_defs = element_children(drawing()->root()).at(10);
    for (const Case& test : cases) {
        const auto frame = find_by_id(test.id);
        ASSERT_TRUE(frame) << test.id;
        EXPECT_EQ(frame->local_name(), "rect") << test.id;
        EXPECT_EQ(frame->parent(), second_defs) << test.id;
        expect_number_attributes(*frame,
            { { "x", test.x }, { "y", 116.7 }, { "width", test.width }, { "height", 170.9 } }, test.id);
    }
}

TEST(VelmoraDrawing, MetadataBlockDeclaresOptionsStylesAndTheClock)
{
    ASSERT_TRUE(drawing());
    // Index 11 is the metadata element, which must hold exactly one element.
    const xml::Node metadata = element_children(drawing()->root()).at(11);
    const std::vector<xml::Node> blocks = element_children(metadata);
    ASSERT_EQ(blocks.size(), 1u);
    const xml::Node block = blocks[0];

    // Every element of the block with its attributes as written (minus
    // namespace declarations), parts of the clock indented.
    std::vector<std::string> lines;
    bool has_comment = false;
    // descendants runs in document order; a direct child of the block gets no indent, and anything
    // deeper gets two spaces, as the digit parts show.
    for (xml::Node node : block.descendants()) {
        has_comment = has_comment || node.kind() == xml::NodeKind::Comment;
        if (!node.is_element())
            continue;
        std::string line = node.parent() == block ? "" : "  ";
        line += node.local_name();
        for (const xml::Attribute& attribute : node.attributes())
            line += fmt::format(" {}={}", attribute.local_name, attribute.value);
        lines.push_back(line);
    }
    // The block's own attributes are checked on their own line, which starts with a fixed word
    // rather than the element's name.
    std::string horavanta = "horavanta";
    for (const xml::Attribute& attribute : block.attributes())
        horavanta += fmt::format(" {}={}", attribute.local_name, attribute.value);

    // The frame keeps the right-hand column while the A/P mark shows in it.
    EXPECT_EQ(horavanta, "horavanta size=$size bounds=if($seconds or ($timeformat) == 12, \"bounds\", \"bounds_compact\")");
    const std::vector<std::string> expected {
        "option name=glass value=false",
        "option name=seconds value=true",
        "option name=color value=#00FF00",
        "option name=backgroundcolor value=#000000",
        "option name=timeformat value=12",
        "option name=size value=90",
        "show id=glass value=$glass",
        "show id=second_tens second_ones value=$seconds",
        "tint id=segment-on-body segment-off-body from=#00FF00 value=$color",
        "digital-clock format=$timeformat fade=300",
        "  hour1 id=hour_tens glyphs=digit at=hour_tens_at",
        "  hour2 id=hour_ones glyphs=digit at=hour_ones_at",
        "  minute1 id=minute_tens glyphs=digit at=minute_tens_at",
        "  minute2 id=minute_ones glyphs=digit at=minute_ones_at",
        "  second1 id=second_tens glyphs=small at=second_tens_at",
        "  second2 id=second_ones glyphs=small at=second_ones_at",
        "  ampm id=ampm glyphs=ampm at=ampm_at",
    };
    EXPECT_EQ(lines, expected);
    // At least one comment node must sit inside the block.
    EXPECT_TRUE(has_comment);
}

}
}
