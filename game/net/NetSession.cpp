/*
 * Carries a connection from connect, through a two-step login, to the exchange of protocols with
 * the scripts. Link events and decoded protocols pass from LinkManager through a static handler
 * into a locked queue, which the scripts drain; answers and messages go back out through the link.
 * An atomic login step, advanced by compare-and-exchange, decides which protocol or answer is
 * acceptable next. Connecting happens on a separate thread that waits on atomic flags, and Tick
 * has to be called regularly because it runs the timers, the keep-alive and the notifications to
 * the scripts.
 */
#include "game/net/NetSession.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/Logging.h"
#include "game/net/ManagedSupport.h"
#include "platform/tressel/Thread.h"

namespace Game
{
using namespace QNET;

namespace
{
// LinkManager raises the opened, aborted, removed and disconnected codes with a null protocol;
// kEventProtocol is the one that carries a decoded protocol.
constexpr int32_t kEventOpened = 1;
constexpr int32_t kEventAborted = 3;
constexpr int32_t kEventRemoved = 5;
constexpr int32_t kEventDisconnected = 100;
constexpr int32_t kEventProtocol = 1125;

// Readers load this once into a local, so the null test and the calls after it use the same host.
std::atomic<NetLuaHost*> g_LuaHost{nullptr};

std::mutex& ServicesLock()
{
    // Allocated and not freed, so a thread still running at process exit can take the lock after
    // static destructors have started. Services() and ReceivedLock() do the same.
    static std::mutex* lock = new std::mutex();
    return *lock;
}

NetGameServices& Services()
{
    static NetGameServices* services = new NetGameServices();
    return *services;
}

// The received-queue lock.
std::mutex& ReceivedLock()
{
    static std::mutex* lock = new std::mutex();
    return *lock;
}

const std::chrono::steady_clock::time_point g_ProcessStart = std::chrono::steady_clock::now();

double EngineTime()
{
    // The function is copied under the lock and called after its release. A service that itself
    // reads or replaces the services would otherwise deadlock on this non-recursive mutex. The
    // getters below follow the same pattern.
    std::function<double()> f;
    {
        std::lock_guard<std::mutex> hold(ServicesLock());
        f = Services().engineTime;
    }
    if (f)
        return f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_ProcessStart).count();
}

int32_t TickCount()
{
    std::function<int32_t()> f;
    {
        std::lock_guard<std::mutex> hold(ServicesLock());
        f = Services().tickCount;
    }
    if (f)
        return f();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_ProcessStart);
    return int32_t(ms.count() & 0x7FFFFFFF) + 1; // never 0: 0 means "no keep-alive sent"
}

double GameClockMilliseconds()
{
    std::function<double()> f;
    {
        std::lock_guard<std::mutex> hold(ServicesLock());
        f = Services().gameClockMilliseconds;
    }
    if (f)
        return f();
    // The fallback is wall-clock time, which can jump when the system clock is set, unlike the
    // steady clock behind EngineTime.
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count());
}

std::string DescribeDevice()
{
    std::function<std::string()> f;
    {
        std::lock_guard<std::mutex> hold(ServicesLock());
        f = Services().describeDevice;
    }
    return f ? f() : std::string("Linux");
}

float SendHoldOff()
{
    std::function<float()> f;
    {
        std::lock_guard<std::mutex> hold(ServicesLock());
        f = Services().sendHoldOff;
    }
    return f ? f() : 0.0f;
}

Octets* Utf8Octets(const std::string& text)
{
    return Octets::New(text.data(), int32_t(text.size()));
}

Octets* CopyOrEmpty(Octets* o)
{
    // Gives the login response an object for each optional field, so a field that was not set is
    // sent as empty octets instead of being null.
    return o ? o->Clone() : Octets::New();
}

bool IsMarshalFailure(const tressel::ManagedException& e)
{
    return tressel::IsInstanceOf(e.GetObject(), tressel::ClassOf<Common::MarshalException>());
}
} // namespace

