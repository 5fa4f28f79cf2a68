#pragma once

// The settings dialog of a face: one row per option, validated on OK.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/src/settings/settings.h"
#include "platform/base/result.h"

namespace horavanta::windows {

// Shows the dialog "<face name> Settings" for `options`, filled from
// `settings` (the stored values, without defaults), and runs it until it is
// accepted or dismissed. Gives the new settings after OK, nothing after
// Cancel, Esc or the close box, or the toolkit's error text when the
// dialog cannot be made. Touches no stored settings.
[[nodiscard]] Result<std::optional<core::Settings>> show_config_dialog(std::string_view face_name,
    std::string_view version_text, std::string_view notice_text, std::span<const core::OptionSpec> options,
    const core::Settings& settings);

// Tells the user who pressed OK that the settings were not saved: a modal
// error box "Cannot save settings: <error text>." titled "<face name>
// Settings". Logs nothing (the caller logs "Cannot save settings: {}").
// Fails with the toolkit's error text when no box can be shown.
[[nodiscard]] Status<std::string> show_save_error(std::string_view face_name, std::string_view error_text);

}
