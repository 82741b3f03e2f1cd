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

// An action of a notification category: its identifier, its button title, how it activates
// the application (0 foreground, 1 background) and its two flags.
struct NotificationAction
{
    std::string identifier, title;
    int activationMode = 0;
    bool destructive = false;
    bool authenticationRequired = false;
};

// A category of notifications with its actions for each context (0 default, 1 minimal).
struct NotificationCategory
{
    std::string identifier;
    std::map<int, std::vector<NotificationAction>> actions;
};

struct Record
{
    bool started = false;
    std::string accessId, appKey;
    int launchesHandled = 0;
    // The registrations asked for, in order: "remote types N", "settings types N categories ...".
    std::vector<std::string> registrations;
    // The categories of the last registration of user-notification settings.
    std::vector<NotificationCategory> categories;
};

void Start(const std::string& accessId, const std::string& appKey);
void HandleLaunching(const std::map<std::string, std::string>& launchOptions);
// Types: the bit mask of badge (1), sound (2) and alert (4).
void RegisterUserNotificationSettings(int types, const std::vector<NotificationCategory>& categories);
void RegisterForRemoteNotifications(int types);
// The token the platform delivered, handed over by the application delegate.
void RegisterDeviceToken(const std::vector<uint8_t>& token);
Record Registration();

// Where the platform's answers go: a fired local notification, the token of a registration
// for remote notifications and the text of a failed one. The shell sets the application
// delegate here, which posts each before it hands it to the inbox; an unset member goes to
// the inbox directly.
struct ApplicationDelivery
{
    std::function<void(const LocalNotification&)> localNotification;
    std::function<void(const std::vector<uint8_t>& token)> registered;
    std::function<void(const std::string& description)> registrationFailed;
};
void SetApplicationDelivery(ApplicationDelivery delivery);
ApplicationDelivery GetApplicationDelivery();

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
