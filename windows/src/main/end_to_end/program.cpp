/*
 * Runs the program under test as a child process through posix_spawn, with the caller's
 * environment laid over this process's own, stdout thrown away and stderr sent to a per-run file
 * or to a pipe nobody reads. The program writes its records to the file named by
 * HORAVANTA_LOG_FILE, and wait_for_record rereads that file until the text appears. running()
 * reaps the child without blocking and keeps its exit code, so wait_for_exit only knows a code
 * once running has seen the exit. The destructor kills and reaps a child that was never seen to
 * exit.
 */
#include "windows/src/main/end_to_end/program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

// The child's environment starts from this process's own.
extern char** environ;

namespace horavanta::windows::testing {

namespace {

// Polls a condition that another process makes true.
template<typename Condition>
bool poll_until(Condition condition, std::chrono::seconds limit)
{
    // The condition is checked before the first sleep, so one already true returns at once;
    // otherwise it is checked every 5 ms until the limit.
    auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}

std::string read_file(const std::string& path)
{
    // A file not yet written reads as an empty string, so a search of a log the program has not
    // begun finds nothing.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string make_temporary_folder()
{
    // mkdtemp replaces the X's in place; without a folder no test can run, hence the abort.
    std::string pattern = "/tmp/horavanta-end-to-end-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

Program::Program(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment,
    const std::string& folder, const Launch& launch)
{
    // Each run its own files, so a record of an earlier run is never taken
    // for one of this run.
    static int runs = 0;
    // The counter is shared by every Program in the process, so the second run of a test writes
    // log-2.txt beside log-1.txt.
    ++runs;
    m_log_path = folder + "/log-" + std::to_string(runs) + ".txt";
    m_error_path = folder + "/stderr-" + std::to_string(runs) + ".txt";
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        auto equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // Set before the caller's variables, so the caller can still replace or remove it.
    variables["HORAVANTA_LOG_FILE"] = m_log_path;
    for (const auto& [name, value] : environment) {
        // An empty value removes the variable: { "DISPLAY", "" } starts the program with no
        // DISPLAY at all.
        if (value.empty())
            variables.erase(name);
        else
            variables[name] = value;
    }
    std::vector<std::string> texts;
    // envp points into `texts`, which must live until posix_spawn has run.
    for (const auto& [name, value] : variables)
        texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& text : texts)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    std::vector<std::string> argument_texts = launch.wrapper;
    // With a wrapper, argv[0] is the wrapper's first word and the program becomes one of its
    // arguments; posix_spawn takes argv[0] as a path, not a name to look up.
    argument_texts.push_back(launch.program.empty() ? HORAVANTA_PROGRAM : launch.program);
    argument_texts.insert(argument_texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& text : argument_texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    int pipe_ends[2] = { -1, -1 };
    // When the pipe cannot be made, nothing is started and m_pid stays unset.
    if (launch.error_output == ErrorOutput::ClosedPipe) {
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
            return;
        // Nobody will ever read: every write fails.
        ::close(pipe_ends[0]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (launch.error_output == ErrorOutput::ClosedPipe) {
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, m_error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // The program's standard output is thrown away.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // These closes come after the opens above, so closing 1 or 2 overrides them.
    for (int stream : launch.closed_streams)
        posix_spawn_file_actions_addclose(&actions, stream);
    pid_t pid = -1;
    // A failed spawn leaves m_pid as it was.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
        m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy of the write end; the parent's is no longer needed.
    if (pipe_ends[1] >= 0)
        ::close(pipe_ends[1]);
}

Program::~Program()
{
    // Only a child not yet reaped is killed; waitpid then reaps it so no zombie is left.
    if (m_pid > 0 && !m_exit_code) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

bool Program::running()
{
    if (m_pid <= 0 || m_exit_code)
        return false;
    int status = 0;
    // waitpid gives 0 while the child still runs, and -1 on an error, and both count as running.
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
        return true;
    // A child ended by a signal gets -1, which the tests tell apart from any exit code.
    m_exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

bool Program::wait_for_record(const std::string& text, std::chrono::seconds limit)
{
    return poll_until([&] { return log().find(text) != std::string::npos; }, limit);
}

std::optional<int> Program::wait_for_exit(std::chrono::seconds limit)
{
    if (m_pid <= 0)
        return std::nullopt;
    // When the limit passes with the child still running, m_exit_code is still empty and the
    // result is nullopt.
    poll_until([&] { return !running(); }, limit);
    return m_exit_code;
}

// The whole file is read again on each call, so it always holds every record written so far.
std::string Program::log() const { return read_file(m_log_path); }

std::string Program::error_output() const { return read_file(m_error_path); }

}
