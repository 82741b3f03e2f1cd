// The global manager of the legacy multiplayer network: owns the game traffic peer and the
// player table, dispatches received packets by identifier once per frame, answers the engine's
// connection handshake (player indices and view-id batches) and reports connection events to
// every active game object.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Objects/GameManager.h"
#include "platform/netkit/NetKitBitStream.h"
#include "platform/netkit/NetKitNatPunchthrough.h"
#include "platform/netkit/NetKitPeer.h"
#include "platform/netkit/NetKitRPC.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include "Runtime/Objects/GameObject.h"

class ConnectionTest;
class MessageIdentifier;
class PingTime;
class NetworkView;
class Transform;

// Engine message identifiers of the legacy protocol.
enum NetworkMessageID : uint8_t
{
    kNetMsgStateUpdate = 0x7f,
    kNetMsgInitialState = 0x80,
    kNetMsgPlayerInit = 0x81,
    kNetMsgRemoveRPCs = 0x82,
    kNetMsgClientInit = 0x83,
    kNetMsgProxyClientInit = 0x84,
    kNetMsgRelayToServer = 0x85,
    kNetMsgRelayToClient = 0x86,
    kNetMsgRelayedFromProxy = 0x87,
    kNetMsgProxyServerInit = 0x88,
};

struct PlayerEntry
{
    int32_t playerIndex = -1;
    int32_t initIndex = 0;
    netkit::SystemAddress address;
    uint32_t receiveGroups = 0xFFFFFFFFu;
    uint32_t sendGroups = 0xFFFFFFFFu;
    bool leaving = false;
    bool relayed = false;
    std::string guid;
};

// One call of the server's RPC buffer: sent again to every client that joins later.
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    int32_t playerIndex = -1;
    int32_t group = 0;
    std::vector<uint8_t> data; // all bytes of the call, the last one padded
    size_t bits = 0;
};

