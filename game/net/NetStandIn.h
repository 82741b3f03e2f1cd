#pragma once
// A native stand-in for the scripts' side of the game session, for running the
// client against a server before the scripts drive it: logs in with the demo account
// (its token from the environment, never from the command line), answers the login,
// exchanges a keep-alive with the server and logs the type and size of what it fetches.
#include <cstdint>
#include <string>
#include <vector>

#include "game/net/NetSession.h"

namespace Game
{
// Environment variable holding the demo account's login token.
inline constexpr const char* kDemoTokenVariable = "MOVRA_DEMO_TOKEN";
// Protocol types the stand-in takes as the scripts' own ("60,61"), as the scripts
// declare theirs; any other type from the server ends the session.
inline constexpr const char* kDemoProtocolsVariable = "MOVRA_DEMO_PROTOCOLS";
// Seconds the login, and then the server's answer to the keep-alive, may take.
inline constexpr const char* kLoginTimeoutVariable = "MOVRA_LOGIN_TIMEOUT";
inline constexpr const char* kDemoAccount = "demo";
// "1": beside a level the level's scripts own the game session (through the Lua class
// NetSession) and the native stand-in stays off; the scripts read the --server address and
// the token through LevelServer.
inline constexpr const char* kScriptSessionVariable = "MOVRA_SCRIPT_SESSION";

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
// "60,61" or "60 61": protocol types 0 to 2^31 - 1; false with an error text otherwise.
bool ParseProtocolTypes(const std::string& text, std::vector<int32_t>& types, std::string& error);
// Seconds above 0 and at most a day; false with an error text otherwise.
bool ParseTimeLimit(const std::string& text, float& seconds, std::string& error);

// Connects to "HOST:PORT", logs in, sends one keep-alive and waits for its echo, in
// frames of about 16 ms, then fetches what came before it. Ends early at the frame
// limit (0: none), at a lost or failed connection, or once stopAfterProtocols
// protocols were fetched after the login (0: no such stop). The last console line
// says how it ended. Returns 0 when it logged in and the exchange completed, 1
// otherwise, with the reason in `failure` when given. The run time must be initialised.
int RunNetStandIn(const std::string& server, int32_t frameLimit, int32_t stopAfterProtocols = 0,
                  std::string* failure = nullptr);

// Beside a level (--server with --level): the stand-in's login, kept for the whole run so
// that what the game sends (the entities' movement reports) reaches the server.
// CheckLevelSession checks the address, the token and the time limit before the run;
// TickLevelSession runs once a frame on the main thread once the run time is up: the first
// call connects, every call ticks the session and fetches what arrived. The session closes
// at exit.
bool CheckLevelSession(const std::string& server, std::string& error);
void TickLevelSession(const std::string& server);

// Whether kScriptSessionVariable hands the session beside a level to the scripts.
bool ScriptsOwnLevelSession();
// The --server address beside a level (kept by a passing CheckLevelSession) and the token of
// kDemoTokenVariable; false when there is no such server or no token.
struct LevelServer
{
    std::string host;
    int32_t port = 0;
    std::string token;
};
bool GetLevelServer(LevelServer& out);
// The scripts take the session over: false with the reason when the native stand-in already
// started it beside the level (one owner of the singleton); from a true answer on the
// stand-in never starts.
bool ClaimSessionForScripts(std::string& error);
// For tests: forgets the address and the claim.
void ResetLevelServerForTests();
} // namespace Game
