// The networking kit's peer over ENet: a server listens, clients connect with a password
// answered by an HMAC-SHA256 challenge (the password never travels), packets go reliable or
// sequenced on ordering channels, and connection events arrive as packets whose first byte is
// one of the kit's identifiers. ENet runs on the peer's own network thread.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/netkit/NetKitBitStream.h"

namespace netkit
{
// Identifiers of the kit's own packets (the first byte of a received packet).
enum MessageID : uint8_t
{
    ID_CONNECTION_REQUEST_ACCEPTED = 14,
    ID_CONNECTION_ATTEMPT_FAILED = 15,
    ID_ALREADY_CONNECTED = 16,
    ID_NEW_INCOMING_CONNECTION = 17,
    ID_NO_FREE_INCOMING_CONNECTIONS = 18,
    ID_DISCONNECTION_NOTIFICATION = 19,
    ID_CONNECTION_LOST = 20,
    ID_RSA_PUBLIC_KEY_MISMATCH = 21,
    ID_CONNECTION_BANNED = 22,
    ID_INVALID_PASSWORD = 23,
    ID_MODIFIED_PACKET = 26,
    ID_TIMESTAMP = 27,
    ID_PONG = 28,
};

enum PacketPriority
{
    SYSTEM_PRIORITY,
    HIGH_PRIORITY,
    MEDIUM_PRIORITY,
    LOW_PRIORITY,
};

enum PacketReliability
{
    UNRELIABLE,
    UNRELIABLE_SEQUENCED,
    RELIABLE,
    RELIABLE_ORDERED,
    RELIABLE_SEQUENCED,
};

// IPv4 address as its four bytes in network order, and a port.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    bool operator==(const SystemAddress& o) const { return binaryAddress == o.binaryAddress && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
    bool operator<(const SystemAddress& o) const
    {
        return binaryAddress != o.binaryAddress ? binaryAddress < o.binaryAddress : port < o.port;
    }
    bool IsAssigned() const { return *this != SystemAddress(); }
    // "a.b.c.d:port" (withPort) or "a.b.c.d".
    std::string ToString(bool withPort = true) const;
    // Parses a dotted IPv4 address or a host name that resolves to one ("localhost").
    bool SetHost(const std::string& host);
    static SystemAddress Make(const std::string& host, uint16_t port);
};

extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;

struct GUID
{
    uint64_t g = 0xFFFFFFFFFFFFFFFFull;
    bool operator==(const GUID& o) const { return g == o.g; }
    bool operator!=(const GUID& o) const { return g != o.g; }
    std::string ToString() const;
};

extern const GUID UNASSIGNED_GUID;

struct Packet
{
    SystemAddress systemAddress;
    GUID guid;
    std::vector<uint8_t> data;
    size_t bitSize = 0;

    size_t length() const { return data.size(); }
};

// Milliseconds and microseconds of a monotonic clock since the kit was first used.
uint64_t GetTimeMS();
uint64_t GetTimeUS();

enum StartupResult
{
    STARTUP_OK,
    STARTUP_ALREADY_STARTED,
    STARTUP_SOCKET_FAILED,
    STARTUP_INVALID_ARGUMENT,
};

enum ConnectResult
{
    CONNECTION_ATTEMPT_STARTED,
    CONNECTION_INVALID_PARAMETER,
    CONNECTION_NOT_STARTED,
    CONNECTION_ALREADY_CONNECTING,
    CONNECTION_ALREADY_CONNECTED,
};

class Peer
{
public:
    Peer();
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Opens the peer: port 0 takes no listening port (a client); maxConnections bounds the
    // incoming and outgoing connections together. bindHost "" listens on every interface.
    StartupResult Startup(unsigned maxConnections, uint16_t port, const std::string& bindHost = "");
    // Disconnects everyone, waits up to blockMilliseconds for the notifications to leave, closes.
    void Shutdown(unsigned blockMilliseconds);
    bool IsActive() const;

    // The password incoming connections must prove; "" accepts any.
    void SetIncomingPassword(const std::string& password);
    bool HasIncomingPassword() const;

    // Connects; the result is ID_CONNECTION_REQUEST_ACCEPTED or a failure packet later.
    ConnectResult Connect(const std::string& host, uint16_t port, const std::string& password,
                          unsigned attempts = 12, unsigned intervalMs = 500);
    // Disconnects one system (sendNotification: the other side gets 19, else it sees a loss).
    void CloseConnection(const SystemAddress& address, bool sendNotification);

    // Sends to address, or with broadcast to every connected system but address.
    bool Send(const uint8_t* data, size_t bytes, PacketPriority priority, PacketReliability reliability,
              unsigned orderingChannel, const SystemAddress& address, bool broadcast);
    bool Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability,
              unsigned orderingChannel, const SystemAddress& address, bool broadcast);

    // The next received packet, or null.
    std::unique_ptr<Packet> Receive();

    uint16_t GetListenPort() const;
    SystemAddress GetExternalID(const SystemAddress& target) const;
    SystemAddress GetInternalID() const;
    GUID GetMyGUID() const { return m_Guid; }
    GUID GetGuidFromSystemAddress(const SystemAddress& address) const;
    SystemAddress GetSystemAddressFromGuid(const GUID& guid) const;
    unsigned NumberOfConnections() const;
    unsigned GetMaximumNumberOfPeers() const { return m_MaxConnections; }
    bool IsConnected(const SystemAddress& address) const;
    // Connected systems, in connection order.
    std::vector<SystemAddress> GetConnections() const;
    // Round-trip time in milliseconds, -1 when not connected.
    int GetAveragePing(const SystemAddress& address) const;
    // ENet keeps connections alive with its own pings; this only records the wish.
    void SetOccasionalPing(bool on) { m_OccasionalPing = on; }
    bool GetOccasionalPing() const { return m_OccasionalPing; }

private:
    struct Connection;
    void Run();
    void ServiceLocked();
    void HandleReceiveLocked(Connection& c, const uint8_t* data, size_t length);
    void PushLocked(uint8_t id, const SystemAddress& from, const GUID& guid);
    void PushDataLocked(const uint8_t* data, size_t length, const SystemAddress& from, const GUID& guid);
    void RetryConnectionsLocked();
    void DropLocked(void* enetPeer);
    Connection* FindLocked(const SystemAddress& address) const;
    Connection* FindLocked(void* enetPeer) const;

    mutable std::mutex m_Mutex;
    void* m_Host = nullptr;
    std::thread m_Thread;
    bool m_Stop = false;
    std::condition_variable m_Wake;
    unsigned m_MaxConnections = 0;
    std::string m_IncomingPassword;
    GUID m_Guid;
    bool m_OccasionalPing = false;
    std::vector<std::unique_ptr<Connection>> m_Connections;
    std::deque<std::unique_ptr<Packet>> m_Incoming;
};
}
