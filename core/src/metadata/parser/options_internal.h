#pragma once

// The metadata block of a face and its declared options.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/src/settings/settings.h"
#include "platform/base/result.h"
#include "platform/xml/xml.h"

namespace horavanta::core {

// One `option` element: its name as written and its declared value.
using DeclaredOption = std::pair<std::string, OptionValue>;

// The first element in document order, at any depth, whose local name is
// exactly "horavanta" (any namespace); none when the face has no block.
[[nodiscard]] std::optional<platform::xml::Node> find_metadata_element(const platform::xml::Document& document);

// Every element whose local name is "horavanta", in document order.
[[nodiscard]] std::vector<platform::xml::Node> metadata_elements(const platform::xml::Document& document);

// The name and declared value of one `option` element: "false" and "true",
// then #rrggbb, a whole number or a word, after trimming the value. Fails with
// "<option> has no name", "<option name=\"{}\"> has no value" or the value
// problem.
[[nodiscard]] Result<DeclaredOption> parse_option_element(const platform::xml::Node& element);

// The options that the `option` children of every metadata block declare, in
// document order. Fails with the whole error report ("Errors in the clock
// metadata:" and one line per bad `option`).
[[nodiscard]] Result<std::vector<DeclaredOption>> collect_options(const platform::xml::Document& document);

// The option variables of the face's formulas: each declared value, replaced
// by the setting of the same name when its kind suits the declaration (else
// a warning is logged). A later declaration of a name wins. Settings that no
// option declares are left out.
[[nodiscard]] Settings option_values(const std::vector<DeclaredOption>& declared, const Settings& settings);

}
