#include "game/net/Session.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "base/Logging.h"
#include "game/net/ManagedSupport.h"
#include "platform/tressel/Thread.h"

namespace Game::QNET
{
namespace
{
std::atomic<int32_t> s_SessionCounter{0};

std::mutex& ResolverLock()
{
    static std::mutex* lock = new std::mutex();
    return *lock;
}

Resolver& CustomResolver()
{
    static Resolver* resolver = new Resolver();
    return *resolver;
}

bool SystemResolve(const std::string& host, int32_t port, sockaddr_storage& address, socklen_t& length,
                   std::string& error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    std::string service = std::to_string(port);
    int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &answer);
    if (rc != 0 || answer == nullptr)
    {
        error = rc != 0 ? gai_strerror(rc) : "no address";
        return false;
    }
    // Only the first address of the answer is ever tried.
    std::memcpy(&address, answer->ai_addr, answer->ai_addrlen);
    length = answer->ai_addrlen;
    freeaddrinfo(answer);
    return true;
}

bool Resolve(const std::string& host, int32_t port, sockaddr_storage& address, socklen_t& length,
             std::string& error)
{
    Resolver resolver;
    {
        std::lock_guard<std::mutex> hold(ResolverLock());
        resolver = CustomResolver();
    }
    if (resolver)
        return resolver(host, port, address, length, error);
    return SystemResolve(host, port, address, length, error);
}

// A literal IPv4 or IPv6 address with the port, or false.
bool ParseLiteral(const std::string& host, int32_t port, sockaddr_storage& address, socklen_t& length)
{
    std::memset(&address, 0, sizeof(address));
    sockaddr_in* v4 = reinterpret_cast<sockaddr_in*>(&address);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1)
    {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(uint16_t(port));
        length = sizeof(sockaddr_in);
        return true;
    }
    sockaddr_in6* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1)
    {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(uint16_t(port));
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

thread_local ProtocolSession* t_Decoding = nullptr;

bool CheckDecodedHeader(ProtocolStream* stream, uint32_t protocolType, uint32_t length)
{
    ProtocolSession* session = t_Decoding;
    if (session == nullptr || session->InputStream() != stream)
        return true;
    return session->GetManager()->CheckInput(int32_t(protocolType), int32_t(length));
}

// The message, then the stack trace the exception was raised with.
std::string MessageAndTrace(const tressel::ManagedException& e)
{
    tressel::Exception* object = e.GetObject();
    const std::string trace =
        object != nullptr && object->stackTrace != nullptr ? tressel::StringToUtf8(object->stackTrace) : "";
    return ExceptionMessage(e) + "\n" + trace;
}

void ReportCallbackFailure(const char* what, const tressel::ManagedException& e)
{
    ConsolePrintf("SessionManager.%s failed: %s\n", what, MessageAndTrace(e).c_str());
}

void ReportCallbackFailure(const char* what, const std::exception& e)
{
    ConsolePrintf("SessionManager.%s failed: %s\n", what, e.what());
}

template <class F>
void Guarded(const char* what, F body)
{
    try
    {
        body();
    }
    catch (const tressel::ManagedException& e)
    {
        ReportCallbackFailure(what, e);
    }
    catch (const std::exception& e)
    {
        ReportCallbackFailure(what, e);
    }
}

// The connect in progress: wants to write; completes the connector when the socket is.
class ActiveIO : public PolledSocket
{
public:
    ActiveIO(int socket, std::shared_ptr<Connector> connector) : PolledSocket(socket), m_Connector(std::move(connector))
    {
    }

    SocketEvents GetEvent() override
    {
        SocketEvents ev;
        if (m_Done || m_Connector->Cancelled())
            ev.close = true;
        else
        {
            ev.out = true;
            ev.error = true;
        }
        return ev;
    }

    void OnWritable() override { Complete(); }
    void OnClosed() override { Complete(); }

private:
    void Complete()
    {
        if (m_Done)
            return;
        m_Done = true;
        int error = 0;
        socklen_t size = sizeof(error);
        if (getsockopt(Socket(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
        if (m_Connector->Cancelled())
            return;
        if (error != 0)
        {
            m_Connector->OnFailed(error);
            return;
        }
        m_Connector->OnConnected(ReleaseSocket());
    }

    std::shared_ptr<Connector> m_Connector;
    bool m_Done = false;
};
} // namespace

void InstallSessionHooks()
{
    Protocol::SetCheckInputHook(&CheckDecodedHeader);
}

// SessionManager

bool SessionManager::CheckInput(int32_t, int32_t)
{
    return true;
}

void SessionManager::AddSession(const std::shared_ptr<ProtocolSession>& session)
{
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Sessions[session.get()] = session;
    }
    Guarded("SessionAdded", [&] { SessionAdded(session.get()); });
}

void SessionManager::RemoveSession(ProtocolSession* session)
{
    Guarded("SessionRemoved", [&] { SessionRemoved(session); });
    std::shared_ptr<ProtocolSession> keep;
    std::lock_guard<std::mutex> hold(m_Lock);
    auto it = m_Sessions.find(session);
    if (it != m_Sessions.end())
    {
        keep = std::move(it->second);
        m_Sessions.erase(it);
    }
}

void SessionManager::AbortSession(ProtocolSession* session)
{
    Guarded("SessionAborted", [&] { SessionAborted(session); });
}

bool SessionManager::Send(ProtocolSession* session, Protocol* protocol)
{
    if (!HasSession(session))
        return false;
    return session->Send(protocol);
}

namespace
{
bool SetTransform(SessionManager& manager, ProtocolSession* session, const char* name, Octets* key, bool input)
{
    if (!manager.HasSession(session))
        return false;
    try
    {
        if (input)
            session->SetInputTransform(name, key);
        else
            session->SetOutputTransform(name, key);
        return true;
    }
    catch (const tressel::ManagedException&)
    {
        // Never carry on in the clear or uncompressed when the peer expects otherwise.
        ErrorStringMsg("SessionManager: session %d closed: no %s transform is named \"%s\"", session->get_id(),
                       input ? "input" : "output", name ? name : "");
        session->Close();
        return false;
    }
}
} // namespace

bool SessionManager::SetInputTransform(ProtocolSession* session, const char* name, Octets* key)
{
    return SetTransform(*this, session, name, key, true);
}

bool SessionManager::SetOutputTransform(ProtocolSession* session, const char* name, Octets* key)
{
    return SetTransform(*this, session, name, key, false);
}

bool SessionManager::Close(ProtocolSession* session)
{
    if (!HasSession(session))
        return false;
    session->Close();
    return true;
}

bool SessionManager::HasSession(ProtocolSession* session)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return session != nullptr && m_Sessions.count(session) != 0;
}

size_t SessionManager::SessionCount()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Sessions.size();
}