namespace QNET
{
// GameManager

std::shared_ptr<ProtocolSession> GameManager::GetSession()
{
    // This lock is recursive because its holders call methods that take it again, as Connect does
    // with Disconnect. The returned shared_ptr keeps the session alive after the lock is released.
    std::lock_guard<std::recursive_mutex> hold(m_ManagerLock);
    return m_Session;
}

void GameManager::SetSession(std::shared_ptr<ProtocolSession> session)
{
    std::lock_guard<std::recursive_mutex> hold(m_ManagerLock);
    m_Session = std::move(session);
}

// LinkManager

void LinkManager::Raise(Protocol* argument, ProtocolSession* session, int32_t code)
{
    // The callers hold m_ManagerLock, so the handler runs under it and takes the queue, timer and
    // end-reason locks inside it. Code that holds one of those must not call into the manager, or
    // the lock order is reversed.
    if (m_Handler != nullptr)
        m_Handler(argument, session, code);
}

int32_t LinkManager::GetState()
{
    std::lock_guard<std::recursive_mutex> hold(m_ManagerLock);
    return m_State;
}

void LinkManager::Connect(const std::string& host, int32_t port)
{
    std::lock_guard<std::recursive_mutex> hold(m_ManagerLock);
    // A link in any state but 0 is torn down first, and its session, if there is one, is reported
    // to the handler as removed.
    if (m_State != 0)
        Disconnect(true);
    // Set before OpenClient, because SessionAdded and SessionAborted disregard a session unless
    // the state is 1.
    m_State = 1;
    SetHost(host);
    SetPort(port);
    ClientConnection c = OpenClient(this);
    m_Connecting = c.session;
    m_Connector = c.connector;
}

void LinkManager::Disconnect(bool notify)
{
    std::lock_guard<std::recursive_mutex> hold(m_ManagerLock);
    if (m_Connector)
        m_Connector->Cancel();
    m_Connector.reset();
    m_Connecting.reset();
    // The local copy keeps the session alive through Close and Raise even if m_Session is cleared
    // meanwhile.
    std::shared_ptr<ProtocolSession> current = m_Session;
    if (current)
    {
        Close(current.get());
        // Both codes reach the same branch of NetSession::Handle. The difference is the default
        // end reason: "the connection was closed" for removed, "the client disconnected" for the
        // other.
        Raise(nullptr, current.get(), notify ? kEventRemoved : kEventDisconnected);
    }
    m_Session.reset();
    m_State = 0;
    // Zero means no probe is outstanding, so the next link is not judged by a keep-alive that the
    // old one left unanswered.
    m_KeepAliveSentTick.store(0);
    m_KeepAliveEchoTick.store(0);
}

bool LinkManager::CloseCurrent(const std::string& reason)
{
    std::shared_ptr<ProtocolSession> current = GetSession();
    if (!current || !HasSession(current.get()))
        return false;
    // The manager's Close takes no reason, so a non-empty one is given to the session directly.
    if (reason.empty())
        return Close(current.get());
    current->Close(reason);
    return true;
}

bool GameManager::InputPaused(ProtocolSession*)
{
    // The gate is optional; without one, input is not paused. NetSession installs
    // ReceivedQueueFull here.
    InputGate gate = m_Gate.load();
    return gate != nullptr && gate();
}

void LinkManager::SessionAdded(ProtocolSession* session)
{
    std::lock_guard<std::recursive_mutex> hold(m_ManagerLock);
    if (m_State != 1 || m_Session)
    {
        // A connect that was abandoned, or a second one: it is not the game's link.
        Close(session);
        return;
    }
    // The session must already be owned by a shared_ptr for shared_from_this to work. m_Session is
    // set before the event is raised, so that the handler finds the session through GetSession.
    m_Session = session->shared_from_this();
    m_Connecting.reset();
    Raise(nullptr, session, kEventOpened);
    ConsolePrintf("LinkManager: session %d opened\n", session->get_id());
}

void LinkManager::SessionRemoved(ProtocolSession* session)
{
    std::lock_guard<std::recursive_mutex> hold(m_ManagerLock);
    // Sessions that SessionAdded turned away, or that Disconnect has already reported and
    // released, end here without a second event.
    if (m_Session.get() != session)
        return;
    // Raised before the reset, so m_Session still owns the session while the handler reads its
    // close reason.
    Raise(nullptr, session, kEventRemoved);
    m_Session.reset();
}

void LinkManager::SessionAborted(ProtocolSession* session)
{
    std::lock_guard<std::recursive_mutex> hold(m_ManagerLock);
    if (m_State != 1)
        return;
    // A late failure from an earlier attempt matches neither pointer and cannot end the attempt
    // now running.
    if (session != m_Connecting.get() && session != m_Session.get())
        return;
    m_Connecting.reset();
    m_Connector.reset();
    Raise(nullptr, session, kEventAborted);
}

void LinkManager::Dispatch(ProtocolSession* session, Protocol* protocol)
{
    std::lock_guard<std::recursive_mutex> hold(m_ManagerLock);
    // Protocols of a session that has been replaced or released are dropped, so they do not mix
    // with those of the current link.
    if (m_Session.get() != session)
        return;
    try
    {
        switch (protocol->type)
        {
        case 0:
            // The empty protocol is the client's own: it carries nothing to act on.
            return;
        case 90:
        {
            // The answer to a keep-alive is consumed here and does not reach the handler. With a
            // probe sent at tick 5000 and this answer at 5120, the round trip is 120.
            int32_t echo = TickCount();
            m_KeepAliveEchoTick.store(echo);
            m_RoundTrip.store(echo - m_KeepAliveSentTick.load());
            return;
        }
        case 56:
        {
            auto* carrier = static_cast<NetProtocol*>(
                tressel::CastClass(protocol, tressel::ClassOf<NetProtocol>()));
            ServerDataProtocol* data = ServerDataProtocol::New();
            try
            {
                data->Unmarshal(carrier->payload);
            }
            catch (const tressel::ManagedException& e)
            {
                // A marshal failure means one bad carrier, which is logged and dropped. Other
                // managed exceptions go to the outer catch, which logs them as errors. Neither
                // catch closes the connection.
                if (!IsMarshalFailure(e))
                    throw;
                LogStringMsg("LinkManager: carrier of %d bytes does not unmarshal; dropped", carrier->payload->count);
                return;
            }
            Protocol* inner = Protocol::DecodeOctets(data->inner);
            // The handler receives the inner protocol in place of its carrier. A null decode
            // result is dropped without a log line.
            if (inner != nullptr)
                Raise(inner, session, kEventProtocol);
            return;
        }
        default:
            Raise(protocol, session, kEventProtocol);
        }
    }
    catch (const tressel::ManagedException& e)
    {
        ErrorStringMsg("LinkManager.Dispatch: protocol of type %d: %s", protocol->type, ExceptionMessage(e).c_str());
    }
}

// GameMessage

Octets* GameMessage::MessageToOctets() const
{
    std::vector<uint8_t> bytes;
    // The type leads the message as 16 bits, low byte first: 0x0102 is written as 02 01, followed
    // by the body from Write. Bits above the sixteenth are cut off.
    uint16_t type = uint16_t(GetMessageType());
    bytes.push_back(uint8_t(type & 0xFF));
    bytes.push_back(uint8_t(type >> 8));
    Write(bytes);
    return Octets::New(bytes.data(), int32_t(bytes.size()));
}
} // namespace QNET

