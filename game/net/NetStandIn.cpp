#include "game/net/NetStandIn.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "base/Logging.h"
#include "platform/tressel/Runtime.h"

namespace Game
{
namespace
{
// The first protocols are logged one by one; a flood is only counted.
constexpr int32_t kLoggedProtocols = 100;

// Uses the steady clock, so a change of the system time neither shortens nor stretches a wait.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

// Only records the value; the frame loops poll lastNotification after each fetch and end there.
// Zero means nothing has happened yet, 2 a connect that failed, and other values are reported as a
// lost connection.
void NetStandIn::Notify(int32_t value)
{
    lastNotification = value;
    LogStringMsg("Net stand-in: connection %s", value == 2 ? "failed" : "lost");
}

// The answer does not depend on the arguments. called must be set as well as accept, because false
// there means that the script call raised.
NetLuaHost::ChallengeAnswer NetStandIn::Challenge(int32_t serverValue, QNET::Octets*)
{
    LogStringMsg("Net stand-in: challenge with server value %d", serverValue);
    ChallengeAnswer answer;
    answer.called = true;
    answer.accept = true;
    return answer;
}

// Handles the protocols in arrival order. Types 1 and 2 are login steps and are answered at once,
// so the login advances only while someone keeps fetching; they are not part of fetchedCount.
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
            // The increment sits in the condition so that counting goes on after logging stops:
            // the 101st protocol is counted but not logged.
            if (++fetchedCount <= kLoggedProtocols)
                LogStringMsg("Net stand-in: protocol type %d, %d bytes", type, p->payload ? p->payload->count : 0);
        }
    }
}

// host and port are written only once the whole text has passed, so a failure leaves the caller's
// values as they were.
bool ParseServerAddress(const std::string& text, std::string& host, int32_t& port, std::string& error)
{
    // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:7000"
    // splits into "[::1]" and "7000".
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size())
    {
        error = "the server must be given as HOST:PORT, not \"" + text + "\"";
        return false;
    }
    std::string portText = text.substr(colon + 1);
    char* end = nullptr;
    long value = std::strtol(portText.c_str(), &end, 10);
    // A number too large for long comes back from strtol as its maximum, so the range test rejects
    // it without a look at errno.
    if (*end != '\0' || value < 1 || value > 65535)
    {
        error = "the port must be a number from 1 to 65535, not \"" + portText + "\"";
        return false;
    }
    host = text.substr(0, colon);
    // The brackets only mark off an IPv6 address and are dropped: "[::1]" becomes "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    port = int32_t(value);
    return true;
}

// An empty text is valid and gives an empty list. On failure, types holds the numbers read before
// the bad word.
bool ParseProtocolTypes(const std::string& text, std::vector<int32_t>& types, std::string& error)
{
    types.clear();
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find_first_of(", ", at);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        // Two separators in a row give an empty word: "60, 61" yields "60", "" and "61", and the
        // middle one is skipped.
        if (word.empty())
            continue;
        char* stop = nullptr;
        errno = 0;
        long long value = std::strtoll(word.c_str(), &stop, 10);
        // The first character must be a digit because strtoll would also take a sign or leading
        // white space. 2147483647 passes and 2147483648 fails; errno catches what does not even
        // fit a long long.
        if (*stop != '\0' || word[0] < '0' || word[0] > '9' || errno != 0 || value > 0x7FFFFFFF)
        {
            error = "protocol types are numbers from 0 to 2147483647, not \"" + word + "\"";
            return false;
        }
        types.push_back(int32_t(value));
    }
    return true;
}

bool ParseTimeLimit(const std::string& text, float& seconds, std::string& error)
{
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    // strtod also reads "nan" and "inf". NaN would slip through both comparisons, since each is
    // false for it, hence the isfinite test.
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0 || value > 86400)
    {
        error = "the time limit is a number of seconds above 0 and at most 86400, not \"" + text + "\"";
        return false;
    }
    seconds = float(value);
    return true;
}

