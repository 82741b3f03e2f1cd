#pragma once
// The push-notification service, standing in for one this platform does not have: its start
// (access identifier and application key), the launch options and the registrations for
// notifications are recorded; a registration for remote notifications gets a device token of
// 32 random bytes from it, handed to the inbox (never logged). Local notifications fire at
// their local time on the main run loop's clock: each is shown on the desktop through libnotify
// when a notification service answers on the session bus, else written to the log as
// "notification: <body>" (logged in both cases), and goes into the inbox.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/services/PushServiceInbox.h"

class RunLoop;

namespace Platform::PushService
{
using LocalNotification = PushServiceInbox::LocalNotification;

struct Record
{
    bool started = false;
    std::string accessId, appKey;
    int launchesHandled = 0;
    // The registrations asked for, in order: "remote types N", "settings types N categories ...".
    std::vector<std::string> registrations;
};

void Start(const std::string& accessId, const std::string& appKey);
void HandleLaunching(const std::map<std::string, std::string>& launchOptions);
// Types: the bit mask of badge (1), sound (2) and alert (4).
void RegisterUserNotificationSettings(int types, const std::vector<std::string>& categories);
void RegisterForRemoteNotifications(int types);
// The token the platform delivered, handed over by the application delegate.
void RegisterDeviceToken(const std::vector<uint8_t>& token);
Record Registration();

void ScheduleLocalNotification(const LocalNotification& notification);
void ClearLocalNotifications();
// The scheduled notifications that have not fired yet.
std::vector<LocalNotification> Pending();

// Tests: the loop whose turns run the service's queued work, and the wall clock (nanoseconds
// since 1970) that fire dates are read against. Null and empty: the main run loop and the
// system's clock. Notifications fire at advances of the views' clock (AdvanceViewTimers).
void SetRunLoopForTests(RunLoop* loop, std::function<int64_t()> wallClock);
void ResetForTests();
} // namespace Platform::PushService
