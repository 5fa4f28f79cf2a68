/*
 * Implements the registry layer on the Win32 API, with every path resolved under
 * HKEY_CURRENT_USER. A Key owns one HKEY inside a heap-allocated State and closes it when the Key
 * is destroyed or assigned over. Each operation first rejects names that contain a NUL, then
 * converts the name to UTF-16 and calls the matching Reg*W function. A failing LSTATUS becomes a
 * SystemError carrying the same number, so callers see the system's own codes.
 */
#include "platform/registry/registry.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace horavanta::platform::registry {

// The handle lives behind a pointer so that a moved-from Key has no State at all, and only a Key
// that still has one closes a handle.
struct Key::State {
    HKEY handle { nullptr };
};

namespace {

using win32::to_wide;

// The API reads names up to their first NUL, so a name with one inside would
// silently address another value.
bool valid_name(std::string_view name) { return name.find('\0') == std::string_view::npos; }

constexpr SystemError invalid_parameter { error_code::invalid_parameter };

// Every non-success status is passed on as its own number, without mapping it to anything else.
Status<SystemError> status_of(LSTATUS status)
{
    if (status != ERROR_SUCCESS)
        return Error { SystemError { static_cast<std::uint32_t>(status) } };
    return Ok {};
}

// A Key is built only on success, so every Key in existence holds a handle the system actually
// opened.
Result<Key, SystemError> key_of(LSTATUS status, HKEY handle)
{
    if (status != ERROR_SUCCESS)
        return Error { SystemError { static_cast<std::uint32_t>(status) } };
    auto state = std::make_unique<Key::State>();
    state->handle = handle;
    return Key(std::move(state));
}

}

Key::Key(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

// The defaulted move leaves other.m_state null, so the handle is closed exactly once.
Key::Key(Key&& other) noexcept = default;

// The handle this Key already holds has to be closed before the other one is taken over, or it
// would leak.
Key& Key::operator=(Key&& other) noexcept
{
    if (this != &other) {
        if (m_state)
            RegCloseKey(m_state->handle);
        m_state = std::move(other.m_state);
    }
    return *this;
}

Key::~Key()
{
    if (m_state)
        RegCloseKey(m_state->handle);
}

Result<Key, SystemError> open_key(std::string_view path)
{
    if (!valid_name(path))
        return Error { invalid_parameter };
    HKEY handle = nullptr;
    // KEY_READ only, so any write through the returned Key fails with access_denied.
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, to_wide(path).c_str(), 0, KEY_READ, &handle);
    return key_of(status, handle);
}

Result<Key, SystemError> create_key(std::string_view path)
{
    if (!valid_name(path))
        return Error { invalid_parameter };
    HKEY handle = nullptr;
    // Opens the key if it already exists, and otherwise creates it together with any missing
    // parents, with full access. REG_OPTION_NON_VOLATILE keeps the key after the hive is unloaded.
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, to_wide(path).c_str(), 0, nullptr,
        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
    return key_of(status, handle);
}

Result<ValueInfo, SystemError> query_value(const Key& key, std::string_view name, std::span<std::uint8_t> buffer)
{
    if (!valid_name(name))
        return Error { invalid_parameter };
    DWORD type = REG_NONE;
    // The span size is clamped before the narrowing cast: a span of 2^32 + 8 bytes would otherwise
    // be passed as 8. On return, size holds the value's real length.
    DWORD size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
    // With no buffer at all the API answers success and the size, not
    // ERROR_MORE_DATA; a 0-byte view of a real array keeps the answer uniform.
    std::uint8_t none[1];
    BYTE* data = buffer.empty() ? none : buffer.data();
    LSTATUS status = RegQueryValueExW(key.state().handle, to_wide(name).c_str(), nullptr, &type, data, &size);
    // Running out of room is reported as success with needs_more_room set and the required size,
    // so the caller can resize the buffer and query again.
    if (status == ERROR_MORE_DATA)
        return ValueInfo { static_cast<ValueType>(type), size, true };
    if (status != ERROR_SUCCESS)
        return Error { SystemError { static_cast<std::uint32_t>(status) } };
    return ValueInfo { static_cast<ValueType>(type), size, false };
}

Status<SystemError> set_value(const Key& key, std::string_view name, ValueType type,
    std::span<const std::uint8_t> data)
{
    // Sizes above MAXDWORD are rejected, since the length is passed to the API as a DWORD.
    if (!valid_name(name) || data.size() > MAXDWORD)
        return Error { invalid_parameter };
    return status_of(RegSetValueExW(key.state().handle, to_wide(name).c_str(), 0, static_cast<DWORD>(type),
        data.data(), static_cast<DWORD>(data.size())));
}

Status<SystemError> delete_value(const Key& key, std::string_view name)
{
    if (!valid_name(name))
        return Error { invalid_parameter };
    return status_of(RegDeleteValueW(key.state().handle, to_wide(name).c_str()));
}

Status<SystemError> flush_key(const Key& key) { return status_of(RegFlushKey(key.state().handle)); }

}
