#pragma once

// The rules by which the program reads and writes files. Every file it
// touches is outside input, whatever its name says: the path may name a
// pipe that never delivers, a device that never ends or swallows what is
// written, a file of any size, or a link planted where a file of ours will
// be made. So:
//   - a file is read only when it is regular and within a size that the
//     caller gives, opened without blocking;
//   - a file is written only when it is regular or new, opened without
//     blocking;
//   - a file is replaced through a temporary file made fresh beside it,
//     never through one that is already there.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace horavanta::platform::file {

// Why a file was not read or written.
struct FileError {
    enum class Kind : std::uint8_t {
        Missing,    // nothing of that name (ENOENT)
        System,     // the system refused, for the reason `number` gives
        NotRegular, // a folder, a pipe, a device, a socket, or a link where none is followed
        TooLarge,   // larger than the caller's bound
    };
    Kind kind { Kind::System };
    // The system's error number (errno; GetLastError's code on Windows);
    // 0 for a file refused for its kind or size.
    int number { 0 };
    // The reason alone: the system's error text ("Permission denied", "Is a
    // directory"), "it is a named pipe, not a regular file" (likewise a
    // character device, a block device, a socket, a symbolic link), or "it
    // is larger than 64 MiB (67108865 bytes)".
    std::string reason;
};

// A regular file open for reading. Move-only; closing it is destruction.
class ReadableFile {
public:
    // Opens `path` for reading when it is a regular file of at most
    // `max_bytes`. The kind is checked by name before the file is opened,
    // since opening some devices already acts (a watchdog starts, a tape
    // rewinds), and again on the open file, in case the path was replaced
    // in between; opening does not wait for a pipe's writer.
    [[nodiscard]] static Result<ReadableFile, FileError> open(const std::string& path, std::uint64_t max_bytes);

    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&& other) noexcept;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    ~ReadableFile();

    // Fills `buffer` with the next bytes and gives their count; 0 at the
    // end. The size found at opening is not trusted: a file that has grown
    // past the bound since fails ("it is larger than 64 MiB").
    [[nodiscard]] Result<std::size_t, FileError> read(std::span<char> buffer);

    // The size when the file was opened (0 for the files of /proc, which
    // have text all the same).
    [[nodiscard]] std::uint64_t size_when_opened() const { return m_size; }

private:
    ReadableFile(std::intptr_t handle, std::uint64_t size, std::uint64_t max_bytes);

    std::intptr_t m_handle { -1 };
    std::uint64_t m_size { 0 };
    std::uint64_t m_max_bytes { 0 };
    std::uint64_t m_read { 0 };
};

// The whole text of a regular file of at most `max_bytes`, opened as
// ReadableFile::open opens it.
[[nodiscard]] Result<std::string, FileError> read_regular_file(const std::string& path, std::uint64_t max_bytes);

// What becomes of a file that is there when it is opened for writing.
enum class Existing : std::uint8_t {
    Emptied, // written anew, as a log at each start
    Kept,    // left as it is, as a lock file
};

// Whether the path may be a symbolic link.
enum class Links : std::uint8_t {
    Followed, // a path the user chose: the file it names is written
    Refused,  // a file of our own, which is never a link
};

// A regular file open for writing. Move-only; closing it is destruction.
class WritableFile {
public:
    // Opens `path` for writing when it is a regular file, or creates it
    // with `new_permissions` (less the umask) when nothing is there. A pipe,
    // a device or a folder is refused before anything is written, and
    // opening never waits for a pipe's reader.
    [[nodiscard]] static Result<WritableFile, FileError> open(
        const std::string& path, Existing existing, Links links, std::uint32_t new_permissions);

    WritableFile(WritableFile&& other) noexcept;
    WritableFile& operator=(WritableFile&& other) noexcept;
    WritableFile(const WritableFile&) = delete;
    WritableFile& operator=(const WritableFile&) = delete;
    ~WritableFile();

    // Writes all of `bytes`, or fails with the system's error (a full disk,
    // a file past the process's size limit).
    [[nodiscard]] Status<FileError> write(std::string_view bytes) const;

    // Holds the whole file locked against other holders, waiting for them,
    // until it is closed. Advisory: it keeps out only those who lock too.
    [[nodiscard]] Status<FileError> lock();

private:
    explicit WritableFile(std::intptr_t handle);

    std::intptr_t m_handle { -1 };
};

// A file made fresh beside the one it is to replace, which stays whole
// until the new text is complete: written, flushed to the disk, and only
// then renamed over its target. Move-only; a temporary file that has not
// replaced its target is removed when it is destroyed.
class TemporaryFile {
public:
    // Makes "<target>.tmp-XXXXXX" in the target's folder, a name that
    // nothing had (never an existing file or link of any name), with
    // exactly `permissions` (the umask takes nothing from them; ignored on
    // Windows).
    [[nodiscard]] static Result<TemporaryFile, FileError> make(const std::string& target, std::uint32_t permissions);

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    [[nodiscard]] const std::string& path() const { return m_path; }

    // Writes all of `bytes`.
    [[nodiscard]] Status<FileError> write(std::string_view bytes);

    // Flushes the file to the disk and renames it over `target` (the name
    // that the file was made for), so that the target is the old file or
    // the new one whole, also after a crash. The temporary is gone after
    // this, replaced or not.
    [[nodiscard]] Status<FileError> replace_target();

private:
    TemporaryFile(std::intptr_t handle, std::string path, std::string target);

    std::intptr_t m_handle { -1 };
    std::string m_path;
    std::string m_target;
};

// "64 MiB", or a count of bytes when the bound is no whole number of MiB.
[[nodiscard]] std::string describe_size(std::uint64_t bytes);

// The folder of a path whose parts are parted by '/': "." for a bare name,
// "/" for a name in the root.
[[nodiscard]] std::string parent_folder(const std::string& path);

}
