#include "platform/log/log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace horavanta::platform::log {
namespace {

std::chrono::system_clock::time_point at_milliseconds(std::int64_t milliseconds)
{
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(milliseconds));
}

TEST(LogFormat, TimestampIsUtcWithThreeFractionalDigits)
{
    struct Case {
        std::int64_t milliseconds;
        const char* expected;
    };
    const Case cases[] = {
        { 0, "1970-01-01T00:00:00.000Z" },
        { 1769846709042, "2026-01-31T08:05:09.042Z" },
        { 951782400999, "2000-02-29T00:00:00.999Z" },
        { -1, "1969-12-31T23:59:59.999Z" },
    };
    for (auto& c : cases)
        EXPECT_EQ(format_timestamp(at_milliseconds(c.milliseconds)), c.expected) << c.milliseconds;
    // Sub-millisecond parts are cut, never rounded up into the next millisecond.
    auto almost = at_milliseconds(42) + std::chrono::microseconds(999);
    EXPECT_EQ(format_timestamp(almost), "1970-01-01T00:00:00.042Z");
}

TEST(LogFormat, RecordLayoutAndContinuationLines)
{
    struct Case {
        Level level;
        const char* message;
        const char* expected;
    };
    const Case cases[] = {
        { Level::Error, "Cannot save settings: denied",
            "[2026-01-31T08:05:09.042Z ERROR horavanta_windows] Cannot save settings: denied\n" },
        { Level::Warn, "--size needs a whole number from 50 to 100",
            "[2026-01-31T08:05:09.042Z WARN  horavanta_windows] --size needs a whole number from 50 to 100\n" },
        { Level::Info, "System time format: 24 hours",
            "[2026-01-31T08:05:09.042Z INFO  horavanta_windows] System time format: 24 hours\n" },
        { Level::Debug, "Errors in the clock metadata:\n<show #a>: bad\nsize: bad",
            "[2026-01-31T08:05:09.042Z DEBUG horavanta_windows] Errors in the clock metadata:\n"
            "    <show #a>: bad\n    size: bad\n" },
        { Level::Info, "", "[2026-01-31T08:05:09.042Z INFO  horavanta_windows] \n" },
    };
    for (auto& c : cases) {
        Record record { c.level, "horavanta_windows", c.message, "x.cpp", 1, at_milliseconds(1769846709042) };
        EXPECT_EQ(format_record(record, false), c.expected);
    }
}

TEST(LogFormat, ColorWrapsOnlyTheLevelName)
{
    struct Case {
        Level level;
        const char* code;
    };
    const Case cases[] = {
        { Level::Error, "\x1b[1;31m" },
        { Level::Warn, "\x1b[33m" },
        { Level::Info, "\x1b[32m" },
        { Level::Debug, "\x1b[34m" },
    };
    for (auto& c : cases) {
        Record record { c.level, "t", "m", "", 0, at_milliseconds(0) };
        auto expected = fmt::format("[1970-01-01T00:00:00.000Z {}{}\x1b[0m t] m\n", c.code, padded_level_name(c.level));
        EXPECT_EQ(format_record(record, true), expected);
    }
}

