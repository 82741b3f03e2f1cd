#pragma once
// Sessions and their managers: a net session holds one connection's buffers and
// transforms; a protocol session turns received bytes into protocols for its manager
// and encodes what is sent; the stream IO moves bytes between the socket and the
// session on the poll worker; the connector resolves and connects.
#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/net/PolledSocket.h"
#include "game/net/Protocol.h"
#include "game/net/Security.h"
#include "game/net/ThreadPool.h"

namespace Game::QNET
{
class ProtocolSession;
class SessionManager;

class SessionManager : public GcRooted
{
public:
    virtual ~SessionManager() = default;

    virtual void SessionAdded(ProtocolSession*) {}
    virtual void SessionRemoved(ProtocolSession*) {}
    virtual void SessionAborted(ProtocolSession*) {}
    virtual void Dispatch(ProtocolSession*, Protocol*) {}
    // Asked by the decoder for every protocol header; accepts every header.
    virtual bool CheckInput(int32_t protocolType, int32_t length);
    // True while the manager cannot take more protocols from the session: the session
    // then stops decoding and reading until it can (back-pressure). Never by default.
    virtual bool InputPaused(ProtocolSession*) { return false; }

    void AddSession(const std::shared_ptr<ProtocolSession>& session);
    void RemoveSession(ProtocolSession* session);
    void AbortSession(ProtocolSession* session);
    bool Send(ProtocolSession* session, Protocol* protocol);
    // False for a session this manager does not hold. A transform name that no
    // transform has closes the session with an error and also answers false.
    bool SetInputTransform(ProtocolSession* session, const char* name, Octets* key);
    bool SetOutputTransform(ProtocolSession* session, const char* name, Octets* key);
    bool Close(ProtocolSession* session);
    bool HasSession(ProtocolSession* session);
    size_t SessionCount();
    static int32_t GetPriority(int32_t protocolType);

    const std::string& GetHost() const { return m_Host; }
    int32_t GetPort() const { return m_Port; }
    void SetHost(const std::string& host) { m_Host = host; }
    void SetPort(int32_t port) { m_Port = port; }

private:
    std::mutex m_Lock;
    std::map<ProtocolSession*, std::shared_ptr<ProtocolSession>> m_Sessions;
    std::string m_Host;
    int32_t m_Port = 0;
};

class SessionBase : public GcRooted
{
public:
    static constexpr int32_t kInitialCapacity = 0x8000;
    static constexpr int32_t kReservedCapacity = 0xFFFF;

    SessionBase();
    SessionBase(int32_t inputSize, int32_t outputSize, int32_t decodedSize, Security* inputTransform,
                Security* outputTransform);
    virtual ~SessionBase() = default;

    void Reset();
    // An empty or null name is the pass-through transform; an unknown name raises.
    void SetInputTransform(const char* name, Octets* key);
    void SetOutputTransform(const char* name, Octets* key);
    bool Output(Octets* encoded);
    Octets* Input();
    void Close() { m_Closing.store(true); }
    // Closes with the cause kept for the owner; the first cause given stays.
    void Close(const std::string& reason);
    std::string GetCloseReason();
    bool IsClosing() const { return m_Closing.load(); }
    tressel::Object* GetUserData();
    void SetUserData(tressel::Object* data);

    // Buffers and transforms, for the stream IO and for tests; hold Lock() when the poll loop runs.
    Octets* InputBuffer() { return m_InputBuffer; }
    Octets* OutputBuffer() { return m_OutputBuffer; }
    Octets* DecodedInput() { return m_DecodedInput; }
    Security* InputTransform() { return m_InputTransform; }
    Security* OutputTransform() { return m_OutputTransform; }
    std::recursive_mutex& Lock() { return m_Lock; }
    std::shared_ptr<PolledSocket> GetIO() { return m_IO.lock(); }
    void SetIO(const std::shared_ptr<PolledSocket>& io) { m_IO = io; }

protected:
    Octets* m_InputBuffer;
    Octets* m_OutputBuffer;
    Octets* m_DecodedInput;
    Security* m_InputTransform;
    Security* m_OutputTransform;
    std::atomic<bool> m_Closing{false};
    tressel::Object* m_UserData = nullptr;
    std::weak_ptr<PolledSocket> m_IO;
    std::recursive_mutex m_Lock;
    std::mutex m_ReasonLock;
    std::string m_CloseReason;
};

class ProtocolSession : public SessionBase, public std::enable_shared_from_this<ProtocolSession>
{
public:
    explicit ProtocolSession(SessionManager* manager);
    // The clone's constructor: buffers of the source's capacities, clones of its transforms.
    explicit ProtocolSession(ProtocolSession& source);