// NetSession

NetSession& NetSession::Instance()
{
    static NetSession* instance = new NetSession();
    return *instance;
}

NetSession::NetSession()
    : m_Link(new LinkManager()), m_KeyOctets(Octets::New(128)), m_LoginTransform(kDecompressTransformName)
{
    // Both callbacks are static and carry no object pointer, so they find the session through
    // Instance().
    m_Link->SetHandler(&NetSession::Handle);
    m_Link->SetInputGate(&NetSession::ReceivedQueueFull);
}

void NetSession::SetLuaHost(NetLuaHost* host)
{
    g_LuaHost.store(host);
}

void NetSession::SetGameServices(NetGameServices services)
{
    std::lock_guard<std::mutex> hold(ServicesLock());
    Services() = std::move(services);
}

NetGameServices NetSession::GetGameServices()
{
    std::lock_guard<std::mutex> hold(ServicesLock());
    return Services();
}

void NetSession::LostToNotification(int32_t value)
{
    // The exchange consumes the flag, so one loss gives one notification. Callers set m_Lost and
    // convert it at once to choose the value themselves; a flag left for Tick becomes 1.
    if (m_Lost.exchange(false))
        m_Notification.store(value);
}

void NetSession::Handle(Protocol* argument, ProtocolSession* session, int32_t code)
{
    NetSession& self = Instance();
    if (code >= 1 && code <= 6)
        LogStringMsg("NetSession: link event %d", code);
    else if (code == kEventDisconnected)
        LogStringMsg("NetSession: link event %d", code);
    switch (code)
    {
    case kEventOpened:
    {
        {
            // A reason left by an earlier connection must go, because SetEndReason normally keeps
            // the first one it is given.
            std::lock_guard<std::mutex> hold(self.m_EndLock);
            self.m_EndReason.clear();
        }
        {
            std::lock_guard<std::mutex> hold(ReceivedLock());
            // Opening does not empty the queue, so the peak starts from what is still waiting.
            self.m_ReceivedPeak = self.m_Received.size();
        }
        self.m_BackPressureLogged.store(false);
        self.m_LoginStep.store(kLoginAwaitChallenge);
        // m_LoginElapsed is a plain value that Tick owns. The flag asks Tick to reset it instead
        // of writing it from the thread that raised the event.
        self.m_LoginClockRestart.store(true);
        self.m_SessionId.store(session ? session->get_id() : 0);
        // Stored after the login step and session id, so a thread that sees the connection as open
        // also sees those values. It also ends the wait in ConnectThreadBody.
        self.m_Connected.store(true);
        self.m_Lost.store(false);
        return;
    }
    case 2:
        // The exchange lets only the first report of a loss set m_Lost when several arrive for one
        // connection.
        if (self.m_Connected.exchange(false))
            self.m_Lost.store(true);
        return;
    case kEventAborted:
    {
        std::string reason = session ? session->GetCloseReason() : std::string();
        // The attempt's own cause, whatever an earlier session left.
        self.SetEndReason(reason.empty() ? "the connection could not be opened" : reason, true);
        self.m_LoginStep.store(kLoginNone);
        if (self.m_Connected.exchange(false))
            self.m_Lost.store(true);
        // A refused or unresolvable connect ends the wait now and is reported as failed.
        self.m_Lost.store(false);
        // The connect thread checks this between sleeps of 100 ms and then leaves its loop.
        self.m_StopConnect.store(true);
        // m_Lost has to be clear at this point, since Tick would turn it into a 1 and overwrite
        // this 2.
        self.m_Notification.store(2);
        return;
    }
    case 4:
    case 6:
        return;
    case kEventRemoved:
    case kEventDisconnected:
    {
        std::string reason = session ? session->GetCloseReason() : std::string();
        // rfind with position 0 is a prefix test. The response-sent case stands before the general
        // rewrite because both match the same prefix. In other login steps "the peer closed early"
        // becomes "the server closed early". A reason that is not empty implies a session, so the
        // BytesReceived call has an object to work on.
        if (code == kEventDisconnected && reason.empty())
            reason = "the client disconnected";
        else if (reason.empty())
            reason = "the connection was closed";
        else if (self.m_LoginStep.load() == kLoginResponseSent && reason.rfind("the peer closed", 0) == 0)
            // A server answers a response it refuses by closing the connection.
            reason = "the server refused the login token: it closed the connection after " +
                     std::to_string(session->BytesReceived()) + " bytes, in answer to the login response";
        else if (reason.rfind("the peer closed", 0) == 0)
            reason = "the server closed" + reason.substr(std::string("the peer closed").size());
        // Does not replace: when a login failure closed the link, its more exact reason was
        // recorded first and stays.
        self.SetEndReason(reason);
        // Cleared after the reason is chosen, because that choice reads the step.
        self.m_LoginStep.store(kLoginNone);
        if (self.m_Connected.exchange(false))
            self.m_Lost.store(true);
        std::lock_guard<std::mutex> hold(self.m_TimerLock);
        // Kind 1 is the connect timer. Timers of other kinds stay armed when the link ends.
        if (self.m_TimerArmed && self.m_TimerKind == 1)
            self.m_TimerArmed = false;
        return;
    }
    default:
        break;
    }
    if (argument == nullptr)
        return;
    // The decoder hands over everything of the read it was in; once the session is closing
    // (a refused protocol, a disconnect) the rest goes nowhere.
    if (session != nullptr && session->IsClosing())
        return;
    const int32_t type = argument->type;
    // The two login protocols are admitted by login step, not by the declared types, so the
    // scripts need not register them. They are queued like the rest, and the scripts pass their
    // payload to the answer methods.
    if (type == 1 || type == 2)
    {
        if (!self.AcceptLoginProtocol(type, session))
            return;
    }
    else if (!self.IsLuaHandledType(type))
    {
        // Garbage spells protocols of any type: only the types the scripts declared reach them.
        std::string reason = "protocol type " + std::to_string(uint32_t(type)) + " is not one the client knows";
        ErrorStringMsg("NetSession: %s; the connection is closed", reason.c_str());
        if (session != nullptr)
            session->Close(reason);
        return;
    }
    else if (self.m_LoginStep.load() != kLoginDone)
    {
        // Until the key exchange is answered the server has not shown it knows the token.
        WarningStringMsg("NetSession: protocol type %d arrived before the login completed; dropped", type);
        return;
    }
    // Stamped on arrival, so the time a protocol spends waiting in the queue does not count.
    argument->receiveTime = GameClockMilliseconds();
    std::lock_guard<std::mutex> hold(ReceivedLock());
    self.m_Received.push_back(argument);
    self.m_ReceivedPeak = std::max(self.m_ReceivedPeak, self.m_Received.size());
}

