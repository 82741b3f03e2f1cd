#pragma once
// TkCsdk: connects the client to the push-notification service and to the platform's
// registration for notifications, once at launch before the engine starts. The service's
// access identifier and application key are settings of the build. The game's local
// notifications go through TkCsdk_ScheduleLocalNotification (LocalNotificationRecorder.h).
#include <map>
#include <string>

namespace TKSDKLib
{
class TkCsdk
{
public:
    static void registerXg(const std::map<std::string, std::string>& launchOptions);
    // Systems from 8.0 on: settings with the invitation category, then remote notifications.
    static void registerPushForIOS8();
    // Older systems: the remote notification types alone.
    static void registerPush();

    static const char* AccessId();
    static const char* AppKey();
};
} // namespace TKSDKLib
