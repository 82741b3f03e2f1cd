// 200 posts of one SDK call through NetWorkRoute (workers, sig, HttpManager, main-queue
// handlers) against the same 200 posts made directly with libcurl's easy interface, four at a
// time, both over TLS to the stand-in server on 127.0.0.1.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "iOSTarnekSDK/TKSDKLib/HttpManager.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "platform/http/CurlLibrary.h"
#include "platform/uikit/NSUserDefaults.h"
#include "platform/uikit/RunLoop.h"

using namespace TKSDKLib;

namespace
{
constexpr int kPosts = 200;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Server
{
    pid_t pid = -1;
    int port = 0;
    Server()
    {
        std::string log = "/tmp/movra-sdk-bench-" + std::to_string(::getpid()) + ".log";
        pid = ::fork();
        if (pid == 0)
        {
            if (!std::freopen(log.c_str(), "w", stdout))
                std::_Exit(127);
            ::execl(MOVRA_SDK_SERVER, MOVRA_SDK_SERVER, "--port", "0", "--keys", MOVRA_SDK_KEYS, nullptr);
            std::_Exit(127);
        }
        for (int i = 0; i < 500 && port == 0; ++i)
        {
            std::string text = ReadFile(log);
            size_t at = text.find("127.0.0.1:");
            if (at != std::string::npos && text.find('\n', at) != std::string::npos)
                port = std::atoi(text.c_str() + at + 10);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Server()
    {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
};

Server& TheServer()
{
    static Server s;
    return s;
}

void SetUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    std::string home = "/tmp/movra-sdk-bench-home-" + std::to_string(::getpid());
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    TKSDK& sdk = TKSDK::instance();
    sdk.setBaseUrl("https://127.0.0.1:" + std::to_string(TheServer().port) + "/");
    sdk.setHostSet({"sdk.test"});
    sdk.setReqType(1);
    sdk.setUrlIndex(0);
    sdk.createKeychainItem(home + "/Library/Keychains", "1001");
    sdk.updateDeviceInfo();
    HttpManager::SetCaFile(std::string(MOVRA_SDK_KEYS) + "/ca.crt");
    InnerObject& store = InnerObject::instance();
    store.gameAppId = "1001";
    std::string secret = ReadFile(std::string(MOVRA_SDK_KEYS) + "/app-secret.txt");
    while (!secret.empty() && secret.back() == '\n')
        secret.pop_back();
    store.appSecret = secret;
    store.load();
}

void BM_NetWorkRoute200Posts(benchmark::State& state)
{
    SetUp();
    for (auto _ : state)
    {
        std::atomic<int> answered{0};
        for (int i = 0; i < kPosts; ++i)
            NetWorkRoute::instance().accessAvailableAccount("name" + std::to_string(i), [&](int) { ++answered; });
        while (answered < kPosts)
        {
            DispatchMainAsync([] {});
            RunLoop::Main().RunOnce();
        }
    }
}
BENCHMARK(BM_NetWorkRoute200Posts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlEasy200Posts(benchmark::State& state)
{
    SetUp();
    const CurlApi* curl = Curl();
    std::string url = "https://sdk.test:" + std::to_string(TheServer().port) + "/api/check_name_available";
    std::string connect = "sdk.test:" + std::to_string(TheServer().port) + ":127.0.0.1:" + std::to_string(TheServer().port);
    std::string ca = std::string(MOVRA_SDK_KEYS) + "/ca.crt";
    const std::string sig;
    for (auto _ : state)
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = t; i < kPosts; i += 4)
                {
                    CURL* h = curl->easy_init();
                    curl_slist* to = curl->slist_append(nullptr, connect.c_str());
                    std::string body = "appid=1001&device_uuid=x&sig=" + sig + "&username=name" + std::to_string(i);
                    std::string reply;
                    curl->easy_setopt(h, CURLOPT_URL, url.c_str());
                    curl->easy_setopt(h, CURLOPT_CONNECT_TO, to);
                    curl->easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
                    curl->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
                    curl->easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
                    curl->easy_setopt(h, CURLOPT_WRITEFUNCTION,
                                      +[](char* d, size_t s, size_t n, void* u) {
                                          static_cast<std::string*>(u)->append(d, s * n);
                                          return s * n;
                                      });
                    curl->easy_setopt(h, CURLOPT_WRITEDATA, &reply);
                    curl->easy_perform(h);
                    curl->easy_cleanup(h);
                    curl->slist_free_all(to);
                    benchmark::DoNotOptimize(reply);
                }
            });
        for (std::thread& t : threads)
            t.join();
    }
}
BENCHMARK(BM_CurlEasy200Posts)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
