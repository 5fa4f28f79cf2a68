// Reading and saving large hive files, as the program does at every start
// (one read of the face's key) and after OK in the settings dialog (a read,
// then a save). Run by hand: hv_platform_registry_bench. Time should grow
// with the file alone: 30,000 keys take about ten times as long as 3,000,
// and a round of the settings dialog on them well under a second. Files
// stay within the 16 MiB that a hive file may take (30,000 keys: 14 MB).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/registry/hive_format.h"
#include "platform/registry/registry.h"
#include "platform/registry/testing/temporary_hive.h"

namespace {

namespace registry = horavanta::platform::registry;
namespace hive = registry::hive;

constexpr std::string_view FACE_KEY = "Software\\Horavanta\\Velmora";
constexpr std::string_view OPTIONS[] = { "backgroundcolor", "seconds", "glass", "timeformat", "color", "size",
    "nightmode", "nightstart", "nightend", "nightbrightness" };

// `keys` keys of three values each (a text, a number, 24 bytes of data),
// and the face's key with its ten values; or, with `values_in_one_key`, one
// key holding that many values.
std::string hive_file(std::size_t keys, std::size_t values_in_one_key = 0)
{
    hive::Hive hive;
    for (std::size_t i = 0; i < keys; ++i) {
        hive::KeySection key { fmt::format("HKEY_CURRENT_USER\\Software\\Vendor {}\\Application\\Settings {}", i / 100, i),
            {} };
        key.values.push_back({ "Description", registry::ValueType::String,
            registry::string_value_data(fmt::format("The settings of application number {}", i)) });
        key.values.push_back({ "Count", registry::ValueType::Dword, registry::dword_value_data(static_cast<std::uint32_t>(i)) });
        key.values.push_back({ "Data", registry::ValueType::Binary, std::vector<std::uint8_t>(24, static_cast<std::uint8_t>(i)) });
        hive.keys.push_back(std::move(key));
    }
    hive::KeySection face { std::string(hive::CURRENT_USER) + "\\" + std::string(FACE_KEY), {} };
    for (std::string_view name : OPTIONS)
        face.values.push_back({ std::string(name), registry::ValueType::Dword, registry::dword_value_data(1) });
    for (std::size_t i = 0; i < values_in_one_key; ++i)
        face.values.push_back({ fmt::format("value {}", i), registry::ValueType::Dword, registry::dword_value_data(static_cast<std::uint32_t>(i)) });
    hive.keys.push_back(std::move(face));
    return hive::format_hive(hive);
}

void parse(benchmark::State& state)
{
    std::string file = hive_file(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(hive::parse_hive(file));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(parse)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

// As a save writes: piece by piece.
void format(benchmark::State& state)
{
    auto parsed = hive::parse_hive(hive_file(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        std::size_t size = 0;
        hive::format_hive(parsed->hive, [&](std::string_view bytes) { size += bytes.size(); });
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(format)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

enum class Steps {
    Read, // a start of the program: the face's values
    Save, // the second half of OK in the settings dialog
    ReadAndSave, // the whole of OK in the settings dialog
};

bool one_round(Steps steps)
{
    std::vector<std::uint8_t> buffer(2048);
    if (steps != Steps::Save) {
        auto key = registry::open_key(FACE_KEY);
        if (!key)
            return false;
        for (std::string_view name : OPTIONS)
            benchmark::DoNotOptimize(registry::query_value(*key, name, buffer));
    }
    if (steps != Steps::Read) {
        auto key = registry::create_key(FACE_KEY);
        if (!key)
            return false;
        for (std::string_view name : OPTIONS)
            (void)registry::set_dword(*key, name, 1);
        return registry::flush_key(*key).has_value();
    }
    return true;
}

// Rounds in this process, whose allocator keeps some memory from one to the
// next, or each in a new one as the program runs, with all memory fresh:
// this benchmark started again with --one-round (its start, some
// milliseconds, is in the time).
enum class Process {
    This,
    New,
};

void run(benchmark::State& state, Steps steps, std::size_t keys, std::size_t values_in_one_key, Process process)
{
    registry::testing::TemporaryHive temporary;
    registry::testing::TemporaryHive::write_file(temporary.file(), hive_file(keys, values_in_one_key));
    for (auto _ : state) {
        if (process == Process::This) {
            if (!one_round(steps))
                state.SkipWithError("the round failed");
            continue;
        }
        auto start = std::chrono::steady_clock::now();
        char self[] = "/proc/self/exe";
        char one_round[] = "--one-round";
        char* arguments[] = { self, one_round, nullptr };
        pid_t child = 0;
        int status = 0;
        if (::posix_spawn(&child, self, nullptr, nullptr, arguments, environ) != 0
            || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("the round failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void read_keys(benchmark::State& state) { run(state, Steps::Read, static_cast<std::size_t>(state.range(0)), 0, Process::This); }
BENCHMARK(read_keys)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

void save_keys(benchmark::State& state) { run(state, Steps::Save, static_cast<std::size_t>(state.range(0)), 0, Process::This); }
BENCHMARK(save_keys)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

void read_and_save_keys(benchmark::State& state)
{
    run(state, Steps::ReadAndSave, static_cast<std::size_t>(state.range(0)), 0, Process::This);
}
BENCHMARK(read_and_save_keys)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

void read_and_save_keys_in_a_new_process(benchmark::State& state)
{
    run(state, Steps::ReadAndSave, static_cast<std::size_t>(state.range(0)), 0, Process::New);
}
BENCHMARK(read_and_save_keys_in_a_new_process)->Arg(3000)->Arg(30000)->UseManualTime()->Unit(benchmark::kMillisecond);

void read_and_save_values_in_one_key(benchmark::State& state)
{
    run(state, Steps::ReadAndSave, 0, static_cast<std::size_t>(state.range(0)), Process::This);
}
BENCHMARK(read_and_save_values_in_one_key)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The face's key with one value whose data stand on a single line, as a
// writer that does not wrap leaves them: the line comes from the file in
// many pieces. Time should grow with the line alone.
void read_one_long_line(benchmark::State& state)
{
    std::string text = fmt::format("Windows Registry Editor Version 5.00\r\n\r\n[{}\\{}]\r\n\"data\"=hex:",
        hive::CURRENT_USER, FACE_KEY);
    for (std::int64_t i = 0; i < state.range(0); ++i)
        text += "00,";
    text += "00\r\n";
    std::string file = "\xff\xfe";
    registry::append_utf16le(file, text);
    registry::testing::TemporaryHive temporary;
    registry::testing::TemporaryHive::write_file(temporary.file(), file);
    for (auto _ : state) {
        if (!one_round(Steps::Read))
            state.SkipWithError("the round failed");
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(read_one_long_line)->Arg(1000000)->Arg(2500000)->Unit(benchmark::kMillisecond);

// A start of the program (the face's values) with one key below the face's
// 320,000 levels deep (640 KB), alone or with one [-key] line, beside a
// start without any file; and with 1,000 keys of 500 levels, within the
// registry's limit, and a [-key] line (1 MB). Deep keys should cost their
// bytes alone, the deletion line next to nothing.
enum class DeepKey {
    NoFile,
    Alone,
    WithDeletion,
    ManyWithDeletion,
};

void read_deep_key(benchmark::State& state)
{
    auto shape = static_cast<DeepKey>(state.range(0));
    registry::testing::TemporaryHive temporary;
    if (shape != DeepKey::NoFile) {
        std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
        int keys = shape == DeepKey::ManyWithDeletion ? 1000 : 1;
        int levels = shape == DeepKey::ManyWithDeletion ? 495 : 320000;
        for (int key = 0; key < keys; ++key) {
            text += fmt::format("[{}\\{}", hive::CURRENT_USER, FACE_KEY);
            for (int level = 0; level < levels; ++level)
                text += "\\a";
            text += fmt::format("\\{}]\r\n", key);
        }
        if (shape != DeepKey::Alone)
            text += fmt::format("[-{}\\Software\\Other]\r\n", hive::CURRENT_USER);
        // The face's own values after it, as a file that the program saved
        // holds them.
        text += fmt::format("[{}\\{}]\r\n", hive::CURRENT_USER, FACE_KEY);
        for (std::string_view name : OPTIONS)
            text += fmt::format("\"{}\"=dword:00000001\r\n", name);
        registry::testing::TemporaryHive::write_file(temporary.file(), text);
        state.counters["file_bytes"] = static_cast<double>(text.size());
    }
    for (auto _ : state) {
        // Without a file there is no key to open.
        if (one_round(Steps::Read) == (shape == DeepKey::NoFile))
            state.SkipWithError("the round did not read the face's key");
    }
}
BENCHMARK(read_deep_key)
    ->ArgName("shape")
    ->Arg(static_cast<int>(DeepKey::NoFile))
    ->Arg(static_cast<int>(DeepKey::Alone))
    ->Arg(static_cast<int>(DeepKey::WithDeletion))
    ->Arg(static_cast<int>(DeepKey::ManyWithDeletion))
    ->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--one-round") == 0)
        return one_round(Steps::ReadAndSave) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
