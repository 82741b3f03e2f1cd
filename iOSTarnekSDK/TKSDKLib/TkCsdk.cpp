#include "iOSTarnekSDK/TKSDKLib/TkCsdk.h"

#include <cstdlib>

#include "base/Logging.h"
#include "platform/services/PushService.h"
#include "platform/uikit/UIDevice.h"

#ifndef MOVRA_PUSH_ACCESS_ID
#define MOVRA_PUSH_ACCESS_ID "6517093428"
#endif
#ifndef MOVRA_PUSH_APP_KEY
#define MOVRA_PUSH_APP_KEY "W4NC6TXJ2LKD"
#endif

namespace TKSDKLib
{
namespace
{
// Badge, sound and alert.
constexpr int kAllTypes = 7;
} // namespace

const char* TkCsdk::AccessId()
{
    return MOVRA_PUSH_ACCESS_ID;
}

const char* TkCsdk::AppKey()
{
    return MOVRA_PUSH_APP_KEY;
}

void TkCsdk::registerXg(const std::map<std::string, std::string>& launchOptions)
{
    ConsolePrintf("push: starting the push service\n");
    Platform::PushService::Start(AccessId(), AppKey());
    Platform::PushService::HandleLaunching(launchOptions);
    const float version = float(std::atof(UIDevice::currentDevice().systemVersion().c_str()));
    if (version < 8.0f)
        registerPush();
    else
        registerPushForIOS8();
}

void TkCsdk::registerPushForIOS8()
{
    // One category whose one action opens the application without authentication, in the
    // default and the minimal context.
    Platform::PushService::NotificationAction accept;
    accept.identifier = "ACCEPT_IDENTIFIER";
    accept.title = "Accept";
    accept.activationMode = 0;
    accept.destructive = false;
    accept.authenticationRequired = false;
    Platform::PushService::NotificationCategory invite;
    invite.identifier = "INVITE_CATEGORY";
    invite.actions[0] = {accept};
    invite.actions[1] = {accept};
    Platform::PushService::RegisterUserNotificationSettings(kAllTypes, {invite});
    Platform::PushService::RegisterForRemoteNotifications(kAllTypes);
}

void TkCsdk::registerPush()
{
    Platform::PushService::RegisterForRemoteNotifications(kAllTypes);
}
} // namespace TKSDKLib
