#pragma once
// A native stand-in for the scripts' side of the game session, for running the
// client against a server before the scripts drive it: logs in with the demo account
// (its token from the environment, never from the command line), answers the login
// and logs the type and size of every fetched protocol.
#include <cstdint>
#include <string>

#include "game/net/NetSession.h"

namespace Game
{
// Environment variable holding the demo account's login token.
inline constexpr const char* kDemoTokenVariable = "MOVRA_DEMO_TOKEN";
inline constexpr const char* kDemoAccount = "demo";

class NetStandIn : public NetLuaHost
{
public:
    bool HasState() override { return true; }
    void Notify(int32_t value) override;
    ChallengeAnswer Challenge(int32_t serverValue, QNET::Octets* serverInfo) override;
    void PushFetchTable(const std::vector<std::pair<int32_t, QNET::NetProtocol*>>& fetched) override;

    int32_t fetchedCount = 0;
    int32_t lastNotification = 0;
};

// Splits "HOST:PORT" (the port 1 to 65535); false with an error text otherwise.
bool ParseServerAddress(const std::string& text, std::string& host, int32_t& port, std::string& error);

// Connects to "HOST:PORT" and runs frames of about 16 ms until the frame limit (0:
// none), a
// lost or failed connection, or stopAfterProtocols fetched protocols (0: no limit).
// Returns 0 when it logged in and fetched without a loss, 1 otherwise. The run time
// must be initialised.
int RunNetStandIn(const std::string& server, int32_t frameLimit, int32_t stopAfterProtocols = 0);
} // namespace Game
