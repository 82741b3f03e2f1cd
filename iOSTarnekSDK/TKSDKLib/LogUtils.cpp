/*
 * Passes the SDK's own log entries to NetWorkRoute and prints a console line about each attempt.
 * The switch is off at first, and sendSDKLog refuses to post until setSendLog turns it on. The
 * console sink is shared by threads and guarded by its own mutex.
 */
#include "iOSTarnekSDK/TKSDKLib/LogUtils.h"

#include <cstdio>
#include <mutex>

#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"

namespace TKSDKLib
{
namespace
{
std::mutex g_ConsoleLock;
std::function<void(const std::string&)> g_Console;

void Console(const std::string& line)
{
    // The sink is copied under the lock and called after it is released, so a sink that itself
    // logs or replaces the sink does not deadlock.
    std::function<void(const std::string&)> console;
    {
        std::lock_guard<std::mutex> lock(g_ConsoleLock);
        console = g_Console;
    }
    if (console)
        console(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}
} // namespace

LogUtils& LogUtils::instance()
{
    static LogUtils* s_log = new LogUtils();
    return *s_log;
}

void LogUtils::SetConsoleForTesting(std::function<void(const std::string&)> console)
{
    std::lock_guard<std::mutex> lock(g_ConsoleLock);
    g_Console = std::move(console);
}

void LogUtils::setSendLog(bool on)
{
    if (on == m_CanSendLogFlag)
        return;
    if (on)
    {
        // The flag rises before the opening entry is sent, because sendSDKLog drops what it gets
        // while the flag is off.
        m_CanSendLogFlag = true;
        Console("------tarnek sdk open LogUtils log info!------");
        sendSDKLog("log_logutils_open", "open LogUtils!");
        return;
    }
    Console("------tarnek sdk close LogUtils log info!------");
    sendSDKLog("log_logutils_close", "close LogUtils!");
    // The flag falls last for the same reason. The closing entry is already queued by then, and
    // the queued work does not read the flag again.
    m_CanSendLogFlag = false;
}

void LogUtils::sendSDKLog(const std::string& logType, const std::string& logData)
{
    if (!m_CanSendLogFlag)
    {
        Console("LogUtils canSendLogFlag false!");
        return;
    }
    if (logType.empty() || logData.empty())
    {
        Console("LogUtils sendSDKLog params error!");
        return;
    }
    NetWorkRoute::instance().accessSendLog(logType, logData, [](int code, Text) {
        char line[96];
        if (code == 0)
            std::snprintf(line, sizeof line, "LogUtils sendSDKLog succ..rectcode is :%d", code);
        else
            std::snprintf(line, sizeof line, "LogUtils sendSDKLog failed... retcode: %d.", code);
        Console(line);
    });
}

std::string LogUtils::getDicTionnaryToJson(const Json& dictionary)
{
    if (!dictionary.is_object() || dictionary.empty())
    {
        Console("LogUtils getDicTionnaryToJson params error!");
        return std::string();
    }
    return PrettyJsonLine(dictionary);
}
} // namespace TKSDKLib
