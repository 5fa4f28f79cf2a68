#pragma once

// The user's hive where there is no system registry: one file in the
// format the Windows registry editor exports (see hive_format.h), so that it
// can be read and carried over by hand. These are its file operations.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/result.h"
#include "platform/file/file.h"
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

// The largest hive that is read or written: far above any settings file
// (one face's key takes under a kilobyte), while the settings dialog, which
// holds the whole hive to save it, stays within some hundreds of megabytes.
// It bounds the file's bytes and its text as a save writes it (UTF-16LE
// after a mark, CRLF line ends), the same measure for the reader and the
// writer: a REGEDIT4 or UTF-8 file of ASCII text is so read up to about 8
// MiB, and a file that is read, in the editor's form, can be saved back
// unless the save adds to it.
inline constexpr std::uint64_t MAX_HIVE_BYTES = std::uint64_t { 16 } << 20;

// Why the file could not be read: the error the registry reports and, for
// a file that is not read at all because it is no regular file of at most
// MAX_HIVE_BYTES (a pipe, a device, a folder), the reason ("it is a named
// pipe, not a regular file"); empty for other failures.
struct ReadFailure {
    SystemError error;
    std::string refusal;
};

// Reads the file piece by piece: `read` gets a source of its bytes and may
// pull them all or stop. Gives the digest of the whole file, or nothing when
// there is no file (`read` is then not called). A large hive so never has
// to be held whole. The file is opened without waiting for anyone; one
// that is refused gives bad_file_type, or file_too_large for its size
// (also when it grows past MAX_HIVE_BYTES while it is read, or when its
// text would be larger as saved: "it would be larger than 16 MiB as
// saved, in UTF-16").
[[nodiscard]] Result<std::optional<FileDigest>, ReadFailure> read_hive_file(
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

// Replaces the file at `path` with the text that `produce` makes, handing
// its pieces in order to the sink it is given: the text goes to a
// temporary file made fresh beside it (never one that is there already,
// nor a link), with the permission bits given, written and flushed to the
// disk; only then is it renamed over `path`, so the old file stays whole
// until the new one is complete. A text larger than MAX_HIVE_BYTES, which
// no read would take, is not written (file_too_large).
using ByteSink = std::function<void(std::string_view bytes)>;
[[nodiscard]] Status<SystemError> replace_file(const std::string& path,
    const std::function<void(const ByteSink&)>& produce, std::uint32_t permissions = NEW_FILE_PERMISSIONS);

// Renames a file that could not be parsed to `path` + ".damaged" (or
// ".damaged-2" and so on when that exists) so nothing overwrites it. Gives
// the new name.
[[nodiscard]] Result<std::string, SystemError> keep_damaged(const std::string& path);

// Holds `target` + ".lock" locked, so that one process at a time reads,
// changes and replaces the hive. `target` is the hive once links are
// followed (follow_links), so that every link to one file takes one lock.
// Waits for other holders. The lock file is ours alone: a link, a pipe or
// a device of that name is refused (bad_file_type).
class HiveLock {
public:
    [[nodiscard]] static Result<HiveLock, SystemError> acquire(const std::string& target);

private:
    explicit HiveLock(platform::file::WritableFile file)
        : m_file(std::move(file))
    {
    }

    platform::file::WritableFile m_file; // closing it releases the lock
};

// Creates the folders of `path` that are missing.
[[nodiscard]] Status<SystemError> make_parent_folders(const std::string& path);

}
