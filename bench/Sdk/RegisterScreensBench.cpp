// One registration by account name through the fast registration screen (its layout opened,
// the form checked, the password protected, the registration and the login that follows, the
// delegate told) against the same two calls made through NetWorkRoute directly, over TLS to
// the stand-in server on 127.0.0.1.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "base/SystemFolders.h"
#include "bench/Sdk/StandInSdk.h"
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
struct LoginHeard : ITKSDKDelegate
{
    bool done = false;
    void onLogin(const Text&, const Text&, int) override { done = true; }
};

// The SDK ready and the screens' layouts beside a throw-away application folder; empty when
// ready, otherwise what failed.
const std::string& Prepare()
{
    static const std::string s_error = []() -> std::string {
        if (const std::string& error = standin::Ready(); !error.empty())
            return error;
        const std::string app = "/tmp/movra-sdk-register-bench-app-" + std::to_string(::getpid());
        const std::string copy = "mkdir -p '" + app + "' && cp -r '" MOVRA_SOURCE_DIR
                                 "/data/demo/sdk/TKSDKBundle.bundle' '" + app + "/'";
        if (std::system(copy.c_str()) != 0)
            return "cannot copy the SDK bundle into " + app;
        SetApplicationFolder(app);
        Utils::ResetChoicesForTesting();
        UIScreen::SetMainScreenSize(1136, 640);
        RegisterAccountScreens();
        return std::string();
    }();
    return s_error;
}

std::string NextName()
{
    static int s_next = 0;
    return "bench_" + std::to_string(::getpid() % 100000) + "_" + std::to_string(++s_next);
}

void BM_NameRegistrationThroughTheScreen(benchmark::State& state)
{
    if (const std::string& error = Prepare(); !error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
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
        SdkAlertBox::ClearShown();
        view->toFastRegister();
        // A refused registration shows an alert instead of logging in.
        if (!standin::Pump([&] { return heard.done || !SdkAlertBox::Shown().empty(); }))
        {
            benchwait::Fail(state, "login after the screen's registration");
            break;
        }
        if (!heard.done)
        {
            const std::string message = "registration refused: " + SdkAlertBox::Shown().front().message;
            state.SkipWithError(message.c_str());
            break;
        }
        SdkViews::FlushDiscarded();
    }
    TKSDK::instance().setDelegate(nullptr);
}
BENCHMARK(BM_NameRegistrationThroughTheScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NameRegistrationThroughNetWorkRoute(benchmark::State& state)
{
    if (const std::string& error = Prepare(); !error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string secret = InnerObject::instance().Identity().appSecret;
    for (auto _ : state)
    {
        const std::string name = NextName();
        bool done = false;
        auto sealed = Utils::PWDexporter("secret12", secret);
        std::string refused;
        NetWorkRoute::instance().accessRegisterAccount(name, *sealed, std::string(), [&](int, Text) {
            auto again = Utils::PWDexporter("secret12", secret);
            NetWorkRoute::instance().accessTokenUserName(name, *again, [&](Text) { done = true; },
                                                         [&](const std::string& message, int) {
                                                             refused = "login refused: " + message;
                                                             done = true;
                                                         });
        });
        if (!standin::Pump([&] { return done; }))
        {
            benchwait::Fail(state, "answer to the registration and its login");
            break;
        }
        if (!refused.empty())
        {
            state.SkipWithError(refused.c_str());
            break;
        }
    }
}
BENCHMARK(BM_NameRegistrationThroughNetWorkRoute)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
