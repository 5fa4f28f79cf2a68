// The registry over the hive file, where there is no system registry.
#ifndef _WIN32

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/log/log.h"
#include "platform/registry/hive_file.h"
#include "platform/registry/hive_format.h"
#include "platform/registry/registry.h"

namespace horavanta::platform::registry {

namespace {

constexpr std::string_view log_target = "horavanta_platform::registry";

// What the hive file held when it was read.
struct FileSnapshot {
    std::optional<hive::FileDigest> digest; // nothing: there was no file
    hive::Hive hive; // empty when there was no file or no registry file
    bool registry_file { true }; // false: the bytes are no registry file at all
};

}

// A snapshot of the key's values, and the writes to it that are not yet in
// the file. Writes are replayed on the file as it is when they are stored, so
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
    // For a key opened for writing: the file as it was read, so that storing
    // reads it again only when it has changed since.
    std::optional<FileSnapshot> snapshot;
};

namespace {

constexpr SystemError not_found { error_code::file_not_found };

std::string full_path(std::string_view path)
{
    std::string full(hive::CURRENT_USER);
    if (!path.empty()) {
        full += '\\';
        full += path;
    }
    return full;
}

// Value names may hold line breaks (the file escapes them); key names,
// written bare in brackets, may not. A key deeper than the registry holds
// would be written and then dropped by the next read.
bool valid_key_path(std::string_view path)
{
    return path.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos
        && hive::key_levels(full_path(path)) <= hive::MAX_KEY_LEVELS;
}

bool valid_value_name(std::string_view name) { return name.find('\0') == std::string_view::npos; }

// Reads the file as the editor imports it, with a warning for each line
// skipped (the first ones; then their count), for a file that is no registry
// file at all and for one that is not read; with `only_key`, keeps only
// that key and those below it. A run that reads the file more than once
// warns once.
Result<FileSnapshot, SystemError> read_snapshot(const std::string& file, std::optional<std::string_view> only_key)
{
    FileSnapshot snapshot;
    std::optional<Result<hive::ReadHive>> parsed;
    auto read = hive::read_hive_file(
        file, [&](const hive::ByteSource& source) { parsed = hive::parse_hive(source, only_key); });
    if (read.is_error()) {
        const hive::ReadFailure& failure = read.error();
        if (!failure.refusal.empty())
            HV_WARN_ONCE(log_target, "{} is not read ({}): it is left as it is, and no save replaces it", file,
                failure.refusal);
        return Error { failure.error };
    }
    snapshot.digest = read.value();
    if (!snapshot.digest)
        return snapshot;
    if (parsed->is_error()) {
        HV_WARN_ONCE(log_target, "{} is not a registry file ({}): it reads as empty and is set aside at the next save",
            file, parsed->error());
        snapshot.registry_file = false;
        return snapshot;
    }
    hive::ReadHive& contents = parsed->value();
    for (const hive::LineNote& note : contents.notes)
        HV_WARN_ONCE(log_target, "{}, line {}: {}", file, note.line, note.reason);
    if (contents.lines_not_noted > 0)
        HV_WARN_ONCE(log_target, "{}: {} more lines skipped or read otherwise than written, after line {}", file,
            contents.lines_not_noted, contents.notes.back().line);
    snapshot.hive = std::move(contents.hive);
    return snapshot;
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

void apply_changes(hive::KeySection& key, const std::vector<Key::State::Change>& changes)
{
    for (const auto& change : changes) {
        if (change.value) {
            if (hive::Value* existing = hive::find_value(key, change.name))
                *existing = *change.value;
            else
                key.values.push_back(*change.value);
        } else {
            std::erase_if(key.values, [&](const hive::Value& value) { return hive::same_name(value.name, change.name); });
        }
    }
}

Status<SystemError> commit(Key::State& state)
{
    if (state.pending.empty() && !state.unstored)
        return Ok {};
    std::string link = hive::hive_path();
    HV_TRY(hive::make_parent_folders(link));
    // The lock goes with the file, not with one of the links to it.
    std::string file = HV_TRY(hive::follow_links(link));
    auto lock = HV_TRY(hive::HiveLock::acquire(file));
    hive::FileMode mode = HV_TRY(hive::file_mode(file));
    if (mode.exists && !hive::owner_may_write(mode.permissions))
        return Error { SystemError { error_code::access_denied } };
    std::optional<FileSnapshot> snapshot = std::exchange(state.snapshot, std::nullopt);
    if (!snapshot || HV_TRY(hive::file_digest(file)) != snapshot->digest)
        snapshot = HV_TRY(read_snapshot(file, std::nullopt));
    if (!snapshot->registry_file) {
        // Never overwrite what cannot be read: it may be a hand edit gone
        // wrong that the user wants back.
        std::string kept = HV_TRY(hive::keep_damaged(file));
        HV_WARN(log_target, "{} is not a registry file: kept it as {} before saving", file, kept);
    }
    hive::Hive& hive = snapshot->hive;
    apply_changes(ensure_key(hive, state.path), state.pending);
    HV_TRY(hive::replace_file(file, [&](const hive::ByteSink& sink) { hive::format_hive(hive, sink); },
        mode.exists ? mode.permissions : hive::NEW_FILE_PERMISSIONS));
    // A later store of this key reads the file again: keeping the text
    // written would hold a large hive twice.
    state.pending.clear();
    state.unstored = false;
    return Ok {};
}

Result<Key, SystemError> open(std::string_view path, bool create)
{
    if (!valid_key_path(path))
        return Error { SystemError { error_code::invalid_parameter } };
    auto state = std::make_unique<Key::State>();
    state->path = full_path(path);
    state->writable = create;
    // Reading needs only the key; a key opened for writing keeps the whole
    // hive for the save.
    auto snapshot = HV_TRY(read_snapshot(hive::hive_path(),
        create ? std::nullopt : std::optional<std::string_view>(state->path)));
    // A file that is no registry file reads as an empty hive, set aside
    // when a created key is stored.
    if (!snapshot.registry_file && !create)
        return Error { SystemError { error_code::registry_corrupt } };
    hive::Hive& hive = snapshot.hive;
    if (hive::KeySection* key = hive::find_key(hive, state->path)) {
        // A key for writing leaves the snapshot whole for the save.
        state->values = create ? key->values : std::move(key->values);
    } else if (create) {
        state->unstored = true;
    } else if (hive.keys.empty()) {
        // Read for this key alone, the hive holds only the keys below it: a
        // key with subkeys exists, with no values of its own.
        return Error { not_found };
    }
    if (create)
        state->snapshot = std::move(snapshot);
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
    if (!valid_value_name(name))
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
