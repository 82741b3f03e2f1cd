#pragma once
// The push service's local notifications as the game calls them. Each request is recorded (its
// JSON text as given) in the log, in memory and, when MOVRA_NOTIFICATION_FILE names a file, as
// one line of that file; then the push service (PushService.h) schedules it. The request is an
// object of texts: "content" (the body), "date" ("yyyyMMdd"), "hour" and "min", read as the
// device's local time at second 0 (other members are not read). A request that is not such an
// object, or no request, is logged and schedules nothing. Scheduling and clearing answer 0.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/PushServiceInbox.h"

extern "C"
{
int32_t TkCsdk_ScheduleLocalNotification(const char* request);
int32_t TkCsdk_ClearLocalNotifications();
}

namespace Platform::LocalNotificationRecorder
{
// The notification a request describes: its fire time from the local time zone, the body,
// badge -1, the action button "确定" and the user information {hour: date}. False, with the
// reason, for a request that describes none.
bool ParseRequest(const std::string& request, PushServiceInbox::LocalNotification& out, std::string& error);

// The requests scheduled since the last clear of the record, in order.
std::vector<std::string> Scheduled();
int ClearCount();
void ResetForTests();
} // namespace Platform::LocalNotificationRecorder