TEST(LogFilter, DirectivesByLevelAndTargetPrefix)
{
    struct Case {
        const char* filter;
        Level level;
        const char* target;
        bool allowed;
    };
    const Case cases[] = {
        // Without a filter only errors pass.
        { "", Level::Error, "horavanta_core::app", true },
        { "", Level::Warn, "horavanta_core::app", false },
        { "info", Level::Info, "horavanta_core::app", true },
        { "info", Level::Debug, "horavanta_core::app", false },
        { "INFO", Level::Warn, "horavanta_windows", true },
        { "warn,horavanta_core::metadata=debug", Level::Debug, "horavanta_core::metadata::parser", true },
        { "warn,horavanta_core::metadata=debug", Level::Info, "horavanta_core::app", false },
        { "warn,horavanta_core::metadata=debug", Level::Warn, "horavanta_core::app", true },
        // A more specific target wins whatever the order.
        { "horavanta_core::svg=error,horavanta_core=debug", Level::Info, "horavanta_core::svg::raster", false },
        { "horavanta_core::svg=error,horavanta_core=debug", Level::Info, "horavanta_core::app", true },
        // A bare target lets everything of it through; other targets keep errors only.
        { "horavanta_core::settings", Level::Debug, "horavanta_core::settings", true },
        { "horavanta_core::settings", Level::Warn, "horavanta_windows", false },
        { "off", Level::Error, "horavanta_windows", false },
        { "debug,horavanta_core::night=off", Level::Error, "horavanta_core::night", false },
        // Malformed directives are left out, the rest still applies.
        { "loud, info ,=debug,a b=info", Level::Info, "horavanta_windows", true },
        { "loud", Level::Warn, "horavanta_windows", false },
        { "horavanta_core=chatty", Level::Error, "horavanta_core::app", true },
        { "horavanta_core=chatty", Level::Warn, "horavanta_core::app", false },
    };
    for (auto& c : cases)
        EXPECT_EQ(filter_allows(parse_filter(c.filter), c.level, c.target), c.allowed)
            << "filter '" << c.filter << "', target " << c.target;
}

TEST(LogColor, ChoiceFromVariableAndOutput)
{
    EXPECT_EQ(parse_color_choice(std::nullopt), ColorChoice::Auto);
    EXPECT_EQ(parse_color_choice("auto"), ColorChoice::Auto);
    EXPECT_EQ(parse_color_choice(" Always "), ColorChoice::Always);
    EXPECT_EQ(parse_color_choice("never"), ColorChoice::Never);
    EXPECT_EQ(parse_color_choice("sometimes"), ColorChoice::Auto);

    struct Case {
        ColorChoice choice;
        OutputTraits output;
        bool color;
    };
    const Case cases[] = {
        { ColorChoice::Auto, { false, true, "xterm-256color" }, true },
        { ColorChoice::Auto, { false, false, "xterm-256color" }, false },
        { ColorChoice::Auto, { false, true, "dumb" }, false },
        { ColorChoice::Auto, { false, true, std::nullopt }, false },
        { ColorChoice::Auto, { true, true, "xterm" }, false },
        { ColorChoice::Always, { true, false, std::nullopt }, true },
        { ColorChoice::Never, { false, true, "xterm" }, false },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(use_color(cases[i].choice, cases[i].output), cases[i].color) << "case " << i;
}

TEST(LogConfig, ReadsTheThreeVariables)
{
    auto config = config_from([](const char* name) -> std::optional<std::string> {
        std::string_view key = name;
        if (key == "HORAVANTA_LOG")
            return "debug";
        if (key == "HORAVANTA_LOG_STYLE")
            return "never";
        if (key == "HORAVANTA_LOG_FILE")
            return "/tmp/h.log";
        return std::nullopt;
    });
    EXPECT_TRUE(filter_allows(config.filter, Level::Debug, "x"));
    EXPECT_EQ(config.color, ColorChoice::Never);
    EXPECT_EQ(config.file_path, "/tmp/h.log");

    auto empty = config_from([](const char*) -> std::optional<std::string> { return std::nullopt; });
    EXPECT_FALSE(filter_allows(empty.filter, Level::Warn, "x"));
    EXPECT_EQ(empty.color, ColorChoice::Auto);
    EXPECT_FALSE(empty.file_path);

    // A path that is not valid UTF-8 is ignored: records go to standard error.
    auto bad = config_from([](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "HORAVANTA_LOG_FILE")
            return std::string("/tmp/\xff.log");
        return std::nullopt;
    });
    EXPECT_FALSE(bad.file_path);
}

TEST(LogCapture, TakesEveryLevelFromEveryThread)
{
    Capture capture;
    EXPECT_TRUE(enabled(Level::Debug, "horavanta_core::settings"));
    HV_DEBUG("horavanta_core::settings", "value {}", 42);
    std::thread worker([] { HV_WARN("horavanta_core::renderer", "from {}", "worker"); });
    worker.join();
    auto records = capture.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].target, "horavanta_core::settings");
    EXPECT_EQ(records[0].message, "value 42");
    EXPECT_THAT(records[0].file, testing::EndsWith("log_test.cpp"));
    EXPECT_GT(records[0].line, 0u);
    EXPECT_THAT(capture.messages(Level::Warn), testing::ElementsAre("from worker"));
    capture.clear();
    EXPECT_TRUE(capture.records().empty());
}

