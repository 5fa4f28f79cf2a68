#pragma once

// For the end-to-end tests: the real program started as a user starts it,
// with its records in a log file of its own, and the X server it draws on.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace horavanta::windows::testing {

using Clock = std::chrono::steady_clock;

// Where a run's standard error goes.
enum class ErrorOutput : std::uint8_t {
    File,       // a file of its own, read by error_output()
    ClosedPipe, // a pipe whose reading end is closed before the start
};

// How a run is started, beyond its arguments and environment.
struct Launch {
    std::string program; // empty: build/windows/horavanta
    ErrorOutput error_output { ErrorOutput::File };
    // Standard streams (0, 1, 2) closed at the start, as some launchers
    // leave them ("2>&-"); a closed standard error has no error_output().
    std::vector<int> closed_streams;
    // A command that starts the program in its place, such as
    // { "/usr/bin/prlimit", "--fsize=0", "--" }.
    std::vector<std::string> wrapper;
};

// One run of build/windows/horavanta (or of another copy of the program).
class Program {
public:
    // Starts the program with `args` and the test's environment, changed by
    // `environment` (an empty value removes a variable). Its records go to
    // a log file in `folder`, its standard error to another.
    Program(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment,
        const std::string& folder, const Launch& launch = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Waits until a record holding `text` is in the log, at most `limit`.
    bool wait_for_record(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60));
    // Waits until the program ends and gives its exit code (-1 when it was
    // killed by a signal); none when it still runs after `limit`.
    std::optional<int> wait_for_exit(std::chrono::seconds limit = std::chrono::seconds(30));
    [[nodiscard]] bool running();

    [[nodiscard]] std::string log() const;
    [[nodiscard]] std::string error_output() const;
    [[nodiscard]] int pid() const { return m_pid; }

private:
    int m_pid { -1 };
    std::optional<int> m_exit_code;
    std::string m_log_path;
    std::string m_error_path;
};

// Reads a whole file; empty when it cannot be read.
[[nodiscard]] std::string read_file(const std::string& path);

// A fresh folder under the system's temporary folder.
[[nodiscard]] std::string make_temporary_folder();

}
