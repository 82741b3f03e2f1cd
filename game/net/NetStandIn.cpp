#include "game/net/NetStandIn.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "Runtime/Core/Logging.h"

namespace Game
{
void NetStandIn::Notify(int32_t value)
{
    lastNotification = value;
    LogStringMsg("Net stand-in: connection %s", value == 2 ? "failed" : "lost");
}

NetLuaHost::ChallengeAnswer NetStandIn::Challenge(int32_t serverValue, QNET::Octets*)
{
    LogStringMsg("Net stand-in: challenge with server value %d", serverValue);
    ChallengeAnswer answer;
    answer.called = true;
    answer.accept = true;
    return answer;
}

void NetStandIn::PushFetchTable(const std::vector<std::pair<int32_t, QNET::NetProtocol*>>& fetched)
{
    for (const auto& [type, p] : fetched)
    {
        if (type == 1)
            NetSession::Instance().AnswerServerProtocol(p->payload);
        else if (type == 2)
            NetSession::Instance().AnswerKeyExchange(p->payload);
        else
        {
            ++fetchedCount;
            LogStringMsg("Net stand-in: protocol type %d, %d bytes", type, p->payload ? p->payload->count : 0);
        }
    }
}

bool ParseServerAddress(const std::string& text, std::string& host, int32_t& port, std::string& error)
{
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size())
    {
        error = "the server must be given as HOST:PORT, not \"" + text + "\"";
        return false;
    }
    std::string portText = text.substr(colon + 1);
    char* end = nullptr;
    long value = std::strtol(portText.c_str(), &end, 10);
    if (*end != '\0' || value < 1 || value > 65535)
    {
        error = "the port must be a number from 1 to 65535, not \"" + portText + "\"";
        return false;
    }
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    port = int32_t(value);
    return true;
}

int RunNetStandIn(const std::string& server, int32_t frameLimit, int32_t stopAfterProtocols)
{
    std::string host, error;
    int32_t port = 0;
    if (!ParseServerAddress(server, host, port, error))
    {
        ErrorStringMsg("Net stand-in: %s", error.c_str());
        return 1;
    }
    const char* token = std::getenv(kDemoTokenVariable);
    if (token == nullptr || token[0] == 0)
    {
        ErrorStringMsg("Net stand-in: set %s to the demo account's login token", kDemoTokenVariable);
        return 1;
    }
    NetStandIn standIn;
    NetSession::SetLuaHost(&standIn);
    NetSession& session = NetSession::Instance();
    session.Connect(host, port, kDemoAccount, token, nullptr);
    for (int32_t frame = 0; frameLimit <= 0 || frame < frameLimit; ++frame)
    {
        session.Tick();
        session.FetchToLua();
        if (standIn.lastNotification != 0)
            break;
        if (stopAfterProtocols > 0 && standIn.fetchedCount >= stopAfterProtocols)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    session.Close();
    NetSession::SetLuaHost(nullptr);
    return standIn.lastNotification == 0 && standIn.fetchedCount > 0 ? 0 : 1;
}
} // namespace Game
