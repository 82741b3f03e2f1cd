/*
 * Runs connections over ENet on one network thread and queues packets for the application. The
 * application's threads and the network thread share the host, the connection records and the
 * queue under one mutex; methods whose names end in Locked expect the caller to hold it. The
 * network thread alternates between handling ENet events and counting down pending connection
 * attempts. A connection goes from transport connect through a challenge and a proof on channel 0
 * to Connected, and only then do its application packets enter the queue that Receive empties.
 * Startup must succeed before Connect or Send can work, and Shutdown joins the thread before
 * destroying the host.
 */
#include "platform/netkit/NetKitPeer.h"

#include <enet/enet.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace netkit
{
const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
const GUID UNASSIGNED_GUID;

namespace
{
// ENet channel 0 carries the kit's own handshake; ordering channels follow it.
const unsigned kKitChannels = 32;
const size_t kNonceBytes = 16;
// Must equal the SHA-256 digest size, because HMAC writes that many bytes into buffers sized with
// this constant.
const size_t kProofBytes = 32;

// First byte of a handshake message on channel 0. These values are separate from MessageID and
// never reach the application's queue themselves.
enum KitMessage : uint8_t
{
    KIT_CHALLENGE = 1, // server to client: nonce, server GUID
    KIT_PROOF = 2,     // client to server: HMAC of the nonce and server GUID, client GUID
    KIT_ACCEPTED = 3,  // server to client
    KIT_REFUSED = 4,   // server to client: the kit identifier of the reason
};

const auto kNetKitEpoch = std::chrono::steady_clock::now();

void NetKitInitializeOnce()
{
    // A function-local static is initialized exactly once even when several threads arrive
    // together, so every entry point that may need ENet can call this freely.
    static const bool initialized = [] { return enet_initialize() == 0; }();
    (void)initialized;
}

ENetHost* AsHost(void* host)
{
    return static_cast<ENetHost*>(host);
}

// Copies the host field as it is, since ENet also keeps it in network byte order; the port is in
// host order on both sides.
SystemAddress FromENet(const ENetAddress& address)
{
    SystemAddress result;
    result.binaryAddress = address.host;
    result.port = address.port;
    return result;
}

// Stores the value most significant byte first, whatever the machine's own order: 0x0102 gives six
// zero bytes, then 01 02. GetU64 is the inverse, and both ends of the handshake rely on the pair.
void PutU64(uint8_t* out, uint64_t value)
{
    for (int i = 7; i >= 0; --i)
    {
        out[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

uint64_t GetU64(const uint8_t* in)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | in[i];
    return value;
}

// Computes HMAC-SHA256 keyed with the password over the 16 nonce bytes followed by the 8 bytes of
// the server's GUID. Client and server must build the same 24-byte message or the proofs differ.
// The output buffer needs room for kProofBytes.
void NetKitProof(const std::string& password, const uint8_t* nonce, uint64_t serverGuid, uint8_t* out)
{
    uint8_t message[kNonceBytes + 8];
    std::memcpy(message, nonce, kNonceBytes);
    PutU64(message + kNonceBytes, serverGuid);
    unsigned int length = 0;
    HMAC(EVP_sha256(), password.data(), static_cast<int>(password.size()), message, sizeof(message), out, &length);
}

void SendKit(ENetPeer* peer, const uint8_t* data, size_t length)
{
    ENetPacket* packet = enet_packet_create(data, length, ENET_PACKET_FLAG_RELIABLE);
    // ENet takes ownership of the packet only when the send succeeds; after a failure it still
    // belongs to this function and must be freed here.
    if (enet_peer_send(peer, 0, packet) != 0)
        enet_packet_destroy(packet);
}
}

uint64_t GetTimeMS()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kNetKitEpoch)
            .count());
}

uint64_t GetTimeUS()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - kNetKitEpoch)
            .count());
}

std::string SystemAddress::ToString(bool withPort) const
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&binaryAddress);
    char text[32];
    if (withPort)
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", b[0], b[1], b[2], b[3], static_cast<unsigned>(port));
    else
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

