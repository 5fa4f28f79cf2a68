/*
 * Builds log records, filters them by target prefix and level, formats them as one timestamped
 * line each and writes them to a log file or to standard error. The filter, colour choice and file
 * come from environment variables. init_from_environment reads them once and publishes the
 * resulting Output through an atomic pointer; until then only errors pass. A live Capture diverts
 * every record into an in-memory list instead. One process-wide mutex orders all writing, the
 * capture list and the write_once memory.
 */
#include "platform/log/log.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_set>

#include <unistd.h>

#include "platform/console/console.h"
#include "platform/file/file.h"

namespace horavanta::platform::log {

namespace {

// The filter is fixed once set up, so `enabled` reads it without a lock.
struct Output {
    Filter filter;
    bool color { false };
    std::optional<file::WritableFile> file; // empty: standard error
};

// How many records write_once remembers; later ones are written every time,
// so that the memory stays bounded whatever is logged.
constexpr std::size_t remembered_once = 1024;

// Shared by every thread. `output` stays null until init_from_environment publishes it, and
// readers treat a null output as "errors only, to standard error".
struct State {
    std::mutex mutex; // guards the capture list and the writing
    std::atomic<bool> capturing { false };
    std::vector<Record> captured;
    std::unordered_set<std::string> written_once; // target, NUL, message
    std::atomic<const Output*> output { nullptr };
    std::once_flag init_once;
};

// Made once and never destroyed: detached workers may still log while
// the process runs its exit handlers.
State& state()
{
    static State* instance = new State;
    return *instance;
}

std::string lower_ascii(std::string_view text)
{
    std::string result(text);
    for (auto& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string_view trim_ascii(std::string_view text)
{
    // Space plus tab, line feed, vertical tab, form feed and carriage return, the C-locale
    // whitespace set.
    auto is_blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

struct LevelWord {
    bool valid { false };
    std::optional<Level> max_level; // empty for "off"
};

// Case-insensitive. An unknown word gives valid false, which parse_filter tells apart from "off"
// (valid, no level).
LevelWord parse_level(std::string_view text)
{
    auto word = lower_ascii(text);
    if (word == "off")
        return { true, std::nullopt };
    if (word == "error")
        return { true, Level::Error };
    if (word == "warn")
        return { true, Level::Warn };
    if (word == "info")
        return { true, Level::Info };
    if (word == "debug")
        return { true, Level::Debug };
    if (word == "trace")
        return { true, Level::Trace };
    return {};
}

// Letters, digits, underscore and colon only; the empty string is refused, so "=debug" adds no
// directive.
bool is_target_text(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':';
    });
}

// Refuses truncated sequences, stray continuation bytes, overlong forms, surrogates and code
// points above 0x10FFFF. For example, C0 80 decodes to 0, below smallest[2] = 0x80, so it is
// refused as overlong.
bool is_valid_utf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length;
        std::uint32_t code;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if ((byte & 0xE0) == 0xC0) {
            length = 2;
            code = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            code = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            code = byte & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by sequence length; entries 0 and 1 are never read.
        static constexpr std::uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string_view color_start(Level level)
{
    switch (level) {
    case Level::Error:
        return "\x1b[1;31m";
    case Level::Warn:
        return "\x1b[33m";
    case Level::Info:
        return "\x1b[32m";
    case Level::Debug:
        return "\x1b[34m";
    case Level::Trace:
        return "\x1b[35m";
    }
    return "";
}

std::optional<std::string> environment_variable(const char* name)
{
    // Read once at set-up on the main thread, before other threads log.
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

// A record that cannot be written (a closed pipe, a full disk, a file past
// the size limit) is lost; it must not keep the output failing for the
// records after it.
void emit(const Output* output, const Record& record)
{
    // With no output published yet, the record goes uncoloured to standard error.
    auto text = format_record(record, output ? output->color : false);
    if (output && output->file) {
        (void)output->file->write(text);
        return;
    }
    // Nor may a standard error that nobody reads hold the program up.
    (void)console::write_standard_error(text);
}

}

// Comma-separated parts: a bare level sets the default (empty target), a bare target enables it
// down to Trace, and "target=level" sets one target. Malformed parts are dropped silently. For
// example, "warn, gpu=debug, =x" gives {"", Warn} and {"gpu", Debug}.
Filter parse_filter(std::string_view text)
{
    Filter filter;
    while (true) {
        auto comma = text.find(',');
        auto part = trim_ascii(text.substr(0, comma));
        if (!part.empty()) {
            auto equals = part.find('=');
            if (equals == std::string_view::npos) {
                if (auto level = parse_level(part); level.valid)
                    filter.directives.push_back(FilterDirective { "", level.max_level });
                else if (is_target_text(part))
                    filter.directives.push_back(FilterDirective { std::string(part), Level::Trace });
            } else {
                auto target = trim_ascii(part.substr(0, equals));
                auto level = parse_level(trim_ascii(part.substr(equals + 1)));
                if (level.valid && is_target_text(target))
                    filter.directives.push_back(FilterDirective { std::string(target), level.max_level });
            }
        }
        if (comma == std::string_view::npos)
            break;
        // Empty parts from ",," or a trailing comma trim to nothing and are skipped.
        text.remove_prefix(comma + 1);
    }
    return filter;
}

// Picks the directive with the longest target that prefixes `target`; the empty target matches
// everything. With {"", Warn} and {"gpu", Debug}, Debug on "gpu::vulkan" uses the "gpu" directive
// and passes, while Debug on "log" uses the default and is refused.
bool filter_allows(const Filter& filter, Level level, std::string_view target)
{
    const FilterDirective* best = nullptr;
    for (auto& directive : filter.directives) {
        if (!target.starts_with(directive.target))
            continue;
        // A later directive of the same length wins, as a later setting overrides.
        if (!best || directive.target.size() >= best->target.size())
            best = &directive;
    }
    // No directive applies, as with an empty filter: only errors pass.
    if (!best)
        return level == Level::Error;
    // An "off" directive has no level and refuses every record, errors included.
    return best->max_level && level <= *best->max_level;
}

// An absent variable or an unrecognised word both give Auto.
ColorChoice parse_color_choice(std::optional<std::string_view> text)
{
    if (!text)
        return ColorChoice::Auto;
    auto word = lower_ascii(trim_ascii(*text));
    if (word == "always")
        return ColorChoice::Always;
    if (word == "never")
        return ColorChoice::Never;
    return ColorChoice::Auto;
}

bool use_color(ColorChoice choice, const OutputTraits& output)
{
    switch (choice) {
    case ColorChoice::Always:
        return true;
    case ColorChoice::Never:
        return false;
    case ColorChoice::Auto:
        break;
    }
    // Auto colours only when writing to standard error that is a terminal, with TERM set,
    // non-empty and not "dumb".
    return !output.is_file && output.is_terminal && output.term && !output.term->empty() && *output.term != "dumb";
}

std::string format_timestamp(std::chrono::system_clock::time_point time)
{
    // Floor, not truncation toward zero, keeps times before 1970 right.
    auto milliseconds_since_epoch
        = std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
    auto seconds_since_epoch = milliseconds_since_epoch / 1000;
    auto millisecond = milliseconds_since_epoch % 1000;
    // The % above keeps the sign of the dividend. Tracing one millisecond before the epoch: -1 /
    // 1000 is 0 and -1 % 1000 is -1, which this step turns into second -1, millisecond 999.
    if (millisecond < 0) {
        millisecond += 1000;
        --seconds_since_epoch;
    }
    std::time_t seconds = static_cast<std::time_t>(seconds_since_epoch);
    std::tm parts {};
    // A time gmtime_r cannot break down, such as a year out of range, prints as this all-zero
    // stamp.
    if (!gmtime_r(&seconds, &parts))
        return "0000-00-00T00:00:00.000Z";
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", parts.tm_year + 1900, parts.tm_mon + 1,
        parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millisecond);
}

std::string_view padded_level_name(Level level)
{
    switch (level) {
    case Level::Error:
        return "ERROR";
    case Level::Warn:
        return "WARN ";
    case Level::Info:
        return "INFO ";
    case Level::Debug:
        return "DEBUG";
    case Level::Trace:
        return "TRACE";
    }
    return "?????";
}

std::string format_record(const Record& record, bool color)
{
    std::string text = "[";
    text += format_timestamp(record.time);
    text += ' ';
    if (color) {
        text += color_start(record.level);
        text += padded_level_name(record.level);
        text += "\x1b[0m";
    } else {
        text += padded_level_name(record.level);
    }
    text += ' ';
    text += record.target;
    text += "] ";
    // Each newline in the message is followed by four spaces, so continuation lines indent under
    // the header. A message ending in a newline therefore leaves a line of four spaces before the
    // final newline.
    for (char c : record.message) {
        text += c;
        if (c == '\n')
            text += "    ";
    }
    text += '\n';
    return text;
}

// `lookup` stands for getenv so that tests can supply their own variables. A missing HORAVANTA_LOG
// parses as an empty filter, which passes only errors. A log file path that is not valid UTF-8 is
// ignored, and the output stays on standard error.
Config config_from(const std::function<std::optional<std::string>(const char* name)>& lookup)
{
    Config config;
    auto filter_text = lookup("HORAVANTA_LOG");
    config.filter = parse_filter(filter_text ? *filter_text : std::string_view {});
    auto style = lookup("HORAVANTA_LOG_STYLE");
    config.color = parse_color_choice(style ? std::optional<std::string_view>(*style) : std::nullopt);
    auto path = lookup("HORAVANTA_LOG_FILE");
    if (path && is_valid_utf8(*path))
        config.file_path = std::move(path);
    return config;
}

void init_from_environment()
{
    auto& s = state();
    // Calls after the first do nothing, even with a changed environment.
    std::call_once(s.init_once, [&s] {
        auto config = config_from(environment_variable);
        auto output = std::make_unique<Output>();
        output->filter = std::move(config.filter);
        if (config.file_path) {
            // Made anew at each start; a pipe, a device or a folder is
            // refused before anything is written to it.
            auto opened = file::WritableFile::open(
                *config.file_path, file::Existing::Emptied, file::Links::Followed, 0666);
            if (opened.has_value()) {
                output->file.emplace(std::move(opened).value());
            } else {
                // Not fmt::print: it throws when standard error cannot be written.
                auto line = fmt::format("Cannot open log file {}: {}\n", *config.file_path, opened.error().reason);
                (void)console::write_standard_error(line);
            }
        }
        // The fields are: writing to a file, standard error is a terminal, and the TERM value.
        OutputTraits traits { static_cast<bool>(output->file), isatty(STDERR_FILENO) == 1,
            environment_variable("TERM") };
        output->color = use_color(config.color, traits);
        // Published once and never freed: records may be written until exit.
        s.output.store(output.release(), std::memory_order_release);
    });
}

// While capturing, every record is built regardless of the filter, so a Capture sees levels the
// filter would drop.
bool enabled(Level level, std::string_view target)
{
    auto& s = state();
    if (s.capturing.load(std::memory_order_acquire))
        return true;
    auto* output = s.output.load(std::memory_order_acquire);
    if (!output)
        return level == Level::Error;
    return filter_allows(output->filter, level, target);
}

namespace {

void write_locked(State& s, Record record)
{
    // A relaxed load is enough: `capturing` is only stored under s.mutex, which the caller holds.
    // A captured record is not also written to the output.
    if (s.capturing.load(std::memory_order_relaxed)) {
        s.captured.push_back(std::move(record));
        return;
    }
    auto* output = s.output.load(std::memory_order_acquire);
    bool allowed = output ? filter_allows(output->filter, record.level, record.target) : record.level == Level::Error;
    if (allowed)
        emit(output, record);
}

Record make_record(Level level, std::string_view target, std::string_view message, std::source_location location)
{
    return Record { level, std::string(target), std::string(message), location.file_name(), location.line(),
        std::chrono::system_clock::now() };
}

}

void write(Level level, std::string_view target, std::string_view message, std::source_location location)
{
    auto record = make_record(level, target, message, location);
    auto& s = state();
    std::lock_guard lock(s.mutex);
    write_locked(s, std::move(record));
}

// The key is remembered before filtering, so a once-record the filter drops is suppressed later
// too. The check and the insert share the lock, so threads racing on one key write it only once.
// After remembered_once distinct keys, new keys are not stored and are written every time.
void write_once(Level level, std::string_view target, std::string_view message, std::source_location location)
{
    auto record = make_record(level, target, message, location);
    std::string key = record.target + '\0' + record.message;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.written_once.contains(key))
        return;
    if (s.written_once.size() < remembered_once)
        s.written_once.insert(std::move(key));
    write_locked(s, std::move(record));
}

Capture::Capture()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Forgetting written_once lets once-records seen before the capture appear in it again.
    s.captured.clear();
    s.written_once.clear();
    s.capturing.store(true, std::memory_order_release);
}

Capture::~Capture()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Records logged from here on go to the output again; those captured so far are discarded.
    s.capturing.store(false, std::memory_order_release);
    s.captured.clear();
}

std::vector<Record> Capture::records() const
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Returns a copy, so the caller can read it while other threads keep logging.
    return s.captured;
}

// Copies the captured records through records(), then keeps the messages whose level equals
// `level` exactly.
std::vector<std::string> Capture::messages(Level level) const
{
    std::vector<std::string> result;
    for (auto& record : records())
        if (record.level == level)
            result.push_back(record.message);
    return result;
}

void Capture::clear()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.captured.clear();
}

}
