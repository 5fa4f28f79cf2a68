#pragma once

// Conditional branches of a drawing (`<switch>` with `systemLanguage`) are
// chosen as for a reader of English, whatever the user's locale. Internal to
// the SVG layer.

#include <string_view>

namespace horavanta::platform::svg::detail {

// Whether a `systemLanguage` value holds for the user language "en", as
// librsvg evaluates it: the value is a comma-separated list of language tags
// (blanks around each allowed), every one of them well-formed after RFC 5646,
// and one of them is "en" or "en" followed by a script, region, variant,
// extension or private-use part, in any letter case. An empty list, or one
// with a malformed tag, holds for no language.
[[nodiscard]] bool holds_for_english(std::string_view system_language);

}