    // Encodes, then writes at once when nothing waits, else queues. False (nothing
    // queued) for a protocol larger than the output buffer can ever hold.
    bool Send(Protocol* protocol);
    void OnOpen();
    void OnClose();
    void OnAbort();
    void OnRecv();
    // Decodes what waits in the input stream once the manager takes protocols again.
    void ResumeDecoding();
    // Decoded bytes wait for the manager: no more is read until they are taken.
    bool IsDecodingPaused() const { return m_DecodingPaused; }
    void OnSend();
    bool IsOutputIdle();
    std::shared_ptr<ProtocolSession> Clone();

    int64_t get_lastReceive() const { return m_LastReceive; }
    int32_t get_id() const { return m_Id; }
    // Raw bytes received from the peer over the whole connection.
    int64_t BytesReceived() const { return m_BytesReceived.load(); }
    void AddBytesReceived(int64_t n) { m_BytesReceived.fetch_add(n); }
    SessionManager* GetManager() const { return m_Manager; }
    ProtocolStream* InputStream() { return m_Input; }
    size_t PendingCount();

private:
    void DecodeInput();

    SessionManager* m_Manager;
    ProtocolStream* m_Input;
    bool m_DecodingPaused = false;
    std::atomic<int64_t> m_BytesReceived{0};
    std::deque<OctetsStream*, RootedAllocator<OctetsStream*>> m_Pending;
    Clock m_Clock;
    int64_t m_LastReceive = 0;
    int32_t m_Id;
};

// The IO of a connected session.
class SessionSocket : public PolledSocket
{
public:
    SessionSocket(int socket, std::shared_ptr<ProtocolSession> session);
    bool Close() override;
    ProtocolSession* Session() const { return m_Session.get(); }

protected:
    std::shared_ptr<ProtocolSession> m_Session;
};

class StreamSocket : public SessionSocket
{
public:
    // Makes the IO, makes it the session's IO and runs the session's OnOpen.
    static std::shared_ptr<StreamSocket> Create(int socket, std::shared_ptr<ProtocolSession> session);

    SocketEvents GetEvent() override;
    void OnReadable() override;
    void OnWritable() override;

private:
    StreamSocket(int socket, std::shared_ptr<ProtocolSession> session);
    std::vector<uint8_t> m_ReceiveArray;
};

// A listening socket whose accepted connections are served by clones of a prototype session.
class Acceptor : public PolledSocket
{
public:
    Acceptor(int listeningSocket, std::shared_ptr<ProtocolSession> prototype);
    SocketEvents GetEvent() override;
    void OnReadable() override;
    void SetStopped(bool stopped) { m_Stopped.store(stopped ? 1 : 0); }

private:
    std::shared_ptr<ProtocolSession> m_Prototype;
    std::atomic<int32_t> m_Stopped{0};
};

// Resolves a host name to the first address of the answer; false with an error text otherwise.
using Resolver = std::function<bool(const std::string& host, int32_t port, sockaddr_storage& address,
                                    socklen_t& length, std::string& error)>;

class Connector : public std::enable_shared_from_this<Connector>
{
public:
    // Connects a session to its manager's host and port: literal addresses at once,
    // host names through a resolve thread. Null without a session or a manager.
    static std::shared_ptr<Connector> Open(std::shared_ptr<ProtocolSession> session, SessionManager* manager);

    void ConnectTo(const sockaddr* address, socklen_t length, std::shared_ptr<ProtocolSession> session);
    void ConnectWithDns(std::shared_ptr<ProtocolSession> session, const std::string& host, int32_t port);
    void OnConnected(int socket);
    void OnFailed(int errorCode);

    // Abandons the attempt: nothing more is connected or reported.
    void Cancel() { m_Cancelled.store(true); }
    bool Cancelled() const { return m_Cancelled.load(); }
    std::shared_ptr<ProtocolSession> Session() const { return m_Session; }

    // Replaces the system resolver, which answers while none is set (a test seam); null
    // restores it.
    static void SetResolver(Resolver resolver);

private:
    std::shared_ptr<ProtocolSession> m_Session;
    std::atomic<bool> m_Cancelled{false};
};

struct ClientConnection
{
    std::shared_ptr<ProtocolSession> session;
    std::shared_ptr<Connector> connector;
};

// QNET.Protocol::OpenClient: a new session for the manager, connecting to its host and port.
ClientConnection OpenClient(SessionManager* manager);

// Installs the decoder's header check, which asks the decoding session's manager
// (done by every session's construction).
void InstallSessionHooks();
} // namespace Game::QNET