// Resolves into a local address first, so a failed lookup leaves this object unchanged. The port
// is not touched either way.
bool SystemAddress::SetHost(const std::string& host)
{
    NetKitInitializeOnce();
    ENetAddress address{};
    if (host.empty() || enet_address_set_host(&address, host.c_str()) != 0)
        return false;
    binaryAddress = address.host;
    return true;
}

SystemAddress SystemAddress::Make(const std::string& host, uint16_t port)
{
    SystemAddress address;
    if (!address.SetHost(host))
        return UNASSIGNED_SYSTEM_ADDRESS;
    address.port = port;
    return address;
}

std::string GUID::ToString() const
{
    return std::to_string(g);
}

// State of one remote system, from the first connect request or event until it is dropped. The
// transport peer is owned by the ENet host, not by this record. The guid stays unassigned until
// the handshake delivers it; password and the attempt fields serve outgoing connections, nonce
// incoming ones.
struct Peer::Connection
{
    enum State
    {
        Connecting,    // client: waiting for the transport to connect
        Proving,       // client: waiting for the challenge or the verdict
        AwaitingProof, // server: challenge sent
        Connected,
    };
    ENetPeer* peer = nullptr;
    SystemAddress address;
    GUID guid;
    State state = Connecting;
    bool outgoing = false;
    std::string password;
    unsigned attemptsLeft = 0;
    unsigned intervalMs = 0;
    uint64_t nextAttemptMs = 0;
    uint8_t nonce[kNonceBytes] = {};
};

Peer::Peer()
{
    NetKitInitializeOnce();
    uint8_t bytes[8];
    if (RAND_bytes(bytes, sizeof(bytes)) == 1)
        m_Guid.g = GetU64(bytes);
    else
        m_Guid.g = GetTimeUS() ^ reinterpret_cast<uintptr_t>(this);
}

Peer::~Peer()
{
    Shutdown(0);
}

// Creates the ENet host and starts the network thread. The mutex is held throughout, so the new
// thread blocks at the top of Run until every member set here is in place. On failure nothing is
// stored and Startup may be called again.
StartupResult Peer::Startup(unsigned maxConnections, uint16_t port, const std::string& bindHost)
{
    if (maxConnections == 0)
        return STARTUP_INVALID_ARGUMENT;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Host)
        return STARTUP_ALREADY_STARTED;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (!bindHost.empty() && enet_address_set_host(&address, bindHost.c_str()) != 0)
        return STARTUP_INVALID_ARGUMENT;
    // One slot more than allowed, so a refused system can be told why.
    ENetHost* host = enet_host_create(&address, maxConnections + 1, kKitChannels + 1, 0, 0);
    if (!host)
        return STARTUP_SOCKET_FAILED;
    m_Host = host;
    m_MaxConnections = maxConnections;
    m_Stop = false;
    m_Thread = std::thread([this] { Run(); });
    return STARTUP_OK;
}

// Stops the network thread, notifies the connected systems and destroys the host. Without a
// running host it returns at once, which lets the destructor call it unconditionally. Packets
// still queued are discarded.
void Peer::Shutdown(unsigned blockMilliseconds)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Host)
            return;
        m_Stop = true;
    }
    // The mutex has been released by now. Joining while holding it would deadlock, because Run
    // must take it again after its wait before it can see m_Stop.
    m_Wake.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();

    std::lock_guard<std::mutex> lock(m_Mutex);
    ENetHost* host = AsHost(m_Host);
    bool waiting = false;
    for (auto& c : m_Connections)
    {
        if (c->state == Connection::Connected || c->state == Connection::AwaitingProof ||
            c->state == Connection::Proving)
        {
            enet_peer_disconnect(c->peer, ID_DISCONNECTION_NOTIFICATION);
            waiting = true;
        }
        else
        {
            // A request the other side has not answered yet needs no goodbye; the reset frees the
            // slot immediately and leaves nothing to wait for.
            enet_peer_reset(c->peer);
        }
    }
    // Pushes the disconnect messages out once even if blockMilliseconds is 0, in which case the
    // loop below does not run.
    enet_host_flush(host);
    uint64_t deadline = GetTimeMS() + blockMilliseconds;
    ENetEvent event;
    while (waiting && GetTimeMS() < deadline)
    {
        int got = enet_host_service(host, &event, 5);
        if (got < 0)
            break;
        if (got == 0)
            continue;
        // The network thread is gone, so late payloads have no reader and are only freed.
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        // Checked again after each event: the wait ends early once every slot, including the spare
        // one, is back to disconnected.
        waiting = false;
        for (size_t i = 0; i < host->peerCount; ++i)
            if (host->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
                waiting = true;
    }
    enet_host_destroy(host);
    m_Host = nullptr;
    m_Connections.clear();
    m_Incoming.clear();
}

