#pragma once
// The game's one connection to its server as the scripts see it: connect, answers to
// the login challenge and key exchange, keep-alive, sends, and the queue of received
// protocols that the scripts fetch every frame. The link manager underneath turns
// session events and received protocols into calls of one event handler.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/net/Session.h"

namespace Game
{
// What the session needs of the Lua state: the two globals it calls and the table
// Fetch hands over. The Lua layer implements it; without one no Lua state exists.
class NetLuaHost
{
public:
    virtual ~NetLuaHost() = default;
    // Whether a Lua state exists now.
    virtual bool HasState() = 0;
    // NetSessionNotify (value), a protected call with no results.
    virtual void Notify(int32_t value) = 0;
    struct ChallengeAnswer
    {
        bool called = false; // false: the call raised (the Lua side has logged it)
        bool accept = false;
    };
    // NetSessionChallenge (server value, server info) -> boolean.
    virtual ChallengeAnswer Challenge(int32_t serverValue, QNET::Octets* serverInfo) = 0;
    // The table of Fetch: type number at 2i - 1, protocol at 2i.
    virtual void PushFetchTable(const std::vector<std::pair<int32_t, QNET::NetProtocol*>>& fetched) = 0;
};

// The game systems the session reads: the device description for the login, the
// send hold-off of the frame services, the game clock in milliseconds that stamps
// received protocols, the engine time of the frame in seconds and the system
// millisecond tick count. The start-up installs them (FrameServices::InstallSessionServices);
// unset entries fall back to the process clocks (the tick count keeps that default: it is the
// system's own).
struct NetGameServices
{
    std::function<std::string()> describeDevice;
    std::function<float()> sendHoldOff;
    std::function<double()> gameClockMilliseconds;
    std::function<double()> engineTime;
    std::function<int32_t()> tickCount;
};

namespace QNET
{
class GameManager : public SessionManager
{
public:
    // (argument, session, code); the argument is a protocol for code 1125, else null.
    using Handler = void (*)(Protocol* argument, ProtocolSession* session, int32_t code);

    void SetHandler(Handler handler) { m_Handler = handler; }
    void ClearHandler() { m_Handler = nullptr; }
    // Asked before each protocol is decoded: true pauses the session's input (back-pressure).
    using InputGate = bool (*)();
    void SetInputGate(InputGate gate) { m_Gate.store(gate); }
    bool InputPaused(ProtocolSession*) override;
    virtual const char* IdentityText() const = 0;

    std::shared_ptr<ProtocolSession> GetSession();
    void SetSession(std::shared_ptr<ProtocolSession> session);
    void ClearSession() { SetSession(nullptr); }

protected:
    std::recursive_mutex m_ManagerLock;
    Handler m_Handler = nullptr;
    std::atomic<InputGate> m_Gate{nullptr};
    std::shared_ptr<ProtocolSession> m_Session;
};

class LinkManager : public GameManager
{
public:
    const char* IdentityText() const override { return "LinkManager"; }

    // Disconnects first (with notify) when not idle; then opens a session to host and port.
    void Connect(const std::string& host, int32_t port);
    // Closes the current session and abandons a connect in progress; raises 5 (notify)
    // or 100 when there was a session and a handler.
    void Disconnect(bool notify);
    // Closes the current session with the manager's close, keeping the cause when given.
    bool CloseCurrent(const std::string& reason = std::string());

    void SessionAdded(ProtocolSession* session) override;
    void SessionRemoved(ProtocolSession* session) override;
    void SessionAborted(ProtocolSession* session) override;
    void Dispatch(ProtocolSession* session, Protocol* protocol) override;

    int32_t GetState();
    int32_t get_keepAliveSentTick() { return m_KeepAliveSentTick.load(); }
    int32_t get_keepAliveEchoTick() { return m_KeepAliveEchoTick.load(); }
    int32_t get_roundTrip() { return m_RoundTrip.load(); }
    void set_keepAliveSentTick(int32_t tick) { m_KeepAliveSentTick.store(tick); }

private:
    void Raise(Protocol* argument, ProtocolSession* session, int32_t code);

