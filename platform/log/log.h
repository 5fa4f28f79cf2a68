#pragma once

// The process-wide logger. Records carry a target (the writing module's path,
// such as "horavanta_core::settings"), a level and their source location.
// Write through the HV_ERROR ... HV_DEBUG macros: they format only when the
// record passes the filter.

#include <chrono>
#include <cstdint>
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

// For tests: while a Capture is alive, records of every level and target go to
// it (from any thread) instead of to the output. Captures do not nest.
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

}

#define HV_LOG(level, target, ...)                                                          \
    do {                                                                                    \
        if (::horavanta::platform::log::enabled((level), (target)))                         \
            ::horavanta::platform::log::write((level), (target), ::fmt::format(__VA_ARGS__)); \
    } while (0)

#define HV_ERROR(target, ...) HV_LOG(::horavanta::platform::log::Level::Error, target, __VA_ARGS__)
#define HV_WARN(target, ...) HV_LOG(::horavanta::platform::log::Level::Warn, target, __VA_ARGS__)
#define HV_INFO(target, ...) HV_LOG(::horavanta::platform::log::Level::Info, target, __VA_ARGS__)
#define HV_DEBUG(target, ...) HV_LOG(::horavanta::platform::log::Level::Debug, target, __VA_ARGS__)
