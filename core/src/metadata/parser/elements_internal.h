#pragma once

// Readers of the children of a metadata block: show, tint and fill give style
// entries, rotate and sprite moving elements, and digital-clock the sprites of
// a digital clock. Every formula is compiled and checked at midnight. Each
// reader gives its result or the one problem of the element (the first of its
// checks that fails), for the element's line of the error report.

#include <string>
#include <vector>

#include "core/src/metadata/parser/metadata.h"
#include "core/src/settings/settings.h"
#include "platform/base/result.h"
#include "platform/xml/xml.h"

namespace horavanta::core {

// A show entry: `id`, `value` (true or false) and an optional `fade`.
[[nodiscard]] Result<StyleEntry> read_show(const platform::xml::Node& element, const Settings& options);

// A tint entry: `id`, `from` (#rrggbb), `value` (a colour) and `fade`.
[[nodiscard]] Result<StyleEntry> read_tint(const platform::xml::Node& element, const Settings& options);

// A fill entry: `id`, `value` (a colour) and `fade`.
[[nodiscard]] Result<StyleEntry> read_fill(const platform::xml::Node& element, const Settings& options);

// A rotating group: one `id`, `value` (degrees) and `center-x`/`center-y` or
// `pivot`. The centre is kept in view-box units; the marker step maps it.
[[nodiscard]] Result<ClockElement> read_rotate(const platform::xml::Node& element, const Settings& options);

// A sprite: one `id`, `value` (the frame index), `glyphs` (the frames'
// prefix) and, for glyphs placed at a marker, `at` with an optional `fade`.
[[nodiscard]] Result<ClockElement> read_sprite(const platform::xml::Node& element, const Settings& options);

// A digital clock: `format` (12 or 24, default 24), `fade`, and one part
// child per digit (hour1, hour2, minute1, minute2, second1, second2) or the
// A/P mark (ampm). Appends a sprite for every good part to `elements`, and
// for an ampm part also the show entry of the 12-hour clock to `styles`.
// Fails with the format's problem, or with the lines of the failing parts
// joined by ", ".
[[nodiscard]] Status<> read_digital_clock(const platform::xml::Node& element, const Settings& options,
    std::vector<ClockElement>& elements, std::vector<StyleEntry>& styles);

// The report line of a child: "<{}{}>: {}" with its local name, ` id="{}"`
// with the raw text of its `id` when it has one, and the problem.
[[nodiscard]] std::string report_line(const platform::xml::Node& element, std::string_view problem);

}