namespace
{
// State of the one session beside a level. started goes up once and is never cleared; ended stops
// all further ticks and may be set without started, when the scripts own the session.
struct LevelSessionState
{
    std::string host;
    int32_t port = 0;
    std::string token;
    float timeLimit = NetSession::kLoginTimeLimitSeconds;
    std::vector<int32_t> types;
    NetStandIn standIn;
    bool started = false;
    bool loggedIn = false;
    bool ended = false;
};

// Built on first use, which TickLevelSession relies on for the order of clean-up at exit.
LevelSessionState& LevelSession()
{
    static LevelSessionState state;
    return state;
}

void CloseLevelSession()
{
    LevelSessionState& state = LevelSession();
    if (!state.started)
        return;
    NetSession::Instance().Close();
    NetSession::SetLuaHost(nullptr);
    LogStringMsg("Net session: closed; %d protocols received", state.standIn.fetchedCount);
}

// Stops at the first bad setting, so state may be partly filled on failure. An unset or empty time
// limit keeps the default already in state; an unset protocol list leaves types empty.
bool ReadLevelSessionSettings(const std::string& server, LevelSessionState& state, std::string& error)
{
    if (!ParseServerAddress(server, state.host, state.port, error))
        return false;
    const char* token = std::getenv(kDemoTokenVariable);
    if (token == nullptr || token[0] == 0)
    {
        error = std::string("set ") + kDemoTokenVariable + " to the demo account's login token";
        return false;
    }
    state.token = token;
    if (const char* text = std::getenv(kLoginTimeoutVariable); text != nullptr && text[0] != 0)
        if (!ParseTimeLimit(text, state.timeLimit, error))
        {
            error = std::string(kLoginTimeoutVariable) + ": " + error;
            return false;
        }
    if (const char* text = std::getenv(kDemoProtocolsVariable); text != nullptr)
        if (!ParseProtocolTypes(text, state.types, error))
        {
            error = std::string(kDemoProtocolsVariable) + ": " + error;
            return false;
        }
    return true;
}
} // namespace

namespace
{
std::mutex g_LevelServerLock;
std::string g_LevelServerText;
bool g_ScriptsClaimed = false;
} // namespace

// Reads the settings into a throwaway state, so a check starts nothing. The address is kept only
// when every setting passes; TickLevelSession reads the settings again for itself.
bool CheckLevelSession(const std::string& server, std::string& error)
{
    LevelSessionState probe;
    if (!ReadLevelSessionSettings(server, probe, error))
        return false;
    std::lock_guard<std::mutex> hold(g_LevelServerLock);
    g_LevelServerText = server;
    return true;
}

bool ScriptsOwnLevelSession()
{
    const char* text = std::getenv(kScriptSessionVariable);
    return text != nullptr && std::string(text) == "1";
}

// Copies the address under the lock and parses the copy outside it. out is left untouched when the
// answer is false.
bool GetLevelServer(LevelServer& out)
{
    std::string server;
    {
        std::lock_guard<std::mutex> hold(g_LevelServerLock);
        server = g_LevelServerText;
    }
    std::string error;
    const char* token = std::getenv(kDemoTokenVariable);
    if (server.empty() || token == nullptr || token[0] == 0 || !ParseServerAddress(server, out.host, out.port, error))
        return false;
    out.token = token;
    return true;
}

bool ClaimSessionForScripts(std::string& error)
{
    std::lock_guard<std::mutex> hold(g_LevelServerLock);
    if (LevelSession().started)
    {
        error = std::string("the native stand-in owns the game session beside the level (set ") +
                kScriptSessionVariable + "=1 to hand it to the scripts)";
        return false;
    }
    g_ScriptsClaimed = true;
    return true;
}

// The level session's own started and ended flags are not reset.
void ResetLevelServerForTests()
{
    std::lock_guard<std::mutex> hold(g_LevelServerLock);
    g_LevelServerText.clear();
    g_ScriptsClaimed = false;
}

