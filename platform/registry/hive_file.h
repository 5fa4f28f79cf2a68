#pragma once

// The user's hive where there is no system registry: one text file in the
// format the Windows registry editor exports, so that it can be read and
// carried over by hand:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Horavanta\Velmora]
//   "size"=dword:0000005a
//   "color"="#00ff00"
//   "path"=hex(2):25,00,00,00
//
// Written as UTF-8; read as UTF-8 (with or without a byte-order mark) or as
// UTF-16LE with its mark, with LF or CRLF line ends. Every value keeps its
// bytes and type exactly; strings that the quoted form cannot carry whole are
// written as hex(1):.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/registry/registry.h"

namespace horavanta::platform::registry::hive {

inline constexpr std::string_view HEADER = "Windows Registry Editor Version 5.00";
inline constexpr std::string_view CURRENT_USER = "HKEY_CURRENT_USER";

struct Value {
    std::string name; // "" for the default value, written "@"
    ValueType type { ValueType::None };
    std::vector<std::uint8_t> data;

    bool operator==(const Value&) const = default;
};

struct KeySection {
    std::string path; // from the root: "HKEY_CURRENT_USER\Software\..."
    std::vector<Value> values;

    bool operator==(const KeySection&) const = default;
};

// Keys and values in file order.
struct Hive {
    std::vector<KeySection> keys;

    bool operator==(const Hive&) const = default;
};

// Fails with a text naming the first bad line.
[[nodiscard]] Result<Hive> parse_hive(std::string_view text);

[[nodiscard]] std::string format_hive(const Hive& hive);

// Names compare without regard to ASCII case.
[[nodiscard]] bool same_name(std::string_view a, std::string_view b);
[[nodiscard]] KeySection* find_key(Hive& hive, std::string_view path);
[[nodiscard]] Value* find_value(KeySection& key, std::string_view name);

// The hive file: $XDG_CONFIG_HOME/horavanta/registry.reg, or
// ~/.config/horavanta/registry.reg when that variable is unset or not an
// absolute path. Tests point XDG_CONFIG_HOME at a folder of their own.
[[nodiscard]] std::string hive_path();

// The file's text; nothing when there is no file.
[[nodiscard]] Result<std::optional<std::string>, SystemError> read_hive_file(const std::string& path);

// The two steps of replacing the file: the new text goes to `path` + ".tmp",
// written and flushed to the disk; only then is it renamed over `path`, so
// the old file stays whole until the new one is complete.
[[nodiscard]] Status<SystemError> write_temporary(const std::string& path, std::string_view text);
[[nodiscard]] Status<SystemError> replace_with_temporary(const std::string& path);

// Renames a file that could not be parsed to `path` + ".damaged" (or
// ".damaged-2" and so on when that exists) so nothing overwrites it. Gives
// the new name.
[[nodiscard]] Result<std::string, SystemError> keep_damaged(const std::string& path);

// Holds `path` + ".lock" locked, so that one process at a time reads,
// changes and replaces the hive. Waits for other holders.
class HiveLock {
public:
    [[nodiscard]] static Result<HiveLock, SystemError> acquire(const std::string& path);
    HiveLock(HiveLock&& other) noexcept;
    HiveLock& operator=(HiveLock&&) = delete;
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    ~HiveLock();

private:
    explicit HiveLock(int fd)
        : m_fd(fd)
    {
    }

    int m_fd { -1 };
};

// Creates the folders of `path` that are missing.
[[nodiscard]] Status<SystemError> make_parent_folders(const std::string& path);

}
