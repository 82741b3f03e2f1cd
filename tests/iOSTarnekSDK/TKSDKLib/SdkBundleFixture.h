#pragma once
// A small SDK resource bundle for the view and facade suites: the application folder holds a
// "TKSDKBundle.bundle" with a few layouts and a string table of the default language.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "base/SystemFolders.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/SdkViewKit.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKAlertView.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIScreen.h"

namespace SdkViewsTest
{
inline void WriteFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// A panel of w × h with one plain container holding a text field, a label and a back button.
inline std::string PanelLayout(int w, int h)
{
    return "{\"content\": {\"frame\": [0, 0, " + std::to_string(w) + ", " + std::to_string(h) +
           "], \"subviews\": ["
           "{\"type\": \"UIView\", \"frame\": [10, 60, 200, 34], \"subviews\": ["
           "  {\"type\": \"UITextField\", \"frame\": [0, 0, 200, 34], \"text\": \"alert_message\"}]},"
           "{\"type\": \"UILabel\", \"frame\": [10, 10, 200, 20], \"text\": \"alert_title\"},"
           "{\"type\": \"UIImageView\", \"frame\": [10, 30, 20, 20]},"
           "{\"type\": \"UIButton\", \"frame\": [10, 150, 80, 30], \"text\": \"alert_ok\", \"action\": \"onBackClick\"}"
           "]}}";
}

// Sets the bundle up in a fresh application folder; the screen is 568 × 320.
inline std::string MakeBundle(const std::string& name)
{
    const std::string app = ::testing::TempDir() + "sdkviews-" + std::to_string(::getpid()) + "-" + name;
    const std::string bundle = app + "/TKSDKBundle.bundle";
    EXPECT_EQ(std::system(("rm -rf '" + app + "' && mkdir -p '" + bundle + "'").c_str()), 0);
    // The same table for every language: whichever an earlier suite left chosen.
    for (const char* language : {"zh-Hans", "en", "ru", "ar"})
    {
        const std::string folder = bundle + "/" + language + ".lproj";
        std::string command = "mkdir -p '" + folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        WriteFile(folder + "/Localizable.strings",
                  "/* test texts */\n\"alert_title\" = \"Title\";\n\"alert_ok\" = \"OK\";\n"
                  "\"token_invalid\" = \"Token gone\";\n\"error_network\" = \"No network\";\n"
                  "\"indicator_info\" = \"Wait\";\n\"sdk_msg_tips\" = \"Tips\";\n\"sdk_btn_ok\" = \"Fine\";\n"
                  "\"quoted\" = \"a \\\"b\\\"\\n\";\n");
    }
    for (const char* view : {"EntryView", "MainView2", "MainView", "UserCenterView", "PanelView"})
        WriteFile(bundle + "/" + view + ".json", PanelLayout(300, 200));
    SetApplicationFolder(app);
    TKSDKLib::Utils::ResetChoicesForTesting();
    TKSDKLib::SdkResetTexts();
    UIScreen::SetMainScreenSize(568, 320);
    return app;
}

// A clock the animations read, moved by the test.
struct FakeClock
{
    double now = 100.0;
    FakeClock()
    {
        TKSDKLib::SdkAnimator::SetClockForTesting([this] { return now; });
    }
    ~FakeClock() { TKSDKLib::SdkAnimator::SetClockForTesting(nullptr); }
    void At(double seconds)
    {
        now = 100.0 + seconds;
        TKSDKLib::SdkAnimator::instance().Advance();
    }
};

inline void DrainMainQueue()
{
    while (RunLoop::Main().HasPendingBlocks())
        RunLoop::Main().RunOnce();
}
} // namespace SdkViewsTest
