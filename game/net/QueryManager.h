#pragma once
// Short-lived connections that fetch three compressed texts: connect, wait for one
// protocol of type 7101, close, then offer the texts inflated and decoded as UTF-8.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "game/net/NetSession.h"

namespace Game
{
class QueryManager : public QNET::GameManager
{
public:
    static QueryManager& Instance();
    // Starts the poll loop, then connects.
    static std::shared_ptr<QNET::ProtocolSession> Query(const std::string& host, int32_t port);
    static bool Close(QNET::ProtocolSession* session);

    std::shared_ptr<QNET::ProtocolSession> Connect(const std::string& host, int32_t port);
    bool IsReady();
    QNET::CompressedTextProtocol* get_textProtocol() { return m_TextProtocol.load(); }
    // Text n of the last text protocol; none without one or when it does not inflate
    // to exactly its stored size.
    std::optional<std::string> GetText1() { return GetText(1); }
    std::optional<std::string> GetText2() { return GetText(2); }
    std::optional<std::string> GetText3() { return GetText(3); }
    std::optional<std::string> GetText(int n);

    const char* IdentityText() const override { return "QueryManager"; }
    void SessionAdded(QNET::ProtocolSession* session) override;
    void SessionRemoved(QNET::ProtocolSession* session) override;
    void SessionAborted(QNET::ProtocolSession* session) override;
    void Dispatch(QNET::ProtocolSession* session, QNET::Protocol* protocol) override;

    // Largest inflated text accepted; a stored size above it gives none.
    static constexpr int32_t kMaxTextSize = 16 * 1024 * 1024;

private:
    QueryManager() = default;
    std::atomic<bool> m_Pending{false};
    std::atomic<QNET::CompressedTextProtocol*> m_TextProtocol{nullptr};
};

} // namespace Game
