#pragma once
// LogUtils: the switch and sender of the SDK's own log entries (a type and a data text posted
// to the server with the current account's identity) and the one-line JSON text of an entry.
#include <functional>
#include <string>

#include "iOSTarnekSDK/TKSDKLib/SdkJson.h"

namespace TKSDKLib
{
class LogUtils
{
public:
    static LogUtils& instance();

    void setSendLog(bool on);
    bool canSendLog() const { return m_CanSendLogFlag; }
    void sendSDKLog(const std::string& logType, const std::string& logData);
    static std::string getDicTionnaryToJson(const Json& dictionary);

    // Where the console lines go (standard error by default).
    static void SetConsoleForTesting(std::function<void(const std::string&)> console);

private:
    LogUtils() = default;
    bool m_CanSendLogFlag = false;
};
} // namespace TKSDKLib
