// The global manager of the legacy multiplayer network: owns the game traffic peer and the
// player table, dispatches received packets by identifier once per frame, answers the engine's
// connection handshake (player indices and view-id batches) and reports connection events to
// every active game object.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Objects/GameManager.h"
#include "platform/netkit/NetKitBitStream.h"
#include "platform/netkit/NetKitPeer.h"

class MessageIdentifier;
class NetworkView;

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
    }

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
    void SetProxyAddress(const netkit::SystemAddress& address) { m_ProxyAddress = address; }
    netkit::Peer& GetPeer() { return *m_Peer; }
    netkit::SystemAddress GetOwnAddress() const { return m_Peer->GetInternalID(); }
    uint16_t GetPort() const { return m_Peer->IsActive() ? m_Peer->GetListenPort() : 0; }
    bool IsPasswordProtected() const { return m_Peer->HasIncomingPassword(); }
    std::vector<PlayerEntry> GetPlayers() const { return m_Players; }
    uint64_t GetTimestamp() const { return netkit::GetTimeMS(); }
    netkit::SystemAddress GetServerAddress() const { return m_ServerAddress; }
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_Allocator; }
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

    // Logging through the debug level: errors at 0 and above, information at 1, detail at 2.
    void NetworkError(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkLog(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkLogFull(const Object* context, const char* format, ...) const
        __attribute__((format(printf, 3, 4)));

    // Every script message this manager broadcasts is also handed here (a headless peer logs them).
    typedef void (*MessageObserver)(const char* message, bool hasArgument, int argument);
    static void SetMessageObserver(MessageObserver observer);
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
    void CopyPacketToStream();
    bool SendStream(const netkit::SystemAddress& to);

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
    std::vector<bool> m_UsedInitIndices;
    int m_MaxConnections = 0;
    netkit::SystemAddress m_ProxyAddress;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
};

NetworkManager* GetNetworkManagerPtr();

namespace NetworkModule
{
// Adds the network classes' registrations (before the class system registers its classes).
void RegisterClasses();
// Hands RegisterClasses to the engine's start-up.
void Register();
}