void TickLevelSession(const std::string& server)
{
    LevelSessionState& state = LevelSession();
    // The session's protocols are managed objects: nothing before the run time is up.
    if (state.ended || !tressel::IsInitialized())
        return;
    NetSession& session = NetSession::Instance();
    if (!state.started)
    {
        {
            std::lock_guard<std::mutex> hold(g_LevelServerLock);
            if (g_ScriptsClaimed || ScriptsOwnLevelSession())
            {
                // The scripts connect, tick and fetch themselves.
                g_ScriptsClaimed = true;
                // Makes later calls return at the top, so the session is not ticked or fetched
                // here as well as by the scripts.
                state.ended = true;
                LogStringMsg("Net session: %s beside the level is the scripts' own", server.c_str());
                return;
            }
            // Set before the lock is released, while the slower reading of settings and the
            // connect happen outside it.
            state.started = true;
        }
        std::string error;
        if (!ReadLevelSessionSettings(server, state, error))
        {
            state.ended = true;
            LogStringMsg("Net session: not started: %s", error.c_str());
            return;
        }
        // The host and the time limit are in place before Connect, so that they apply from the
        // session's first event.
        NetSession::SetLuaHost(&state.standIn);
        for (int32_t type : state.types)
            session.AddLuaHandledType(type);
        session.SetLoginTimeLimit(state.timeLimit);
        // Registered after LevelSession() has built its static state. Exit work runs in reverse
        // order, so the handler still finds that state alive.
        std::atexit(&CloseLevelSession);
        session.Connect(state.host, state.port, kDemoAccount, state.token, nullptr);
        LogStringMsg("Net session: connecting to %s beside the level", server.c_str());
    }
    session.Tick();
    session.FetchToLua();
    if (state.standIn.lastNotification != 0)
    {
        // The run goes on without its session: the game's sends are dropped from here.
        const std::string reason = session.GetEndReason();
        LogStringMsg("Net session: ended: %s", reason.empty() ? "the connection was lost" : reason.c_str());
        state.ended = true;
        return;
    }
    if (!state.loggedIn && session.IsLoggedIn())
    {
        state.loggedIn = true;
        LogStringMsg("Net session: logged in to %s as %s", server.c_str(), kDemoAccount);
    }
}

