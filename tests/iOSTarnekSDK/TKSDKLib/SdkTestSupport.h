#pragma once
// Shared by the SDK suites: a fresh home (user defaults and keychain) per test, the stand-in
// server started on 127.0.0.1 and stopped, the main queue pumped until a condition holds, and
// shell commands whose output is compared.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "iOSTarnekSDK/TKSDKLib/HttpManager.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "platform/uikit/NSUserDefaults.h"
#include "platform/uikit/RunLoop.h"

namespace SdkTest
{
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Run(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int rc = ::pclose(p);
    if (status)
        *status = rc;
    return out;
}

inline std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

inline std::string ShellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
    {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

inline std::string TempFolder(const std::string& name)
{
    std::string base = ::testing::TempDir() + "sdk-" + std::to_string(::getpid()) + "-" + name;
    Run("rm -rf " + ShellQuote(base) + " && mkdir -p " + ShellQuote(base));
    return base;
}

// Runs the main queue until done() or the time is up (a safety limit long enough for a loaded
// machine); answers done().
inline bool PumpUntil(const std::function<bool()>& done, int ms = 120000)
{
    std::atomic<bool> running{true};
    // RunOnce waits for a block when nothing is queued: a ticker keeps it turning.
    std::thread ticker([&] {
        while (running)
        {
            DispatchMainAsync([] {});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end)
        RunLoop::Main().RunOnce();
    running = false;
    ticker.join();
    while (RunLoop::Main().HasPendingBlocks())
        RunLoop::Main().RunOnce();
    return done();
}

// A fresh device: its own home, user defaults, keychain folder and account store.
inline std::string FreshDevice(const std::string& name, const std::string& appId = "1001")
{
    std::string home = TempFolder(name);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    NSUserDefaults::resetStandardUserDefaults();
    TKSDKLib::InnerObject::instance().ResetForTesting();
    TKSDKLib::TKSDK& sdk = TKSDKLib::TKSDK::instance();
    sdk.createKeychainItem(home + "/Library/Keychains", appId);
    sdk.setDelegate(nullptr);
    sdk.updateDeviceInfo();
    TKSDKLib::InnerObject::instance().gameAppId = appId;
    return home;
}

// The stand-in server, started for one test and stopped with it.
class Server
{
public:
    // program: what runs the server (the hostile one runs the stand-in under it).
    explicit Server(const std::vector<std::string>& options = {},
                    const std::vector<std::string>& program = {MOVRA_SDK_SERVER})
    {
        // A folder of its own: a test may run two servers.
        static int s_servers = 0;
        m_Log = TempFolder("server" + std::to_string(++s_servers)) + "/log.txt";
        std::vector<std::string> argv = program;
        argv.insert(argv.end(), {"--port", "0", "--keys", MOVRA_SDK_KEYS});
        argv.insert(argv.end(), options.begin(), options.end());
        m_Pid = ::fork();
        if (m_Pid == 0)
        {
            FILE* out = std::freopen(m_Log.c_str(), "w", stdout);
            (void)out;
            std::vector<char*> args;
            for (std::string& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            std::_Exit(127);
        }
        // The server prints its port once it listens. Starting python on a loaded machine can
        // take long: the wait ends when the port is there, when the server ends, or after
        // five minutes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        bool ended = false;
        while (m_Port == 0 && !ended && std::chrono::steady_clock::now() < deadline)
        {
            std::string log = ReadFile(m_Log);
            size_t at = log.find("127.0.0.1:");
            if (at != std::string::npos && log.find('\n', at) != std::string::npos)
                m_Port = std::atoi(log.c_str() + at + 10);
            else if (::waitpid(m_Pid, nullptr, WNOHANG) == m_Pid)
            {
                ended = true;
                m_Pid = -1;
            }
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (m_Port == 0)
            ADD_FAILURE() << "movra-sdkserver " << (ended ? "ended before it listened" : "printed no port in five minutes")
                          << ": " << ReadFile(m_Log);
    }
    ~Server()
    {
        if (m_Pid > 0)
        {
            ::kill(m_Pid, SIGTERM);
            ::waitpid(m_Pid, nullptr, 0);
        }
    }
    int Port() const { return m_Port; }
    std::string Log() const { return ReadFile(m_Log); }
    // The "api/..." lines of the log.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> out;
        std::istringstream in(Log());
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("api/", 0) == 0)
                out.push_back(line);
        return out;
    }
    // Points the facade at this server as "sdk.test" and trusts its CA.
    void Use(const std::string& hostName = "sdk.test") const
    {
        TKSDKLib::TKSDK& sdk = TKSDKLib::TKSDK::instance();
        sdk.setBaseUrl("https://127.0.0.1:" + std::to_string(m_Port) + "/");
        sdk.setHostSet({hostName});
        sdk.setReqType(1);
        sdk.setUrlIndex(0);
        TKSDKLib::HttpManager::SetCaFile(std::string(MOVRA_SDK_KEYS) + "/ca.crt");
        TKSDKLib::InnerObject::instance().appSecret = Trim(ReadFile(std::string(MOVRA_SDK_KEYS) + "/app-secret.txt"));
    }

    // The stand-in with the replies of a call bent: "CALL={json members}" lays the members over
    // the stand-in's own reply of CALL; several bends of one call serve its replies in turn.
    static std::vector<std::string> Hostile() { return {MOVRA_SDK_HOSTILE_SERVER, MOVRA_SDK_SERVER}; }
    static std::vector<std::string> Bends(const std::vector<std::string>& bends)
    {
        std::vector<std::string> out;
        for (const std::string& bend : bends)
            out.insert(out.end(), {"--bend", bend});
        return out;
    }

private:
    pid_t m_Pid = -1;
    int m_Port = 0;
    std::string m_Log;
};
} // namespace SdkTest
