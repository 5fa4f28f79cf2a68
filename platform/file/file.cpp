#include "platform/file/file.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/file/file_internal.h"

namespace horavanta::platform::file {

std::string describe_size(std::uint64_t bytes)
{
    constexpr std::uint64_t mebibyte = std::uint64_t { 1 } << 20;
    if (bytes % mebibyte == 0)
        return fmt::format("{} MiB", bytes / mebibyte);
    return fmt::format("{} bytes", bytes);
}

FileError too_large(std::uint64_t max_bytes, std::optional<std::uint64_t> size)
{
    std::string reason = fmt::format("it is larger than {}", describe_size(max_bytes));
    if (size)
        reason += fmt::format(" ({} bytes)", *size);
    return { FileError::Kind::TooLarge, 0, std::move(reason) };
}

FileError not_regular(std::string reason) { return { FileError::Kind::NotRegular, 0, std::move(reason) }; }

FileError symbolic_link() { return not_regular("it is a symbolic link, not a regular file"); }

std::string parent_folder(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

Result<std::string, FileError> read_regular_file(const std::string& path, std::uint64_t max_bytes)
{
    ReadableFile file = HV_TRY(ReadableFile::open(path, max_bytes));
    // The size is a first guess: the file may grow or shrink while it is
    // read, and the files of /proc say 0. One byte of room past the bound
    // tells a file that grew.
    std::string text;
    text.resize(static_cast<std::size_t>(file.size_when_opened()) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == text.size())
            text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(text.size() * 2, max_bytes + 1)));
        std::size_t count = HV_TRY(file.read(std::span(text.data() + filled, text.size() - filled)));
        if (count == 0)
            break;
        filled += count;
    }
    text.resize(filled);
    return text;
}

}
