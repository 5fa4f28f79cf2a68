#pragma once

// The parsed metadata block of a face: what moves, what changes its look, and
// how the drawing is sized and framed. Built once by parse_metadata (parser.h)
// and then only read, by the style evaluation, the layer cut and the element
// renderers.

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/src/metadata/formula/formula.h"
#include "core/src/settings/settings.h"
#include "core/src/svg/bounds/bounds.h"

namespace horavanta::core {

// A point in drawing units (or, before the marker step, in view-box units as
// the face wrote it).
struct DrawingPoint {
    float x { 0 };
    float y { 0 };
    bool operator==(const DrawingPoint&) const = default;
};

// How long a change cross-fades, in whole milliseconds. An absent fade
// (std::nullopt) means no fade; a present fade may still be 0.
using FadeTime = std::chrono::milliseconds;

// Where the glyphs of a sprite are drawn when it is placed at a marker.
struct GlyphPlacement {
    std::string prefix;                   // prefix of the glyph ids (the sprite's frames)
    std::string marker;                   // id of the marker element named by `at`
    std::optional<DrawingPoint> position; // centre of the marker, drawing units
    std::optional<FadeTime> fade;         // cross-fade time of a change of digit
};

// How a moving group moves.
struct ElementTransform {
    // The group turns by angle_expr degrees about center (drawing units), or
    // about the middle of the drawing when there is none.
    struct Rotate {
        ValueExpression angle_expr;
        std::optional<DrawingPoint> center;
        std::optional<std::string> pivot; // id of the pivot marker, when given
    };
    // The group shows frame value_expr of the frames `frames`_0, `frames`_1, ...,
    // or, with glyphs, that glyph of the glyph set placed at a marker.
    struct Sprite {
        ValueExpression value_expr;
        std::string frames;
        std::optional<GlyphPlacement> glyphs;
    };

    std::variant<Rotate, Sprite> value;
};

// One moving group of the drawing.
struct ClockElement {
    std::string id;
    ElementTransform transform;
};

// What a style entry does to its groups.
struct StyleKind {
    // The formula gives true or false; false hides the groups.
    struct Show {
        bool operator==(const Show&) const = default;
    };
    // The formula gives the colour that the parts drawn in `from` get instead.
    struct Tint {
        Rgb from;
        bool operator==(const Tint&) const = default;
    };
    // The formula gives the colour that replaces the groups' paint.
    struct Fill {
        bool operator==(const Fill&) const = default;
    };

    std::variant<Show, Tint, Fill> value;
    bool operator==(const StyleKind&) const = default;
};

// One show, tint or fill entry of the face.
struct StyleEntry {
    std::vector<std::string> ids; // the groups it applies to
    ValueExpression value;
    std::optional<FadeTime> fade;
    StyleKind kind;
};

struct ClockMetadata {
    std::vector<ClockElement> elements;   // in the document order of their anchors
    std::vector<StyleEntry> styles;       // in document order
    std::optional<ValueExpression> size;  // percentage of the window the drawing fills
    std::optional<Bounds> bounds;
    std::optional<Rgb> background;        // colour the window is cleared with
};

// Diagnostic forms, for messages and tests: a variant with a value is its name
// and the value in parentheses, a record its name and its fields as
// `name: value` between braces, a text in double quotes, a colour its three
// channels in parentheses, an optional None or Some(value), a list [a, b].
[[nodiscard]] std::string diagnostic_form(const DrawingPoint& point);
[[nodiscard]] std::string diagnostic_form(const GlyphPlacement& placement);
[[nodiscard]] std::string diagnostic_form(const ElementTransform& transform);
[[nodiscard]] std::string diagnostic_form(const ClockElement& element);
[[nodiscard]] std::string diagnostic_form(const StyleKind& kind);
[[nodiscard]] std::string diagnostic_form(const StyleEntry& entry);
[[nodiscard]] std::string diagnostic_form(const Bounds& bounds);
[[nodiscard]] std::string diagnostic_form(const ClockMetadata& metadata);

}
