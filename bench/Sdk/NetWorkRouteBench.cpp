// 200 posts of one SDK call through NetWorkRoute (workers, sig, HttpManager, main-queue
// handlers) against the same 200 posts made directly with libcurl's easy interface, four at a
// time, both over TLS to the stand-in server on 127.0.0.1.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/Sdk/StandInSdk.h"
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

void BM_NetWorkRoute200Posts(benchmark::State& state)
{
    if (const std::string& error = standin::Ready(); !error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
    {
        std::atomic<int> answered{0};
        for (int i = 0; i < kPosts; ++i)
            NetWorkRoute::instance().accessAvailableAccount("name" + std::to_string(i), [&](int) { ++answered; });
        if (!standin::Pump([&] { return answered >= kPosts; }))
        {
            benchwait::Fail(state, "answers to all " + std::to_string(kPosts) + " posts (" +
                                       std::to_string(answered.load()) + " came)");
            break;
        }
    }
}
BENCHMARK(BM_NetWorkRoute200Posts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlEasy200Posts(benchmark::State& state)
{
    if (const std::string& error = standin::Ready(); !error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const CurlApi* curl = Curl();
    std::string url = "https://sdk.test:" + std::to_string(standin::TheServer().port) + "/api/check_name_available";
    std::string connect = "sdk.test:" + std::to_string(standin::TheServer().port) + ":127.0.0.1:" + std::to_string(standin::TheServer().port);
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
                    curl->easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(benchwait::kDefaultSeconds));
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
