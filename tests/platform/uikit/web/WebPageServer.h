// Starts web_page_server.py for one test; closing its standard input ends it.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class WebPageServer
{
public:
    WebPageServer()
    {
        const std::string script = std::string(MOVRA_SOURCE_DIR) + "/tests/platform/uikit/web/web_page_server.py";
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        {
            m_Error = "no pipe for the page server";
            return;
        }
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            execlp("python3", "python3", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_Stdin = toChild[1];
        FILE* out = fdopen(fromChild[0], "r");
        int port = 0;
        if (out == nullptr || std::fscanf(out, "%d", &port) != 1 || port <= 0)
            m_Error = "the page server did not start (python3 " + script + ")";
        if (out != nullptr)
            std::fclose(out);
        m_Base = "http://127.0.0.1:" + std::to_string(port);
    }
    ~WebPageServer()
    {
        if (m_Stdin >= 0)
            close(m_Stdin);
        if (m_Pid > 0)
        {
            int status = 0;
            waitpid(m_Pid, &status, 0);
        }
    }
    WebPageServer(const WebPageServer&) = delete;
    WebPageServer& operator=(const WebPageServer&) = delete;
    const std::string& Error() const { return m_Error; }
    std::string Url(const std::string& path) const { return m_Base + path; }

private:
    pid_t m_Pid = -1;
    int m_Stdin = -1;
    std::string m_Error;
    std::string m_Base;
};
