#pragma once

// The stored settings of a face: one registry value per option under
// HKEY_CURRENT_USER\Software\Horavanta\<face name>.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/src/settings/settings.h"
#include "platform/base/result.h"
#include "platform/registry/registry.h"

namespace horavanta::windows {

inline constexpr std::string_view SETTINGS_KEY = "Software\\Horavanta";

// "Software\Horavanta\<face name>".
[[nodiscard]] std::string settings_key_path(std::string_view face_name);

// The stored values of the options, each only when it is there, of a type
// and size its kind reads and it parses (numbers within their limits).
// Never fails: a key that cannot be opened gives empty settings. Logs
// nothing.
[[nodiscard]] core::Settings load_settings(std::string_view face_name, std::span<const core::OptionSpec> options);

// One option's stored value from an open key: Boolean and Number from a
// REG_DWORD or REG_DWORD_BIG_ENDIAN of four bytes (Boolean: not 0; Number:
// signed, within min and max); Color, TimeFormat and Choice from REG_SZ,
// REG_EXPAND_SZ (not expanded) or REG_MULTI_SZ (joined by line feeds),
// trailing NULs dropped, parsed as the settings model parses them.
[[nodiscard]] std::optional<std::pair<std::string, core::OptionValue>> read_setting(
    const platform::registry::Key& key, const core::OptionSpec& spec);

// Writes the value of every option of the table that `settings` holds (by
// the kind of the value: Boolean and Number as REG_DWORD, the others as
// REG_SZ) and deletes the values of the options it lacks; other names in
// `settings` are not written. Gives the first system error; the values
// handled before it stay as written or deleted.
[[nodiscard]] Status<platform::registry::SystemError> save_settings(std::string_view face_name,
    std::span<const core::OptionSpec> options, const core::Settings& settings);

}
