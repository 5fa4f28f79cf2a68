#include "platform/registry/registry.h"

#include <fmt/format.h>

#include "platform/unicode/unicode.h"

namespace horavanta::platform::registry {

bool means_not_found(SystemError error)
{
    switch (error.code) {
    case error_code::file_not_found:
    case error_code::path_not_found:
    case error_code::invalid_drive:
    case error_code::bad_net_path:
    case error_code::bad_net_name:
        return true;
    default:
        return false;
    }
}

std::string describe_error(SystemError error)
{
    std::string_view text;
    switch (error.code) {
    case 0: text = "The operation completed successfully"; break;
    case error_code::file_not_found: text = "The system cannot find the file specified"; break;
    case error_code::path_not_found: text = "The system cannot find the path specified"; break;
    case error_code::access_denied: text = "Access is denied"; break;
    case error_code::invalid_drive: text = "The system cannot find the drive specified"; break;
    case error_code::write_fault: text = "The system cannot write to the specified device"; break;
    case error_code::bad_net_path: text = "The network path was not found"; break;
    case error_code::bad_net_name: text = "The network name cannot be found"; break;
    case error_code::invalid_parameter: text = "The parameter is incorrect"; break;
    case error_code::disk_full: text = "There is not enough space on the disk"; break;
    case error_code::more_data: text = "More data is available"; break;
    case error_code::registry_corrupt: text = "The configuration registry database is corrupt"; break;
    case error_code::registry_io_failed: text = "An I/O operation initiated by the registry failed unrecoverably"; break;
    default: return fmt::format("System error {}", error.code);
    }
    return fmt::format("{} (error {})", text, error.code);
}

Status<SystemError> set_dword(const Key& key, std::string_view name, std::uint32_t value)
{
    const std::uint8_t data[4] = {
        static_cast<std::uint8_t>(value),
        static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 24),
    };
    return set_value(key, name, ValueType::Dword, data);
}

Status<SystemError> set_string(const Key& key, std::string_view name, std::string_view text)
{
    return set_value(key, name, ValueType::String, string_value_data(text));
}

std::vector<std::uint8_t> string_value_data(std::string_view text)
{
    std::vector<std::uint8_t> data;
    data.reserve(text.size() * 2 + 2);
    auto put = [&](char16_t unit) {
        data.push_back(static_cast<std::uint8_t>(unit & 0xff));
        data.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    for (char32_t code_point : unicode::decode_utf8(text)) {
        if (code_point >= 0x10000) {
            code_point -= 0x10000;
            put(static_cast<char16_t>(0xd800 + (code_point >> 10)));
            put(static_cast<char16_t>(0xdc00 + (code_point & 0x3ff)));
        } else {
            put(static_cast<char16_t>(code_point));
        }
    }
    put(0);
    return data;
}

std::string decode_utf16le(std::span<const std::uint8_t> data)
{
    std::string text;
    text.reserve(data.size() / 2);
    std::size_t count = data.size() / 2;
    auto unit_at = [&](std::size_t i) { return static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8)); };
    for (std::size_t i = 0; i < count; ++i) {
        char16_t unit = unit_at(i);
        bool high = unit >= 0xd800 && unit <= 0xdbff;
        bool low = unit >= 0xdc00 && unit <= 0xdfff;
        if (high && i + 1 < count) {
            char16_t next = unit_at(i + 1);
            if (next >= 0xdc00 && next <= 0xdfff) {
                unicode::append_utf8(text, 0x10000 + ((char32_t(unit) - 0xd800) << 10) + (char32_t(next) - 0xdc00));
                ++i;
                continue;
            }
        }
        unicode::append_utf8(text, (high || low) ? U'\uFFFD' : char32_t(unit));
    }
    return text;
}

}