bool Peer::IsActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Host != nullptr;
}

void Peer::SetIncomingPassword(const std::string& password)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_IncomingPassword = password;
}

bool Peer::HasIncomingPassword() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return !m_IncomingPassword.empty();
}

// Starts an outgoing connection and returns without waiting; the network thread later queues the
// outcome. An address that already has a record gets no second one. If it is fully connected,
// ID_ALREADY_CONNECTED is queued as well as returned as a result code.
ConnectResult Peer::Connect(const std::string& hostName, uint16_t port, const std::string& password,
                            unsigned attempts, unsigned intervalMs)
{
    if (port == 0 || attempts == 0)
        return CONNECTION_INVALID_PARAMETER;
    // Resolving the name may block for a while, so it happens before the mutex is taken and does
    // not stall the network thread.
    ENetAddress address{};
    if (hostName.empty() || enet_address_set_host(&address, hostName.c_str()) != 0)
        return CONNECTION_INVALID_PARAMETER;
    address.port = port;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Host)
        return CONNECTION_NOT_STARTED;
    SystemAddress target = FromENet(address);
    if (Connection* existing = FindLocked(target))
    {
        if (existing->state == Connection::Connected)
        {
            PushLocked(ID_ALREADY_CONNECTED, target, existing->guid);
            return CONNECTION_ALREADY_CONNECTED;
        }
        return CONNECTION_ALREADY_CONNECTING;
    }
    ENetPeer* peer = enet_host_connect(AsHost(m_Host), &address, kKitChannels + 1, 0);
    // ENet returns null when no peer slot is free, so a full host is reported with this code too.
    if (!peer)
        return CONNECTION_INVALID_PARAMETER;
    // Repeat the request often enough for a server that starts a little later.
    enet_peer_timeout(peer, 0, attempts * intervalMs + 1000, attempts * intervalMs + 1000);
    auto c = std::make_unique<Connection>();
    c->peer = peer;
    c->address = target;
    c->outgoing = true;
    c->password = password;
    // The first interval is already running, hence one less. With 12 attempts of 500 ms,
    // RetryConnectionsLocked gives up after about 6000 ms, ahead of the 7000 ms transport timeout
    // set above.
    c->attemptsLeft = attempts - 1;
    c->intervalMs = intervalMs;
    c->nextAttemptMs = GetTimeMS() + intervalMs;
    m_Connections.push_back(std::move(c));
    // Sends the connect request now instead of at the network thread's next round.
    enet_host_flush(AsHost(m_Host));
    return CONNECTION_ATTEMPT_STARTED;
}

// Closes one connection from this side and queues no packet about it. The record goes at once, so
// a disconnect event that ENet raises later finds no owner in ServiceLocked and is ignored.
void Peer::CloseConnection(const SystemAddress& address, bool sendNotification)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Connection* c = FindLocked(address);
    if (!c)
        return;
    if (sendNotification)
    {
        // The "later" form lets packets already queued for this system go out before the
        // disconnect.
        enet_peer_disconnect_later(c->peer, ID_DISCONNECTION_NOTIFICATION);
        enet_host_flush(AsHost(m_Host));
    }
    else
    {
        enet_peer_reset(c->peer);
    }
    // The lookup above ran under this same lock, so the search always finds the record and erase
    // never gets the end iterator.
    m_Connections.erase(std::find_if(m_Connections.begin(), m_Connections.end(),
                                     [c](const std::unique_ptr<Connection>& e) { return e.get() == c; }));
}

