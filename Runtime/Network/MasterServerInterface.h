// The global manager that talks to the master server: a serving host registers itself as one
// row of the table named after its game type (over the network manager's peer, so the master
// sees the game's own address) and keeps it current; clients fetch the table's rows as the
// host list over a peer of this manager's own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "platform/netkit/NetKitPeer.h"
#include "platform/netkit/NetKitTable.h"

class MessageIdentifier;

// One entry of the host list.
struct HostData
{
    int32_t useNat = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<std::string> addresses;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid; // the master's ninth cell, kept as text
};

// The master server's own message identifiers.
enum MasterServerMessageID : uint8_t
{
    kMasterServerRowIdentifier = 200,
    kMasterServerRedirect = 201,
    kMasterServerMessage = 202,
};

class MasterServerInterface : public GlobalGameManager
{
public:
    static constexpr int kClassId = 155;
    static constexpr uint16_t kDefaultPort = 23466;
    static const char* GetClassStringStatic() { return "MasterServerInterface"; }
    enum Event
    {
        kRegistrationFailedGameType = 0,
        kRegistrationFailedGameName = 1,
        kRegistrationFailedNoServer = 2,
        kRegistrationSucceeded = 3,
        kHostListReceived = 4,
    };

    MasterServerInterface(MemoryLabel label, int mode);
    ~MasterServerInterface() override;
    int GetClassIdOfInstance() const override { return kClassId; }

    void ApplicationQuit() override { QuitNetworking(); }
    void NetworkUpdate() override { UpdateNetworking(); }
    void UpdateNetworking();
    void QuitNetworking();

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void QueryHostList(const std::string& gameType);
    void RequeryHostList() { QueryHostList(m_GameType); }
    void UnregisterHost();
    void CloseConnection();
    void ProcessPacket(netkit::Packet& packet);

    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    netkit::SystemAddress GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const netkit::SystemAddress& address) { m_MasterServerAddress = address; }
    // Resolves an IPv4 of 0 from the default host (empty: nothing resolves).
    static void SetDefaultMasterServerHost(const std::string& host);
    int32_t GetRowIdentifier() const { return m_RowID; }
    bool IsRegistered() const { return m_Registered; }
    bool IsRegistrationPending() const { return m_PendingRegister; }
    bool IsQueryPending() const { return m_PendingQuery; }
    double GetLastUpdateTime() const { return m_LastHostUpdateTime; }
    void SetUpdateInterval(int seconds) { m_UpdateRate = seconds; }
    void SetDedicatedServer(bool on) { m_IsDedicatedServer = on; }
    const std::vector<netkit::TableCell>& GetHostRow() const { return m_HostRow; }
    // Seconds of the clock the manager's time-outs run on; tests set their own.
    typedef double (*Clock)();
    static void SetClock(Clock clock);
    static Clock GetClock();

    // The player's start option: the first update queries the host list of the game type there,
    // and every script message this manager broadcasts is printed as "net: ...".
    static void SetStartupQuery(const std::string& host, uint16_t port, const std::string& gameType);

private:
    bool CheckServerConnection();
    bool PopulateUpdate();
    void SendRowUpdate(bool withIdentifier);
    void ResolveMasterServerAddress();
    void Broadcast(const MessageIdentifier& message, int argument);

    std::unique_ptr<netkit::Peer> m_QueryPeer;
    netkit::LightweightDatabaseClient m_QueryClient;
    std::unique_ptr<netkit::LightweightDatabaseClient> m_RegistrationClient;
    bool m_PendingRegister = false;
    bool m_PendingQuery = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int32_t m_RowID = -1;
    bool m_Registered = false;
    double m_LastHostUpdateTime = 0;
    bool m_UpdateSent = false;
    netkit::SystemAddress m_MasterServerAddress;
    uint8_t m_Version[3] = {2, 0, 0};
    int32_t m_UpdateRate = 10;
    std::vector<netkit::TableCell> m_HostRow;
    bool m_IsDedicatedServer = false;
    double m_LastQueryTime = 0;
};

MasterServerInterface* GetMasterServerInterfacePtr();
