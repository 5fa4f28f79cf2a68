#pragma once

// The user's hive where there is no system registry: one file in the
// format the Windows registry editor exports (see hive_format.h), so that it
// can be read and carried over by hand. These are its file operations.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/registry/hive_format.h"
#include "platform/registry/registry.h"

namespace horavanta::platform::registry::hive {

// The hive file: $XDG_CONFIG_HOME/horavanta/registry.reg, or
// ~/.config/horavanta/registry.reg when that variable is unset or not an
// absolute path. Tests point XDG_CONFIG_HOME at a folder of their own.
[[nodiscard]] std::string hive_path();

// What tells whether a file changed since it was read: its size and a
// 64-bit hash of its bytes.
struct FileDigest {
    std::uint64_t size { 0 };
    std::uint64_t hash { 0 };

    bool operator==(const FileDigest&) const = default;
};

// Reads the file piece by piece: `read` gets a source of its bytes and may
// pull them all or stop. Gives the digest of the whole file, or nothing when
// there is no file (`read` is then not called). A large hive so never has
// to be held whole.
[[nodiscard]] Result<std::optional<FileDigest>, SystemError> read_hive_file(
    const std::string& path, const std::function<void(const ByteSource&)>& read);

// The digest of the file as it is now; nothing when there is no file.
[[nodiscard]] Result<std::optional<FileDigest>, SystemError> file_digest(const std::string& path);

// The file that `path` stands for once symbolic links are followed, so that
// a save replaces the link's target and the link stays; `path` itself when
// it is no link. The file need not exist. A loop of links gives
// path_not_found.
[[nodiscard]] Result<std::string, SystemError> follow_links(const std::string& path);

// Whether the file is there, and its permission bits.
struct FileMode {
    bool exists { false };
    std::uint32_t permissions { 0 }; // mode & 07777 of an existing file
};

[[nodiscard]] Result<FileMode, SystemError> file_mode(const std::string& path);

// Whether the bits let the file's owner write it: a file without that right
// is not replaced, by root neither.
[[nodiscard]] bool owner_may_write(std::uint32_t permissions);

// A new hive file is the user's alone.
inline constexpr std::uint32_t NEW_FILE_PERMISSIONS = 0600;

// The two steps of replacing the file: the new text goes to `path` + ".tmp"
// with the permission bits given, written and flushed to the disk; only then
// is it renamed over `path`, so the old file stays whole until the new one
// is complete.
[[nodiscard]] Status<SystemError> write_temporary(const std::string& path, std::string_view text,
    std::uint32_t permissions = NEW_FILE_PERMISSIONS);

// The same with the text made as it is written: `produce` hands its pieces
// in order to the sink it is given.
using ByteSink = std::function<void(std::string_view bytes)>;
[[nodiscard]] Status<SystemError> write_temporary(const std::string& path,
    const std::function<void(const ByteSink&)>& produce, std::uint32_t permissions = NEW_FILE_PERMISSIONS);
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
