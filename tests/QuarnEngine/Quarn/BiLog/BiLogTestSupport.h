#pragma once
// Shared pieces of the analytics tests: a fresh store per test, stdout capture and the
// Python HTTP peer on 127.0.0.1. Their files live in the process's temporary directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "QuarnEngine/Quarn/BiLog/PVLog.h"
#include "tests/TestTempDir.h"

inline std::string FreshStorePath(const std::string& name)
{
    std::string path = (TestProcessTempDir() / ("bilog_" + name + ".plist")).string();
    std::remove(path.c_str());
    PV::IOSKVFile::SetStorePath(path);
    return path;
}

inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The Python peer: started by the test, stopped with it.
class TestHttpServer
{
public:
    TestHttpServer()
    {
        logPath = (TestProcessTempDir() / "bilog_requests.log").string();
        std::remove(logPath.c_str());
        int out[2];
        if (pipe(out) != 0)
            return;
        pid = fork();
        if (pid == 0)
        {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execlp("python3", "python3", "tests/QuarnEngine/Quarn/BiLog/bilog_server.py", logPath.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string text;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            text += c;
        close(out[0]);
        port = text.empty() ? 0 : std::stoi(text);
    }
    ~TestHttpServer()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string Base(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    std::vector<std::string> Requests() const { return ReadLines(logPath); }
    // Waits up to 20 s for at least n requests.
    std::vector<std::string> WaitRequests(size_t n) const
    {
        for (int i = 0; i < 400; ++i)
        {
            std::vector<std::string> r = Requests();
            if (r.size() >= n)
                return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return Requests();
    }

    int port = 0;
    pid_t pid = -1;
    std::string logPath;
};
