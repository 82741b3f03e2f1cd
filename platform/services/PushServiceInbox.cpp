/*
 * Keeps arrived notifications, the device token and the registration error in memory, and
 * translates calendar numbers to identifiers and back. Remote payloads are reduced to a record by
 * converters that accept loosely typed JSON, then appended. One mutex guards the stored values and
 * the calendar table, and the getters return copies, so callers never hold a reference into shared
 * state. The calendar table is built at its first use and can be replaced for another system
 * version.
 */
#include "platform/services/PushServiceInbox.h"

#include <cstdlib>
#include <mutex>

#include "base/Logging.h"
#include "platform/uikit/UIDevice.h"

namespace Platform::PushServiceInbox
{
namespace
{
using Json = nlohmann::json;

std::mutex g_Lock;
std::vector<LocalNotification> g_Local;
std::vector<RemoteNotificationRecord> g_Remote;
std::vector<uint8_t> g_Token;
std::string g_Error;

struct CalendarTable
{
    std::map<int, std::string> byNumber;
    std::map<std::string, int> byName;
};

CalendarTable Build(const std::string& systemVersion)
{
    // The position in this array is the calendar's number, so entries must not be reordered or
    // inserted in the middle.
    static const char* const kNames[] = {"gregorian", "buddhist", "chinese",  "hebrew", "islamic", "islamic-civil",
                                         "japanese",  "roc",      "persian", "indian", "iso8601"};
    CalendarTable table;
    // An older version such as "3.2" gets numbers 0 to 6 only; "roc", number 7, is then found
    // neither by number nor by name.
    const int count = VersionAtLeast(systemVersion, "4.0") ? 11 : 7;
    for (int i = 0; i < count; ++i)
    {
        table.byNumber[i] = kNames[i];
        table.byName[kNames[i]] = i;
    }
    return table;
}

CalendarTable& Table()
{
    // Built on the first call. The callers hold g_Lock, which also guards the later replacement in
    // BuildCalendarTable.
    static CalendarTable table = Build(UIDevice::currentDevice().systemVersion());
    return table;
}

int32_t AsInteger(const Json& value)
{
    if (value.is_number())
        return value.get<int32_t>();
    // Takes the leading digits: "12abc" gives 12 and "abc" gives 0.
    if (value.is_string())
        return int32_t(std::strtol(value.get<std::string>().c_str(), nullptr, 10));
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    return 0;
}

bool AsBoolean(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (value.is_string())
    {
        // Only the first character decides: "yes", "True" and "1" are true, while "no", "0", "05"
        // and an empty string are false.
        const std::string text = value.get<std::string>();
        return !text.empty() && (text[0] == 'y' || text[0] == 'Y' || text[0] == 't' || text[0] == 'T' ||
                                 (text[0] >= '1' && text[0] <= '9'));
    }
    return false;
}

std::string AsText(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return std::string();
    // Other types become their JSON text, so the number 5 is kept as "5".
    return value.dump();
}
} // namespace

bool VersionAtLeast(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    // Runs until both strings are used up, with a missing part counting as 0. So "4" is at least
    // "4.0", and "4" is not at least "4.0.1".
    while (i < a.size() || j < b.size())
    {
        long x = 0, y = 0;
        while (i < a.size() && a[i] != '.')
        {
            // Characters that are not digits are skipped without ending the number: "4b1" reads as
            // 41.
            if (a[i] >= '0' && a[i] <= '9')
                x = x * 10 + (a[i] - '0');
            ++i;
        }
        while (j < b.size() && b[j] != '.')
        {
            if (b[j] >= '0' && b[j] <= '9')
                y = y * 10 + (b[j] - '0');
            ++j;
        }
        // The first differing part decides. "10.0" is at least "9.3" because 10 > 9, where
        // comparing the text would say otherwise.
        if (x != y)
            return x > y;
        ++i;
        ++j;
    }
    return true;
}

void AddLocalNotification(const LocalNotification& notification)
{
    std::lock_guard<std::mutex> hold(g_Lock);
    g_Local.push_back(notification);
}

void AddRemoteNotification(const Json& d)
{
    if (!d.is_object())
    {
        LogStringMsg("Remote notification refused: not a dictionary");
        return;
    }
    RemoteNotificationRecord r;
    for (const auto& [key, value] : d.items())
    {
        if (key != "aps")
        {
            // Made an object only at the first entry, so userInfo stays null for a payload that
            // holds nothing but "aps".
            if (r.userInfo.is_null())
                r.userInfo = Json::object();
            r.userInfo[key] = value;
            continue;
        }
        if (!value.is_object())
            continue;
        if (value.contains("alert"))
        {
            const Json& alert = value["alert"];
            // The alert is either an object or the body itself. Keys absent from the object leave
            // the record's defaults: an empty body, and hasAction true.
            if (alert.is_object())
            {
                if (alert.contains("body"))
                    r.alertBody = AsText(alert["body"]);
                if (alert.contains("show-view"))
                    r.hasAction = AsBoolean(alert["show-view"]);
            }
            else
                r.alertBody = AsText(alert);
        }
        if (value.contains("badge"))
            r.applicationIconBadgeNumber = AsInteger(value["badge"]);
        if (value.contains("sound"))
            r.soundName = AsText(value["sound"]);
    }
    // Parsing works on the local record, so the lock is needed only for the append.
    std::lock_guard<std::mutex> hold(g_Lock);
    g_Remote.push_back(std::move(r));
}

void SetDeviceToken(const std::vector<uint8_t>& token)
{
    std::lock_guard<std::mutex> hold(g_Lock);
    g_Token = token;
}

void SetRegistrationError(const std::optional<std::string>& description)
{
    std::lock_guard<std::mutex> hold(g_Lock);
    // What is stored here is never empty, so an empty RegistrationError() means that no failure
    // was reported since the start or the last reset. A token that arrives later does not clear
    // it.
    g_Error = description && !description->empty() ? *description : std::string("unknown error");
}

std::vector<LocalNotification> LocalNotifications()
{
    std::lock_guard<std::mutex> hold(g_Lock);
    return g_Local;
}

std::vector<RemoteNotificationRecord> RemoteNotifications()
{
    std::lock_guard<std::mutex> hold(g_Lock);
    return g_Remote;
}

std::vector<uint8_t> DeviceToken()
{
    std::lock_guard<std::mutex> hold(g_Lock);
    return g_Token;
}

std::string RegistrationError()
{
    std::lock_guard<std::mutex> hold(g_Lock);
    return g_Error;
}

std::optional<std::string> CalendarIdentifier(int number)
{
    std::lock_guard<std::mutex> hold(g_Lock);
    const CalendarTable& t = Table();
    auto it = t.byNumber.find(number);
    return it == t.byNumber.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::optional<int> CalendarNumber(const std::string& identifier)
{
    std::lock_guard<std::mutex> hold(g_Lock);
    const CalendarTable& t = Table();
    auto it = t.byName.find(identifier);
    return it == t.byName.end() ? std::nullopt : std::optional<int>(it->second);
}

void BuildCalendarTable(const std::string& systemVersion)
{
    std::lock_guard<std::mutex> hold(g_Lock);
    // Table() first builds the device's table if nothing has used it yet; the assignment then
    // replaces it.
    Table() = Build(systemVersion);
}

void ResetForTests()
{
    std::lock_guard<std::mutex> hold(g_Lock);
    // The calendar table is not reset, so a version set by BuildCalendarTable lasts into the next
    // test.
    g_Local.clear();
    g_Remote.clear();
    g_Token.clear();
    g_Error.clear();
}
} // namespace Platform::PushServiceInbox
