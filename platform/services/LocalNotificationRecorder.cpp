/*
 * Receives the schedule and clear calls through two C functions, records each one and then passes
 * it to the push service. A schedule request is recorded before it is parsed, so a malformed one
 * appears in the record although it is never scheduled. One mutex guards the list, the clear count
 * and the appending to the file, and it is released before the push service is called.
 */
#include "platform/services/LocalNotificationRecorder.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/Logging.h"
#include "platform/services/PushService.h"

namespace Platform::LocalNotificationRecorder
{
namespace
{
std::mutex g_Lock;
std::vector<std::string> g_Scheduled;
int g_Clears = 0;

void AppendToFile(const std::string& line)
{
    const char* path = std::getenv("MOVRA_NOTIFICATION_FILE");
    if (path == nullptr || *path == '\0')
        return;
    // The file is opened and closed for each line, so a record is written out by the time the call
    // returns. If it cannot be opened, the line is dropped without an error.
    std::ofstream out(path, std::ios::app);
    out << line << '\n';
}

// One line per record: line breaks inside the request are escaped.
std::string OneLine(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    return out;
}
} // namespace

namespace
{
// One or two digits (the hour and the minute may come without a leading zero).
bool SmallNumber(const std::string& text, int low, int high, int& value)
{
    // The length limit also keeps the value at 99 or less. "7" and "07" both give 7; "24" passes
    // as digits but fails the hour's range.
    if (text.empty() || text.size() > 2)
        return false;
    value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value >= low && value <= high;
}
} // namespace

// Writes to out only on success and to error only on failure, so a refused request leaves the
// caller's notification as it was.
bool ParseRequest(const std::string& request, PushServiceInbox::LocalNotification& out, std::string& error)
{
    // The last argument turns exceptions off: bad JSON gives a discarded value, which is not an
    // object and is refused below.
    const nlohmann::json j = nlohmann::json::parse(request, nullptr, false);
    if (!j.is_object())
    {
        error = "not a JSON object";
        return false;
    }
    for (const char* key : {"content", "date", "hour", "min"})
    {
        // The presence test must come first, because reading a missing key from a const object is
        // undefined. A number is refused too: "hour" must be "7", not 7.
        if (!j.contains(key) || !j[key].is_string())
        {
            error = std::string("\"") + key + "\" is missing or not a text";
            return false;
        }
    }
    const std::string date = j["date"].get<std::string>();
    const std::string hourText = j["hour"].get<std::string>();
    const std::string minuteText = j["min"].get<std::string>();
    bool digits = date.size() == 8;
    for (char c : date)
        digits = digits && c >= '0' && c <= '9';
    int hour = 0, minute = 0;
    if (!digits || !SmallNumber(hourText, 0, 23, hour) || !SmallNumber(minuteText, 0, 59, minute))
    {
        error = "the date is not yyyyMMdd with an hour and a minute";
        return false;
    }
    std::tm local{};
    // tm counts years from 1900 and months from 0, so "20240229" becomes 124, 1 and 29. The digit
    // check above guarantees that each piece is a plain number.
    local.tm_year = std::atoi(date.substr(0, 4).c_str()) - 1900;
    local.tm_mon = std::atoi(date.substr(4, 2).c_str()) - 1;
    local.tm_mday = std::atoi(date.substr(6, 2).c_str());
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = 0;
    // A negative value lets mktime work out whether daylight saving time applies at that moment.
    local.tm_isdst = -1;
    // Kept because mktime rewrites its argument: 31 February 2023 comes back as 3 March, and only
    // a comparison with this copy shows it. The hour is not compared, so a time skipped by a clock
    // change is accepted if the date stays the same.
    std::tm asked = local;
    ::tzset();
    const std::time_t when = std::mktime(&local);
    // mktime moves a day that does not exist (31 February) to another: such a date is refused.
    if (when == std::time_t(-1) || local.tm_mday != asked.tm_mday || local.tm_mon != asked.tm_mon ||
        local.tm_year != asked.tm_year)
    {
        error = "no such day";
        return false;
    }
    // Starts from a fresh object so that nothing the caller had in it carries over.
    out = PushServiceInbox::LocalNotification();
    out.fireDate = int64_t(when);
    out.alertBody = j["content"].get<std::string>();
    out.applicationIconBadgeNumber = -1;
    out.alertAction = "确定";
    // The key is the hour text as it was given, so "07" and "7" make different keys.
    out.userInfo[hourText] = date;
    return true;
}

std::vector<std::string> Scheduled()
{
    std::lock_guard<std::mutex> hold(g_Lock);
    return g_Scheduled;
}

int ClearCount()
{
    std::lock_guard<std::mutex> hold(g_Lock);
    return g_Clears;
}

void ResetForTests()
{
    std::lock_guard<std::mutex> hold(g_Lock);
    g_Scheduled.clear();
    g_Clears = 0;
}
} // namespace Platform::LocalNotificationRecorder

using namespace Platform::LocalNotificationRecorder;

extern "C" int32_t TkCsdk_ScheduleLocalNotification(const char* request)
{
    // Must come before OneLine, since a std::string cannot be built from a null pointer. Such a
    // call is logged but not added to the record.
    if (request == nullptr)
    {
        LogStringMsg("Local notification refused: no request");
        return 0;
    }
    const std::string line = OneLine(request);
    {
        std::lock_guard<std::mutex> hold(g_Lock);
        // The list keeps the text as given, line breaks included; only the file and the log use
        // the escaped line.
        g_Scheduled.push_back(request);
        AppendToFile("schedule " + line);
    }
    Platform::PushServiceInbox::LocalNotification notification;
    std::string error;
    if (!ParseRequest(request, notification, error))
    {
        // Nothing is scheduled; the game still gets 0, as from the service.
        LogStringMsg("Local notification refused (%s): %s", error.c_str(), line.c_str());
        return 0;
    }
    // The user information holds the one date: {hour: date}; the log line is that date alone.
    LogStringMsg("%s", notification.userInfo.begin()->second.c_str());
    LogStringMsg("Local notification scheduled: %s", line.c_str());
    // Called with g_Lock released: the mutex is not recursive, so code reached from here could not
    // read the record if it were still held.
    Platform::PushService::ScheduleLocalNotification(notification);
    return 0;
}

extern "C" int32_t TkCsdk_ClearLocalNotifications()
{
    {
        std::lock_guard<std::mutex> hold(g_Lock);
        // A clear raises this count and leaves the recorded requests in place; only ResetForTests
        // empties them.
        ++g_Clears;
        AppendToFile("clear");
    }
    Platform::PushService::ClearLocalNotifications();
    LogStringMsg("Local notifications cleared");
    return 0;
}
