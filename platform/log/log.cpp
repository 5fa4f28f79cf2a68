#include "platform/log/log.h"

#include <cstdio>
#include <mutex>

// FIXME: A placeholder until the full logger lands: errors on standard error,
// no filter variable, no colours, no log file.

namespace horavanta::platform::log {

namespace {

struct State {
    std::mutex mutex;
    bool capturing { false };
    std::vector<Record> captured;
};

State& state()
{
    static State instance;
    return instance;
}

}

bool enabled(Level level, std::string_view)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.capturing || level == Level::Error;
}

void write(Level level, std::string_view target, std::string_view message, std::source_location location)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.capturing) {
        s.captured.push_back(Record { level, std::string(target), std::string(message), location.file_name(),
            location.line(), std::chrono::system_clock::now() });
        return;
    }
    fmt::print(stderr, "[ERROR {}] {}\n", target, message);
}

Capture::Capture()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.capturing = true;
    s.captured.clear();
}

Capture::~Capture()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.capturing = false;
    s.captured.clear();
}

std::vector<Record> Capture::records() const
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.captured;
}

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
