// One registration by account name through the fast registration screen (its layout opened,
// the form checked, the password protected, the registration and the login that follows, the
// delegate told) against the same two calls made through NetWorkRoute directly, over TLS to
// the stand-in server on 127.0.0.1.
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

#include <benchmark/benchmark.h>

#include "base/SystemFolders.h"
#include "iOSTarnekSDK/TKSDKLib/HttpManager.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/AccountScreens.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/RegisterViews.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKAlertView.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIScreen.h"

using namespace TKSDKLib;

namespace
{
std::string ReadRaw(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file's text without its trailing line ends.
std::string ReadText(const std::string& path)
{
    std::string text = ReadRaw(path);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

struct RegisterServer
{
    pid_t pid = -1;
    int port = 0;
    RegisterServer()
    {
        std::string log = "/tmp/movra-sdk-register-bench-" + std::to_string(::getpid()) + ".log";
        pid = ::fork();
        if (pid == 0)
        {
            if (!std::freopen(log.c_str(), "w", stdout))
                std::_Exit(127);
            ::execl(MOVRA_SDK_SERVER, MOVRA_SDK_SERVER, "--port", "0", "--keys", MOVRA_SDK_KEYS, nullptr);
            std::_Exit(127);
        }
        for (int i = 0; i < 3000 && port == 0; ++i)
        {
            std::string text = ReadRaw(log);
            size_t at = text.find("127.0.0.1:");
            if (at != std::string::npos && text.find('\n', at) != std::string::npos)
                port = std::atoi(text.c_str() + at + 10);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~RegisterServer()
    {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
};

struct LoginHeard : ITKSDKDelegate
{
    bool done = false;
    void onLogin(const Text&, const Text&, int) override { done = true; }
};

void Pump(const bool& done)
{
    while (!done)
    {
        DispatchMainAsync([] {});
        RunLoop::Main().RunOnce();
    }
}

RegisterServer& Prepare()
{
    static RegisterServer server;
    static bool done = false;
    if (done)
        return server;
    done = true;
    const std::string home = "/tmp/movra-sdk-register-bench-home-" + std::to_string(::getpid());
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    // The demo bundle's layouts beside a throw-away application folder.
    const std::string app = home + "/app";
    const std::string copy = "mkdir -p '" + app + "' && cp -r '" MOVRA_SOURCE_DIR "/data/demo/sdk/TKSDKBundle.bundle' '" +
                             app + "/'";
    if (std::system(copy.c_str()) != 0)
        std::abort();
    SetApplicationFolder(app);
    Utils::ResetChoicesForTesting();
    UIScreen::SetMainScreenSize(1136, 640);
    TKSDK& sdk = TKSDK::instance();
    sdk.setBaseUrl("https://127.0.0.1:" + std::to_string(server.port) + "/");
    sdk.setHostSet({"sdk.test"});
    sdk.setReqType(1);
    sdk.setUrlIndex(0);
    sdk.createKeychainItem(home + "/Library/Keychains", "1001");
    sdk.updateDeviceInfo();
    HttpManager::SetCaFile(std::string(MOVRA_SDK_KEYS) + "/ca.crt");
    InnerObject& store = InnerObject::instance();
    store.gameAppId = "1001";
    store.appSecret = ReadText(std::string(MOVRA_SDK_KEYS) + "/app-secret.txt");
    store.load();
    bool sig = false;
    sdk.getSig("1001", store.appSecret, [&](const std::string&, int64_t) { sig = true; },
               [&](const std::string& message, int code) {
                   std::fprintf(stderr, "no sig from the stand-in at %s: %d %s\n", TKSDK::instance().baseUrl().c_str(),
                                code, message.c_str());
                   std::abort();
               });
    Pump(sig);
    RegisterAccountScreens();
    return server;
}

std::string NextName()
{
    static int s_next = 0;
    return "bench_" + std::to_string(::getpid() % 100000) + "_" + std::to_string(++s_next);
}

void BM_NameRegistrationThroughTheScreen(benchmark::State& state)
{
    Prepare();
    const CGRect rect = CGRectMake(0, 0, 1136, 640);
    SdkInterface::setWinRect(rect);
    LoginHeard heard;
    TKSDK::instance().setDelegate(&heard);
    for (auto _ : state)
    {
        TKSDK::instance().setStatus(0);
        auto* root = SdkViews::Make<BgView>(rect);
        SdkInterface::setRootView(root);
        auto* view = dynamic_cast<FastRegisterView*>(TKView::Open("FastRegisterView", 200, 0, nullptr));
        if (!view)
        {
            state.SkipWithError("no FastRegisterView layout");
            break;
        }
        view->Switch2GXAccountUI();
        SetFieldText(view->field(4), NextName());
        SetFieldText(view->field(5), "secret12");
        SetFieldText(view->field(6), "secret12");
        heard.done = false;
        view->toFastRegister();
        Pump(heard.done);
        SdkViews::FlushDiscarded();
    }
    TKSDK::instance().setDelegate(nullptr);
}
BENCHMARK(BM_NameRegistrationThroughTheScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NameRegistrationThroughNetWorkRoute(benchmark::State& state)
{
    Prepare();
    const std::string secret = InnerObject::instance().Identity().appSecret;
    for (auto _ : state)
    {
        const std::string name = NextName();
        bool done = false;
        auto sealed = Utils::PWDexporter("secret12", secret);
        NetWorkRoute::instance().accessRegisterAccount(name, *sealed, std::string(), [&](int, Text) {
            auto again = Utils::PWDexporter("secret12", secret);
            NetWorkRoute::instance().accessTokenUserName(name, *again, [&](Text) { done = true; },
                                                         [&](const std::string&, int) { done = true; });
        });
        Pump(done);
    }
}
BENCHMARK(BM_NameRegistrationThroughNetWorkRoute)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