bool NetSession::AcceptLoginProtocol(int32_t type, ProtocolSession* session)
{
    // This snapshot only selects the wording of the fault. The decision is made by the
    // compare-and-exchange, which admits one challenge and one key exchange: a second challenge
    // finds the step already at kLoginChallengeArrived and fails.
    const int32_t step = m_LoginStep.load();
    const char* fault = nullptr;
    if (type == 1)
    {
        int32_t expected = kLoginAwaitChallenge;
        if (m_LoginStep.compare_exchange_strong(expected, kLoginChallengeArrived))
            return true;
        fault = step == kLoginDone ? "a challenge arrived after the login" : "a second challenge arrived";
    }
    else
    {
        int32_t expected = kLoginResponseSent;
        if (m_LoginStep.compare_exchange_strong(expected, kLoginKeyExchangeArrived))
            return true;
        fault = step == kLoginDone                   ? "a key exchange arrived after the login"
                : step == kLoginKeyExchangeArrived ? "a second key exchange arrived"
                                                     : "a key exchange arrived before the challenge was answered";
    }
    std::string reason = std::string("login step out of order: ") + fault;
    ErrorStringMsg("NetSession: %s; the connection is closed", reason.c_str());
    // Recorded before Close, since the removal event fills in a reason only when there is none.
    SetEndReason(reason);
    if (session != nullptr)
        session->Close(reason);
    return false;
}

