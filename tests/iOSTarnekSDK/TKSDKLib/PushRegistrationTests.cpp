// The push registration at launch: the service started with the build's identifiers, the
// launch options handed over, and the form of the registration the system version asks for.
#include <cstdlib>

#include <gtest/gtest.h>

#include "iOSTarnekSDK/TKSDKLib/TkCsdk.h"
#include "platform/services/PushService.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIDevice.h"

namespace pushregistrationtest
{
namespace Push = Platform::PushService;

TEST(PushRegistration, LaunchStartsTheServiceAndRegistersInTheSystemsForm)
{
    Push::ResetForTests();
    TKSDKLib::TkCsdk::registerXg({{"source", "test"}});
    Push::Record r = Push::Registration();
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.accessId, TKSDKLib::TkCsdk::AccessId());
    EXPECT_EQ(r.appKey, TKSDKLib::TkCsdk::AppKey());
    EXPECT_EQ(r.launchesHandled, 1);
    const bool newer = std::atof(UIDevice::currentDevice().systemVersion().c_str()) >= 8.0;
    if (newer)
        EXPECT_EQ(r.registrations.size(), 2u);
    else
        EXPECT_EQ(r.registrations, (std::vector<std::string>{"remote types 7"}));

    Push::ResetForTests();
    TKSDKLib::TkCsdk::registerPushForIOS8();
    EXPECT_EQ(Push::Registration().registrations,
              (std::vector<std::string>{"settings types 7 categories INVITE_CATEGORY:ACCEPT_IDENTIFIER",
                                        "remote types 7"}));
    Push::ResetForTests();
    TKSDKLib::TkCsdk::registerPush();
    EXPECT_EQ(Push::Registration().registrations, (std::vector<std::string>{"remote types 7"}));
    // The device tokens the registrations asked for.
    while (RunLoop::Main().HasPendingBlocks())
        RunLoop::Main().RunOnce();
}
} // namespace pushregistrationtest
