#pragma once
// The account SDK's benchmarks share one stand-in server on 127.0.0.1 and one prepared SDK:
// a sig fetched from one server is refused by another, so the program talks to one only.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "bench/Support/Deadline.h"
#include "iOSTarnekSDK/TKSDKLib/HttpManager.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "platform/uikit/RunLoop.h"

namespace standin
{
inline std::string ReadRaw(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file's text without its trailing line ends.
inline std::string ReadText(const std::string& path)
{
    std::string text = ReadRaw(path);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

struct Server
{
    pid_t pid = -1;
    int port = 0;
    // Why there is no server; empty when it listens.
    std::string error;

    Server()
    {
        const std::string log = "/tmp/movra-sdk-bench-" + std::to_string(::getpid()) + ".log";
        pid = ::fork();
        if (pid < 0)
        {
            error = "no stand-in server (fork failed)";
            return;
        }
        if (pid == 0)
        {
            if (!std::freopen(log.c_str(), "w", stdout))
                std::_Exit(127);
            ::execl(MOVRA_SDK_SERVER, MOVRA_SDK_SERVER, "--port", "0", "--keys", MOVRA_SDK_KEYS, nullptr);
            std::_Exit(127);
        }
        bool exited = false;
        const bool listening = benchwait::Until(
            [&] {
                const std::string text = ReadRaw(log);
                const size_t at = text.find("127.0.0.1:");
                if (at != std::string::npos && text.find('\n', at) != std::string::npos)
                    port = std::atoi(text.c_str() + at + 10);
                exited = exited || ::waitpid(pid, nullptr, WNOHANG) == pid;
                return port != 0 || exited;
            },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }, 30.0);
        if (exited)
        {
            error = "stand-in server " MOVRA_SDK_SERVER " exited before listening (see " + log + ")";
            pid = -1;
        }
        else if (!listening || port == 0)
        {
            error = "no listening line from the stand-in server " MOVRA_SDK_SERVER " within 30 s (see " + log + ")";
        }
        ::unlink(log.c_str());
    }
    ~Server()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

inline Server& TheServer()
{
    static Server s_server;
    return s_server;
}

// Runs the main queue until done holds; false when the deadline passed first.
template <typename Done>
bool Pump(Done&& done, double seconds = benchwait::kDefaultSeconds)
{
    return benchwait::Until(std::forward<Done>(done), [] {
        DispatchMainAsync([] {});
        RunLoop::Main().RunOnce();
    }, seconds);
}

// The SDK pointed at the stand-in server with a sig from it, once per program; empty when
// ready, otherwise what failed.
inline const std::string& Ready()
{
    static const std::string s_error = [] () -> std::string {
        Server& server = TheServer();
        if (!server.error.empty())
            return server.error;
        const std::string home = "/tmp/movra-sdk-bench-home-" + std::to_string(::getpid());
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        TKSDKLib::TKSDK& sdk = TKSDKLib::TKSDK::instance();
        sdk.setBaseUrl("https://127.0.0.1:" + std::to_string(server.port) + "/");
        sdk.setHostSet({"sdk.test"});
        sdk.setReqType(1);
        sdk.setUrlIndex(0);
        sdk.createKeychainItem(home + "/Library/Keychains", "1001");
        sdk.updateDeviceInfo();
        TKSDKLib::HttpManager::SetCaFile(std::string(MOVRA_SDK_KEYS) + "/ca.crt");
        TKSDKLib::InnerObject& store = TKSDKLib::InnerObject::instance();
        store.gameAppId = "1001";
        store.appSecret = ReadText(std::string(MOVRA_SDK_KEYS) + "/app-secret.txt");
        store.load();
        bool answered = false;
        std::string refused;
        sdk.getSig("1001", store.appSecret, [&](const std::string&, int64_t) { answered = true; },
                   [&](const std::string& message, int code) {
                       refused = "no sig from the stand-in at " + sdk.baseUrl() + ": " + std::to_string(code) + " " +
                                 message;
                       answered = true;
                   });
        if (!Pump([&] { return answered; }))
            return "no answer to the sig request from the stand-in at " + sdk.baseUrl();
        return refused;
    }();
    return s_error;
}
} // namespace standin