bool NetSession::ReceivedQueueFull()
{
    NetSession& self = Instance();
    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> hold(ReceivedLock());
        waiting = self.m_Received.size();
    }
    const int32_t limit = self.m_ReceivedLimit.load();
    // Reaching the limit already pauses: with a limit of 100, 99 waiting protocols pass and 100 do
    // not. The queue can still grow past it, because protocols already read are appended
    // regardless. Fetch empties the queue and so reopens the gate.
    if (waiting < size_t(limit))
        return false;
    // Logged once per connection; the opened event resets the flag.
    if (!self.m_BackPressureLogged.exchange(true))
        LogStringMsg("NetSession: %d protocols wait to be fetched; reading from the server pauses until the "
                     "scripts fetch them (back-pressure, nothing is dropped)",
                     limit);
    return true;
}

void NetSession::SetEndReason(const std::string& reason, bool replace)
{
    std::lock_guard<std::mutex> hold(m_EndLock);
    // By default the first reason wins, since later ones tend to be consequences of it. An aborted
    // connect replaces whatever is there.
    if (replace || m_EndReason.empty())
        m_EndReason = reason;
}

std::string NetSession::GetEndReason()
{
    std::lock_guard<std::mutex> hold(m_EndLock);
    return m_EndReason;
}

void NetSession::SetLoginTimeLimit(float seconds)
{
    // Zero, a negative value or NaN selects the default, so the limit cannot be switched off this
    // way.
    m_LoginTimeLimit.store(seconds > 0 ? seconds : kLoginTimeLimitSeconds);
}

void NetSession::SetReceivedLimit(int32_t count)
{
    // A count below 1 selects the default, which keeps the cast to size_t in ReceivedQueueFull
    // from seeing a negative number.
    m_ReceivedLimit.store(count > 0 ? count : kReceivedLimit);
}

size_t NetSession::GetReceivedPeak()
{
    std::lock_guard<std::mutex> hold(ReceivedLock());
    return m_ReceivedPeak;
}

size_t NetSession::ReceivedCount()
{
    std::lock_guard<std::mutex> hold(ReceivedLock());
    return m_Received.size();
}

void NetSession::Connect(const std::string& host, int32_t port, const std::string& account,
                         const std::string& token, Octets* connectData)
{
    // Stored before the thread starts, because the thread reads host and port, and the login
    // answer later reads account and token. The call returns before the link is open; failure is
    // reported through Tick.
    m_Host = host;
    m_Port = port;
    m_Account = account;
    m_Token = token;
    // Null leaves the data of an earlier call in place.
    if (connectData != nullptr)
        m_ConnectData = connectData->Clone();
    StartConnectThread();
    PolledSocket::Start();
}

void NetSession::Reconnect()
{
    // Uses the host, port, account and token of the last Connect. Disconnect clears the account
    // and token, so it must not come between the two.
    StartConnectThread();
}

void NetSession::StopConnectThread()
{
    if (!m_HasConnectThread)
        return;
    m_StopConnect.store(true);
    // Waits for the thread to notice the flag, so the connect thread must not call this on itself.
    // m_HasConnectThread stays true after the thread body has ended, until this join.
    if (m_ConnectThread.joinable())
        m_ConnectThread.join();
    m_HasConnectThread = false;
}

void NetSession::StartConnectThread()
{
    if (m_HasConnectThread)
    {
        // The old thread must be joined first: assigning to a std::thread that is still joinable
        // terminates the program. The old link is dropped only once its thread can no longer touch
        // it.
        StopConnectThread();
        m_Link->Disconnect(false);
    }
    // Cleared after the join, because StopConnectThread sets it and the new thread would otherwise
    // stop at once.
    m_StopConnect.store(false);
    m_HasConnectThread = true;
    m_ConnectThread = std::thread(&NetSession::ConnectThreadBody, this);
}

