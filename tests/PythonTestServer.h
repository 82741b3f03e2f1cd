// Starts one of the tests' Python servers (a script under the source tree that prints its port
// and serves until its standard input closes) for one test; the destructor ends it.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

class PythonTestServer
{
public:
    // `script` is relative to the source tree; `what` names the server in the start-up error;
    // `arguments` follow the script's path; `secure`: it serves https.
    PythonTestServer(const std::string& script, const std::string& what, std::vector<std::string> arguments = {},
                     bool secure = false)
    {
        const std::string path = std::string(MOVRA_SOURCE_DIR) + "/" + script;
        int toChild[2], fromChild[2];
        // Closed on exec: a process started later (a browser engine's) holding the write end
        // would keep the server from ever seeing its input close.
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        {
            m_Error = "no pipe for " + what;
            return;
        }
        // Made before the fork: the child of a process with threads only execs.
        std::string python = "python3";
        std::vector<char*> argv = {python.data(), const_cast<char*>(path.c_str())};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            execvp("python3", argv.data());
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_Stdin = toChild[1];
        FILE* out = fdopen(fromChild[0], "r");
        int port = 0;
        if (out == nullptr || std::fscanf(out, "%d", &port) != 1 || port <= 0)
            m_Error = what + " did not start (python3 " + path + ")";
        if (out != nullptr)
            std::fclose(out);
        m_Base = std::string(secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
    }
    ~PythonTestServer()
    {
        if (m_Stdin >= 0)
            close(m_Stdin);
        if (m_Pid > 0)
        {
            // It ends when its input closes; one that does not is stopped.
            int status = 0;
            for (int i = 0; i < 100 && waitpid(m_Pid, &status, WNOHANG) == 0; ++i)
                usleep(20000);
            if (waitpid(m_Pid, &status, WNOHANG) == 0)
            {
                kill(m_Pid, SIGTERM);
                waitpid(m_Pid, &status, 0);
            }
        }
    }
    PythonTestServer(const PythonTestServer&) = delete;
    PythonTestServer& operator=(const PythonTestServer&) = delete;
    const std::string& Error() const { return m_Error; }
    const std::string& Base() const { return m_Base; }

private:
    pid_t m_Pid = -1;
    int m_Stdin = -1;
    std::string m_Error;
    std::string m_Base;
};