// Every failure found before the session is touched returns directly; after that, each way out of
// the loop passes through the clean-up at the end.
int RunNetStandIn(const std::string& server, int32_t frameLimit, int32_t stopAfterProtocols, std::string* failure)
{
    // The verdict is the last line, after everything the session logs on closing.
    auto verdict = [failure](const std::string& text, int status)
    {
        ConsolePrintf("Net stand-in: %s\n", text.c_str());
        static const std::string kFailed = "failed: ";
        // failure gets the reason without its prefix: "failed: no answer" is stored as "no
        // answer". It is not written on success.
        if (status != 0 && failure != nullptr)
            *failure = text.rfind(kFailed, 0) == 0 ? text.substr(kFailed.size()) : text;
        return status;
    };
    std::string host, error;
    int32_t port = 0;
    if (!ParseServerAddress(server, host, port, error))
        return verdict("failed: " + error, 1);
    const char* token = std::getenv(kDemoTokenVariable);
    if (token == nullptr || token[0] == 0)
        return verdict(std::string("failed: set ") + kDemoTokenVariable + " to the demo account's login token", 1);
    float timeLimit = NetSession::kLoginTimeLimitSeconds;
    if (const char* text = std::getenv(kLoginTimeoutVariable); text != nullptr && text[0] != 0)
        if (!ParseTimeLimit(text, timeLimit, error))
            return verdict(std::string("failed: ") + kLoginTimeoutVariable + ": " + error, 1);
    std::vector<int32_t> types;
    if (const char* text = std::getenv(kDemoProtocolsVariable); text != nullptr)
        if (!ParseProtocolTypes(text, types, error))
            return verdict(std::string("failed: ") + kDemoProtocolsVariable + ": " + error, 1);

    // A local object whose address the session holds, so SetLuaHost(nullptr) must run before this
    // function returns.
    NetStandIn standIn;
    NetSession::SetLuaHost(&standIn);
    NetSession& session = NetSession::Instance();
    for (int32_t type : types)
        session.AddLuaHandledType(type);
    // The session is a singleton that outlives this run, so its former limit is kept and put back
    // at the end.
    const float previousLimit = session.GetLoginTimeLimit();
    session.SetLoginTimeLimit(timeLimit);
    session.Connect(host, port, kDemoAccount, token, nullptr);

    bool loggedIn = false, succeeded = false;
    std::string outcome;
    int32_t seenCount = 0;
    // The keep-alive's clock restarts whenever something arrives: the limit bounds silence.
    auto waitStart = std::chrono::steady_clock::now();
    int32_t frame = 0;
    for (; frameLimit <= 0 || frame < frameLimit; ++frame)
    {
        session.Tick();
        session.FetchToLua();
        // Checked before the login and the keep-alive, so a connection that has ended is never
        // reported as a success.
        if (standIn.lastNotification != 0)
        {
            std::string reason = session.GetEndReason();
            if (standIn.lastNotification == 2)
                outcome = "failed: cannot connect to " + server + ": " +
                          (reason.empty() ? "no connection within the connect time limit" : reason);
            else
                outcome = "failed: " + (reason.empty() ? std::string("the connection was lost") : reason);
            break;
        }
        // The keep-alive goes out once, in the frame that first sees the login finished; its echo
        // is looked for from the next frame on.
        if (!loggedIn && session.IsLoggedIn())
        {
            loggedIn = true;
            session.SendKeepAlive();
            waitStart = std::chrono::steady_clock::now();
        }
        else if (loggedIn)
        {
            // With a limit of 15 s, a protocol fetched at 14 s starts a new 15 s wait, so a busy
            // server can hold the run open longer than the limit.
            if (standIn.fetchedCount != seenCount)
            {
                seenCount = standIn.fetchedCount;
                waitStart = std::chrono::steady_clock::now();
            }
            // Tested ahead of the time limit, so an echo seen in the frame where the limit expires
            // still counts.
            if (session.KeepAliveAnswered())
            {
                session.FetchToLua(); // what came before the echo
                succeeded = true;
                outcome = "logged in to " + server + " as " + kDemoAccount + "; the server answered the keep-alive in " +
                          std::to_string(session.Link().get_roundTrip()) + " ms";
                break;
            }
            // Tested once per frame after the whole batch, so the count can pass the stop: with a
            // stop of 5, a first batch of 8 ends the run at 8.
            if (stopAfterProtocols > 0 && standIn.fetchedCount >= stopAfterProtocols)
            {
                succeeded = true;
                outcome = "logged in to " + server + " as " + kDemoAccount;
                break;
            }
            if (SecondsSince(waitStart) >= timeLimit)
            {
                outcome = FormatString("failed: no answer from the server within the time limit of %g s",
                                       double(timeLimit));
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    // Only the frame limit leaves the loop without an outcome; with a limit of 3, frame is 3 here.
    if (outcome.empty())
        outcome = "failed: stopped after " + std::to_string(frame) + " frames, before " +
                  (loggedIn ? std::string("the server answered the keep-alive") : std::string("the login ended"));
    // Read before Close, since the peak belongs to the session that is open now.
    const size_t peak = session.GetReceivedPeak();
    session.Close();
    session.SetLoginTimeLimit(previousLimit);
    NetSession::SetLuaHost(nullptr);
    outcome += FormatString("; %d protocols received, at most %zu waited to be fetched (limit %d)",
                            standIn.fetchedCount, peak, session.GetReceivedLimit());
    return verdict(outcome, succeeded ? 0 : 1);
}
} // namespace Game
