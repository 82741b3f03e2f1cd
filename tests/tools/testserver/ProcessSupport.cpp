/*
 * Runs one program per object with its standard output and error on a pipe, and keeps what it
 * printed and how it ended. Start leaves behind the process id and the read end of the pipe;
 * WaitForLine and WaitForExit then call ReadSome in a loop against a deadline, and ReadSome alone
 * appends to the stored output. Reap collects the process once and records status, signal and
 * memory, so those figures mean something only after WaitForExit or Stop. Nothing is read between
 * the waiting calls.
 */
#include "tests/tools/testserver/ProcessSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace NetProcess
{
ChildProcess::~ChildProcess()
{
    // A process already collected is left alone, because its id may belong to another process by
    // now. SIGKILL cannot be caught, so the blocking Reap gets its answer.
    if (m_Pid > 0 && !m_Exited)
    {
        ::kill(m_Pid, SIGKILL);
        Reap(true);
    }
    if (m_Pipe >= 0)
        ::close(m_Pipe);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment, std::string& error)
{
    int fds[2];
    // O_CLOEXEC keeps the pipe's original ends out of every program started; a stray copy of the
    // write end in another child would hold back the end of the output.
    if (::pipe2(fds, O_CLOEXEC) != 0)
    {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e)
    {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        // Inherited variables that the caller names are skipped, so each of them comes from the
        // loop below or, when its value is empty, not at all.
        if (environment.count(name) == 0)
            envText.push_back(entry);
    }
    for (const auto& [name, value] : environment)
        if (!value.empty())
            envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    // The pointers lead into the strings of envText, which must not grow or go away before the
    // spawn; argText is bound the same way.
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText{program};
    argText.insert(argText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    int rc = posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent's write end is closed next, since read would never report the end of the output
    // while it stays open.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // posix_spawn returns its error number instead of setting errno.
    if (rc != 0)
    {
        ::close(fds[0]);
        m_Pid = -1;
        error = "cannot start " + program + ": " + std::strerror(rc);
        return false;
    }
    m_Pipe = fds[0];
    return true;
}

bool ChildProcess::ReadSome(int timeoutMilliseconds)
{
    if (m_Pipe < 0)
        return false;
    pollfd p{m_Pipe, POLLIN, 0};
    int ready = ::poll(&p, 1, timeoutMilliseconds < 0 ? 0 : timeoutMilliseconds);
    // A timeout or an interrupted poll counts as "more may come"; the callers check the deadline
    // themselves.
    if (ready <= 0)
        return true;
    char buffer[65536];
    ssize_t n = ::read(m_Pipe, buffer, sizeof(buffer));
    if (n > 0)
    {
        m_Output.append(buffer, size_t(n));
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    ::close(m_Pipe);
    m_Pipe = -1;
    return false;
}

namespace
{
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // One wait lasts at most 200 ms: 5000 ms left gives 200, 150 gives 150, and a deadline already
    // past gives 0.
    return left.count() < 0 ? 0 : int(std::min<long long>(left.count(), 200));
}
} // namespace

std::string ChildProcess::WaitForLine(const std::function<bool(const std::string&)>& test,
                                      std::chrono::steady_clock::time_point deadline)
{
    for (;;)
    {
        size_t end;
        // m_Scanned outlives the call, so the next search goes on behind the last tested line, and
        // a line still without its newline waits for the rest.
        while ((end = m_Output.find('\n', m_Scanned)) != std::string::npos)
        {
            std::string line = m_Output.substr(m_Scanned, end - m_Scanned);
            m_Scanned = end + 1;
            if (test(line))
                return line;
        }
        if (std::chrono::steady_clock::now() >= deadline || !ReadSome(MillisecondsLeft(deadline)))
            return "";
    }
}

bool ChildProcess::Reap(bool block)
{
    if (m_Exited || m_Pid <= 0)
        return m_Exited;
    int status = 0;
    rusage usage{};
    pid_t r = ::wait4(m_Pid, &status, block ? 0 : WNOHANG, &usage);
    // With WNOHANG, wait4 returns 0 while the process still runs.
    if (r != m_Pid)
        return false;
    m_Exited = true;
    m_MaxRss = usage.ru_maxrss;
    if (WIFEXITED(status))
        m_Status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        m_Signal = WTERMSIG(status);
    return true;
}

bool ChildProcess::WaitForExit(std::chrono::steady_clock::time_point deadline)
{
    // The output ends when the process (and every child holding the pipe) is gone.
    while (std::chrono::steady_clock::now() < deadline && ReadSome(MillisecondsLeft(deadline)))
    {
    }
    while (!Reap(false) && std::chrono::steady_clock::now() < deadline)
        ReadSome(MillisecondsLeft(deadline));
    if (Reap(false))
        return true;
    ::kill(m_Pid, SIGKILL);
    Reap(true);
    return false;
}

bool ChildProcess::Stop(std::chrono::steady_clock::time_point deadline)
{
    if (m_Pid > 0 && !m_Exited)
        ::kill(m_Pid, SIGTERM);
    return WaitForExit(deadline);
}

std::vector<std::string> ChildProcess::Lines() const
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < m_Output.size())
    {
        size_t end = m_Output.find('\n', at);
        if (end == std::string::npos)
            end = m_Output.size();
        std::string line = m_Output.substr(at, end - at);
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}
} // namespace NetProcess