bool Peer::Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability,
                unsigned orderingChannel, const SystemAddress& address, bool broadcast)
{
    return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, orderingChannel, address,
                broadcast);
}

// Hands one shared ENet packet to every matching connection that has finished its handshake.
// Returns whether some connection took it, except that a broadcast counts as success even with no
// one to receive it. The priority is ignored.
bool Peer::Send(const uint8_t* data, size_t bytes, PacketPriority, PacketReliability reliability,
                unsigned orderingChannel, const SystemAddress& address, bool broadcast)
{
    if (bytes == 0 || data == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Host)
        return false;
    enet_uint32 flags = 0;
    switch (reliability)
    {
    case UNRELIABLE:
        // Unsequenced packets may arrive in any order, while flag 0 below makes ENet drop those
        // that arrive after a newer one on the same channel.
        flags = ENET_PACKET_FLAG_UNSEQUENCED;
        break;
    case UNRELIABLE_SEQUENCED:
        flags = 0;
        break;
    // The three reliable kinds are treated alike: ENet delivers them all, in order within their
    // channel.
    default:
        flags = ENET_PACKET_FLAG_RELIABLE;
        break;
    }
    ENetPacket* packet = enet_packet_create(data, bytes, flags);
    if (!packet)
        return false;
    // Skips channel 0, which belongs to the handshake, and wraps larger numbers: 0 becomes 1, 31
    // becomes 32, and 32 becomes 1 again.
    enet_uint8 channel = static_cast<enet_uint8>(1 + orderingChannel % kKitChannels);
    bool sent = false;
    for (auto& c : m_Connections)
    {
        if (c->state != Connection::Connected)
            continue;
        bool target = broadcast ? c->address != address : c->address == address;
        if (target && enet_peer_send(c->peer, channel, packet) == 0)
            sent = true;
    }
    // Each successful enet_peer_send adds a reference, and ENet frees the packet when the last one
    // is gone. With no taker the count is still 0, and the packet has to be destroyed here.
    if (packet->referenceCount == 0)
        enet_packet_destroy(packet);
    if (sent)
        enet_host_flush(AsHost(m_Host));
    return sent || broadcast;
}

// Takes the oldest queued packet and passes its ownership to the caller; it never waits.
std::unique_ptr<Packet> Peer::Receive()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Incoming.empty())
        return nullptr;
    std::unique_ptr<Packet> packet = std::move(m_Incoming.front());
    m_Incoming.pop_front();
    return packet;
}

uint16_t Peer::GetListenPort() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Host)
        return 0;
    // Asks the socket rather than remembering Startup's argument, so a port picked by the system
    // for port 0 is reported as the real number.
    ENetAddress address{};
    if (enet_socket_get_address(AsHost(m_Host)->socket, &address) != 0)
        return 0;
    return address.port;
}

SystemAddress Peer::GetInternalID() const
{
    uint16_t port = GetListenPort();
    if (port == 0)
        return UNASSIGNED_SYSTEM_ADDRESS;
    // Locked only now because GetListenPort takes the same mutex, which is not recursive.
    std::lock_guard<std::mutex> lock(m_Mutex);
    ENetAddress address{};
    enet_socket_get_address(AsHost(m_Host)->socket, &address);
    SystemAddress result = FromENet(address);
    // A socket bound to every interface has no single address, so the loopback address stands in
    // for it; the port is kept.
    if (result.binaryAddress == ENET_HOST_ANY)
        result.SetHost("127.0.0.1");
    return result;
}

// Ignores the target and reports the local address; no other system is asked how it sees this one.
SystemAddress Peer::GetExternalID(const SystemAddress&) const
{
    return GetInternalID();
}

