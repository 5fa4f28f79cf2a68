// The registry over the hive file, where there is no system registry.
#ifndef _WIN32

#include <algorithm>
#include <cstring>

#include "platform/registry/hive_file.h"
#include "platform/registry/registry.h"

namespace horavanta::platform::registry {

// A snapshot of the key's values, and the writes to it that are not yet in
// the file. Writes are replayed on a fresh read of the file when stored, so
// changes that other processes made meanwhile to other keys and values stay.
struct Key::State {
    std::string path;
    bool writable { false };
    std::vector<hive::Value> values;
    struct Change {
        std::string name;
        std::optional<hive::Value> value; // nothing: delete
    };
    std::vector<Change> pending;
    // A created key that the file does not hold yet: it is stored even
    // without values, as a created key exists on Windows.
    bool unstored { false };
};

namespace {

constexpr SystemError not_found { error_code::file_not_found };

bool valid_name(std::string_view name) { return name.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos; }

std::string full_path(std::string_view path)
{
    std::string full(hive::CURRENT_USER);
    if (!path.empty()) {
        full += '\\';
        full += path;
    }
    return full;
}

bool is_key_or_ancestor(std::string_view path, std::string_view candidate)
{
    return hive::same_name(candidate, path)
        || (candidate.size() > path.size() && candidate[path.size()] == '\\'
            && hive::same_name(candidate.substr(0, path.size()), path));
}

// The file's hive; a file that does not parse counts as damaged.
Result<hive::Hive, SystemError> load_hive(const std::string& file)
{
    auto text = HV_TRY(hive::read_hive_file(file));
    if (!text)
        return hive::Hive {};
    auto parsed = hive::parse_hive(*text);
    if (!parsed)
        return Error { SystemError { error_code::registry_corrupt } };
    return std::move(parsed).value();
}

hive::KeySection& ensure_key(hive::Hive& hive, std::string_view path)
{
    if (hive::KeySection* key = hive::find_key(hive, path))
        return *key;
    // Parents below the root get sections of their own, as in an export of
    // the registry.
    for (std::size_t slash = path.find('\\', hive::CURRENT_USER.size() + 1); slash != std::string_view::npos;
         slash = path.find('\\', slash + 1)) {
        std::string_view parent = path.substr(0, slash);
        if (!hive::find_key(hive, parent))
            hive.keys.push_back(hive::KeySection { std::string(parent), {} });
    }
    hive.keys.push_back(hive::KeySection { std::string(path), {} });
    return hive.keys.back();
}

Status<SystemError> commit(Key::State& state)
{
    if (state.pending.empty() && !state.unstored)
        return Ok {};
    std::string file = hive::hive_path();
    HV_TRY(hive::make_parent_folders(file));
    auto lock = HV_TRY(hive::HiveLock::acquire(file));
    auto loaded = load_hive(file);
    hive::Hive hive;
    if (loaded) {
        hive = std::move(loaded).value();
    } else if (loaded.error().code == error_code::registry_corrupt) {
        // Never overwrite what cannot be read: it may be a hand edit gone
        // wrong that the user wants back.
        HV_TRY(hive::keep_damaged(file));
    } else {
        return Error { loaded.error() };
    }
    hive::KeySection& key = ensure_key(hive, state.path);
    for (auto& change : state.pending) {
        if (change.value) {
            if (hive::Value* existing = hive::find_value(key, change.name))
                *existing = *change.value;
            else
                key.values.push_back(*change.value);
        } else {
            std::erase_if(key.values, [&](const hive::Value& value) { return hive::same_name(value.name, change.name); });
        }
    }
    HV_TRY(hive::write_temporary(file, hive::format_hive(hive)));
    HV_TRY(hive::replace_with_temporary(file));
    state.pending.clear();
    state.unstored = false;
    return Ok {};
}

Result<Key, SystemError> open(std::string_view path, bool create)
{
    if (!valid_name(path))
        return Error { SystemError { error_code::invalid_parameter } };
    auto state = std::make_unique<Key::State>();
    state->path = full_path(path);
    state->writable = create;
    auto loaded = load_hive(hive::hive_path());
    if (!loaded) {
        // A damaged file is set aside when the key is stored; until then the
        // key reads as empty.
        if (!create || loaded.error().code != error_code::registry_corrupt)
            return Error { loaded.error() };
        state->unstored = true;
        return Key(std::move(state));
    }
    hive::Hive& hive = loaded.value();
    if (hive::KeySection* key = hive::find_key(hive, state->path)) {
        state->values = key->values;
    } else if (create) {
        state->unstored = true;
    } else if (std::none_of(hive.keys.begin(), hive.keys.end(),
            [&](const hive::KeySection& key) { return is_key_or_ancestor(state->path, key.path); })) {
        return Error { not_found };
    }
    return Key(std::move(state));
}

}

Key::Key(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

Key::Key(Key&& other) noexcept = default;

Key& Key::operator=(Key&& other) noexcept
{
    if (this != &other) {
        if (m_state)
            (void)commit(*m_state);
        m_state = std::move(other.m_state);
    }
    return *this;
}

Key::~Key()
{
    if (m_state)
        (void)commit(*m_state);
}

Result<Key, SystemError> open_key(std::string_view path) { return open(path, false); }

Result<Key, SystemError> create_key(std::string_view path) { return open(path, true); }

Result<ValueInfo, SystemError> query_value(const Key& key, std::string_view name, std::span<std::uint8_t> buffer)
{
    for (const hive::Value& value : key.state().values) {
        if (!hive::same_name(value.name, name))
            continue;
        auto size = static_cast<std::uint32_t>(value.data.size());
        if (value.data.size() > buffer.size())
            return ValueInfo { value.type, size, true };
        std::copy(value.data.begin(), value.data.end(), buffer.begin());
        return ValueInfo { value.type, size, false };
    }
    return Error { not_found };
}

Status<SystemError> set_value(const Key& key, std::string_view name, ValueType type, std::span<const std::uint8_t> data)
{
    Key::State& state = key.state();
    if (!state.writable)
        return Error { SystemError { error_code::access_denied } };
    if (!valid_name(name))
        return Error { SystemError { error_code::invalid_parameter } };
    hive::Value value { std::string(name), type, std::vector<std::uint8_t>(data.begin(), data.end()) };
    auto existing = std::find_if(state.values.begin(), state.values.end(),
        [&](const hive::Value& v) { return hive::same_name(v.name, name); });
    if (existing != state.values.end())
        *existing = value;
    else
        state.values.push_back(value);
    state.pending.push_back(Key::State::Change { std::string(name), std::move(value) });
    return Ok {};
}

Status<SystemError> delete_value(const Key& key, std::string_view name)
{
    Key::State& state = key.state();
    if (!state.writable)
        return Error { SystemError { error_code::access_denied } };
    auto removed = std::erase_if(state.values, [&](const hive::Value& v) { return hive::same_name(v.name, name); });
    if (removed == 0)
        return Error { not_found };
    state.pending.push_back(Key::State::Change { std::string(name), std::nullopt });
    return Ok {};
}

Status<SystemError> flush_key(const Key& key) { return commit(key.state()); }

}

#endif