// A warning about a file read twice in a run is written once; other
// records, and the same text of another target or at another level's
// record, are not held back.
TEST(LogCapture, ARecordWrittenOnceIsWrittenOnce)
{
    Capture capture;
    for (int read = 0; read < 3; ++read) {
        HV_WARN_ONCE("horavanta_platform::registry", "registry.reg, line {}: skipped", 5);
        HV_WARN_ONCE("horavanta_platform::registry", "registry.reg, line {}: skipped", 7);
        HV_WARN_ONCE("horavanta_windows", "registry.reg, line {}: skipped", 5);
        HV_WARN("horavanta_platform::registry", "every time");
    }
    EXPECT_THAT(capture.messages(Level::Warn),
        testing::ElementsAre("registry.reg, line 5: skipped", "registry.reg, line 7: skipped",
            "registry.reg, line 5: skipped", "every time", "every time", "every time"));
}

// Past the records it remembers, the logger writes them every time rather
// than holding more memory.
TEST(LogCapture, WriteOnceRemembersABoundedNumberOfRecords)
{
    Capture capture;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 1100; ++i)
            HV_WARN_ONCE("t", "record {}", i);
    }
    auto messages = capture.messages(Level::Warn);
    EXPECT_EQ(messages.size(), 1024u + 2 * (1100u - 1024u));
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "record 0"), 1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "record 1099"), 2);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A log file name of this test run alone, so that runs in other build trees
// at the same time do not share it. The death-test child re-runs the test from
// its start with the parent's environment, so it finds the parent's name there.
std::string log_file_path(const char* stem)
{
    constexpr const char* OWNER = "HORAVANTA_LOG_TEST_OWNER";
    if (!std::getenv(OWNER))
        setenv(OWNER, std::to_string(getpid()).c_str(), 1);
    return testing::TempDir() + stem + "-" + std::getenv(OWNER) + ".log";
}