// Answers for a record in any state, so the result can be the unassigned GUID while the handshake
// is still running. The reverse lookup below considers only finished connections.
GUID Peer::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Connection* c = FindLocked(address);
    return c ? c->guid : UNASSIGNED_GUID;
}

SystemAddress Peer::GetSystemAddressFromGuid(const GUID& guid) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& c : m_Connections)
        if (c->state == Connection::Connected && c->guid == guid)
            return c->address;
    return UNASSIGNED_SYSTEM_ADDRESS;
}

unsigned Peer::NumberOfConnections() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    unsigned count = 0;
    for (auto& c : m_Connections)
        if (c->state == Connection::Connected)
            ++count;
    return count;
}

bool Peer::IsConnected(const SystemAddress& address) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Connection* c = FindLocked(address);
    return c && c->state == Connection::Connected;
}

std::vector<SystemAddress> Peer::GetConnections() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<SystemAddress> result;
    for (auto& c : m_Connections)
        if (c->state == Connection::Connected)
            result.push_back(c->address);
    return result;
}

int Peer::GetAveragePing(const SystemAddress& address) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Connection* c = FindLocked(address);
    if (!c || c->state != Connection::Connected)
        return -1;
    return static_cast<int>(c->peer->roundTripTime);
}

// The pointer returned by either overload stays valid only while the mutex is held and the record
// is not dropped.
Peer::Connection* Peer::FindLocked(const SystemAddress& address) const
{
    for (auto& c : m_Connections)
        if (c->address == address)
            return c.get();
    return nullptr;
}

Peer::Connection* Peer::FindLocked(void* enetPeer) const
{
    for (auto& c : m_Connections)
        if (c->peer == enetPeer)
            return c.get();
    return nullptr;
}

void Peer::PushLocked(uint8_t id, const SystemAddress& from, const GUID& guid)
{
    PushDataLocked(&id, 1, from, guid);
}

// Copies the bytes, so the caller may free the ENet packet right afterwards.
void Peer::PushDataLocked(const uint8_t* data, size_t length, const SystemAddress& from, const GUID& guid)
{
    auto packet = std::make_unique<Packet>();
    packet->systemAddress = from;
    packet->guid = guid;
    packet->data.assign(data, data + length);
    packet->bitSize = length * 8;
    m_Incoming.push_back(std::move(packet));
}

// Destroys the record, so references to it dangle from here on; callers queue their report first,
// as that needs its address and guid. An unknown peer is no error.
void Peer::DropLocked(void* enetPeer)
{
    m_Connections.erase(std::remove_if(m_Connections.begin(), m_Connections.end(),
                                       [enetPeer](const std::unique_ptr<Connection>& c) { return c->peer == enetPeer; }),
                        m_Connections.end());
}

// Body of the network thread. It owns the mutex while it works and gives it up only during the
// wait, and that is when calls from other threads get their turn.
void Peer::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_Stop)
    {
        ServiceLocked();
        RetryConnectionsLocked();
        m_Wake.wait_for(lock, std::chrono::milliseconds(1));
    }
}

