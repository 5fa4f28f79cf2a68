// The hive file is the registry only where there is no system registry.
#ifndef _WIN32

#include "platform/registry/hive_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/registry/saved_size_internal.h"

namespace horavanta::platform::registry::hive {

namespace {

// Any errno value that is not listed gives registry_io_failed.
SystemError error_from_errno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return { error_code::path_not_found };
    case EACCES:
    case EPERM:
    case EROFS:
        return { error_code::access_denied };
    case ENOSPC:
    case EDQUOT:
        return { error_code::disk_full };
    case EIO:
        return { error_code::write_fault };
    case EFBIG: // past the process's file size limit
        return { error_code::file_too_large };
    default:
        return { error_code::registry_io_failed };
    }
}

// Kinds that carry their own meaning map directly. Missing and System fall through to the errno
// value the failure carries.
SystemError error_from_file(const file::FileError& failure)
{
    switch (failure.kind) {
    case file::FileError::Kind::NotRegular:
        return { error_code::bad_file_type };
    case file::FileError::Kind::TooLarge:
        return { error_code::file_too_large };
    case file::FileError::Kind::Missing:
    case file::FileError::Kind::System:
        break;
    }
    return error_from_errno(failure.number);
}

// A hash of bytes that come in pieces, eight at a time whatever the pieces.
class Digester {
public:
    // Bytes gather in m_word until there are eight, and only then are they mixed in. So where the
    // pieces break does not change the hash: "abc" followed by "defghij" mixes "abcdefgh" and then
    // holds "ij", just as "abcdefghij" does in one piece.
    void add(std::string_view bytes)
    {
        m_size += bytes.size();
        while (!bytes.empty()) {
            std::size_t take = std::min(bytes.size(), sizeof m_word - m_filled);
            std::memcpy(m_word + m_filled, bytes.data(), take);
            m_filled += take;
            bytes.remove_prefix(take);
            if (m_filled == sizeof m_word) {
                mix();
                m_filled = 0;
            }
        }
    }

    // Pads the partial last word with zeros and mixes it, even when no bytes are left over. It
    // changes the state, so it is called once, after the last piece. The size is returned beside
    // the hash because the padding alone would make "a" and "a\0" hash alike.
    [[nodiscard]] FileDigest digest()
    {
        std::memset(m_word + m_filled, 0, sizeof m_word - m_filled);
        mix();
        return { m_size, m_hash };
    }

private:
    // Takes the eight gathered bytes as one word in host byte order.
    void mix()
    {
        std::uint64_t word = 0;
        std::memcpy(&word, m_word, sizeof word);
        m_hash = (m_hash ^ word) * 0x9e3779b97f4a7c15u;
        m_hash ^= m_hash >> 29;
    }

    char m_word[8] {};
    std::size_t m_filled { 0 };
    std::uint64_t m_size { 0 };
    std::uint64_t m_hash { 0x243f6a8885a308d3u };
};

}

// XDG_CONFIG_HOME counts only when it is an absolute path. Otherwise HOME is used, then the home
// folder of the user's password entry, and "/" last of all. For example, XDG_CONFIG_HOME="cfg"
// with HOME=/home/u gives /home/u/.config/horavanta/registry.reg.
std::string hive_path()
{
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0]) {
            const passwd* user = ::getpwuid(::getuid());
            home = user && user->pw_dir ? user->pw_dir : "/";
        }
        folder = fmt::format("{}/.config", home);
    }
    return folder + "/horavanta/registry.reg";
}

Result<std::optional<FileDigest>, ReadFailure> read_hive_file(
    const std::string& path, const std::function<void(const ByteSource&)>& read)
{
    auto opened = file::ReadableFile::open(path, MAX_HIVE_BYTES);
    if (opened.is_error()) {
        const file::FileError& failure = opened.error();
        // A missing file is no error. The result is an empty optional, and `read` is never called.
        if (failure.kind == file::FileError::Kind::Missing)
            return std::optional<FileDigest> {};
        // Only refusals carry their reason text on to the caller. Other failures give the bare
        // error.
        bool refused = failure.kind == file::FileError::Kind::NotRegular
            || failure.kind == file::FileError::Kind::TooLarge;
        return Error { ReadFailure { error_from_file(failure), refused ? failure.reason : std::string() } };
    }
    file::ReadableFile& hive = opened.value();
    Digester digester;
    SavedSize saved;
    std::optional<file::FileError> failure;
    // An 8-bit file takes more as a save writes it: one that could not be
    // written back is not read.
    const file::FileError too_large_saved { file::FileError::Kind::TooLarge, 0,
        fmt::format("it would be larger than {} as saved, in UTF-16", file::describe_size(MAX_HIVE_BYTES)) };
    // Once `failure` is set, every later call returns 0. The reader then sees an end of file, and
    // the draining loop below ends. Each piece goes into both the digest and the saved-size count,
    // and the read stops as soon as the text as saved would pass MAX_HIVE_BYTES.
    ByteSource source = [&](std::span<char> buffer) -> std::size_t {
        if (failure)
            return 0;
        auto count = hive.read(buffer);
        if (count.is_error()) {
            failure = std::move(count).error();
            return 0;
        }
        const std::string_view bytes(buffer.data(), count.value());
        digester.add(bytes);
        saved.add(bytes);
        if (saved.so_far() > MAX_HIVE_BYTES) {
            failure = too_large_saved;
            return 0;
        }
        return count.value();
    };
    read(source);
    // The digest covers what the reader left unread too.
    char rest[65536];
    while (source(rest) > 0) { }
    // Checks the total once more after the last piece, so a file that the check on each piece let
    // through is still refused when it would be too large as saved.
    if (!failure && saved.total() > MAX_HIVE_BYTES)
        failure = too_large_saved;
    if (failure) {
        // Only a size failure keeps its reason, the file layer's or too_large_saved's. A read
        // error gives the error alone.
        bool grown = failure->kind == file::FileError::Kind::TooLarge;
        return Error { ReadFailure { error_from_file(*failure), grown ? failure->reason : std::string() } };
    }
    return std::optional<FileDigest> { digester.digest() };
}