    int32_t m_State = 0;
    std::shared_ptr<ProtocolSession> m_Connecting;
    std::shared_ptr<Connector> m_Connector;
    std::atomic<int32_t> m_KeepAliveSentTick{0};
    std::atomic<int32_t> m_KeepAliveEchoTick{0};
    std::atomic<int32_t> m_RoundTrip{0};
};

// A game message of managed game code: a 16-bit type and its fields, little-endian,
// carried as the message octets of protocol type 34.
class GameMessage
{
public:
    explicit GameMessage(int32_t messageType) : messageType(messageType) {}
    virtual ~GameMessage() = default;
    virtual int32_t GetMessageType() const { return messageType; }
    // Appends the fields, little-endian; nothing by default.
    virtual void Write(std::vector<uint8_t>& out) const { (void)out; }
    Octets* MessageToOctets() const;

    int32_t messageType;
};
} // namespace QNET

class NetSession : public QNET::GcRooted
{
public:
    static NetSession& Instance();

    void Connect(const std::string& host, int32_t port, const std::string& account, const std::string& token,
                 QNET::Octets* connectData);
    void Reconnect();
    void Disconnect();
    // Stops the session timer and disconnects; pending protocols are dropped.
    void Close();
    bool AnswerServerProtocol(QNET::OctetsStream* payload);
    bool AnswerKeyExchange(QNET::OctetsStream* payload);
    void SetExtra1(QNET::Octets* o);
    void SetExtra2(QNET::Octets* o);
    void SetExtra3(QNET::Octets* o);
    void Tick();
    // Sends a keep-alive now and notes its time; the echo's time and the round trip
    // are the link manager's.
    bool SendKeepAlive();
    // The last keep-alive sent has been echoed.
    bool KeepAliveAnswered();
    bool Send(QNET::Protocol* protocol);
    // The scripts' form: a type number and a payload stream.
    bool Send(int32_t type, QNET::OctetsStream* payload);
    bool SendMessage(const QNET::GameMessage& message);
    // Every protocol received since the last fetch, in arrival order; the list is then emptied.
    std::vector<QNET::NetProtocol*> Fetch();
    // Fetch handed to the Lua host as its table.
    void FetchToLua();
    void SetTimer(bool on, int32_t kind, float seconds);
    struct TimerState
    {
        bool armed;
        int32_t kind;
        float duration;
        float elapsed;
    };
    TimerState GetTimer();

    const std::string& GetHost() const { return m_Host; }
    int32_t GetPort() const { return m_Port; }
    bool IsConnected() const { return m_Connected.load(); }
    // The current session has answered the key exchange.
    bool IsLoggedIn() const { return m_LoginStep.load() == kLoginDone; }
    // Why the last session ended or could not open; empty while it lasts.
    std::string GetEndReason();

    // Seconds from the opening of a session to the end of its login, in Tick time;
    // past it the session ends with "login timed out".
    static constexpr float kLoginTimeLimitSeconds = 15.0f;
    void SetLoginTimeLimit(float seconds);
    float GetLoginTimeLimit() const { return m_LoginTimeLimit.load(); }

    // The nonce of the server's key exchange; the client's reply carries a fresh one as long.
    static constexpr int32_t kKeyExchangeNonceSize = 16;

    // Protocols that may wait to be fetched; at the limit the session stops reading
    // from the server until the scripts fetch (back-pressure, nothing is dropped).
    static constexpr int32_t kReceivedLimit = 8192;
    void SetReceivedLimit(int32_t count);
    int32_t GetReceivedLimit() const { return m_ReceivedLimit.load(); }
    // The most protocols that waited at once since the session opened.
    size_t GetReceivedPeak();
    size_t ReceivedCount();
    int32_t GetSessionId() const { return m_SessionId.load(); }
    int32_t GetTimerFireCount() const { return m_TimerFireCount; }
    QNET::LinkManager& Link() { return *m_Link; }

    // The transform that the key exchange gives the session's input: decompression by
    // default, decryption and decompression when the server also encrypts.
    void SetLoginInputTransform(const std::string& name) { m_LoginTransform = name; }

    // Message types always handed to the scripts unparsed.
    void AddRoutedMessageType(uint16_t type);
    bool IsRoutedMessageType(uint16_t type);
    // Protocol types the scripts handle.
    void AddLuaHandledType(int32_t type);
    bool IsLuaHandledType(int32_t type);

