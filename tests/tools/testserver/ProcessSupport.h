#pragma once
// Runs programs of the build as child processes with their output on a pipe: the
// test server and the player, as a user starts them from a shell.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace NetProcess
{
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program with the arguments and the test's environment changed by
    // `environment` (an empty value removes the variable). Standard output and error
    // both go to one pipe. False with an error text when it cannot start.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, std::string& error);

    // Reads until a line satisfies the test, the output ends or the deadline passes;
    // the matching line, or "" when none came.
    std::string WaitForLine(const std::function<bool(const std::string&)>& test,
                            std::chrono::steady_clock::time_point deadline);
    // Reads everything up to the process's exit; false when it did not exit by the
    // deadline (it is then killed).
    bool WaitForExit(std::chrono::steady_clock::time_point deadline);
    // Asks the process to stop (SIGTERM) and waits for it as WaitForExit does.
    bool Stop(std::chrono::steady_clock::time_point deadline);

    const std::string& Output() const { return m_Output; }
    // Every non-empty line of the output so far.
    std::vector<std::string> Lines() const;
    bool Exited() const { return m_Exited; }
    // Exit status, or -1 when it ended through a signal.
    int ExitStatus() const { return m_Status; }
    int TermSignal() const { return m_Signal; }
    // Largest resident size of the process, in KiB, once it exited.
    long MaxResidentKiB() const { return m_MaxRss; }

private:
    // Reads what is there within the time left; false at the end of the output.
    bool ReadSome(int timeoutMilliseconds);
    bool Reap(bool block);

    pid_t m_Pid = -1;
    int m_Pipe = -1;
    std::string m_Output;
    size_t m_Scanned = 0;
    bool m_Exited = false;
    int m_Status = -1;
    int m_Signal = 0;
    long m_MaxRss = 0;
};
} // namespace NetProcess
