#pragma once
// The push service's local notifications as the game calls them. The platform has no
// notification service: the stand-in records each request (its JSON text as given) in the
// log, in memory and, when MOVRA_NOTIFICATION_FILE names a file, as one line of that file.
// Scheduling answers 0 (-1 for a null request), clearing answers 0.
#include <cstdint>
#include <string>
#include <vector>

extern "C"
{
int32_t TkCsdk_ScheduleLocalNotification(const char* request);
int32_t TkCsdk_ClearLocalNotifications();
}

namespace Platform::LocalNotificationRecorder
{
// The requests scheduled since the last clear of the record, in order.
std::vector<std::string> Scheduled();
int ClearCount();
void ResetForTests();
} // namespace Platform::LocalNotificationRecorder