int32_t SessionManager::GetPriority(int32_t protocolType)
{
    switch (protocolType)
    {
    case 1:
    case 2:
    case 3:
        return 101;
    case 90:
        return 0;
    default:
        return 1;
    }
}

// SessionBase

SessionBase::SessionBase()
    : m_InputBuffer(Octets::New(kInitialCapacity)), m_OutputBuffer(Octets::New(kInitialCapacity)),
      m_DecodedInput(Octets::New(kInitialCapacity)), m_InputTransform(Security::Create(kPassThroughTransformName)),
      m_OutputTransform(Security::Create(kPassThroughTransformName))
{
}

SessionBase::SessionBase(int32_t inputSize, int32_t outputSize, int32_t decodedSize, Security* inputTransform,
                         Security* outputTransform)
    : m_InputBuffer(Octets::New(inputSize)), m_OutputBuffer(Octets::New(outputSize)),
      m_DecodedInput(Octets::New(decodedSize)), m_InputTransform(Security::CallClone(inputTransform)),
      m_OutputTransform(Security::CallClone(outputTransform))
{
}

void SessionBase::Reset()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    m_InputBuffer->Reserve(kReservedCapacity);
    m_OutputBuffer->Reserve(kReservedCapacity);
    SetInputTransform("", nullptr);
    SetOutputTransform("", nullptr);
}