void NetSession::ConnectThreadBody()
{
    // Attached before the first use of the link and detached as the last step. A return added in
    // between would skip the detach.
    tressel::Thread* attached = tressel::RuntimeThreadAttach(nullptr);
    {
        std::lock_guard<std::mutex> hold(m_EndLock);
        m_EndReason.clear();
    }
    m_Link->Connect(m_Host, m_Port);
    {
        std::lock_guard<std::mutex> hold(m_TimerLock);
        // There is a single timer slot, and a timer already armed in it is left alone.
        if (!m_TimerArmed)
        {
            m_TimerArmed = true;
            m_TimerKind = 1;
            m_TimerDuration = kConnectTimeoutSeconds;
            m_TimerElapsed = 0;
        }
    }
    // Bounded by the connect timer of Tick, by Disconnect, and by a failed connect.
    while (!m_Connected.load() && !m_StopConnect.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_ConnectTick = TickCount();
    {
        // The wait is over, so the connect timer is disarmed; otherwise it could expire later and
        // report a failure for an open connection.
        std::lock_guard<std::mutex> hold(m_TimerLock);
        if (m_TimerArmed && m_TimerKind == 1)
            m_TimerArmed = false;
    }
    tressel::DetachThread(attached);
}

void NetSession::Disconnect()
{
    if (m_HasConnectThread)
    {
        // The thread is joined before the link is torn down, so it cannot open a link after the
        // teardown.
        StopConnectThread();
        // The connect in progress is abandoned with the thread.
        if (!m_Connected.load())
            m_Link->Disconnect(false);
    }
    // Clearing the flag before the link closes makes Handle find it false, so a disconnect asked
    // for by the client is not reported to the scripts as a loss.
    if (m_Connected.exchange(false))
        m_Link->Disconnect(false);
    PolledSocket::Stop();
    {
        // Emptied after the polling has been stopped. Protocols not yet fetched are discarded.
        std::lock_guard<std::mutex> hold(ReceivedLock());
        m_Received.clear();
    }
    m_SessionId.store(0);
    m_LoginStep.store(kLoginNone);
    m_Account.clear();
    m_Token.clear();
}

void NetSession::Close()
{
    SetTimer(false, 0, 0);
    Disconnect();
}

void NetSession::SetExtra1(Octets* o)
{
    // Goes out with the next login response; null makes that field empty. The other two extras
    // work the same way.
    m_Extra1 = o ? o->Clone() : nullptr;
}

void NetSession::SetExtra2(Octets* o)
{
    m_Extra2 = o ? o->Clone() : nullptr;
}

void NetSession::SetExtra3(Octets* o)
{
    m_Extra3 = o ? o->Clone() : nullptr;
}

void NetSession::FailLogin(const std::string& reason)
{
    // Fails closed: no login goes on past a step that could not be checked.
    ErrorStringMsg("NetSession: %s; the connection is closed", reason.c_str());
    // The reason and the cleared step come before the close, because the removal event keeps an
    // existing reason and reads the step to word its own.
    SetEndReason(reason);
    m_LoginStep.store(kLoginNone);
    m_Link->CloseCurrent(reason);
    // If the removal event has already run, the flag is false and the loss is not recorded twice;
    // if it has not, Tick still learns of it.
    if (m_Connected.exchange(false))
        m_Lost.store(true);
}

bool NetSession::AnswerServerProtocol(OctetsStream* payload)
{
    // Handle moves the step here when a challenge arrives, so an answer without a challenge, or a
    // second answer, fails the login.
    if (m_LoginStep.load() != kLoginChallengeArrived)
    {
        FailLogin("login step out of order: no challenge waits for an answer");
        return false;
    }
    ChallengeProtocol* challenge = ChallengeProtocol::New();
    try
    {
        tressel::CheckNotNull(payload);
        challenge->Unmarshal(payload);
    }
    catch (const tressel::ManagedException&)
    {
        FailLogin("login failed: the challenge does not unmarshal");
        return false;
    }
    LogString("NetSession: answering the server's challenge");
    NetLuaHost* host = g_LuaHost.load();
    if (host == nullptr || !host->HasState())
    {
        FailLogin("login failed: no script can check the challenge");
        return false;
    }
    NetLuaHost::ChallengeAnswer answer = host->Challenge(challenge->serverValue, challenge->serverInfo);
    if (!answer.called)
    {
        FailLogin("login failed: the challenge check raised an error");
        return false;
    }
    // A refusal by the script does not close the link. The step stays where it is, and the login
    // time limit in Tick ends the connection if nothing else does first.
    if (!answer.accept)
        return false;
    try
    {
        ResponseProtocol* response = ResponseProtocol::New();
        response->identity = Utf8Octets(m_Account);
        response->reservedInt = 0;
        response->challengeFlag = challenge->challengeFlag;
        response->token = Utf8Octets(m_Token);
        // Kept as the HMAC key for AnswerKeyExchange, and so set before the response can draw the
        // server's key exchange.
        m_KeyOctets = Utf8Octets(m_Token);
        response->deviceInfo = Utf8Octets(DescribeDevice());
        response->extra1 = CopyOrEmpty(m_Extra1);
        response->extra2 = CopyOrEmpty(m_Extra2);
        response->extra3 = CopyOrEmpty(m_Extra3);
        response->connectData = CopyOrEmpty(m_ConnectData);
        // Before the send: the server's key exchange may be decoded before Send returns.
        int32_t expected = kLoginChallengeArrived;
        if (!m_LoginStep.compare_exchange_strong(expected, kLoginResponseSent))
        {
            FailLogin("login step out of order: the challenge was answered twice");
            return false;
        }
        if (!Send(response))
        {
            FailLogin("login failed: the response could not be sent");
            return false;
        }
        return true;
    }
    catch (const tressel::ManagedException&)
    {
        FailLogin("login failed: the response could not be built");
        return false;
    }
}

bool NetSession::AnswerKeyExchange(OctetsStream* payload)
{
    if (m_LoginStep.load() != kLoginKeyExchangeArrived)
    {
        FailLogin("login step out of order: no key exchange waits for an answer");
        return false;
    }
    KeyExchangeProtocol* exchange = KeyExchangeProtocol::New();
    try
    {
        tressel::CheckNotNull(payload);
        exchange->Unmarshal(payload);
    }
    catch (const tressel::ManagedException&)
    {
        FailLogin("login failed: the key exchange does not unmarshal");
        return false;
    }
    LogString("NetSession: answering the server's key exchange");
    if (exchange->nonce == nullptr || exchange->nonce->count != kKeyExchangeNonceSize)
    {
        // The reply's nonce keys the server's stream; one of another length is not a key exchange.
        FailLogin(FormatString("login failed: the key exchange's nonce has %d bytes, not %d",
                               exchange->nonce ? exchange->nonce->count : 0, kKeyExchangeNonceSize));
        return false;
    }
    // Done before the key is derived. The same exchange object is sent back at the end, so the key
    // and the reply rest on the same nonce.
    Security::CallUpdate(RandomTransform::New(), exchange->nonce);
    HmacMd5* hmac = HmacMd5::New();
    hmac->SetParameter(m_KeyOctets);
    // The hash gets a clone, so the nonce that is sent stays as it is.
    hmac->Update(exchange->nonce->Clone());
    // The key is the HMAC-MD5 of the nonce under the login token, 16 bytes long.
    Octets* key = hmac->Final(Octets::New());
    std::shared_ptr<ProtocolSession> session = m_Link->GetSession();
    // Set before the reply goes out, so the server's first bytes after it are already read through
    // the transform.
    if (!session || !m_Link->SetInputTransform(session.get(), m_LoginTransform.c_str(), key))
    {
        FailLogin("login failed: the session's input transform could not be set");
        return false;
    }
    int32_t expected = kLoginKeyExchangeArrived;
    // Moved to kLoginDone before the reply is sent, because Handle drops ordinary protocols until
    // then and the server may follow up at once.
    if (!m_LoginStep.compare_exchange_strong(expected, kLoginDone))
    {
        FailLogin("login step out of order: the key exchange was answered twice");
        return false;
    }
    LogStringMsg("NetSession: logged in as %s", m_Account.c_str());
    return Send(exchange);
}

void NetSession::Tick()
{
    double now = EngineTime();
    // The first call has no earlier time to compare with and counts as 0 seconds, so the timers do
    // not jump.
    float delta = m_LastTickTime == 0 ? 0.0f : float(now - m_LastTickTime);
    if (m_Lost.exchange(false))
        m_Notification.store(1);
    // Delivered before the timers are looked at, so a notification raised by a timer below reaches
    // the scripts on the next call.
    int32_t value = m_Notification.exchange(0);
    if (value != 0)
    {
        NetLuaHost* host = g_LuaHost.load();
        if (host != nullptr && host->HasState())
            host->Notify(value);
    }
    // The kind is copied out and acted on after the lock is released. A timer fires once: it is
    // disarmed as it expires.
    int32_t expiredKind = 0;
    {
        std::lock_guard<std::mutex> hold(m_TimerLock);
        if (m_TimerArmed)
        {
            m_TimerElapsed += delta;
            if (m_TimerElapsed >= m_TimerDuration)
            {
                m_TimerArmed = false;
                expiredKind = m_TimerKind;
            }
        }
    }
    switch (expiredKind)
    {
    case 1:
        // Kind 1 is the connect time-out. It releases the connect thread and reports 2, the same
        // value as an aborted connect.
        m_StopConnect.store(true);
        m_Lost.store(true);
        LostToNotification(2);
        break;
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 9:
        // These kinds report a loss to the scripts; the link itself is not closed here.
        m_Lost.store(true);
        LostToNotification(1);
        break;
    case 6:
        ++m_TimerFireCount;
        break;
    default:
        break;
    }
    if (expiredKind >= 1 && expiredKind <= 9 && expiredKind != 2)
        LogStringMsg("NetSession: timer of kind %d expired", expiredKind);
    if (m_LoginClockRestart.exchange(false))
        m_LoginElapsed = 0;
    const int32_t step = m_LoginStep.load();
    // The clock covers the whole login and is not restarted between steps: with a limit of 20 s,
    // 15 s spent on the challenge leave 5 s for the key exchange.
    if (m_Connected.load() && step != kLoginNone && step != kLoginDone)
    {
        // A server that stalls inside the login (or inside one of its frames) does not hold the client.
        m_LoginElapsed += delta;
        if (m_LoginElapsed >= m_LoginTimeLimit.load())
            FailLogin(FormatString("login timed out after %g s", double(m_LoginTimeLimit.load())));
    }
    if (m_Connected.load())
    {
        m_KeepAliveClock += delta;
        if (m_KeepAliveClock > kKeepAliveSeconds)
        {
            m_KeepAliveClock = 0;
            int32_t sent = m_Link->get_keepAliveSentTick();
            // A probe is unanswered while its tick is later than the last echo. Sent 5000 with
            // echo 4100 reports a loss; sent 5000 with echo 5060 sends the next probe. Before the
            // first probe the sent tick is 0 and the test is skipped.
            if (sent != 0 && sent > m_Link->get_keepAliveEchoTick())
            {
                m_Lost.store(true);
                LostToNotification(1);
            }
            else
                SendKeepAlive();
        }
    }
    m_WasConnected = m_Connected.load();
    m_LastTickTime = now;
}

bool NetSession::SendKeepAlive()
{
    KeepAliveProtocol* keepAlive = KeepAliveProtocol::New();
    keepAlive->code = 0;
    // Stored before Send, because the echo may be handled before Send returns and is measured
    // against this tick.
    m_Link->set_keepAliveSentTick(TickCount());
    return Send(keepAlive);
}

bool NetSession::KeepAliveAnswered()
{
    int32_t sent = m_Link->get_keepAliveSentTick();
    return sent != 0 && m_Link->get_keepAliveEchoTick() >= sent;
}

bool NetSession::Send(Protocol* protocol)
{
    if (!m_Connected.load() || protocol == nullptr)
        return false;
    // Holding the shared_ptr keeps the session alive during the send even if the link is closed on
    // another thread.
    std::shared_ptr<ProtocolSession> session = m_Link->GetSession();
    if (!session)
        return false;
    return m_Link->Send(session.get(), protocol);
}

bool NetSession::Send(int32_t type, OctetsStream* payload)
{
    if (payload == nullptr)
        return false;
    return Send(NetProtocol::New(type, payload));
}

bool NetSession::SendMessage(const GameMessage& message)
{
    // The hold-off delays game messages only. Keep-alives and login answers use Send, which does
    // not look at it. A refused message is not stored, so the caller has to try again.
    if (!m_Connected.load() || SendHoldOff() > 0)
        return false;
    std::shared_ptr<ProtocolSession> session = m_Link->GetSession();
    if (!session)
        return false;
    ClientDataProtocol* carrier = ClientDataProtocol::New();
    // The encoded message travels inside a carrier protocol, as the server's inner protocols do in
    // Dispatch.
    carrier->message = message.MessageToOctets();
    return m_Link->Send(session.get(), carrier);
}

std::vector<NetProtocol*> NetSession::Fetch()
{
    // The member holds the batch until the next call; the caller gets a copy of the list, in order
    // of arrival.
    m_Fetched.clear();
    std::lock_guard<std::mutex> hold(ReceivedLock());
    while (!m_Received.empty())
    {
        Protocol* p = m_Received.front();
        m_Received.pop_front();
        if (!tressel::IsInstanceOf(p, tressel::ClassOf<NetProtocol>()))
        {
            // Only the text query reads these; on the game link it is skipped, never left at the head.
            LogStringMsg("NetSession.Fetch: protocol of type %d is not for the scripts; skipped", p->type);
            continue;
        }
        m_Fetched.push_back(static_cast<NetProtocol*>(p));
    }
    return std::vector<NetProtocol*>(m_Fetched.begin(), m_Fetched.end());
}

void NetSession::FetchToLua()
{
    std::vector<NetProtocol*> list = Fetch();
    std::vector<std::pair<int32_t, NetProtocol*>> table;
    table.reserve(list.size());
    for (NetProtocol* p : list)
        table.emplace_back(p->type, p);
    NetLuaHost* host = g_LuaHost.load();
    // The queue is drained before this test, so what was fetched without a ready host is
    // discarded. With a host, an empty fetch still pushes an empty table.
    if (host != nullptr && host->HasState())
        host->PushFetchTable(table);
}

void NetSession::SetTimer(bool on, int32_t kind, float seconds)
{
    std::lock_guard<std::mutex> hold(m_TimerLock);
    // Each call replaces the single timer and restarts it from 0, including a connect timer that
    // is running. Tick gives the kinds their meaning.
    m_TimerArmed = on;
    m_TimerKind = kind;
    m_TimerDuration = seconds;
    m_TimerElapsed = 0;
}

NetSession::TimerState NetSession::GetTimer()
{
    std::lock_guard<std::mutex> hold(m_TimerLock);
    return {m_TimerArmed, m_TimerKind, m_TimerDuration, m_TimerElapsed};
}

void NetSession::AddRoutedMessageType(uint16_t type)
{
    std::lock_guard<std::mutex> hold(m_SetsLock);
    m_RoutedTypes.insert(type);
}

bool NetSession::IsRoutedMessageType(uint16_t type)
{
    std::lock_guard<std::mutex> hold(m_SetsLock);
    return m_RoutedTypes.count(type) != 0;
}

void NetSession::AddLuaHandledType(int32_t type)
{
    std::lock_guard<std::mutex> hold(m_SetsLock);
    // Types must be declared before the server can send them, because Handle closes the connection
    // on a type that is not in this set.
    m_LuaHandledTypes.insert(type);
}

bool NetSession::IsLuaHandledType(int32_t type)
{
    std::lock_guard<std::mutex> hold(m_SetsLock);
    return m_LuaHandledTypes.count(type) != 0;
}
} // namespace Game
