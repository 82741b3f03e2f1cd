// Starts lighttpd on 127.0.0.1 for one test, serving a folder with byte ranges, 206 and
// Last-Modified, and stops it at the end. The port is one the kernel just handed out.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/TestTempDir.h"

// Writes a configuration into a temporary folder, starts lighttpd with it and waits until the port
// accepts connections. The base URL is set only after a successful start, so the constructor's
// retry loop uses it as the sign of success. If every try fails, Error() says so and no child is
// left. The destructor stops the server first and then deletes the folder, which holds its
// configuration and log.
class LighttpdTestServer
{
public:
    explicit LighttpdTestServer(const std::string& documentRoot)
    {
        std::string pattern = (TestProcessTempDir() / "movra-lighttpd-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            m_Folder = made;
        const char* binary = "/usr/sbin/lighttpd";
        if (access(binary, X_OK) != 0)
        {
            m_Error = "lighttpd is not installed (scripts/setup.sh installs it)";
            return;
        }
        // Another process may take the free port before lighttpd binds it: a few tries.
        for (int attempt = 0; attempt < 3 && m_Base.empty(); ++attempt)
            StartOnFreePort(binary, documentRoot);
        if (!m_Base.empty())
            return;
        // Names the port of the last try. The log lies in the temporary folder, so it can be read
        // only while this object exists.
        m_Error = "lighttpd did not start on port " + std::to_string(m_Port) + " (see " + m_Folder + "/error.log)";
    }
    ~LighttpdTestServer()
    {
        // A child that has already been reaped leaves -1 here, so a process that later got the
        // same number is not signalled.
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            int status = 0;
            waitpid(m_Pid, &status, 0);
        }
        std::error_code ignored;
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder, ignored);
    }
    LighttpdTestServer(const LighttpdTestServer&) = delete;
    LighttpdTestServer& operator=(const LighttpdTestServer&) = delete;

    // Empty when the server runs; otherwise one line saying why not.
    const std::string& Error() const { return m_Error; }
    std::string Url(const std::string& path) const { return m_Base + path; }

private:
    // Makes one attempt and reports through the members: m_Base is filled on success, and
    // otherwise m_Pid is back at -1, ready for the next attempt.
    void StartOnFreePort(const char* binary, const std::string& documentRoot)
    {
        m_Port = FreePort();
        if (m_Port <= 0)
            return;
        const std::string conf = m_Folder + "/lighttpd.conf";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the child can read it.
        std::ofstream(conf) << "server.document-root = \"" << documentRoot << "\"\n"
                            << "server.bind = \"127.0.0.1\"\n"
                            << "server.port = " << m_Port << "\n"
                            << "server.errorlog = \"" << m_Folder << "/error.log\"\n"
                            << "mimetype.assign = (\"\" => \"application/octet-stream\")\n";
        m_Pid = fork();
        if (m_Pid == 0)
        {
            // -D keeps lighttpd in the foreground, so m_Pid is the server itself. If it went into
            // the background, the first process would exit and be taken for a failed start. The
            // cast gives the argument list a terminator of pointer type.
            execl(binary, binary, "-D", "-f", conf.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Ready once it accepts a connection while still running; at most about five seconds.
        for (int i = 0; i < 250; ++i)
        {
            int status = 0;
            // WNOHANG returns at once. Getting the pid back means the server has exited, for
            // instance because its port was taken, so waiting longer is pointless.
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                m_Pid = -1;
                return;
            }
            if (Accepts())
            {
                m_Base = "http://127.0.0.1:" + std::to_string(m_Port);
                return;
            }
            usleep(20000);
        }
        // The server runs but never accepted a connection: it is stopped and reaped here, so
        // attempts do not pile up.
        kill(m_Pid, SIGTERM);
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_Pid = -1;
    }
    // Binds to port 0, for which the kernel picks a free port, and reads the number back with
    // getsockname. The socket is closed again so that lighttpd can bind the port. Returns -1 on
    // failure.
    static int FreePort()
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0)
            return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        int port = -1;
        if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
        close(s);
        return port;
    }
    // Makes a real connection and closes it at once. The cast loses nothing, because
    // StartOnFreePort has already turned away a port that is not positive.
    bool Accepts() const
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0)
            return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_Port));
        const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(s);
        return ok;
    }

    std::string m_Folder;
    std::string m_Error;
    std::string m_Base;
    pid_t m_Pid = -1;
    int m_Port = 0;
};
