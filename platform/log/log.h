#pragma once

// The process-wide logger. Records carry a target (the writing module's path,
// such as "horavanta_core::settings"), a level and their source location.
// Write through the HV_ERROR ... HV_DEBUG macros: they format only when the
// record passes the filter.
//
// Set-up: call init_from_environment() once at start. It reads
//   HORAVANTA_LOG        the filter, e.g. "info" or "warn,horavanta_core::metadata=debug";
//                        without it only errors are written;
//   HORAVANTA_LOG_STYLE  "auto" (default), "always" or "never": colour codes;
//   HORAVANTA_LOG_FILE   a file created anew that takes the records instead of
//                        standard error; a regular or new file only.
// Until then errors go to standard error without colour.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace horavanta::platform::log {

enum class Level : std::uint8_t {
    Error = 1,
    Warn,
    Info,
    Debug,
    Trace,
};

struct Record {
    Level level { Level::Error };
    std::string target;
    std::string message;
    std::string file;
    std::uint32_t line { 0 };
    std::chrono::system_clock::time_point time;
};

// True when a record of this level and target would be written (or captured).
[[nodiscard]] bool enabled(Level level, std::string_view target);

// Writes one record; `message` may hold several lines.
void write(Level level, std::string_view target, std::string_view message,
    std::source_location location = std::source_location::current());

// Writes one record the first time this run that its target and message
// are given, and drops it after: a warning about a file that is read more
// than once in a run (the settings dialog reads the settings for its
// values and again to save them) is given once. At most 1,024 records are
// remembered; past them, records are written every time.
void write_once(Level level, std::string_view target, std::string_view message,
    std::source_location location = std::source_location::current());

// For tests: while a Capture is alive, records of every level and target go to
// it (from any thread) instead of to the output. Captures do not nest. A
// Capture starts with no record remembered by write_once.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    [[nodiscard]] std::vector<Record> records() const;
    // The messages of the records of one level, in the order they were written.
    [[nodiscard]] std::vector<std::string> messages(Level level) const;
    void clear();
};

// ---- Set-up -------------------------------------------------------------

// One directive of a filter: records of targets that begin with `target`
// (every target when it is empty) pass up to `max_level`; no level passes
// when `max_level` is empty ("off").
struct FilterDirective {
    std::string target;
    std::optional<Level> max_level;
};

// Which records are written. The directive with the longest matching target
// decides; without a matching one, only errors pass.
struct Filter {
    std::vector<FilterDirective> directives;
};

// Parses a filter text: directives separated by ",", each "level",
// "target=level" or a bare "target" (every level of that target). Levels are
// error, warn, info, debug, trace and off, in any case. Malformed directives
// are left out; an empty text gives the errors-only filter.
[[nodiscard]] Filter parse_filter(std::string_view text);

// True when `filter` lets a record of `level` and `target` through.
[[nodiscard]] bool filter_allows(const Filter& filter, Level level, std::string_view target);

enum class ColorChoice : std::uint8_t {
    Auto,
    Always,
    Never,
};

// "auto", "always" or "never" (any case, blanks around ignored); anything
// else, and no text, gives Auto.
[[nodiscard]] ColorChoice parse_color_choice(std::optional<std::string_view> text);

// Where the records go, as far as the colour choice cares.
struct OutputTraits {
    bool is_file { false };     // the log file rather than standard error
    bool is_terminal { false }; // standard error is a terminal
    std::optional<std::string> term; // value of TERM, when set
};

// Whether colour codes are written: Always and Never decide alone; Auto gives
// colour only on standard error that is a terminal whose TERM is set and not
// "dumb".
[[nodiscard]] bool use_color(ColorChoice choice, const OutputTraits& output);

// "2026-01-31T08:05:09.042Z": UTC, milliseconds truncated.
[[nodiscard]] std::string format_timestamp(std::chrono::system_clock::time_point time);

// "ERROR", "WARN ", "INFO ", "DEBUG", "TRACE".
[[nodiscard]] std::string_view padded_level_name(Level level);

// One record as written: "[<time> <level> <target>] <message>\n", further
// lines of the message indented by four blanks. With `color` the level name
// is wrapped in ANSI codes (error bold red, warn yellow, info green, debug blue).
[[nodiscard]] std::string format_record(const Record& record, bool color);

// Everything the logger takes from the environment.
struct Config {
    Filter filter;
    ColorChoice color { ColorChoice::Auto };
    std::optional<std::string> file_path; // absent: standard error
};

// Reads the configuration through `lookup` (name to value, absent when unset).
// A log file path that is not valid UTF-8 is ignored.
[[nodiscard]] Config config_from(const std::function<std::optional<std::string>(const char* name)>& lookup);

// Sets up the process-wide logger from the environment, once; later calls do
// nothing. When the log file cannot be created, or is there and is no
// regular file (a pipe, a device, a folder), "Cannot open log file {}: {}"
// goes to standard error and records go there too.
void init_from_environment();

}

#define HV_LOG(level, target, ...)                                                          \
    do {                                                                                    \
        if (::horavanta::platform::log::enabled((level), (target)))                         \
            ::horavanta::platform::log::write((level), (target), ::fmt::format(__VA_ARGS__)); \
    } while (0)

#define HV_LOG_ONCE(level, target, ...)                                                          \
    do {                                                                                         \
        if (::horavanta::platform::log::enabled((level), (target)))                              \
            ::horavanta::platform::log::write_once((level), (target), ::fmt::format(__VA_ARGS__)); \
    } while (0)

#define HV_ERROR(target, ...) HV_LOG(::horavanta::platform::log::Level::Error, target, __VA_ARGS__)
#define HV_WARN(target, ...) HV_LOG(::horavanta::platform::log::Level::Warn, target, __VA_ARGS__)
#define HV_INFO(target, ...) HV_LOG(::horavanta::platform::log::Level::Info, target, __VA_ARGS__)
#define HV_DEBUG(target, ...) HV_LOG(::horavanta::platform::log::Level::Debug, target, __VA_ARGS__)
#define HV_WARN_ONCE(target, ...) HV_LOG_ONCE(::horavanta::platform::log::Level::Warn, target, __VA_ARGS__)
