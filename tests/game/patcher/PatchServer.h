/*
 * Gives tests a real HTTP server whose faults are chosen by the URL. Start writes the script,
 * launches it in a child process and waits for the port it reports through a file; Url builds
 * addresses from that port, so it is of use only after Start has returned true. The object owns
 * the child until its destructor ends it.
 */
#pragma once
// A Python http.server on 127.0.0.1 serving a folder, started by the test and stopped by
// its process id. Paths under /404/ answer 404, /cut/ cut the body short, /stall/ send the
// headers and then nothing for a while.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace patch_server
{
// Port 0 lets the system choose a free port. The rename shows the port file only under its final
// name once written, so the reader does not meet half a number. A cut reply still announces the
// full length, which lets the client notice the loss. For example, /cut/srv/version.txt serves
// half of version.txt from the root.
inline const char* kServerScript = R"PY(
import http.server, os, sys, time, socketserver
root, portfile = sys.argv[1], sys.argv[2]
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        path = self.path.split("?")[0]
        mode = ""
        for m in ("/404/", "/cut/", "/stall/"):
            if path.startswith(m):
                mode, path = m, "/" + path[len(m):]
        if path.startswith("/srv/"):
            path = path[4:]
        full = os.path.join(root, path.lstrip("/"))
        if mode == "/404/" or not os.path.isfile(full):
            self.send_response(404); self.send_header("Content-Length", "0"); self.end_headers(); return
        data = open(full, "rb").read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if mode == "/cut/":
            self.wfile.write(data[: len(data) // 2]); self.wfile.flush(); return
        if mode == "/stall/":
            self.wfile.write(data[:10]); self.wfile.flush(); time.sleep(30); return
        self.wfile.write(data)
class S(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
s = S(("127.0.0.1", 0), H)
open(portfile + ".tmp", "w").write(str(s.server_address[1]))
os.rename(portfile + ".tmp", portfile)
s.serve_forever()
)PY";

class Server
{
public:
    bool Start(const std::string& root, const std::string& workDir)
    {
        std::string script = workDir + "/server.py", portFile = workDir + "/port";
        std::ofstream(script) << kServerScript;
        m_Pid = ::fork();
        // If the launch fails, _exit leaves the child without running the test program's own exit
        // handlers.
        if (m_Pid == 0)
        {
            ::execl(PATCHER_PYTHON, PATCHER_PYTHON, script.c_str(), root.c_str(), portFile.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // 500 tries of 10 ms give the server about 5 seconds.
        for (int i = 0; i < 500; ++i)
        {
            std::ifstream in(portFile);
            if (in >> m_Port)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    ~Server()
    {
        // A pid of -1 must not reach kill, where it means every process that may be signalled.
        if (m_Pid > 0)
        {
            ::kill(m_Pid, SIGTERM);
            ::waitpid(m_Pid, nullptr, 0);
        }
    }
    // The mode has a leading slash and no trailing one, as in "/cut".
    std::string Url(const std::string& mode = "") const
    {
        return "http://127.0.0.1:" + std::to_string(m_Port) + mode + "/srv/";
    }

private:
    pid_t m_Pid = -1;
    int m_Port = 0;
};
} // namespace patch_server