// The set-up reads the real environment once per process, so each case runs
// in a child process.
TEST(LogSetupDeathTest, WritesFilteredRecordsToTheLogFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto path = log_file_path("horavanta_log_file_test");
    {
        std::ofstream old(path);
        old << "old contents\n";
    }
    EXPECT_EXIT(
        {
            setenv("HORAVANTA_LOG_FILE", path.c_str(), 1);
            setenv("HORAVANTA_LOG", "warn", 1);
            setenv("HORAVANTA_LOG_STYLE", "never", 1);
            init_from_environment();
            HV_WARN("horavanta_windows", "first\nsecond");
            HV_INFO("horavanta_windows", "hidden");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    auto text = read_file(path);
    EXPECT_THAT(text,
        testing::MatchesRegex(
            "\\[[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z WARN  horavanta_windows\\] "
            "first\n    second\n"));
    std::remove(path.c_str());
}

TEST(LogSetupDeathTest, RecordsFromManyThreadsStayWholeAndSetUpHappensOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto path = log_file_path("horavanta_log_threads_test");
    constexpr int threads = 4;
    constexpr int records_each = 200;
    EXPECT_EXIT(
        {
            setenv("HORAVANTA_LOG_FILE", path.c_str(), 1);
            setenv("HORAVANTA_LOG", "info", 1);
            setenv("HORAVANTA_LOG_STYLE", "never", 1);
            init_from_environment();
            // A second set-up must not reopen the file or change the filter.
            setenv("HORAVANTA_LOG", "off", 1);
            init_from_environment();
            std::vector<std::thread> writers;
            for (int t = 0; t < threads; ++t)
                writers.emplace_back([t] {
                    for (int i = 0; i < records_each; ++i)
                        HV_INFO("horavanta_core::renderer", "thread {} record {}\nsecond line", t, i);
                });
            for (auto& writer : writers)
                writer.join();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    std::istringstream lines(read_file(path));
    std::string first;
    std::string second;
    int count = 0;
    while (std::getline(lines, first)) {
        ASSERT_TRUE(std::getline(lines, second)) << first;
        EXPECT_THAT(first, testing::MatchesRegex(".*Z INFO  horavanta_core::renderer\\] thread [0-9] record [0-9]+"));
        EXPECT_EQ(second, "    second line");
        ++count;
    }
    EXPECT_EQ(count, threads * records_each);
    std::remove(path.c_str());
}

TEST(LogSetupDeathTest, LogFileGetsColourCodesOnlyWhenAsked)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto path = log_file_path("horavanta_log_colour_test");
    EXPECT_EXIT(
        {
            setenv("HORAVANTA_LOG_FILE", path.c_str(), 1);
            unsetenv("HORAVANTA_LOG");
            setenv("HORAVANTA_LOG_STYLE", "always", 1);
            init_from_environment();
            HV_ERROR("horavanta_windows", "painted");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_THAT(read_file(path), testing::EndsWith("Z \x1b[1;31mERROR\x1b[0m horavanta_windows] painted\n"));
    std::remove(path.c_str());
}

TEST(LogSetupDeathTest, BeforeSetUpOnlyErrorsReachStandardErrorUncoloured)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HV_WARN("horavanta_windows", "not shown");
            HV_ERROR("horavanta_windows", "shown");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^\\[[^]]*Z ERROR horavanta_windows\\] shown\n$");
}

// A log file that cannot be made, or a name that is there and is no
// regular file: a pipe, whose opening would wait for a reader for ever, a
// device, which would swallow the records, a folder. None is written.
TEST(LogSetupDeathTest, UnopenableLogFileFallsBackToStandardError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string pipe = log_file_path("horavanta_log_pipe_test");
    std::remove(pipe.c_str());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        { "/nonexistent-folder/h.log", "No such file or directory" },
        { pipe, "it is a named pipe, not a regular file" },
        { "/dev/full", "it is a character device, not a regular file" },
        { testing::TempDir(), "Is a directory" },
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                setenv("HORAVANTA_LOG_FILE", c.path.c_str(), 1);
                unsetenv("HORAVANTA_LOG");
                setenv("HORAVANTA_LOG_STYLE", "never", 1);
                init_from_environment();
                HV_ERROR("horavanta_windows", "still logged");
                std::exit(0);
            },
            testing::ExitedWithCode(0),
            "Cannot open log file " + c.path + ": " + c.reason + "\n.*ERROR horavanta_windows\\] still logged")
            << c.path;
    }
    std::remove(pipe.c_str());
}

// In the death test's child: records at full speed to a standard error
// that nobody reads. They are dropped once the pipe is full instead of
// holding up the logger; an alarm ends a child that waits.
void log_into_a_pipe_nobody_reads()
{
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[1], STDERR_FILENO) < 0)
        std::_Exit(2);
    ::alarm(60);
    unsetenv("HORAVANTA_LOG_FILE");
    setenv("HORAVANTA_LOG", "debug", 1);
    init_from_environment();
    for (int i = 0; i < 10000; ++i)
        HV_DEBUG("horavanta_core::renderer", "record {} of a run whose standard error is never read", i);
    std::_Exit(0);
}

TEST(LogSetupDeathTest, RecordsThatStandardErrorCannotTakeAreDropped)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(log_into_a_pipe_nobody_reads(), testing::ExitedWithCode(0), "");
}

// Set while the process ends: how many records the worker has written.
std::atomic<int> records_written { 0 };

TEST(LogSetupDeathTest, AWorkerLogsOnWhileTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Exit handlers run in the reverse order of their registration:
            // this one, registered before the logger is first used, runs
            // after anything the logger registers and lets the worker write
            // a thousand records more.
            std::atexit([] {
                int until = records_written.load() + 1000;
                for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                     records_written.load() < until && std::chrono::steady_clock::now() < deadline;)
                    std::this_thread::yield();
            });
            // Captured records are the part of the logger's state that holds
            // memory; exit never ends this capture.
            Capture capture;
            std::thread([] {
                for (int i = 0;; ++i) {
                    HV_DEBUG("horavanta_core::renderer", "record {}", i);
                    records_written.fetch_add(1);
                }
            }).detach();
            while (records_written.load() < 10)
                std::this_thread::yield();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}
}