void SessionBase::Close(const std::string& reason)
{
    {
        std::lock_guard<std::mutex> hold(m_ReasonLock);
        if (m_CloseReason.empty())
            m_CloseReason = reason;
    }
    m_Closing.store(true);
}

std::string SessionBase::GetCloseReason()
{
    std::lock_guard<std::mutex> hold(m_ReasonLock);
    return m_CloseReason;
}

void SessionBase::SetInputTransform(const char* name, Octets* key)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    Security* s = Security::Create(name);
    Security::CallSetParameter(s, key ? key : Octets::New());
    m_InputTransform = s;
}

void SessionBase::SetOutputTransform(const char* name, Octets* key)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    Security* s = Security::Create(name);
    Security::CallSetParameter(s, key ? key : Octets::New());
    m_OutputTransform = s;
}

bool SessionBase::Output(Octets* encoded)
{
    if (int64_t(m_OutputBuffer->get_capacity()) < int64_t(m_OutputBuffer->count) + encoded->count)
        return false;
    Octets* transformed = Security::CallUpdate(m_OutputTransform, encoded);
    m_OutputBuffer->Insert(m_OutputBuffer->count, transformed);
    return true;
}

Octets* SessionBase::Input()
{
    Octets* decoded = Security::CallUpdate(m_InputTransform, m_InputBuffer);
    m_DecodedInput->Insert(m_DecodedInput->count, decoded);
    m_InputBuffer->Clear();
    return m_DecodedInput;
}

tressel::Object* SessionBase::GetUserData()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    return m_UserData;
}

void SessionBase::SetUserData(tressel::Object* data)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    m_UserData = data;
}

// ProtocolSession

ProtocolSession::ProtocolSession(SessionManager* manager)
    : m_Manager(manager), m_Input(ProtocolStream::New(nullptr)), m_Id(++s_SessionCounter)
{
    InstallSessionHooks();
}

ProtocolSession::ProtocolSession(ProtocolSession& source)
    : SessionBase(source.m_InputBuffer->get_capacity(), source.m_OutputBuffer->get_capacity(),
                  source.m_DecodedInput->get_capacity(), source.m_InputTransform, source.m_OutputTransform),
      std::enable_shared_from_this<ProtocolSession>(), m_Manager(source.m_Manager), m_Input(ProtocolStream::New(nullptr)), m_Id(++s_SessionCounter)
{
}

std::shared_ptr<ProtocolSession> ProtocolSession::Clone()
{
    try
    {
        std::lock_guard<std::recursive_mutex> hold(m_Lock);
        return MakeRooted<ProtocolSession>(*this);
    }
    catch (const tressel::ManagedException& e)
    {
        ConsolePrintf("ProtocolSession.Clone: %s\n", ExceptionMessage(e).c_str());
    }
    catch (const std::exception& e)
    {
        ConsolePrintf("ProtocolSession.Clone: %s\n", e.what());
    }
    return nullptr;
}

bool ProtocolSession::Send(Protocol* protocol)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    OctetsStream* encoded = Protocol::Encode(protocol);
    // Queued, it could never move into the buffer and would hold back every later protocol.
    if (encoded->count > m_OutputBuffer->get_capacity())
    {
        ErrorStringMsg("ProtocolSession.Send: protocol of type %d refused: its %d encoded bytes exceed the "
                       "output buffer of %d bytes",
                       protocol->type, encoded->count, m_OutputBuffer->get_capacity());
        return false;
    }
    if (m_OutputBuffer->count > 0 || !m_Pending.empty() || !Output(encoded))
    {
        m_Pending.push_back(encoded);
        return true;
    }
    std::shared_ptr<PolledSocket> io = m_IO.lock();
    int socket = io ? io->Socket() : -1;
    if (socket >= 0)
    {
        ssize_t n = ::send(socket, m_OutputBuffer->Data(), size_t(m_OutputBuffer->count), MSG_NOSIGNAL);
        if (n > 0)
            m_OutputBuffer->Erase(0, int32_t(n));
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        {
            int error = errno;
            m_OutputBuffer->Clear();
            WarningStringMsg("ProtocolSession.Send: send failed on session %d", m_Id);
            WarningStringMsg("ProtocolSession.Send: %s", std::strerror(error));
        }
    }
    return true;
}