// An asset GUID: four words compared in order as unsigned numbers.
struct NetworkGUID
{
    uint32_t data[4] = {0, 0, 0, 0};
    bool operator<(const NetworkGUID& o) const
    {
        for (int n = 0; n < 4; ++n)
            if (data[n] != o.data[n])
                return data[n] < o.data[n];
        return false;
    }
    bool operator==(const NetworkGUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

class NetworkManager : public GlobalGameManager
{
public:
    static constexpr int kClassId = 149;
    static const char* GetClassStringStatic() { return "NetworkManager"; }
    enum PeerType
    {
        kDisconnected = 0,
        kServer = 1,
        kClient = 2
    };

    NetworkManager(MemoryLabel label, int mode);
    ~NetworkManager() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        TransferSettings(transfer);
    }
    template <class TransferFunction>
    void TransferSettings(TransferFunction& transfer);
    void OnAfterLoad(int mode) override;

    // Slots 19 and 20.
    void ApplicationQuit() override { QuitNetworking(); }
    void NetworkUpdate() override { UpdateNetworking(); }
    void UpdateNetworking();
    void QuitNetworking();
    void Disconnect(unsigned blockMilliseconds, bool resetParameters);

    // Start operations: a server on port with up to connections clients, or a client of host:port.
    // Results: 0 success; -1 the peer could not start; -2 proxy unreachable; -3 connect refused.
    int InitializeServer(uint16_t port, unsigned connections, const std::string& password,
                         const std::string& bindHost = "");
    int Connect(const std::string& host, uint16_t port, const std::string& password);
    int ConnectToHost(const std::string& host, uint16_t port, const std::string& password);

    void ProcessPacket(uint8_t id);
    // Dispatches one received packet as the per-frame update does.
    void HandlePacket(netkit::Packet& packet);

    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    int GetPeerType() const { return m_PeerType; }
    int GetPlayerCount() const { return static_cast<int>(m_Players.size()); }
    int GetOwnPlayerIndex() const { return m_PlayerID; }
    netkit::SystemAddress GetPlayerAddress(int playerIndex) const;
    int GetPlayerIDForAddress(const netkit::SystemAddress& address) const;
    PlayerEntry* FindPlayer(const netkit::SystemAddress& address);
    bool IsReceivingEnabled(const netkit::SystemAddress& address, int group) const;
    bool IsSendingEnabled(const netkit::SystemAddress& address, int group) const;
    bool WasViewIDAllocatedByMe(const NetworkViewID& id) const { return GetViewIDOwner(id) == m_PlayerID; }
    int GetViewIDOwner(const NetworkViewID& id) const { return m_Allocator.FindOwner(id); }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    int GetMaxConnections() const { return m_MaxConnections; }
    bool GetUseNat() const { return m_UseNat; }
    void SetUseProxy(bool on) { m_UseProxy = on; }
    void SetUseNat(bool on) { m_UseNat = on; }
    void SetMaxConnections(int count) { m_MaxConnections = count; }
    // The NAT facilitator moves (a master server's redirect): the connection follows it.
    void SetFacilitatorAddress(const netkit::SystemAddress& address);
    netkit::SystemAddress GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void SetPreviousMasterServerAddress(const netkit::SystemAddress& address) { m_PreviousMasterServerAddress = address; }
    netkit::SystemAddress GetPreviousFacilitatorAddress() const { return m_PreviousFacilitatorAddress; }
    void SetProxyAddress(const netkit::SystemAddress& address) { m_ProxyAddress = address; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    uint16_t GetRelayPort() const { return m_RelayPort; }
    // The host an unset (IPv4 0) proxy address is resolved from when a client first needs it.
    static void SetDefaultProxyHost(const std::string& host);

    // NAT punch-through: a client reaches the target (its GUID) through the facilitator both are
    // connected to; a server started with use NAT keeps its own connection to the facilitator for
    // clients to find it (and one started with use proxy asks the proxy for a relay port).
    // Results as Connect; -4 the facilitator address is unset.
    int ConnectThroughFacilitator(const netkit::GUID& target, const std::string& password);
    netkit::NatPunchthroughClient& GetNatPunchthroughClient() { return m_NatPunchthrough; }
    netkit::GUID GetNatTarget() const { return m_NatTarget; }
    // The wait for a pong from the NAT targets: the first pong connects to its sender, 5 seconds
    // without one fail the connection with -5.
    void StartWaitingForNatPong(const std::string& password);
    bool IsWaitingForNatPong() const { return m_WaitingForNatPong; }
    static const int kNatPongTimeoutSeconds = 5;
    // Seconds of the monotonic clock the NAT pong wait runs on; tests set their own.
    typedef double (*Clock)();
    static void SetClock(Clock clock);
    static Clock GetClock();
    netkit::Peer& GetPeer() { return *m_Peer; }
    netkit::SystemAddress GetOwnAddress() const { return m_Peer->GetInternalID(); }
    uint16_t GetPort() const { return m_Peer->IsActive() ? m_Peer->GetListenPort() : 0; }
    bool IsPasswordProtected() const { return m_Peer->HasIncomingPassword(); }
    std::vector<PlayerEntry> GetPlayers() const { return m_Players; }
    uint64_t GetTimestamp() const { return netkit::GetTimeMS(); }
    netkit::SystemAddress GetServerAddress() const { return m_ServerAddress; }
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_Allocator; }
    // A client asks its server for one more batch of view ids (counted as pending until the
    // batch arrives); false when not a client or the request could not be sent.
    bool RequestViewIDBatch();
    // A free view id of this peer's batches (unassigned when none is left), asking for more
    // as the batches run low.
    NetworkViewID AllocateViewID();
    uint32_t GetMinimumFreeViewIDs() const { return m_MinimumAllocatableViewIDs; }
    void SetMinimumFreeViewIDs(uint32_t count) { m_MinimumAllocatableViewIDs = count; }
    void SetSendGroups(uint32_t mask) { m_SendGroups = mask; }
    uint32_t GetSendGroups() const { return m_SendGroups; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    bool IsMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetMessageQueueRunning(bool on) { m_MessageQueueRunning = on; }
    double GetLastSendTime() const { return m_LastSendTime; }
    int AllocateInitIndex();

    // The enabled views, synchronised first; none answers null with an error.
    NetworkView* FindNetworkView(const NetworkViewID& id);
    NetworkViewID AllocateSceneViewID();
    NetworkViewID ValidateSceneViewID(NetworkView* view, const NetworkViewID& id);
    void AddSynchronisedView(NetworkView* view);
    void AddUnsynchronisedView(NetworkView* view);
    void AddRegisteredView(NetworkView* view);
    void RemoveEnabledView(NetworkView* view);
    void UnregisterView(NetworkView* view);
    size_t GetScopeIndexCount() const { return m_UsedInitIndices.size(); }
    bool IsUsingProxy() const { return m_UseProxy; }
    netkit::SystemAddress GetProxyAddress() const { return m_ProxyAddress; }

    // The connection tester: a test of the given kind (1 NAT type, else reachability) against
    // the tester address; its status is copied every frame.
    bool StartConnectionTest(int kind);
    void SetConnectionTesterAddress(const netkit::SystemAddress& address) { m_ConnectionTesterAddress = address; }
    netkit::SystemAddress GetConnectionTesterAddress() const { return m_ConnectionTesterAddress; }
    int GetTesterStatus() const { return m_TesterStatus; }
    ConnectionTest* GetConnectionTest() { return m_ConnectionTest.get(); }
    // Queues a ping request (the queue holds a reference); one runs at a time on the ping thread.
    void QueuePing(PingTime* request);
    size_t GetQueuedPingCount() const { return m_PingQueue.size(); }
    bool IsPingRunning() const { return m_PingRunning.load(); }

    // Remote procedure calls. Script method names come through the scripting layer's hook (a
    // manager made later registers every name seen before it).
    static void RegisterRPCName(const char* name);
    void RegisterRPC(const std::string& name, netkit::RPCFunction function);
    const netkit::RPCRegistry& GetRPCRegistry() const { return m_RPC; }
    void BroadcastRPC(const char* name, const uint8_t* data, size_t bits, netkit::PacketPriority priority,
                      const netkit::SystemAddress& excluded, const uint64_t* timestamp, int group);
    void RelayRPC(const char* name, int mode, const NetworkViewID& viewID, int group, const uint64_t* timestamp,
                  const netkit::SystemAddress& sender, const uint8_t* data, size_t bits);
    void RelayRPCToTarget(const char* name, const uint8_t* data, size_t bits, int target);
    void AddRPCToBuffer(const char* name, int player, const NetworkViewID& viewID, int group, const uint8_t* data,
                        size_t bits);
    void RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask);
    const std::vector<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }
    void SendBufferedRPCs(const PlayerEntry& row);
    // Calls that one player may keep in the buffer, so that a hostile peer cannot make the server
    // hold unbounded memory; later ones run and relay unbuffered.
    static constexpr int kMaxBufferedRPCsPerPlayer = 1000;