    static void SetLuaHost(NetLuaHost* host);
    static void SetGameServices(NetGameServices services);
    static NetGameServices GetGameServices();
    // Keep-alive and connect timings, for tests and diagnostics.
    static constexpr float kConnectTimeoutSeconds = 5.0f;
    static constexpr float kKeepAliveSeconds = 30.0f;

private:
    friend class NetClientManager;
    NetSession();
    static void Handle(QNET::Protocol* argument, QNET::ProtocolSession* session, int32_t code);
    void StartConnectThread();
    void StopConnectThread();
    void ConnectThreadBody();
    void LostToNotification(int32_t value);
    // Ends the session: logs "NetSession: <reason>; the connection is closed".
    void FailLogin(const std::string& reason);
    // The first cause of a session's end is kept; replace overrides it.
    void SetEndReason(const std::string& reason, bool replace = false);
    // Checks a login protocol from the server against the step the login is at.
    bool AcceptLoginProtocol(int32_t type, QNET::ProtocolSession* session);
    static bool ReceivedQueueFull();

    // Login steps of the current session, in the order they must come.
    static constexpr int32_t kLoginNone = 0;
    static constexpr int32_t kLoginAwaitChallenge = 1;
    static constexpr int32_t kLoginChallengeArrived = 2;
    static constexpr int32_t kLoginResponseSent = 3;
    static constexpr int32_t kLoginKeyExchangeArrived = 4;
    static constexpr int32_t kLoginDone = 5;

    std::atomic<bool> m_Connected{false};
    std::atomic<bool> m_Lost{false};
    std::atomic<bool> m_StopConnect{false};
    std::atomic<int32_t> m_Notification{0};
    QNET::LinkManager* m_Link;
    std::string m_Account, m_Token;
    QNET::Octets* m_Extra1 = nullptr;
    QNET::Octets* m_Extra2 = nullptr;
    QNET::Octets* m_ConnectData = nullptr;
    QNET::Octets* m_Extra3 = nullptr;
    std::atomic<int32_t> m_SessionId{0};
    std::deque<QNET::Protocol*, QNET::RootedAllocator<QNET::Protocol*>> m_Received;
    std::vector<QNET::NetProtocol*, QNET::RootedAllocator<QNET::NetProtocol*>> m_Fetched;
    int32_t m_ConnectTick = 0;
    std::mutex m_TimerLock;
    bool m_TimerArmed = false;
    int32_t m_TimerKind = 0;
    float m_TimerDuration = 0, m_TimerElapsed = 0;
    std::thread m_ConnectThread;
    bool m_HasConnectThread = false;
    float m_KeepAliveClock = 0;
    QNET::Octets* m_KeyOctets;
    double m_LastTickTime = 0;
    bool m_WasConnected = false;
    int32_t m_TimerFireCount = 0;
    std::string m_Host;
    int32_t m_Port = 0;
    std::string m_LoginTransform;
    std::mutex m_SetsLock;
    std::set<uint16_t> m_RoutedTypes;
    std::set<int32_t> m_LuaHandledTypes;
    std::atomic<int32_t> m_LoginStep{kLoginNone};
    std::atomic<bool> m_LoginClockRestart{false};
    float m_LoginElapsed = 0;
    std::atomic<float> m_LoginTimeLimit{kLoginTimeLimitSeconds};
    std::atomic<int32_t> m_ReceivedLimit{kReceivedLimit};
    size_t m_ReceivedPeak = 0;
    std::atomic<bool> m_BackPressureLogged{false};
    std::mutex m_EndLock;
    std::string m_EndReason;
};

// The network client operations that the start-up and the bridge code use, as thin
// operations over the game session and the text query.
class NetClientManager
{
public:
    // Starts a connect of the game session with its stored account; the handle names the attempt.
    static int32_t Connect(const std::string& host, int32_t port);
    static bool IsConnected();
    // Abandons the attempt when it is still the current one.
    static void Close(int32_t handle);
    // The first text of the last kept text protocol, or false when none or it does not inflate.
    static bool GetKeptTextA(std::string& text);
    // The same for the kept protocol's second text.
    static bool GetKeptTextB(std::string& text);
};
} // namespace Game
