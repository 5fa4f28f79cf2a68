#include "platform/file/file.h"
#include "platform/file/file_internal.h"

#include <windows.h>

#include <optional>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "platform/win32/wide.h"

namespace horavanta::platform::file {

namespace {

HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t number_of(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

FileError system_error(DWORD code)
{
    bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    return { missing ? FileError::Kind::Missing : FileError::Kind::System, static_cast<int>(code),
        win32::error_text(code) };
}

FileError last_error() { return system_error(GetLastError()); }

// Devices and pipes are refused before they are opened, since opening one
// already acts; folders cannot be opened as files here. What took a name
// that looked harmless still tells its kind once open.
std::optional<FileError> refusal_by_name(const std::string& path, const std::wstring& wide)
{
    if (auto device = windows_device_refusal(path))
        return device;
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FileError { FileError::Kind::NotRegular, 0, "it is a folder, not a regular file" };
    return std::nullopt;
}

std::optional<FileError> refusal(HANDLE handle)
{
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: return std::nullopt;
    case FILE_TYPE_PIPE: return not_regular("it is a named pipe, not a regular file");
    case FILE_TYPE_CHAR: return not_regular("it is a character device, not a regular file");
    default: return not_regular("it is not a regular file");
    }
}

struct Handle {
    explicit Handle(HANDLE opened)
        : handle(opened)
    {
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    HANDLE release() { return std::exchange(handle, INVALID_HANDLE_VALUE); }

    HANDLE handle { INVALID_HANDLE_VALUE };
};

Status<FileError> write_all(HANDLE handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), piece, &written, nullptr))
            return Error { last_error() };
        bytes.remove_prefix(written);
    }
    return Ok {};
}

void close(std::intptr_t& handle) { close_handle(std::exchange(handle, no_handle)); }

}

void close_handle(std::intptr_t handle)
{
    if (handle != no_handle)
        CloseHandle(handle_of(handle));
}

Result<std::size_t, FileError> read_some(std::intptr_t handle, std::span<char> buffer)
{
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    DWORD count = 0;
    if (!ReadFile(handle_of(handle), buffer.data(), wanted, &count, nullptr))
        return Error { last_error() };
    return static_cast<std::size_t>(count);
}

Result<ReadableFile, FileError> ReadableFile::open(const std::string& path, std::uint64_t max_bytes)
{
    std::wstring wide = win32::to_wide(path);
    if (auto refused = refusal_by_name(path, wide))
        return Error { std::move(*refused) };
    Handle file { CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr) };
    if (file.handle == INVALID_HANDLE_VALUE)
        return Error { last_error() };
    if (auto refused = refusal(file.handle))
        return Error { std::move(*refused) };
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file.handle, &size))
        return Error { last_error() };
    if (static_cast<std::uint64_t>(size.QuadPart) > max_bytes)
        return Error { too_large(max_bytes, static_cast<std::uint64_t>(size.QuadPart)) };
    return ReadableFile(number_of(file.release()), static_cast<std::uint64_t>(size.QuadPart), max_bytes);
}

Result<WritableFile, FileError> WritableFile::open(
    const std::string& path, Existing existing, Links links, std::uint32_t)
{
    std::wstring wide = win32::to_wide(path);
    if (auto refused = refusal_by_name(path, wide))
        return Error { std::move(*refused) };
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (links == Links::Refused)
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    Handle file { CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS, flags, nullptr) };
    if (file.handle == INVALID_HANDLE_VALUE)
        return Error { last_error() };
    if (auto refused = refusal(file.handle))
        return Error { std::move(*refused) };
    if (links == Links::Refused) {
        BY_HANDLE_FILE_INFORMATION information {};
        if (GetFileInformationByHandle(file.handle, &information)
            && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return Error { symbolic_link() };
    }
    if (existing == Existing::Emptied && !SetEndOfFile(file.handle))
        return Error { last_error() };
    return WritableFile(number_of(file.release()));
}

Status<FileError> WritableFile::write(std::string_view bytes) const { return write_all(handle_of(m_handle), bytes); }

Status<FileError> WritableFile::lock()
{
    OVERLAPPED whole {};
    if (!LockFileEx(handle_of(m_handle), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
        return Error { last_error() };
    return Ok {};
}

Result<TemporaryFile, FileError> TemporaryFile::make(const std::string& target, std::uint32_t)
{
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // "NUL.tmp-abc123" would be the device too.
    if (auto device = windows_device_refusal(target))
        return Error { std::move(*device) };
    std::random_device source;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = target + ".tmp-";
        for (int i = 0; i < 6; ++i)
            path += letters[source() % letters.size()];
        // CREATE_NEW fails for any name that is there, a link too.
        HANDLE made = CreateFileW(win32::to_wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (made != INVALID_HANDLE_VALUE)
            return TemporaryFile(number_of(made), std::move(path), target);
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return Error { last_error() };
    }
    return Error { system_error(ERROR_FILE_EXISTS) };
}

TemporaryFile::~TemporaryFile()
{
    close(m_handle);
    if (!m_path.empty())
        DeleteFileW(win32::to_wide(m_path).c_str());
}

Status<FileError> TemporaryFile::write(std::string_view bytes) { return write_all(handle_of(m_handle), bytes); }

Status<FileError> TemporaryFile::replace_target()
{
    Status<FileError> done = Ok {};
    if (!FlushFileBuffers(handle_of(m_handle)))
        done = Error { last_error() };
    close(m_handle);
    if (done
        && !MoveFileExW(win32::to_wide(m_path).c_str(), win32::to_wide(m_target).c_str(),
            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        done = Error { last_error() };
    if (done)
        m_path.clear();
    return done;
}

}
