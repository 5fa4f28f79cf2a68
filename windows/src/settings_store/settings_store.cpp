/*
 * Keeps each face's option values in the registry, one value per option under a key named after
 * the face. Loading opens the key and reads each option's raw type and bytes. It converts them by
 * the option's kind and drops anything of the wrong type, size or range, so the defaults apply
 * later. Saving creates the key, writes or deletes each option's value in table order, and flushes
 * the key. The anonymous-namespace helpers are pure conversions over a RawValue.
 */
#include "windows/src/settings_store/settings_store.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "platform/base/overloaded.h"

namespace horavanta::windows {

namespace registry = platform::registry;

namespace {

// Holds a value's registry type and its bytes, trimmed to the size the query reported.
struct RawValue {
    registry::ValueType type { registry::ValueType::None };
    std::vector<std::uint8_t> data;
};

std::optional<RawValue> read_raw(const registry::Key& key, std::string_view name)
{
    // Starts with 2048 bytes and retries once at the reported size. A value that grew again
    // between the two queries still needs more room and is treated as absent.
    std::vector<std::uint8_t> buffer(2048);
    auto info = registry::query_value(key, name, buffer);
    if (info && info->needs_more_room) {
        buffer.resize(info->size);
        info = registry::query_value(key, name, buffer);
    }
    if (!info || info->needs_more_room)
        return std::nullopt;
    // Shrinking to the returned size matters because read_dword's four-byte test and the text
    // decoding must see only the value's bytes.
    buffer.resize(info->size);
    return RawValue { info->type, std::move(buffer) };
}

std::optional<std::uint32_t> read_dword(const RawValue& raw)
{
    // Exactly four bytes are required; a value of any other length is not read as a number.
    if (raw.data.size() != 4)
        return std::nullopt;
    const auto& d = raw.data;
    if (raw.type == registry::ValueType::Dword)
        return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
    if (raw.type == registry::ValueType::DwordBigEndian)
        return d[3] | (d[2] << 8) | (d[1] << 16) | (static_cast<std::uint32_t>(d[0]) << 24);
    return std::nullopt;
}

std::optional<std::string> read_text(const RawValue& raw)
{
    using registry::ValueType;
    if (raw.type != ValueType::String && raw.type != ValueType::ExpandString && raw.type != ValueType::MultiString)
        return std::nullopt;
    std::string text = registry::decode_utf16le(raw.data);
    // All trailing NULs are dropped before the inner NULs of a multi-string become line feeds, so
    // "a\0b\0\0" yields "a\nb".
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    if (raw.type == ValueType::MultiString)
        std::replace(text.begin(), text.end(), '\0', '\n');
    return text;
}

}

std::string settings_key_path(std::string_view face_name)
{
    // For "Velmora" this gives "Software\Horavanta\Velmora".
    return std::string(SETTINGS_KEY) + "\\" + std::string(face_name);
}

core::Settings load_settings(std::string_view face_name, std::span<const core::OptionSpec> options)
{
    core::Settings settings;
    auto key = registry::open_key(settings_key_path(face_name));
    // A key that cannot be opened, including one never written, gives empty settings and no error.
    if (!key)
        return settings;
    for (const core::OptionSpec& spec : options) {
        if (auto setting = read_setting(*key, spec))
            settings.insert_or_assign(std::move(setting->first), std::move(setting->second));
    }
    return settings;
}

std::optional<std::pair<std::string, core::OptionValue>> read_setting(
    const registry::Key& key, const core::OptionSpec& spec)
{
    auto raw = read_raw(key, spec.name);
    if (!raw)
        return std::nullopt;
    // Shared by the kinds stored as text. A registry type that is not a string, and text the
    // parser rejects, both give none.
    auto from_text = [&](auto parse) -> std::optional<core::OptionValue> {
        auto stored = read_text(*raw);
        if (!stored)
            return std::nullopt;
        auto parsed = parse(*stored);
        if (!parsed)
            return std::nullopt;
        return core::OptionValue { *parsed };
    };
    std::optional<core::OptionValue> value = std::visit(
        Overloaded {
            [&](const core::BooleanOption&) -> std::optional<core::OptionValue> {
                auto dword = read_dword(*raw);
                if (!dword)
                    return std::nullopt;
                // Any nonzero DWORD reads as true.
                return core::OptionValue { *dword != 0 };
            },
            [&](const core::NumberOption& option) -> std::optional<core::OptionValue> {
                auto dword = read_dword(*raw);
                if (!dword)
                    return std::nullopt;
                // The DWORD is reinterpreted as signed, so ffffffff is -1 before the limit check.
                // Values outside min and max are dropped, not clamped.
                auto number = static_cast<std::int32_t>(*dword);
                if (number < option.min || number > option.max)
                    return std::nullopt;
                return core::OptionValue { number };
            },
            [&](const core::ColorOption&) { return from_text(core::parse_hex_color); },
            [&](const core::TimeFormatOption&) { return from_text(core::parse_time_format); },
            [&](const core::ChoiceOption&) {
                // Choice parsing needs the whole spec, so the parser is wrapped to fit from_text's
                // one-argument form.
                return from_text([&](std::string_view text) { return core::parse_option_value(spec, text); });
            },
        },
        spec.kind);
    if (!value)
        return std::nullopt;
    return std::pair { std::string(spec.name), std::move(*value) };
}

Status<registry::SystemError> save_settings(std::string_view face_name, std::span<const core::OptionSpec> options,
    const core::Settings& settings)
{
    auto key = HV_TRY(registry::create_key(settings_key_path(face_name)));
    for (const core::OptionSpec& spec : options) {
        auto value = core::get_setting(settings, spec.name);
        // An option missing from the settings has its stored value deleted. A value that is
        // already absent is not an error, so saving partial settings clears stale entries.
        if (!value) {
            auto deleted = registry::delete_value(key, spec.name);
            if (deleted.is_error() && !registry::means_not_found(deleted.error()))
                return Error { deleted.error() };
            continue;
        }
        // Dispatches on the value's own type, not on the spec's kind. An int32 is written as its
        // bit pattern, which read_setting turns back into the same signed number. The first
        // failing write returns, and earlier values stay written.
        HV_TRY(std::visit(
            Overloaded {
                [&](bool flag) { return registry::set_dword(key, spec.name, flag ? 1 : 0); },
                [&](std::int32_t number) { return registry::set_dword(key, spec.name, static_cast<std::uint32_t>(number)); },
                [&](core::Rgb color) { return registry::set_string(key, spec.name, core::format_hex_color(color)); },
                [&](core::TimeFormat format) {
                    return registry::set_string(key, spec.name, core::format_time_format(format));
                },
                [&](const std::string& word) { return registry::set_string(key, spec.name, word); },
            },
            *value));
    }
    // Where the registry is a file, the writes land here as one.
    HV_TRY(registry::flush_key(key));
    return Ok {};
}

}
