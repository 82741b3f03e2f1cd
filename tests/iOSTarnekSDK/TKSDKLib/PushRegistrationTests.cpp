// The push registration at launch: the service started with the build's identifiers, the
// launch options handed over, and the form of the registration the system version asks for.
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
    UIDevice& device = UIDevice::currentDevice();
    const DeviceRecord saved = device.record();
    // The form follows the record's version: the settings with the invite category from 8.0 on.
    const struct
    {
        const char* version;
        std::vector<std::string> registrations;
    } kCases[] = {
        {"12.0", {"settings types 7 categories INVITE_CATEGORY", "remote types 7"}},
        {"8.0", {"settings types 7 categories INVITE_CATEGORY", "remote types 7"}},
        {"7.1", {"remote types 7"}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.version);
        DeviceRecord record = saved;
        record.systemVersion = c.version;
        device.SetRecord(record);
        Push::ResetForTests();
        TKSDKLib::TkCsdk::registerXg({{"source", "test"}});
        const Push::Record r = Push::Registration();
        EXPECT_TRUE(r.started);
        EXPECT_EQ(r.accessId, TKSDKLib::TkCsdk::AccessId());
        EXPECT_EQ(r.appKey, TKSDKLib::TkCsdk::AppKey());
        EXPECT_EQ(r.launchesHandled, 1);
        EXPECT_EQ(r.registrations, c.registrations);
        EXPECT_EQ(r.categories.size(), c.registrations.size() == 2 ? 1u : 0u);
    }
    device.SetRecord(saved);

    // The invite category: its one "Accept" action in both contexts, opening the application.
    Push::ResetForTests();
    TKSDKLib::TkCsdk::registerPushForIOS8();
    const Push::Record r = Push::Registration();
    ASSERT_EQ(r.categories.size(), 1u);
    const Push::NotificationCategory& invite = r.categories[0];
    EXPECT_EQ(invite.identifier, "INVITE_CATEGORY");
    ASSERT_EQ(invite.actions.size(), 2u);
    for (int context : {0, 1})
    {
        ASSERT_EQ(invite.actions.count(context), 1u) << context;
        const std::vector<Push::NotificationAction>& actions = invite.actions.at(context);
        ASSERT_EQ(actions.size(), 1u) << context;
        EXPECT_EQ(actions[0].identifier, "ACCEPT_IDENTIFIER");
        EXPECT_EQ(actions[0].title, "Accept");
        EXPECT_EQ(actions[0].activationMode, 0);
        EXPECT_FALSE(actions[0].destructive);
        EXPECT_FALSE(actions[0].authenticationRequired);
    }
    Push::ResetForTests();
    TKSDKLib::TkCsdk::registerPush();
    EXPECT_EQ(Push::Registration().registrations, (std::vector<std::string>{"remote types 7"}));
    // The device tokens the registrations asked for.
    while (RunLoop::Main().HasPendingBlocks())
        RunLoop::Main().RunOnce();
}
} // namespace pushregistrationtest
