#include "platform/services/LocalNotificationRecorder.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "Runtime/Core/Logging.h"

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
    if (request == nullptr)
    {
        LogStringMsg("Local notification refused: no request");
        return -1;
    }
    const std::string line = OneLine(request);
    {
        std::lock_guard<std::mutex> hold(g_Lock);
        g_Scheduled.push_back(request);
        AppendToFile("schedule " + line);
    }
    LogStringMsg("Local notification scheduled: %s", line.c_str());
    return 0;
}

extern "C" int32_t TkCsdk_ClearLocalNotifications()
{
    {
        std::lock_guard<std::mutex> hold(g_Lock);
        ++g_Clears;
        AppendToFile("clear");
    }
    LogStringMsg("Local notifications cleared");
    return 0;
}
