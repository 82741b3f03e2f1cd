// Opening the account list screen (MainView2) from its layout file in the SDK bundle (read,
// parsed, built, its actions bound, prepared) against building the same tree in code and
// preparing it the same way.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "base/SystemFolders.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/LoginViews.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/SdkScreenRegistry.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIScreen.h"

using namespace TKSDKLib;

namespace
{
void UseDemoBundle()
{
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    const std::string app = "/tmp/movra-login-bench-" + std::to_string(::getpid());
    const std::string command = "rm -rf '" + app + "' && mkdir -p '" + app + "' && cp -r '" MOVRA_SOURCE_DIR
                                "/data/demo/sdk/TKSDKBundle.bundle' '" + app + "/'";
    if (std::system(command.c_str()) != 0)
        std::abort();
    SetApplicationFolder(app);
    Utils::ResetChoicesForTesting();
    UIScreen::SetMainScreenSize(1136, 640);
    InnerObject& store = InnerObject::instance();
    store.users = {"alice", "bob", "carol"};
    store.username = "alice";
}

// One view of the panel as the layout file describes it.
struct Spec
{
    enum Kind
    {
        kButton,
        kLabel,
        kImage,
        kSeparator
    } kind;
    double x, y, w, h;
    const char* text;
    const char* action;
    int tag;
    const char* image;
};

// MainView2.json, written out.
const Spec kPanel[] = {
    {Spec::kButton, 0, 0, 400, 340, "", "onClick", 0, ""},
    {Spec::kImage, 16, 10, 36, 36, "", "", 35, "tksdk_logo"},
    {Spec::kLabel, 60, 14, 220, 28, "选择账号", "", 0, ""},
    {Spec::kLabel, 260, 16, 80, 20, "", "", 34, ""},
    {Spec::kButton, 340, 12, 50, 26, "返回", "back2EntryView", 0, ""},
    {Spec::kLabel, 40, 60, 320, 34, "", "", 30, ""},
    {Spec::kImage, 366, 65, 24, 24, "", "", 33, "tksdk_phone"},
    {Spec::kButton, 40, 108, 320, 46, "进入游戏", "LoginSDKAndEnterGame", 0, ""},
    {Spec::kButton, 40, 164, 100, 30, "绑定手机", "accountBindPhone", 31, ""},
    {Spec::kButton, 150, 164, 100, 30, "解除绑定", "unbindPhone", 32, ""},
    {Spec::kButton, 260, 164, 100, 30, "其他账号", "onOtherLogin", 0, ""},
    {Spec::kButton, 40, 202, 150, 30, "游客登录", "onFastLogin_yk", 0, ""},
    {Spec::kButton, 210, 202, 150, 30, "升级游客", "onBind", 0, ""},
    {Spec::kLabel, 20, 240, 360, 20, "其他方式登录", "", 0, ""},
    {Spec::kButton, 0, 268, 56, 44, "", "tkLogin", 7, "icon_user"},
    {Spec::kButton, 0, 268, 56, 44, "", "qqLogin", 4, "tksdk_qqlogo"},
    {Spec::kButton, 0, 268, 56, 44, "", "wxLogin", 5, "tksdk_wxlogo"},
    {Spec::kButton, 0, 268, 56, 44, "", "sinawbLogin", 6, "tksdk_sinalogo"},
    {Spec::kSeparator, 0, 272, 1, 36, "", "", 101, ""},
    {Spec::kSeparator, 0, 272, 1, 36, "", "", 102, ""},
    {Spec::kSeparator, 0, 272, 1, 36, "", "", 103, ""},
};

TKView* BuildInCode()
{
    auto* view = SdkViews::Make<MainView2>();
    auto* content = SdkViews::Make<UIView>(CGRectMake(0, 0, 400, 340));
    content->setBackgroundColor(UIColor{0.97f, 0.97f, 0.98f, 1.0f});
    for (const Spec& s : kPanel)
    {
        const CGRect frame = CGRectMake(s.x, s.y, s.w, s.h);
        UIView* made = nullptr;
        switch (s.kind)
        {
        case Spec::kButton:
        {
            auto* button = SdkViews::Make<UIButton>(frame);
            button->setTitle(SdkText(s.text));
            if (*s.image)
                button->setImageNames(s.image, s.image);
            if (auto action = view->actionNamed(s.action))
                button->setAction([action](UIButton&) { action(); });
            made = button;
            break;
        }
        case Spec::kLabel:
        {
            auto* label = SdkViews::Make<UILabel>(frame);
            label->setText(SdkText(s.text));
            made = label;
            break;
        }
        case Spec::kImage:
        {
            auto* image = SdkViews::Make<UIImageView>(frame);
            image->setImageName(s.image);
            made = image;
            break;
        }
        case Spec::kSeparator:
            made = SdkViews::Make<UIView>(frame);
            made->setBackgroundColor(UIColor{0.8f, 0.8f, 0.82f, 1.0f});
            break;
        }
        made->setTag(s.tag);
        content->addSubview(made);
    }
    view->setContent(content);
    view->initMe();
    return view;
}

void BM_OpenAccountListFromLayout(benchmark::State& state)
{
    UseDemoBundle();
    for (auto _ : state)
    {
        TKView* view = TKView::Load("MainView2");
        if (!view)
        {
            state.SkipWithError("no layout MainView2");
            return;
        }
        benchmark::DoNotOptimize(view);
        SdkViews::Discard(view);
        SdkViews::FlushDiscarded();
    }
}
BENCHMARK(BM_OpenAccountListFromLayout)->Unit(benchmark::kMicrosecond);

void BM_BuildAccountListInCode(benchmark::State& state)
{
    UseDemoBundle();
    EnsureSdkScreensRegistered();
    for (auto _ : state)
    {
        TKView* view = BuildInCode();
        benchmark::DoNotOptimize(view);
        SdkViews::Discard(view);
        SdkViews::FlushDiscarded();
    }
}
BENCHMARK(BM_BuildAccountListInCode)->Unit(benchmark::kMicrosecond);
} // namespace
