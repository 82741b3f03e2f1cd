#pragma once
// Shows a notification on the desktop through libnotify, opened on first use, when the session
// bus that DBUS_SESSION_BUS_ADDRESS names has a notification service that answers. False when
// there is none (or the library is missing): the caller logs the notification instead.
#include <string>

namespace Platform::LocalNotificationDisplay
{
bool Show(const std::string& title, const std::string& body);
// Forgets what the first use found (tests that start a bus of their own).
void ResetForTests();
} // namespace Platform::LocalNotificationDisplay