void ProtocolSession::OnOpen()
{
    m_Clock.Reset();
    m_Manager->AddSession(shared_from_this());
}

void ProtocolSession::OnClose()
{
    m_Manager->RemoveSession(this);
}

void ProtocolSession::OnAbort()
{
    m_Manager->AbortSession(this);
}

void ProtocolSession::OnRecv()
{
    m_LastReceive = Clock::Now();
    m_Clock.Reset();
    Octets* decoded = Input();
    m_Input->PushRaw(decoded->Data(), decoded->count);
    decoded->Clear();
    DecodeInput();
}

void ProtocolSession::ResumeDecoding()
{
    if (m_DecodingPaused && !m_Closing.load())
        DecodeInput();
}

void ProtocolSession::DecodeInput()
{
    m_DecodingPaused = false;
    ProtocolSession* outer = t_Decoding;
    t_Decoding = this;
    try
    {
        for (;;)
        {
            if (m_Manager->InputPaused(this))
            {
                // Whatever is left stays in the input stream; the IO reads nothing more until it is taken.
                m_DecodingPaused = !m_Input->Eos();
                break;
            }
            Protocol* p = Protocol::Decode(m_Input);
            if (p == nullptr)
                break;
            // A manager that closes the session still gets every protocol already decoded
            // from this read; the socket closes at the next poll pass.
            m_Manager->Dispatch(this, p);
        }
    }
    catch (const tressel::ManagedException& e)
    {
        t_Decoding = outer;
        if (!tressel::IsInstanceOf(e.GetObject(), tressel::ClassOf<ProtocolException>()))
            throw;
        std::string why = Protocol::LastDecodeFailure();
        Close("the stream does not decode: " + (why.empty() ? std::string("a protocol is malformed") : why));
        return;
    }
    catch (...)
    {
        t_Decoding = outer;
        throw;
    }
    t_Decoding = outer;
}

void ProtocolSession::OnSend()
{
    while (!m_Pending.empty())
    {
        if (!Output(m_Pending.front()))
            break;
        m_Pending.pop_front();
    }
    m_Clock.Reset();
}

bool ProtocolSession::IsOutputIdle()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    return m_OutputBuffer->count == 0 && m_Pending.empty();
}

size_t ProtocolSession::PendingCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    return m_Pending.size();
}

// SessionSocket and StreamSocket

SessionSocket::SessionSocket(int socket, std::shared_ptr<ProtocolSession> session)
    : PolledSocket(socket), m_Session(std::move(session))
{
}

bool SessionSocket::Close()
{
    m_Session->OnClose();
    return true;
}

StreamSocket::StreamSocket(int socket, std::shared_ptr<ProtocolSession> session)
    : SessionSocket(socket, std::move(session)), m_ReceiveArray(65536)
{
}

std::shared_ptr<StreamSocket> StreamSocket::Create(int socket, std::shared_ptr<ProtocolSession> session)
{
    std::shared_ptr<StreamSocket> io(new StreamSocket(socket, session));
    session->SetIO(io);
    session->OnOpen();
    return io;
}

SocketEvents StreamSocket::GetEvent()
{
    SocketEvents ev;
    std::lock_guard<std::recursive_mutex> hold(m_Session->Lock());
    if (!m_Session->IsClosing())
    {
        m_Session->OnSend();
        try
        {
            m_Session->ResumeDecoding();
        }
        catch (const tressel::ManagedException& e)
        {
            std::string message = ExceptionMessage(e);
            ErrorStringMsg("StreamSocket: session %d closed: %s", m_Session->get_id(), message.c_str());
            m_Session->OutputBuffer()->Clear();
            m_Session->Close(message);
        }
    }
    ev.out = m_Session->OutputBuffer()->count > 0;
    if (m_Session->IsClosing())
    {
        CloseSocket();
        ev.close = true;
        return ev;
    }
    Octets* in = m_Session->InputBuffer();
    ev.in = in->count < in->get_capacity() && !m_Session->IsDecodingPaused();
    return ev;
}