Result<std::optional<FileDigest>, SystemError> file_digest(const std::string& path)
{
    // A reader that takes nothing, so the draining loop in read_hive_file hashes every byte. The
    // refusal text is dropped.
    auto read = read_hive_file(path, [](const ByteSource&) { });
    if (read.is_error())
        return Error { read.error().error };
    return read.value();
}

Result<std::string, SystemError> follow_links(const std::string& path)
{
    std::string current = path;
    // As many links as the system itself follows before it gives up.
    for (int hop = 0; hop < 40; ++hop) {
        std::string target(PATH_MAX, '\0');
        ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) {
            // EINVAL means `current` is no link, and ENOENT that nothing is there yet. Either way
            // `current` is the answer.
            if (errno == EINVAL || errno == ENOENT)
                return current; // no link, or nothing there yet
            return Error { error_from_errno(errno) };
        }
        // readlink writes no terminating zero, so the string is cut to the length it returns.
        target.resize(static_cast<std::size_t>(length));
        current = target.starts_with('/') ? target : file::parent_folder(current) + "/" + target;
    }
    return Error { SystemError { error_code::path_not_found } };
}

Result<FileMode, SystemError> file_mode(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return FileMode {};
        return Error { error_from_errno(errno) };
    }
    // Keeps only the permission bits, dropping the file type.
    return FileMode { true, static_cast<std::uint32_t>(status.st_mode & 07777) };
}

bool owner_may_write(std::uint32_t permissions) { return (permissions & S_IWUSR) != 0; }

Status<SystemError> replace_file(const std::string& path, const std::function<void(const ByteSink&)>& produce,
    std::uint32_t permissions)
{
    auto made = file::TemporaryFile::make(path, permissions);
    if (made.is_error())
        return Error { error_from_file(made.error()) };
    file::TemporaryFile& temporary = made.value();
    Status<file::FileError> written = Ok {};
    std::uint64_t size = 0;
    // `produce` always runs to its end. After a write fails or the size passes the bound, further
    // pieces are still counted but not written, so `size` holds the whole text's length.
    produce([&](std::string_view bytes) {
        size += bytes.size();
        if (written && size <= MAX_HIVE_BYTES)
            written = temporary.write(bytes);
    });
    // A file that the next read would refuse is not written at all.
    if (size > MAX_HIVE_BYTES)
        return Error { SystemError { error_code::file_too_large } };
    // The rename over `path` happens only after every write succeeded. A text that is too large
    // has already returned, so the old file is never replaced by it.
    if (written)
        written = temporary.replace_target();
    if (written.is_error())
        return Error { error_from_file(written.error()) };
    return Ok {};
}

Result<std::string, SystemError> keep_damaged(const std::string& path)
{
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        std::string name = attempt == 1 ? path + ".damaged" : fmt::format("{}.damaged-{}", path, attempt);
        // RENAME_NOREPLACE makes the rename fail with EEXIST rather than overwrite a file. In that
        // case the next name is tried, from ".damaged" through ".damaged-1000". Any other error
        // stops at once.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
            return name;
        if (errno != EEXIST)
            return Error { error_from_errno(errno) };
    }
    return Error { SystemError { error_code::registry_io_failed } };
}

Result<HiveLock, SystemError> HiveLock::acquire(const std::string& target)
{
    // Keeps an existing lock file rather than truncating it, refuses a link, and creates a new one
    // readable by the user alone.
    auto opened = file::WritableFile::open(target + ".lock", file::Existing::Kept, file::Links::Refused, 0600);
    if (opened.is_error())
        return Error { error_from_file(opened.error()) };
    auto locked = opened.value().lock();
    if (locked.is_error())
        return Error { error_from_file(locked.error()) };
    // The open file moves into the HiveLock, so the lock lasts as long as that object does.
    return HiveLock(std::move(opened).value());
}

Status<SystemError> make_parent_folders(const std::string& path)
{
    std::string folder = file::parent_folder(path);
    // Creates each prefix in turn, starting after the leading slash. For example,
    // /home/u/.config/horavanta makes /home, /home/u, /home/u/.config and then the folder itself,
    // and EEXIST lets prefixes that are already there pass. New folders get mode 0700.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return Error { error_from_errno(errno) };
        if (slash == std::string::npos)
            break;
    }
    return Ok {};
}

}

#endif