    // Network instantiation and destruction, and the prefabs they may create.
    Object* InstantiateFromNetwork(netkit::BitStream& stream, const netkit::SystemAddress& sender, double timestamp);
    void SendOnNetworkInstantiate(Transform& transform, double timestamp, const netkit::SystemAddress& sender);
    // Gives the views of the hierarchy the identifiers in order; answers the number left over
    // (negative: views without one).
    int AssignViewIDsInHierarchy(Transform& root, const NetworkViewID* ids, int count);
    std::map<NetworkGUID, PPtr<GameObject>>& GetAssetToPrefab() { return m_AssetToPrefab; }
    const std::map<int32_t, NetworkGUID>& GetPrefabIndex() const { return m_PrefabIndex; }
    void RebuildPrefabIndex();

    // Logging through the debug level: errors at 0 and above, information at 1, detail at 2.
    void NetworkError(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkLog(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkLogFull(const Object* context, const char* format, ...) const
        __attribute__((format(printf, 3, 4)));

    // Every script message this manager broadcasts is also handed here; only tests watch them.
    typedef void (*MessageObserver)(const char* message, bool hasArgument, int argument);
    static void SetMessageObserver(MessageObserver observer);
    static MessageObserver GetMessageObserver();
    // The player's start option: the first update connects there, and every script message
    // this manager broadcasts is printed as "net: NAME [ARGUMENT]".
    static void SetStartupConnection(const std::string& host, uint16_t port);

private:
    void Broadcast(const MessageIdentifier& message);
    void Broadcast(const MessageIdentifier& message, int argument);
    void HandleClientInit(const netkit::SystemAddress& relayedAddress);
    void HandleSetPlayerID();
    void HandleRemoveRPCs();
    void HandleStateUpdate(const netkit::SystemAddress& sender);
    void HandlePlayerLeft(const netkit::SystemAddress& address);
    void HandleRelayedFromProxy();
    void HandleNatPacket(uint8_t id);
    int ServeThroughFacilitator();
    void DetachNat();
    void CopyPacketToStream();
    bool SendStream(const netkit::SystemAddress& to);
    static void NetworkRPCHandler(netkit::RPCParameters* parameters);
    static void RPCNetworkInstantiate(netkit::RPCParameters* parameters);
    static void RPCNetworkDestroy(netkit::RPCParameters* parameters);
    static void RPCRequestViewIDBatch(netkit::RPCParameters* parameters);
    static void RPCReceiveViewIDBatch(netkit::RPCParameters* parameters);
    bool SendRPCToPlayer(const PlayerEntry& row, const char* name, const uint8_t* data, size_t bits,
                         netkit::PacketPriority priority, const uint64_t* timestamp);
    int BufferedCountOf(int player) const;

    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0f;
    double m_LastSendTime = -1.0;
    int m_PeerType = kDisconnected;
    int m_PlayerID = -1;
    int m_LastPlayerID = 0;
    uint32_t m_MinimumAllocatableViewIDs = 100;
    netkit::Peer* m_Peer = nullptr;
    netkit::Packet* m_Packet = nullptr;
    int m_LevelPrefix = 0;
    netkit::BitStream m_Stream;
    netkit::SystemAddress m_ServerAddress;
    std::string m_ConnectPassword;
    std::vector<PlayerEntry> m_Players;
    std::vector<NetworkView*> m_SynchronisedViews;
    std::vector<NetworkView*> m_UnsynchronisedViews;
    std::vector<NetworkView*> m_RegisteredViews;
    int m_DebugLevel = 0;
    NetworkViewIDAllocator m_Allocator;
    uint32_t m_SendGroups = 0;
    bool m_UseNat = false;
    netkit::NatPunchthroughClient m_NatPunchthrough;
    netkit::GUID m_NatTarget;
    bool m_WaitingForNatPong = false;
    double m_NatPongStart = 0;
    std::vector<bool> m_UsedInitIndices;
    int m_MaxConnections = 0;
    netkit::SystemAddress m_ProxyAddress;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    netkit::SystemAddress m_FacilitatorAddress;
    netkit::SystemAddress m_PreviousMasterServerAddress;
    netkit::SystemAddress m_PreviousFacilitatorAddress;
    std::unique_ptr<ConnectionTest> m_ConnectionTest;
    int m_TesterStatus = -1;
    netkit::SystemAddress m_ConnectionTesterAddress;
    std::deque<PingTime*> m_PingQueue;
    std::thread m_PingThread;
    std::atomic<bool> m_PingRunning{false};
    void StopPingThread();
    netkit::RPCRegistry m_RPC;
    std::vector<BufferedRPC> m_RPCBuffer;
    std::map<NetworkGUID, PPtr<GameObject>> m_AssetToPrefab;
    std::map<int32_t, NetworkGUID> m_PrefabIndex; // prefab instance ID to its asset GUID
};

template <class TransferFunction>
void NetworkManager::TransferSettings(TransferFunction& transfer)
{
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    VectorMap<NetworkGUID, PPtr<GameObject>> pairs;
    if constexpr (!TransferFunction::kIsReading)
        for (const auto& pair : m_AssetToPrefab)
            pairs.entries.emplace_back(pair.first, pair.second);
    transfer.Transfer(pairs, "m_AssetToPrefab", 1);
    if constexpr (!TransferFunction::kIsTypeTree)
    {
        // Read pairs (or remapped references) replace the map; a repeated GUID keeps its first pair.
        m_AssetToPrefab.clear();
        for (const auto& pair : pairs.entries)
            m_AssetToPrefab.emplace(pair.first, pair.second);
    }
}

NetworkManager* GetNetworkManagerPtr();

namespace NetworkModule
{
// Adds the network classes' registrations (before the class system registers its classes).
void RegisterClasses();
// Hands RegisterClasses to the engine's start-up.
void Register();
}