void StreamSocket::OnReadable()
{
    try
    {
        Octets* in = m_Session->InputBuffer();
        int32_t room = in->get_capacity() - in->count;
        if (room <= 0)
            return;
        if (int32_t(m_ReceiveArray.size()) < room)
            m_ReceiveArray.resize(size_t(room));
        ssize_t n = ::recv(Socket(), m_ReceiveArray.data(), size_t(room), 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        int error = errno;
        std::lock_guard<std::recursive_mutex> hold(m_Session->Lock());
        if (n <= 0)
        {
            std::string reason;
            if (n == 0 || error == ECONNRESET)
            {
                reason = std::string("the peer closed the connection") + (n == 0 ? "" : " (reset)") + " after " +
                         std::to_string(m_Session->BytesReceived()) + " bytes";
                if (!m_Session->InputStream()->Eos())
                    reason += ", in the middle of a protocol";
            }
            else
                reason = std::string("receive failed: ") + std::strerror(error);
            LogStringMsg("StreamSocket: session %d: %s", m_Session->get_id(), reason.c_str());
            m_Session->OutputBuffer()->Clear();
            m_Session->Close(reason);
            return;
        }
        m_Session->AddBytesReceived(n);
        in->Insert(in->count, Octets::New(m_ReceiveArray.data(), int32_t(n)));
        m_Session->OnRecv();
    }
    catch (const tressel::ManagedException& e)
    {
        std::string message = ExceptionMessage(e);
        ConsolePrintf("StreamSocket.OnReadable: %s\n", message.c_str());
        ErrorStringMsg("StreamSocket: session %d closed: %s", m_Session->get_id(), message.c_str());
        std::lock_guard<std::recursive_mutex> hold(m_Session->Lock());
        m_Session->OutputBuffer()->Clear();
        m_Session->Close(message);
    }
}

void StreamSocket::OnWritable()
{
    std::lock_guard<std::recursive_mutex> hold(m_Session->Lock());
    try
    {
        m_Session->OnSend();
        Octets* out = m_Session->OutputBuffer();
        if (out->count == 0)
            return;
        ssize_t n = ::send(Socket(), out->Data(), size_t(out->count), MSG_NOSIGNAL);
        if (n >= 1)
            out->Erase(0, int32_t(n));
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        else
        {
            int error = errno;
            out->Clear();
            WarningStringMsg("StreamSocket: send failed on session %d", m_Session->get_id());
            WarningStringMsg("StreamSocket: %s", std::strerror(error));
            m_Session->Close();
        }
    }
    catch (const tressel::ManagedException& e)
    {
        m_Session->OutputBuffer()->Clear();
        WarningStringMsg("StreamSocket: send failed on session %d", m_Session->get_id());
        WarningStringMsg("StreamSocket: %s", ExceptionMessage(e).c_str());
        m_Session->Close();
    }
}

// Acceptor

Acceptor::Acceptor(int listeningSocket, std::shared_ptr<ProtocolSession> prototype)
    : PolledSocket(listeningSocket), m_Prototype(std::move(prototype))
{
    m_Prototype->Reset();
}

SocketEvents Acceptor::GetEvent()
{
    SocketEvents ev;
    if (m_Prototype->IsClosing())
        ev.close = true;
    else
        ev.in = true;
    return ev;
}

void Acceptor::OnReadable()
{
    if (m_Stopped.load() != 0)
        return;
    try
    {
        int socket = ::accept4(Socket(), nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
        {
            // Another poller took the connection, or a signal came first: nothing to accept.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return;
            ConsolePrintf("Acceptor.OnReadable: accept failed: %s\n", std::strerror(errno));
            return;
        }
        std::shared_ptr<ProtocolSession> clone = m_Prototype->Clone();
        if (!clone)
        {
            ::close(socket);
            return;
        }
        Register(StreamSocket::Create(socket, clone));
    }
    catch (const tressel::ManagedException& e)
    {
        ConsolePrintf("Acceptor.OnReadable: %s\n", MessageAndTrace(e).c_str());
    }
    catch (const std::exception& e)
    {
        ConsolePrintf("Acceptor.OnReadable: %s\n", e.what());
    }
}

// Connector

void Connector::SetResolver(Resolver resolver)
{
    std::lock_guard<std::mutex> hold(ResolverLock());
    CustomResolver() = std::move(resolver);
}

std::shared_ptr<Connector> Connector::Open(std::shared_ptr<ProtocolSession> session, SessionManager* manager)
{
    ConsolePrintf("Connector: opening a connection\n");
    if (!session || manager == nullptr)
        return nullptr;
    try
    {
        std::string host = manager->GetHost();
        int32_t port = manager->GetPort();
        auto connector = std::make_shared<Connector>();
        sockaddr_storage address;
        socklen_t length = 0;
        if (ParseLiteral(host, port, address, length))
            connector->ConnectTo(reinterpret_cast<sockaddr*>(&address), length, session);
        else
            connector->ConnectWithDns(session, host, port);
        return connector;
    }
    catch (const tressel::ManagedException& e)
    {
        WarningStringMsg("Connector.Open: %s", ExceptionMessage(e).c_str());
    }
    catch (const std::exception& e)
    {
        WarningStringMsg("Connector.Open: %s", e.what());
    }
    return nullptr;
}

void Connector::ConnectWithDns(std::shared_ptr<ProtocolSession> session, const std::string& host, int32_t port)
{
    m_Session = session;
    session->Reset();
    std::shared_ptr<Connector> self = shared_from_this();
    std::thread(
        [self, host, port]
        {
            tressel::Thread* attached = tressel::RuntimeThreadAttach(nullptr);
            sockaddr_storage address;
            socklen_t length = 0;
            std::string error;
            if (Resolve(host, port, address, length, error))
            {
                if (!self->Cancelled())
                    self->ConnectTo(reinterpret_cast<sockaddr*>(&address), length, self->m_Session);
            }
            else if (!self->Cancelled())
            {
                // Reported as a failed connect, so the waiting side hears of it at once.
                ErrorStringMsg("Connector: the host name does not resolve: %s", error.c_str());
                self->m_Session->Close("the host name " + host + " does not resolve: " + error);
                self->m_Session->OnAbort();
            }
            tressel::DetachThread(attached);
        })
        .detach();
}

void Connector::ConnectTo(const sockaddr* address, socklen_t length, std::shared_ptr<ProtocolSession> session)
{
    m_Session = session;
    int socket = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0)
    {
        ErrorStringMsg("Connector: socket creation failed: %s", std::strerror(errno));
        OnFailed(errno);
        return;
    }
    int on = 1;
    int size = 65535;
    setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
    setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    session->Reset();
    int rc = ::connect(socket, address, length);
    if (rc == 0)
    {
        OnConnected(socket);
        return;
    }
    if (errno == EINPROGRESS || errno == EINTR)
    {
        PolledSocket::Register(MakeRooted<ActiveIO>(socket, shared_from_this()));
        return;
    }
    int error = errno;
    ::close(socket);
    OnFailed(error);
}

void Connector::OnConnected(int socket)
{
    if (Cancelled())
    {
        ::close(socket);
        return;
    }
    try
    {
        std::shared_ptr<ProtocolSession> clone = m_Session->Clone();
        if (!clone)
        {
            ::close(socket);
            return;
        }
        PolledSocket::Register(StreamSocket::Create(socket, clone));
    }
    catch (const tressel::ManagedException& e)
    {
        ConsolePrintf("Connector.OnConnected: %s\n", ExceptionMessage(e).c_str());
    }
}

void Connector::OnFailed(int errorCode)
{
    if (Cancelled())
        return;
    ConsolePrintf("Connector: connect failed with socket error %d (%s)\n", errorCode, std::strerror(errorCode));
    if (m_Session)
    {
        m_Session->Close(std::string("the connect failed: ") + std::strerror(errorCode));
        m_Session->OnAbort();
    }
}

ClientConnection OpenClient(SessionManager* manager)
{
    ClientConnection c;
    c.session = MakeRooted<ProtocolSession>(manager);
    c.connector = Connector::Open(c.session, manager);
    return c;
}
} // namespace Game::QNET
