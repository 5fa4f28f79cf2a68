#pragma once

// The current user's registry (HKEY_CURRENT_USER): keys, and values kept as
// raw bytes with their type. Errors are Windows error codes on every system,
// so callers decide on the same numbers everywhere.
//
// On Windows this is the system registry. Elsewhere the user's hive is one
// text file in the registry editor's export format (see hive_format.h),
// read as the editor imports it: lines it cannot read are skipped with a
// warning of the target horavanta_platform::registry. Writes to a key are
// kept with the key and stored together when it is flushed or closed, so one
// key's changes land whole or not at all. Storing writes through a symbolic
// link, keeps the file's permission bits, and refuses (access_denied) to
// replace a file whose owner may not write it. A file that is no registry
// file at all reads as empty and is kept aside as "<file>.damaged" before a
// store replaces it. A file that is not a regular one of at most 16 MiB,
// counted as a store would write it (a pipe, a device, a folder, a larger
// file), is neither read nor replaced: opening a key gives bad_file_type
// or file_too_large, with one warning in the run.
//
// Key paths are relative to HKEY_CURRENT_USER, parts separated by "\"
// ("Software\Horavanta\Velmora"). Paths, value names and string values are
// UTF-8 here; names compare without regard to ASCII case, as on Windows.
// A key is used by one thread at a time.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace horavanta::platform::registry {

// The registry's value types, by their Windows numbers. Other numbers are
// kept and given back as they are.
enum class ValueType : std::uint32_t {
    None = 0,
    String = 1,         // REG_SZ: UTF-16LE with a terminating NUL
    ExpandString = 2,   // REG_EXPAND_SZ
    Binary = 3,         // REG_BINARY
    Dword = 4,          // REG_DWORD, little-endian
    DwordBigEndian = 5, // REG_DWORD_BIG_ENDIAN
    Link = 6,           // REG_LINK
    MultiString = 7,    // REG_MULTI_SZ: NUL-ended strings, then one more NUL
    Qword = 11,         // REG_QWORD
};

// A Windows error code (winerror.h numbering).
struct SystemError {
    std::uint32_t code { 0 };

    bool operator==(const SystemError&) const = default;
};

// The codes this layer gives itself; the Windows backend passes the system's
// codes on unchanged.
namespace error_code {
inline constexpr std::uint32_t file_not_found = 2;
inline constexpr std::uint32_t path_not_found = 3;
inline constexpr std::uint32_t access_denied = 5;
inline constexpr std::uint32_t write_fault = 29;
inline constexpr std::uint32_t invalid_drive = 15;
inline constexpr std::uint32_t bad_net_path = 53;
inline constexpr std::uint32_t bad_net_name = 67;
inline constexpr std::uint32_t invalid_parameter = 87;
inline constexpr std::uint32_t disk_full = 112;
inline constexpr std::uint32_t bad_file_type = 222;
inline constexpr std::uint32_t file_too_large = 223;
inline constexpr std::uint32_t more_data = 234;
inline constexpr std::uint32_t registry_corrupt = 1009;
inline constexpr std::uint32_t registry_io_failed = 1016;
}

// True for the codes that mean that nothing was found: 2, 3, 15, 53 and 67.
[[nodiscard]] bool means_not_found(SystemError error);

// A sentence naming the error and its code, such as
// "The system cannot find the file specified (error 2)".
[[nodiscard]] std::string describe_error(SystemError error);

// An open key; closing it (destruction) stores what was written and not yet
// flushed. Move-only.
class Key {
public:
    // What the backend keeps for an open key.
    struct State;

    explicit Key(std::unique_ptr<State> state);
    Key(Key&& other) noexcept;
    Key& operator=(Key&& other) noexcept;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key();

    // For the backend.
    [[nodiscard]] State& state() const { return *m_state; }

private:
    std::unique_ptr<State> m_state;
};

// Opens an existing key for reading (RegOpenKeyExW, KEY_READ). A key that
// does not exist gives file_not_found.
[[nodiscard]] Result<Key, SystemError> open_key(std::string_view path);

// Opens a key for reading and writing, creating it and its parents when they
// are missing (RegCreateKeyExW, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS).
[[nodiscard]] Result<Key, SystemError> create_key(std::string_view path);

// What a query found: the value's type and the size of its data in bytes.
// When `needs_more_room` is false the data are in the first `size` bytes of
// the buffer; when it is true the buffer was too small, nothing was read, and
// `size` is the room the data need (RegQueryValueExW's ERROR_MORE_DATA).
struct ValueInfo {
    ValueType type { ValueType::None };
    std::uint32_t size { 0 };
    bool needs_more_room { false };
};

// Reads the value `name` ("" is the key's default value) into `buffer`. A
// missing value gives file_not_found.
[[nodiscard]] Result<ValueInfo, SystemError> query_value(const Key& key, std::string_view name,
    std::span<std::uint8_t> buffer);

// Writes a value of any type with the bytes given (RegSetValueExW). A key
// opened for reading only gives access_denied.
[[nodiscard]] Status<SystemError> set_value(const Key& key, std::string_view name, ValueType type,
    std::span<const std::uint8_t> data);

// A REG_DWORD of four little-endian bytes.
[[nodiscard]] Status<SystemError> set_dword(const Key& key, std::string_view name, std::uint32_t value);

// A REG_SZ of `text` (UTF-8) as UTF-16LE with its terminating NUL.
[[nodiscard]] Status<SystemError> set_string(const Key& key, std::string_view name, std::string_view text);

// Removes a value (RegDeleteValueW); a missing value gives file_not_found.
[[nodiscard]] Status<SystemError> delete_value(const Key& key, std::string_view name);

// Stores what was written to the key so far and reports whether that
// worked (RegFlushKey).
[[nodiscard]] Status<SystemError> flush_key(const Key& key);

// ---- UTF-16 for string values --------------------------------------------

// UTF-16LE bytes of `text` followed by one NUL unit; malformed UTF-8 is
// written as U+FFFD.
[[nodiscard]] std::vector<std::uint8_t> string_value_data(std::string_view text);

// The four little-endian bytes of a REG_DWORD.
[[nodiscard]] std::vector<std::uint8_t> dword_value_data(std::uint32_t value);

// Appends the UTF-16LE bytes of `text`, without a NUL; malformed UTF-8 is
// written as U+FFFD.
void append_utf16le(std::vector<std::uint8_t>& out, std::string_view text);
void append_utf16le(std::string& out, std::string_view text);

// UTF-8 of UTF-16LE bytes, every unit kept (NULs too); an unpaired surrogate
// becomes U+FFFD and an odd last byte is dropped.
[[nodiscard]] std::string decode_utf16le(std::span<const std::uint8_t> data);

}