// Counts down the attempts of outgoing connections whose transport has not connected yet. The
// others, including those already in the handshake, are skipped.
void Peer::RetryConnectionsLocked()
{
    uint64_t now = GetTimeMS();
    for (size_t i = 0; i < m_Connections.size();)
    {
        Connection& c = *m_Connections[i];
        if (!c.outgoing || c.state != Connection::Connecting || now < c.nextAttemptMs)
        {
            ++i;
            continue;
        }
        // The transport repeats its connect request by itself; a fresh request in the same
        // peer slot would only confuse the replies to the earlier ones. Every interval counts
        // as one attempt, and when they are used up the attempt has failed.
        if (c.attemptsLeft > 0)
        {
            --c.attemptsLeft;
            c.nextAttemptMs = now + c.intervalMs;
            ++i;
            continue;
        }
        // The reset raises no event, so the failure packet queued next is the only report the
        // application gets.
        enet_peer_reset(c.peer);
        PushLocked(ID_CONNECTION_ATTEMPT_FAILED, c.address, UNASSIGNED_GUID);
        // The index stays put, because erasing moves the next record into this place.
        m_Connections.erase(m_Connections.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Handles the ENet events that are ready, without waiting: a timeout of 0 makes enet_host_service
// return as soon as there is nothing more.
void Peer::ServiceLocked()
{
    ENetHost* host = AsHost(m_Host);
    ENetEvent event;
    while (enet_host_service(host, &event, 0) > 0)
    {
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
        {
            Connection* c = FindLocked(event.peer);
            if (c && c->outgoing)
            {
                // The client sends nothing yet; the server speaks first with its challenge.
                c->state = Connection::Proving;
                break;
            }
            // Outgoing attempts that are still connecting are not counted, but systems in the
            // middle of the handshake are. With a limit of 2, one connected and one unproven
            // system turn a third away.
            unsigned used = 0;
            for (auto& e : m_Connections)
                if (e->state != Connection::Connecting)
                    ++used;
            if (used >= m_MaxConnections)
            {
                uint8_t refusal[2] = {KIT_REFUSED, ID_NO_FREE_INCOMING_CONNECTIONS};
                SendKit(event.peer, refusal, sizeof(refusal));
                // No record is made for a refused system, so its later disconnect event is
                // ignored. The spare slot is free again once the disconnect completes.
                enet_peer_disconnect_later(event.peer, ID_NO_FREE_INCOMING_CONNECTIONS);
                break;
            }
            auto incoming = std::make_unique<Connection>();
            incoming->peer = event.peer;
            incoming->address = FromENet(event.peer->address);
            incoming->state = Connection::AwaitingProof;
            // Without fresh random bytes the challenge could repeat, so the connection is dropped
            // rather than continued with the zeroed nonce.
            if (RAND_bytes(incoming->nonce, kNonceBytes) != 1)
            {
                enet_peer_reset(event.peer);
                break;
            }
            // 25 bytes: the message type, 16 of nonce and 8 of GUID. HandleReceiveLocked checks
            // for exactly this length.
            uint8_t challenge[1 + kNonceBytes + 8];
            challenge[0] = KIT_CHALLENGE;
            std::memcpy(challenge + 1, incoming->nonce, kNonceBytes);
            PutU64(challenge + 1 + kNonceBytes, m_Guid.g);
            SendKit(event.peer, challenge, sizeof(challenge));
            m_Connections.push_back(std::move(incoming));
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            Connection* c = FindLocked(event.peer);
            // Connections closed or refused on this side have already lost their record, so
            // nothing is reported twice.
            if (!c)
                break;
            // A deliberate goodbye carries 19 as its disconnect data. Anything else, such as the 0
            // ENet gives after a timeout, counts as a lost connection. An incoming system that
            // leaves before proving itself is dropped without a packet, as the application never
            // heard of it.
            if (c->state == Connection::Connected)
                PushLocked(event.data == ID_DISCONNECTION_NOTIFICATION ? ID_DISCONNECTION_NOTIFICATION
                                                                        : ID_CONNECTION_LOST,
                           c->address, c->guid);
            else if (c->outgoing && (event.data == ID_INVALID_PASSWORD || event.data == ID_NO_FREE_INCOMING_CONNECTIONS))
                // The refusal rides on the disconnect too: the transport drops a packet that
                // arrives together with the disconnect before it is handed over.
                PushLocked(static_cast<uint8_t>(event.data), c->address, UNASSIGNED_GUID);
            else if (c->outgoing)
                PushLocked(ID_CONNECTION_ATTEMPT_FAILED, c->address, UNASSIGNED_GUID);
            DropLocked(event.peer);
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE:
        {
            Connection* c = FindLocked(event.peer);
            if (c)
            {
                // Channel 0 goes to the handshake in any state; payloads on other channels are
                // discarded until the connection is complete.
                if (event.channelID == 0)
                    HandleReceiveLocked(*c, event.packet->data, event.packet->dataLength);
                else if (c->state == Connection::Connected && event.packet->dataLength > 0)
                    PushDataLocked(event.packet->data, event.packet->dataLength, c->address, c->guid);
            }
            // A received packet belongs to the receiver, so it is freed whether or not it was
            // used.
            enet_packet_destroy(event.packet);
            break;
        }
        default:
            break;
        }
    }
}

// Advances the handshake by one message. Each kind is accepted only from the proper side and in
// the proper state; other messages are ignored without a reply. The record may be destroyed in
// here, so callers must not use it afterwards.
void Peer::HandleReceiveLocked(Connection& c, const uint8_t* data, size_t length)
{
    if (length == 0)
        return;
    // Copied out because DropLocked destroys c, and the transport peer is what identifies the
    // record to drop.
    ENetPeer* enetPeer = c.peer;
    switch (data[0])
    {
    case KIT_CHALLENGE:
    {
        if (!c.outgoing || c.state != Connection::Proving || length != 1 + kNonceBytes + 8)
            return;
        // The GUID follows the type byte and the nonce, at offset 17. It is kept for the accepted
        // packet and also goes into the proof.
        c.guid.g = GetU64(data + 1 + kNonceBytes);
        uint8_t proof[1 + kProofBytes + 8];
        proof[0] = KIT_PROOF;
        NetKitProof(c.password, data + 1, c.guid.g, proof + 1);
        // The client's own GUID travels behind the proof and is not covered by the HMAC.
        PutU64(proof + 1 + kProofBytes, m_Guid.g);
        SendKit(enetPeer, proof, sizeof(proof));
        // The password is needed no longer.
        OPENSSL_cleanse(c.password.data(), c.password.size());
        c.password.clear();
        return;
    }
    case KIT_PROOF:
    {
        if (c.outgoing || c.state != Connection::AwaitingProof || length != 1 + kProofBytes + 8)
            return;
        // With no incoming password set, the proof bytes are not looked at and any client is
        // admitted.
        bool accepted = true;
        if (!m_IncomingPassword.empty())
        {
            uint8_t expected[kProofBytes];
            NetKitProof(m_IncomingPassword, c.nonce, m_Guid.g, expected);
            // Compares all 32 bytes regardless of where they differ, so the time taken does not
            // tell how much of a proof was right.
            accepted = CRYPTO_memcmp(expected, data + 1, kProofBytes) == 0;
        }
        if (!accepted)
        {
            uint8_t refusal[2] = {KIT_REFUSED, ID_INVALID_PASSWORD};
            SendKit(enetPeer, refusal, sizeof(refusal));
            // The reason goes out as a message and again as disconnect data, and the client
            // reports whichever it sees first.
            enet_peer_disconnect_later(enetPeer, ID_INVALID_PASSWORD);
            DropLocked(enetPeer);
            return;
        }
        c.guid.g = GetU64(data + 1 + kProofBytes);
        c.state = Connection::Connected;
        uint8_t accept = KIT_ACCEPTED;
        SendKit(enetPeer, &accept, 1);
        // From this point the system counts as connected, and the application learns its address
        // and GUID together.
        PushLocked(ID_NEW_INCOMING_CONNECTION, c.address, c.guid);
        return;
    }
    case KIT_ACCEPTED:
        if (!c.outgoing || c.state != Connection::Proving)
            return;
        c.state = Connection::Connected;
        PushLocked(ID_CONNECTION_REQUEST_ACCEPTED, c.address, c.guid);
        return;
    case KIT_REFUSED:
    {
        if (!c.outgoing || c.state != Connection::Proving || length != 2)
            return;
        // Every reason other than a wrong password is reported as a full server, so the
        // application sees just these two codes.
        uint8_t reason = data[1] == ID_INVALID_PASSWORD ? ID_INVALID_PASSWORD : ID_NO_FREE_INCOMING_CONNECTIONS;
        PushLocked(reason, c.address, UNASSIGNED_GUID);
        // Resetting the peer suppresses the disconnect event that would otherwise follow, so the
        // refusal is reported once.
        enet_peer_reset(enetPeer);
        DropLocked(enetPeer);
        return;
    }
    default:
        return;
    }
}
}
