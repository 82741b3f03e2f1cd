#pragma once
// The engine's notification inbox: what the application delegate hands over when a local or a
// remote notification arrives, the device token of a registration for remote notifications
// and the text of a failed one, kept for the process's life. Also the table of calendar
// identifiers that a notification's repeat calendar uses when it is given as a number.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Platform::PushServiceInbox
{
// A local notification as it fired: its fire time (seconds since 1970), body, badge, action
// button text and user information.
struct LocalNotification
{
    int64_t fireDate = 0;
    std::string alertBody;
    int32_t applicationIconBadgeNumber = 0;
    std::string alertAction;
    std::map<std::string, std::string> userInfo;

    bool operator==(const LocalNotification&) const = default;
};

struct RemoteNotificationRecord
{
    std::string alertBody;
    bool hasAction = true;
    int32_t applicationIconBadgeNumber = 0;
    std::string soundName;
    // Every top-level entry but "aps"; null when there is none.
    nlohmann::json userInfo;
};

void AddLocalNotification(const LocalNotification& notification);
// The notification's dictionary; anything but an object is refused (logged, nothing kept).
void AddRemoteNotification(const nlohmann::json& notification);
void SetDeviceToken(const std::vector<uint8_t>& token);
// The error's description; none (or an empty one) stores "unknown error".
void SetRegistrationError(const std::optional<std::string>& description);

std::vector<LocalNotification> LocalNotifications();
std::vector<RemoteNotificationRecord> RemoteNotifications();
std::vector<uint8_t> DeviceToken();
std::string RegistrationError();

// Calendar identifiers by number (0 Gregorian ... 10 ISO 8601) and back; the last four exist
// only when the system version is at least "4.0".
std::optional<std::string> CalendarIdentifier(int number);
std::optional<int> CalendarNumber(const std::string& identifier);
// Builds the table again for a system version (tests; the start-up uses the device's).
void BuildCalendarTable(const std::string& systemVersion);
// True when the dotted version a is at least b, compared number by number.
bool VersionAtLeast(const std::string& a, const std::string& b);

void ResetForTests();
} // namespace Platform::PushServiceInbox
