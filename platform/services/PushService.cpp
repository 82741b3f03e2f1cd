/*
 * Records push registrations and fires local notifications when their time comes. Scheduling turns
 * a wall-clock date into a deadline on the views' clock and puts it in a pending list; each
 * advance of that clock takes out what is due and passes it to the application's callback, or to
 * the inbox when none is set. A remote registration is answered by a task queued on the run loop.
 * One mutex guards the record, the pending list and the callbacks, and callbacks are copied out
 * and run without it, so they may call back into the service.
 */
#include "platform/services/PushService.h"

#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "base/Logging.h"
#include "platform/services/LocalNotificationDisplay.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIViewAnimation.h"

namespace Platform::PushService
{
namespace
{
struct Scheduled
{
    LocalNotification notification;
    // Seconds of the views' clock, which counts frames under --capture-framerate.
    double deadline = 0;
};

std::mutex g_Lock;
Record g_Record;
std::vector<Scheduled> g_Pending;
RunLoop* g_Loop = nullptr;
std::function<int64_t()> g_WallClock;
ApplicationDelivery g_Delivery;
// Set on the main thread once the views' clock checks what is due.
bool g_Watching = false;

RunLoop& Loop()
{
    return g_Loop != nullptr ? *g_Loop : RunLoop::Main();
}

// Nanoseconds since 1970. ScheduleLocalNotification calls this with g_Lock held, so a clock set
// for tests must not call into the service: the mutex is not recursive.
int64_t WallNow()
{
    if (g_WallClock)
        return g_WallClock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Fire(const LocalNotification& n)
{
    const bool shown = LocalNotificationDisplay::Show("Notification", n.alertBody);
    LogStringMsg("notification: %s%s", n.alertBody.c_str(), shown ? " (shown on the desktop)" : "");
    std::function<void(const LocalNotification&)> deliver;
    {
        std::lock_guard<std::mutex> hold(g_Lock);
        // Copied so that the call below runs without the lock; a handler that schedules another
        // notification would otherwise deadlock.
        deliver = g_Delivery.localNotification;
    }
    if (deliver)
        deliver(n);
    else
        PushServiceInbox::AddLocalNotification(n);
}

// Fires what is due, in deadline order; called at every advance of the views' clock.
void FireDue()
{
    std::vector<Scheduled> due;
    {
        std::lock_guard<std::mutex> hold(g_Lock);
        if (g_Pending.empty())
            return;
        // Read once, so one pass measures every entry against the same moment.
        const double now = ViewClockNow();
        for (auto it = g_Pending.begin(); it != g_Pending.end();)
        {
            if (it->deadline <= now)
            {
                due.push_back(*it);
                // erase returns the entry after the removed one, so the iterator is not advanced
                // here.
                it = g_Pending.erase(it);
            }
            else
                ++it;
        }
    }
    // The pending list is in scheduling order. Stable sorting keeps that order for equal
    // deadlines: 5, 3, 5 fires the second, then the first, then the third.
    std::stable_sort(due.begin(), due.end(),
                     [](const Scheduled& a, const Scheduled& b) { return a.deadline < b.deadline; });
    // These have already left g_Pending, so a handler that clears the list does not stop the rest
    // of this batch. What a handler schedules waits for a later advance, even if it is already
    // due.
    for (const Scheduled& s : due)
        Fire(s.notification);
}

// On the main thread. The views' clock, not a display link of its own: the player counts every
// link's firing as a frame, so a link of ours would move the frames an input script names.
void Watch()
{
    if (g_Watching)
        return;
    // The callback is handed over once in the process. ResetForTests leaves this flag set, so a
    // reset does not hand it over a second time.
    g_Watching = true;
    OnViewClockAdvance(&FireDue);
}

std::string Decimal(int value)
{
    return std::to_string(value);
}
} // namespace

void Start(const std::string& accessId, const std::string& appKey)
{
    std::lock_guard<std::mutex> hold(g_Lock);
    g_Record.started = true;
    g_Record.accessId = accessId;
    g_Record.appKey = appKey;
}

void HandleLaunching(const std::map<std::string, std::string>& /*launchOptions*/)
{
    std::lock_guard<std::mutex> hold(g_Lock);
    ++g_Record.launchesHandled;
}

void RegisterUserNotificationSettings(int types, const std::vector<NotificationCategory>& categories)
{
    std::string line = "settings types " + Decimal(types) + " categories";
    for (const NotificationCategory& c : categories)
        line += " " + c.identifier;
    std::lock_guard<std::mutex> hold(g_Lock);
    g_Record.registrations.push_back(line);
    // The categories are replaced by each call, while the registration lines pile up.
    g_Record.categories = categories;
}

void RegisterForRemoteNotifications(int types)
{
    {
        std::lock_guard<std::mutex> hold(g_Lock);
        g_Record.registrations.push_back("remote types " + Decimal(types));
    }
    // The platform answers later, on the main queue, with the device's token.
    Loop().Dispatch([] {
        ApplicationDelivery delivery;
        {
            std::lock_guard<std::mutex> hold(g_Lock);
            // Read when the task runs, not when the registration was made, so callbacks set in
            // between still get the answer.
            delivery = g_Delivery;
        }
        std::vector<uint8_t> token(32);
        // A short read counts as a failure just as -1 does, so a partly filled token is never
        // delivered.
        if (::getrandom(token.data(), token.size(), 0) != ssize_t(token.size()))
        {
            LogStringMsg("push: registration for remote notifications failed");
            const std::string description = "no random bytes for a device token";
            if (delivery.registrationFailed)
                delivery.registrationFailed(description);
            else
                PushServiceInbox::SetRegistrationError(description);
            return;
        }
        if (delivery.registered)
            delivery.registered(token);
        else
        {
            // With no `registered` callback both steps happen here: the token is stored, then
            // registered. When the callback is set, neither is done here.
            PushServiceInbox::SetDeviceToken(token);
            RegisterDeviceToken(token);
        }
    });
}

void RegisterDeviceToken(const std::vector<uint8_t>& token)
{
    // The token itself never reaches the log.
    LogStringMsg("push: device token registered (%zu bytes)", token.size());
}

Record Registration()
{
    std::lock_guard<std::mutex> hold(g_Lock);
    return g_Record;
}

void SetApplicationDelivery(ApplicationDelivery delivery)
{
    std::lock_guard<std::mutex> hold(g_Lock);
    g_Delivery = std::move(delivery);
}

ApplicationDelivery GetApplicationDelivery()
{
    std::lock_guard<std::mutex> hold(g_Lock);
    return g_Delivery;
}

void ScheduleLocalNotification(const LocalNotification& notification)
{
    {
        std::lock_guard<std::mutex> hold(g_Lock);
        Scheduled s;
        s.notification = notification;
        // The distance to the fire date is measured on the wall clock and then laid on the views'
        // clock. A date of 100 s read at 97.5 s is 2500000000 ns ahead, so the deadline is 2.5 s
        // from now. A past date gives a negative distance and is due at the next advance.
        const int64_t ahead = notification.fireDate * 1000000000LL - WallNow();
        s.deadline = ViewClockNow() + double(ahead) * 1e-9;
        g_Pending.push_back(s);
    }
    // Queued rather than called, because g_Watching belongs to the main thread and this function
    // may be called from another one. The entry is already in the list by then.
    Loop().Dispatch(&Watch);
}

void ClearLocalNotifications()
{
    std::lock_guard<std::mutex> hold(g_Lock);
    g_Pending.clear();
}

std::vector<LocalNotification> Pending()
{
    std::lock_guard<std::mutex> hold(g_Lock);
    std::vector<LocalNotification> out;
    for (const Scheduled& s : g_Pending)
        out.push_back(s.notification);
    return out;
}

void SetRunLoopForTests(RunLoop* loop, std::function<int64_t()> wallClock)
{
    std::lock_guard<std::mutex> hold(g_Lock);
    g_Loop = loop;
    g_WallClock = std::move(wallClock);
}

void ResetForTests()
{
    std::lock_guard<std::mutex> hold(g_Lock);
    // The run loop and wall clock from SetRunLoopForTests stay in force; only the record, the
    // pending list and the callbacks are cleared.
    g_Record = Record();
    g_Pending.clear();
    g_Delivery = ApplicationDelivery();
}
} // namespace Platform::PushService
