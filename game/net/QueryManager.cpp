/*
 * Fetches the three compressed texts over a short connection and offers them to callers that poll.
 * A query marks itself pending and opens a client session with this singleton as its manager;
 * Dispatch then closes the session, stores the protocol and clears the mark. IsReady and GetText
 * read only those two atomics, so they never wait for the network. The second half is a thin front
 * for the main NetSession that numbers its connection attempts.
 */
#include "game/net/QueryManager.h"

#include "base/Logging.h"
#include "game/net/ZlibInflate.h"

namespace Game
{
using namespace QNET;

QueryManager& QueryManager::Instance()
{
    static QueryManager* instance = new QueryManager();
    return *instance;
}

std::shared_ptr<ProtocolSession> QueryManager::Query(const std::string& host, int32_t port)
{
    PolledSocket::Start();
    return Instance().Connect(host, port);
}

bool QueryManager::Close(ProtocolSession* session)
{
    // The qualified name matters: a plain Close would find this static function again and recurse.
    return Instance().SessionManager::Close(session);
}

std::shared_ptr<ProtocolSession> QueryManager::Connect(const std::string& host, int32_t port)
{
    SetHost(host);
    SetPort(port);
    LogStringMsg("QueryManager: querying %s port %d", host.c_str(), port);
    // Set before the client is opened, because a protocol that arrived first would have its clear
    // overwritten and IsReady would stay false.
    m_Pending.store(true);
    return OpenClient(this).session;
}

bool QueryManager::IsReady()
{
    // During a new query the previous protocol is still stored, so the pending mark has to be
    // tested first.
    if (m_Pending.load())
        return false;
    return m_TextProtocol.load() != nullptr;
}

std::optional<std::string> QueryManager::GetText(int n)
{
    CompressedTextProtocol* p = m_TextProtocol.load();
    if (p == nullptr)
        return std::nullopt;
    // Any n other than 1 or 2 selects the third text.
    Octets* compressed = n == 1 ? p->compressed1 : n == 2 ? p->compressed2 : p->compressed3;
    int32_t raw = n == 1 ? p->rawSize1 : n == 2 ? p->rawSize2 : p->rawSize3;
    if (compressed == nullptr)
        return std::nullopt;
    // The raw size comes from the server: capped before anything is allocated for it.
    if (raw > kMaxTextSize)
        return std::nullopt;
    // A text that inflates to fewer bytes than its raw size keeps a zero tail.
    std::optional<std::vector<uint8_t>> bytes = ZlibInflate(compressed->Data(), size_t(compressed->count), raw);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

void QueryManager::SessionAdded(ProtocolSession* session)
{
    SetSession(session->shared_from_this());
}

void QueryManager::SessionRemoved(ProtocolSession*)
{
    ClearSession();
}

void QueryManager::SessionAborted(ProtocolSession*)
{
    ClearSession();
}

void QueryManager::Dispatch(ProtocolSession* session, Protocol* protocol)
{
    if (protocol->type != 7101)
        return;
    // The type number alone does not prove the layout: a NetProtocol can carry any number with a
    // raw payload, and the cast below is unchecked.
    if (!tressel::IsInstanceOf(protocol, tressel::ClassOf<CompressedTextProtocol>()))
        return;
    SessionManager::Close(session);
    // The protocol is published before pending clears, so IsReady implies it is visible.
    m_TextProtocol.store(static_cast<CompressedTextProtocol*>(protocol));
    m_Pending.store(false);
}

// NetClientManager

namespace
{
std::atomic<int32_t> g_Attempt{0};
}

int32_t NetClientManager::Connect(const std::string& host, int32_t port)
{
    NetSession& session = NetSession::Instance();
    // A connect thread in progress is stopped and its link dropped by Connect itself.
    session.Connect(host, port, session.m_Account, session.m_Token, nullptr);
    return ++g_Attempt;
}

bool NetClientManager::IsConnected()
{
    return NetSession::Instance().IsConnected();
}

void NetClientManager::Close(int32_t handle)
{
    // Only the latest handle closes the link: after two connects returned 1 and 2, Close(1) does
    // nothing.
    if (handle != 0 && handle == g_Attempt.load())
        NetSession::Instance().Disconnect();
}

namespace
{
bool KeptText(int n, std::string& text)
{
    std::optional<std::string> t = QueryManager::Instance().GetText(n);
    if (!t)
        return false;
    text = std::move(*t);
    return true;
}
} // namespace

bool NetClientManager::GetKeptTextA(std::string& text) { return KeptText(1, text); }

bool NetClientManager::GetKeptTextB(std::string& text) { return KeptText(2, text); }
} // namespace Game
