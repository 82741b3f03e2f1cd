// Starts the loopback test server (tests/platform/http/http_test_server.py) for one test
// and stops it at the end: closing its standard input ends it, and it ends by itself after
// ten minutes. TLS uses a certificate for 127.0.0.1 made with openssl for the test.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "tests/TestTempDir.h"

// Runs the Python server as a child process tied to the test by two pipes: the child prints its
// port on one, and the open end of the other keeps it running. The constructor does not throw on a
// failed start but leaves a text in Error(), so a test checks that before it uses Url(). The
// destructor ends and reaps the child before it deletes the folder. Copying is disabled because
// two owners would close and delete the same things.
class HttpTestServer
{
public:
    // tls: serve https with a fresh self-made certificate (CaFile() names it).
    explicit HttpTestServer(bool tls = false, const std::string& filesFolder = "")
    {
        // mkdtemp replaces the X characters in place, so it needs a writable string.
        std::string pattern = (TestProcessTempDir() / "movra-http-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            m_Folder = made;
        std::vector<std::string> args = {"python3", std::string(MOVRA_SOURCE_DIR) + "/tests/platform/http/http_test_server.py"};
        if (tls)
        {
            // The address has to be in subjectAltName because clients connect by IP address. The
            // certificate signs itself, so the same file also serves as the CA file, and -nodes
            // leaves the key without a passphrase.
            const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                        "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                                        m_Folder + "/key.pem -out " + m_Folder + "/cert.pem >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0)
            {
                m_Error = "openssl could not make the test certificate";
                return;
            }
            args.insert(args.end(), {"--tls", m_Folder + "/cert.pem", m_Folder + "/key.pem"});
        }
        if (!filesFolder.empty())
            args.insert(args.end(), {"--files", filesFolder});
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        {
            m_Error = "no pipe for the test server";
            return;
        }
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            // Without this the child would hold the writing end of its own standard input and
            // never see it close.
            close(toChild[1]);
            close(fromChild[0]);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            // Reached only if execvp fails. _exit skips the exit handlers and buffered output
            // copied from the test process.
            _exit(127);
        }
        // The parent drops the child's ends, so that a child that dies early gives end of file
        // below instead of an endless wait.
        close(toChild[0]);
        close(fromChild[1]);
        m_Stdin = toChild[1];
        FILE* out = fdopen(fromChild[0], "r");
        int port = 0;
        // Blocks until the child has printed its port, so the constructor returns only once the
        // number is known.
        if (out == nullptr || std::fscanf(out, "%d", &port) != 1 || port <= 0)
            m_Error = "the test server did not start (python3 " + args[1] + ")";
        if (out != nullptr)
            std::fclose(out);
        m_Port = port;
        m_Base = std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
    }
    ~HttpTestServer()
    {
        if (m_Stdin >= 0)
            close(m_Stdin);
        if (m_Pid > 0)
        {
            int status = 0;
            // Allows about one second (50 times 20 ms) for the child to end by itself.
            for (int i = 0; i < 50 && waitpid(m_Pid, &status, WNOHANG) == 0; ++i)
                usleep(20000);
            // If the loop already reaped the child, this returns -1 rather than 0 and no signal is
            // sent.
            if (waitpid(m_Pid, &status, WNOHANG) == 0)
            {
                kill(m_Pid, SIGTERM);
                waitpid(m_Pid, &status, 0);
            }
        }
        std::error_code ignored;
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder, ignored);
    }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Empty when the server runs; otherwise one line saying why not.
    const std::string& Error() const { return m_Error; }
    int Port() const { return m_Port; }
    std::string Url(const std::string& path) const { return m_Base + path; }
    std::string CaFile() const { return m_Folder + "/cert.pem"; }
    const std::string& Folder() const { return m_Folder; }

private:
    std::string m_Folder;
    std::string m_Error;
    std::string m_Base;
    pid_t m_Pid = -1;
    int m_Stdin = -1;
    int m_Port = 0;
};
