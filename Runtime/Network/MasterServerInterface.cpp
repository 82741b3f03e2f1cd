/*
 * Keeps one host row on the master server and fetches the list of others, with two separate
 * connections: registration goes over the network manager's peer, queries over m_QueryPeer. Both
 * work in two passes. A call that finds no connection starts one, sets m_PendingRegister or
 * m_PendingQuery and returns; the accepted packet in ProcessPacket clears the flag and makes the
 * call again. UpdateNetworking drives this side: it drains the query peer, refreshes the row at
 * intervals and shuts down an idle query connection. Results reach scripts through Broadcast, and
 * m_GameType is shared by registration and queries.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include <cstring>

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/GameObjectLookups.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "platform/netkit/NetKitBitStream.h"

namespace
{
// The position is the contract: SendRowUpdate pairs name n with m_HostRow[n], PopulateUpdate fills
// the cells in this order, and the host list reply is read by the same indexes. Moving a name
// means moving its cell in all three places.
const char* const kHostColumns[8] = {"NAT",  "Game name", "Connected players", "Player limit", "Password protected",
                                     "IP address", "Port", "Comment"};

// Milliseconds become fractional seconds, so 1500 gives 1.5; the time-outs in this class compare
// such seconds.
double MasterServerClockDefault()
{
    return static_cast<double>(netkit::GetTimeMS()) / 1000.0;
}

// The clock and the settings below are shared by the whole process, so they can be set before a
// manager exists and they outlast QuitNetworking.
MasterServerInterface::Clock g_MasterServerClock = &MasterServerClockDefault;
std::string g_DefaultMasterServerHost;
std::string g_StartupQueryHost;
uint16_t g_StartupQueryPort = 0;
std::string g_StartupQueryGameType;
// Armed by SetStartupQuery and cleared by the first update that acts on it, which makes the
// startup query a one-time step.
bool g_StartupQueryPending = false;
bool g_MasterServerPrint = false;

double Now()
{
    return g_MasterServerClock();
}

void MasterError(const std::string& text)
{
    ReportLogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0);
}

NetworkManager* Network()
{
    return GetNetworkManagerPtr();
}

// The network manager's leveled logs, or nothing without one.
template <class... Args>
void MasterLog(const char* format, Args... args)
{
    if (NetworkManager* network = Network())
        network->NetworkLog(nullptr, format, args...);
}
}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    // The result is null when the table holds no manager or one of another type, so callers must
    // check it.
    return dynamic_cast<MasterServerInterface*>(GetManagerFromTable(kMasterServerInterface));
}

void MasterServerInterface::SetClock(Clock clock)
{
    // A null clock restores the default, which keeps g_MasterServerClock callable without a check
    // in Now().
    g_MasterServerClock = clock ? clock : &MasterServerClockDefault;
}

MasterServerInterface::Clock MasterServerInterface::GetClock()
{
    return g_MasterServerClock;
}

void MasterServerInterface::SetDefaultMasterServerHost(const std::string& host)
{
    g_DefaultMasterServerHost = host;
}

void MasterServerInterface::SetStartupQuery(const std::string& host, uint16_t port, const std::string& gameType)
{
    g_StartupQueryHost = host;
    g_StartupQueryPort = port;
    g_StartupQueryGameType = gameType;
    // An empty host or port 0 disarms the query and also turns off the console printing set on the
    // next line.
    g_StartupQueryPending = !host.empty() && port != 0;
    g_MasterServerPrint = g_StartupQueryPending;
}

MasterServerInterface::MasterServerInterface(MemoryLabel label, int mode)
    : GlobalGameManager(label, mode), m_QueryPeer(new netkit::Peer()),
      m_RegistrationClient(new netkit::LightweightDatabaseClient())
{
    // An address of 0 means "not resolved yet": the default host is looked up at the first
    // registration or query rather than here.
    m_MasterServerAddress.binaryAddress = 0;
    m_MasterServerAddress.port = kDefaultPort;
    m_HostRow.resize(8);
    // Starts the idle count at construction; left at 0, a clock that already shows a large value
    // would make the first query connection look idle.
    m_LastQueryTime = Now();
}

MasterServerInterface::~MasterServerInterface()
{
    // The table entry is cleared only if it points to this instance, so destroying a spare manager
    // does not unhook the one in use.
    if (GetManagerFromTable(kMasterServerInterface) == this)
        SetManagerInTable(kMasterServerInterface, nullptr);
    m_RegistrationClient.reset();
    m_QueryPeer.reset();
}

// Single exit for script messages: the console print comes first, then the observer, then the game
// objects. For failures the argument is either a negative code set in this class (-2, -3, -5) or
// the packet id, which is 0 to 255, so the two ranges cannot be confused.
void MasterServerInterface::Broadcast(const MessageIdentifier& message, int argument)
{
    if (g_MasterServerPrint)
    {
        // Messages are compared by address, so the test holds for the one kMasterServerEvent
        // object and not for another with an equal name.
        if (&message == &kMasterServerEvent)
            ConsolePrintf("net: master event %d (%d host%s)\n", argument, static_cast<int>(m_HostList.size()),
                          m_HostList.size() == 1 ? "" : "s");
        else
            ConsolePrintf("net: %s %d\n", message.messageName, argument);
    }
    if (NetworkManager::MessageObserver observer = NetworkManager::GetMessageObserver())
        observer(message.messageName, true, argument);
    MessageData data = MessageData::Int(argument);
    SendMessageToAllActiveGameObjects(message, data);
}

void MasterServerInterface::ResolveMasterServerAddress()
{
    ResolveDefaultHost(m_MasterServerAddress, g_DefaultMasterServerHost, "",
                       "Cannot resolve master server address, you must be connected to the internet before using it "
                       "or set the address to something accessible to you.");
}

void MasterServerInterface::UpdateNetworking()
{
    if (!m_QueryPeer)
        return;
    if (g_StartupQueryPending)
    {
        // Cleared before the query is made, so a query that fails at once is not tried again on
        // every update.
        g_StartupQueryPending = false;
        m_MasterServerAddress = netkit::SystemAddress::Make(g_StartupQueryHost, g_StartupQueryPort);
        QueryHostList(g_StartupQueryGameType);
    }
    const double now = Now();
    // The elapsed time is cut to whole seconds before a strict comparison: with a rate of 10, 10.9
    // seconds becomes 10 and waits, while 11.0 sends. A rate below 1 turns the refresh off. While
    // a registration waits for its connection nothing is sent from here, because the accepted
    // packet will send the row itself.
    if (m_UpdateRate >= 1 && m_Registered && static_cast<long long>(now - m_LastHostUpdateTime) > m_UpdateRate &&
        m_GameName.size() >= 2 && !m_PendingRegister)
        SendHostUpdate();
    if (!m_QueryPeer->IsActive())
        return;
    // The query connection is dropped after 20 seconds without a call to QueryHostList. The loop
    // below still runs afterwards, so packets that have already arrived are processed.
    if (!m_Registered && !m_PendingRegister && now - m_LastQueryTime > 20.0)
        m_QueryPeer->Shutdown(50);
    while (std::unique_ptr<netkit::Packet> packet = m_QueryPeer->Receive())
        ProcessPacket(*packet);
}

// Returns the session state to its starting values, so a later session resolves the default host
// again and registers as a new row. An address or update interval set by a caller is lost here and
// has to be set again.
void MasterServerInterface::QuitNetworking()
{
    if (m_QueryPeer)
        m_QueryPeer->Shutdown(100);
    m_HostList.clear();
    m_MasterServerAddress.binaryAddress = 0;
    m_MasterServerAddress.port = kDefaultPort;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_PendingRegister = false;
    m_PendingQuery = false;
    m_RowID = -1;
    m_Registered = false;
    m_UpdateRate = 10;
    m_IsDedicatedServer = false;
    // With this false, the old m_LastHostUpdateTime cannot hold back the first registration of the
    // next session.
    m_UpdateSent = false;
}

// True means a row can be sent right now. When it had to start a connection it returns false with
// m_PendingRegister set, and the caller must simply stop: ProcessPacket runs RegisterHost with the
// stored names once the master accepts. Without a network manager it returns false and leaves
// nothing pending.
bool MasterServerInterface::CheckServerConnection()
{
    NetworkManager* network = Network();
    if (!network)
        return false;
    ResolveMasterServerAddress();
    netkit::Peer& peer = network->GetPeer();
    if (peer.IsActive() && peer.IsConnected(m_MasterServerAddress))
        return true;
    if (peer.Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, "", 12, 500) !=
        netkit::CONNECTION_ATTEMPT_STARTED)
    {
        MasterError("Internal error while attempting to connect to master server\n");
        Broadcast(kFailedToConnectToMasterServer, -5);
    }
    network->NetworkLog(nullptr, "Attempting to connect to master server at %s:%d",
                        m_MasterServerAddress.ToString(false).c_str(), static_cast<int>(m_MasterServerAddress.port));
    m_PendingRegister = true;
    return false;
}

// Checks its input in the order game type, game name, running server, and broadcasts a separate
// event for the first one that fails. A call held back by a pending registration or by the
// two-second limit returns without an event. With the last row sent at 100.0, a call at 101.5 is
// dropped and one at 102.0 goes through.
void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // Only a row sent in the last two seconds holds a new one back (a clock that starts near 0
    // must not hold back the first).
    if (m_PendingRegister || (m_UpdateSent && m_LastHostUpdateTime > Now() - 2.0))
        return;
    NetworkManager* network = Network();
    if (gameType.empty())
    {
        MasterError("Empty game type given during host registration, aborting");
        Broadcast(kMasterServerEvent, kRegistrationFailedGameType);
        return;
    }
    if (gameName.empty())
    {
        MasterError("Empty game name given during host registration, aborting");
        Broadcast(kMasterServerEvent, kRegistrationFailedGameName);
        return;
    }
    if (!network || network->GetPort() == 0)
    {
        MasterError("It's not possible to register a host until it is running.");
        Broadcast(kMasterServerEvent, kRegistrationFailedNoServer);
        return;
    }
    // Stored before the connection check, because the accepted packet repeats the registration
    // from these members.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    // UnregisterHost may have detached the client from the peer, so it is attached again for every
    // registration.
    m_RegistrationClient->SetPeer(&network->GetPeer());
    if (!CheckServerConnection())
        return;
    // The result is ignored on purpose of the call: a registration sends its row even when nothing
    // in it has changed.
    PopulateUpdate();
    m_LastHostUpdateTime = Now();
    m_UpdateSent = true;
    // Sent without an identifier, so any m_RowID left from an earlier registration is not used for
    // this row.
    SendRowUpdate(false);
    network->NetworkLogFull(nullptr,
                            "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", "
                            "%d, %d, %s, \"%s\"",
                            network->GetUseNat() ? "" : "non-", m_GameName.c_str(), static_cast<int>(m_HostRow[2].i),
                            static_cast<int>(m_HostRow[3].i),
                            m_HostRow[4].i != 0 ? "password protected" : "not password protected", m_Comment.c_str());
    // Set once the row is sent, not once it is confirmed; the confirmation is the row identifier
    // packet, which broadcasts kRegistrationSucceeded.
    m_Registered = true;
}

// Sends m_HostRow as it stands, so PopulateUpdate must have run before. Without an identifier the
// row number is passed as 0 and m_RowID is not looked at.
void MasterServerInterface::SendRowUpdate(bool withIdentifier)
{
    std::vector<netkit::RowUpdateCell> cells(8);
    for (int n = 0; n < 8; ++n)
    {
        cells[static_cast<size_t>(n)].columnName = kHostColumns[n];
        cells[static_cast<size_t>(n)].cell = m_HostRow[static_cast<size_t>(n)];
    }
    m_RegistrationClient->UpdateRow(m_Version, m_GameType, "", 1, withIdentifier,
                                    static_cast<uint32_t>(withIdentifier ? m_RowID : 0), cells, netkit::HIGH_PRIORITY,
                                    netkit::RELIABLE_ORDERED, 0, m_MasterServerAddress);
}

void MasterServerInterface::SendHostUpdate()
{
    // The connection comes first because PopulateUpdate overwrites the stored row, and that row is
    // the measure of what was last sent.
    if (!CheckServerConnection())
        return;
    // An unchanged row also leaves m_LastHostUpdateTime alone. Once the interval has passed, the
    // comparison therefore runs on every update and the next change goes out without a new wait.
    if (!PopulateUpdate())
        return;
    m_LastHostUpdateTime = Now();
    m_UpdateSent = true;
    // A row ID of -1 means no identifier has arrived, so the row goes out as a new one; otherwise
    // the existing row is updated in place.
    SendRowUpdate(m_RowID != -1);
    if (m_RowID != -1)
        MasterLog("Sent host update to master server with identifier %d", m_RowID);
    else
        MasterLog("Sent new host update to master server");
    m_Registered = true;
}

// Builds the current values, compares them with m_HostRow and rewrites the row only if something
// differs. False means "nothing new to send", not a failure.
bool MasterServerInterface::PopulateUpdate()
{
    NetworkManager* network = Network();
    // Ten slots of 16 bytes, each wide enough for the longest dotted IPv4 text, 15 characters, and
    // its terminator.
    char addresses[10][16];
    const int count = GetLocalIPv4Addresses(addresses);
    if (count == 0)
        MasterError("Could not retrieve internal IP address. Host registration failed.");
    const double nat = network && network->GetUseNat() ? 1 : 0;
    // A host that also plays counts itself: 3 connected players and a limit of 32 are published as
    // 4 and 33. A dedicated server publishes 3 and 32.
    const int self = m_IsDedicatedServer ? 0 : 1;
    const double players = network ? network->GetPlayerCount() + self : self;
    const double limit = network ? network->GetMaxConnections() + self : self;
    const double password = network && network->IsPasswordProtected() ? 1 : 0;
    const double port = network ? network->GetPort() : 0;
    // The slots travel as one block of fixed width, so two addresses make 32 bytes; the reader of
    // the host list splits it by the same 16.
    const std::string addressBytes(&addresses[0][0], static_cast<size_t>(count) * 16);
    const std::vector<netkit::TableCell>& row = m_HostRow;
    // The isEmpty tests keep an unfilled row from passing as equal to empty text, for instance
    // when the comment is empty.
    const bool unchanged = !row[1].isEmpty && row[0].i == nat && row[1].c == m_GameName && row[2].i == players &&
                           row[3].i == limit && row[4].i == password && !row[5].isEmpty && row[5].c == addressBytes &&
                           !row[7].isEmpty && row[6].i == port && row[7].c == m_Comment;
    if (unchanged)
        return false;
    for (netkit::TableCell& cell : m_HostRow)
        cell.Clear();
    m_HostRow[0].Set(nat);
    m_HostRow[1].Set(m_GameName);
    m_HostRow[2].Set(players);
    m_HostRow[3].Set(limit);
    m_HostRow[4].Set(password);
    // Stored with an explicit length, because the block contains zero bytes between the addresses
    // and text handling would end at the first one.
    m_HostRow[5].SetBinary(addressBytes.data(), addressBytes.size());
    m_HostRow[6].Set(port);
    m_HostRow[7].Set(m_Comment);
    return true;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Refreshed even when the call stops early below, so repeated requests keep the query
    // connection from being shut down as idle.
    m_LastQueryTime = Now();
    // A waiting query keeps its own game type; a second call with another type is dropped, not
    // queued.
    if (m_PendingQuery)
        return;
    if (gameType.empty())
    {
        MasterError("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    ResolveMasterServerAddress();
    // With a connection already up, the query leaves at once and nothing is marked pending; the
    // answer arrives later as ID_DATABASE_QUERY_REPLY.
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterServerAddress))
    {
        m_QueryClient.QueryTable(m_Version, m_GameType, "", netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0,
                                 m_MasterServerAddress);
        return;
    }
    // Started with room for one connection, since this peer talks to the master server alone. An
    // active peer is not started twice.
    if (!m_QueryPeer->IsActive() && m_QueryPeer->Startup(1, 0) != netkit::STARTUP_OK)
    {
        // Stops here: a query left pending with no connection on its way would hold back every later one.
        Broadcast(kFailedToConnectToMasterServer, -2);
        return;
    }
    m_QueryClient.SetPeer(m_QueryPeer.get());
    if (m_QueryPeer->Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, "", 12, 500) !=
        netkit::CONNECTION_ATTEMPT_STARTED)
    {
        if (m_QueryPeer->NumberOfConnections() >= m_QueryPeer->GetMaximumNumberOfPeers())
            MasterError("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            MasterError("Internal error while attempting to connect to master server.");
            Broadcast(kFailedToConnectToMasterServer, -3);
        }
    }
    // Tells the accepted packet to call this method again; that second pass finds the connection
    // and sends the query.
    m_PendingQuery = true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* network = Network())
    {
        // The row is removed before the members are cleared, since the removal needs both
        // m_GameType and m_RowID. Without a connection the state is reset on this side only.
        if (network->GetPeer().IsConnected(m_MasterServerAddress))
            m_RegistrationClient->RemoveRow(m_GameType, "", static_cast<uint32_t>(m_RowID), netkit::HIGH_PRIORITY,
                                            netkit::RELIABLE_ORDERED, 0, m_MasterServerAddress);
        if (network->IsServer())
            m_RegistrationClient->SetPeer(nullptr);
    }
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

// Ends the query connection alone; a registration lives on the network manager's peer and is not
// touched.
void MasterServerInterface::CloseConnection()
{
    m_QueryPeer->Shutdown(200);
    m_QueryClient.SetPeer(nullptr);
}

// Handles both the connection events and the master's own messages. Cases that are done return; a
// message too short for its fields breaks out instead and is reported as unknown after the switch.
void MasterServerInterface::ProcessPacket(netkit::Packet& packet)
{
    NetworkManager* network = Network();
    const std::string sender = packet.systemAddress.ToString();
    // An empty packet is given id 0, so its missing first byte is never read.
    const uint8_t id = packet.data.empty() ? 0 : packet.data[0];
    netkit::BitStream stream(packet.data.data(), packet.data.size());
    stream.IgnoreBits(8);
    switch (id)
    {
    case netkit::ID_CONNECTION_REQUEST_ACCEPTED:
        MasterLog("Connected to master server at %s", sender.c_str());
        if (m_PendingRegister)
        {
            // Cleared before the call, because RegisterHost returns at once while a registration
            // is pending. The query below follows the same order.
            m_PendingRegister = false;
            // Copies, because RegisterHost takes references and assigns to these same members.
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            // The registration that waited for this connection (after a redirect or a lost
            // connection too) is not a repeated one: the two-second hold does not apply.
            m_UpdateSent = false;
            RegisterHost(type, name, comment);
        }
        if (m_PendingQuery)
        {
            m_PendingQuery = false;
            QueryHostList(m_GameType);
        }
        return;
    case netkit::ID_CONNECTION_ATTEMPT_FAILED:
        MasterError(FormatString("Failed to connect to master server at %s", sender.c_str()));
        Broadcast(kFailedToConnectToMasterServer, id);
        m_PendingRegister = false;
        m_Registered = false;
        return;
    case netkit::ID_ALREADY_CONNECTED:
        if (network)
            network->NetworkError(nullptr, "Already connected to the master server, the server probably hasn't "
                                           "cleaned up because of an abrupt disconnection.");
        Broadcast(kFailedToConnectToMasterServer, id);
        m_PendingQuery = false;
        return;
    case netkit::ID_DISCONNECTION_NOTIFICATION:
        MasterLog("Disconnected from master server");
        Broadcast(kDisconnectedFromMasterServer, id);
        m_PendingQuery = false;
        return;
    case netkit::ID_CONNECTION_LOST:
        if (network && network->IsServer())
        {
            MasterLog("Lost connection to master server, reconnecting and resending host info");
            // Both flags are reset so that SendHostUpdate starts over: it finds no connection,
            // opens one and leaves the registration pending until the master accepts.
            m_PendingRegister = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            MasterError("Connection with master server lost");
            Broadcast(kDisconnectedFromMasterServer, id);
            m_PendingQuery = false;
        }
        return;
    case netkit::ID_CONNECTION_BANNED:
        MasterError("Temporarily banned from the master server");
        Broadcast(kFailedToConnectToMasterServer, id);
        return;
    case netkit::ID_DATABASE_QUERY_REPLY:
    {
        MasterLog("Incoming host list query response from master server.");
        netkit::Table table;
        // A reply that cannot be read leaves an empty list instead of the old one, and
        // kHostListReceived is still broadcast.
        const bool read = table.Deserialize(stream);
        m_HostList.clear();
        for (const netkit::TableRow& row : read ? table.rows : std::vector<netkit::TableRow>())
        {
            // Gives null for a cell that is absent or empty, so short rows need no other bounds
            // check.
            auto cell = [&](size_t n) -> const netkit::TableCell* {
                return n < row.cells.size() && !row.cells[n].isEmpty ? &row.cells[n] : nullptr;
            };
            // Cells 1, 5 and 6 are the name, addresses and port in kHostColumns. Cell 8 lies past
            // the eight a host sends. A row without one of these four is skipped and the rest of
            // the list is kept.
            const netkit::TableCell *name = cell(1), *ips = cell(5), *port = cell(6), *host = cell(8);
            if (!name || name->type != netkit::STRING || !ips || ips->c.empty() || !port ||
                static_cast<int32_t>(port->i) == 0 || !host || host->type != netkit::STRING)
            {
                MasterError("Received malformed data in the host list from the master server\n");
                continue;
            }
            HostData entry;
            entry.useNat = cell(0) ? static_cast<int32_t>(cell(0)->i) : 0;
            // Taken from the current game type, as the row itself does not carry one.
            entry.gameType = m_GameType;
            entry.gameName = name->c;
            entry.connectedPlayers = cell(2) ? static_cast<int32_t>(cell(2)->i) : 0;
            entry.playerLimit = cell(3) ? static_cast<int32_t>(cell(3)->i) : 0;
            // 32 bytes give two slots. A size such as 40 is logged, and the entry is still listed,
            // with no addresses.
            if (ips->c.size() % 16 == 0)
            {
                for (size_t at = 0; at < ips->c.size(); at += 16)
                {
                    const std::string slot = ips->c.substr(at, 16);
                    // Cuts the slot at its first zero byte; the copy made by substr has its own
                    // terminator, so a slot with all 16 bytes used is still bounded.
                    const std::string text(slot.c_str());
                    if (text.empty())
                        break;
                    entry.addresses.push_back(text);
                }
            }
            else
                MasterError(FormatString("Malformed data inside IP information packet. Size was %f",
                                         static_cast<double>(ips->c.size())));
            entry.port = static_cast<int32_t>(port->i);
            entry.passwordProtected = cell(4) && cell(4)->i != 0;
            entry.comment = cell(7) && cell(7)->type == netkit::STRING ? cell(7)->c : std::string();
            entry.guid = host->c;
            m_HostList.push_back(std::move(entry));
        }
        // Broadcast after the loop, so a script that reads the list on this event finds it
        // complete.
        Broadcast(kMasterServerEvent, kHostListReceived);
        return;
    }
    case netkit::ID_DATABASE_UNKNOWN_TABLE:
        MasterError("Unkown game type");
        return;
    case netkit::ID_DATABASE_INCORRECT_PASSWORD:
        MasterError("Incorrect master server password");
        return;
    case kMasterServerRowIdentifier:
    {
        uint32_t row = 0;
        if (!stream.ReadUInt32(row))
            break;
        MasterLog("Received identifier %u from master server", row);
        Broadcast(kMasterServerEvent, kRegistrationSucceeded);
        // From here on SendHostUpdate updates this row rather than sending a new one.
        m_RowID = static_cast<int32_t>(row);
        return;
    }
    case kMasterServerRedirect:
    {
        uint32_t masterIP = 0, facilitatorIP = 0;
        uint16_t masterPort = 0, facilitatorPort = 0;
        if (!stream.ReadBytes(&masterIP, 4) || !stream.ReadUInt16(masterPort) || !stream.ReadBytes(&facilitatorIP, 4) ||
            !stream.ReadUInt16(facilitatorPort))
            break;
        netkit::SystemAddress master, facilitator;
        // Addresses arrive with every bit inverted: the bytes 80 FF FF FE stand for 127.0.0.1.
        // Ports are sent plain.
        master.binaryAddress = ~masterIP;
        master.port = masterPort;
        facilitator.binaryAddress = ~facilitatorIP;
        facilitator.port = facilitatorPort;
        // Kept before it is overwritten, because the server branch must still close the connection
        // to the old master.
        const netkit::SystemAddress previous = m_MasterServerAddress;
        if (network)
        {
            network->SetFacilitatorAddress(facilitator);
            network->SetPreviousMasterServerAddress(previous);
        }
        m_MasterServerAddress = master;
        m_PendingRegister = false;
        m_Registered = false;
        if (!network || !network->IsServer())
        {
            MasterLog("Redirecting master server host list queries to %s", master.ToString().c_str());
            MasterLog("Changing facilitator location to %s", facilitator.ToString().c_str());
            // The peer has room for one connection, so the old one is shut down before the requery
            // starts the peer again for the new address.
            m_QueryPeer->Shutdown(200);
            m_QueryClient.SetPeer(nullptr);
            m_PendingQuery = false; // a query still pending would make the requery do nothing
            RequeryHostList();
        }
        else
        {
            network->GetPeer().CloseConnection(previous, true);
            MasterLog("Redirecting master server host updates to %s", master.ToString().c_str());
            MasterLog("Changing facilitator location to %s", facilitator.ToString().c_str());
            // The new master is not connected yet, so this opens the connection; the registration
            // that follows sends the row without the old master's identifier.
            SendHostUpdate();
        }
        return;
    }
    case kMasterServerMessage:
    {
        uint32_t length = 0;
        // The length comes from the master: it must fit what arrived.
        if (!stream.ReadUInt32(length) || static_cast<uint64_t>(length) * 8 > stream.GetNumberOfUnreadBits())
            break;
        if (length > 0)
        {
            std::string text(length, '\0');
            stream.ReadBytes(text.data(), length);
            // The text ends at its first zero byte, whatever length was announced.
            const std::string line = "Message from master server: " + std::string(text.c_str());
            ReportLogMessage(line.c_str(), 0, __FILE__, __LINE__, kLogModeLog, 0, 0);
        }
        return;
    }
    default:
        break;
    }
    if (network)
        network->NetworkError(nullptr, "Unknown message from master server (%s) %d", sender.c_str(),
                              static_cast<int>(id));
    else
        MasterError(FormatString("Unknown message from master server (%s) %d", sender.c_str(), static_cast<int>(id)));
}
