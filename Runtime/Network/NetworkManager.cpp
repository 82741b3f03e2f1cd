/*
 * Runs one peer of a multiplayer session as server or client: it starts the transport, keeps the
 * player table and the lists of views, and turns received packets into session changes, script
 * messages and state updates. UpdateNetworking is the pump: it drains the received packets through
 * HandlePacket and ProcessPacket, then sends the state of enabled views at the send rate. A
 * connecting peer becomes a client when the server answers its init message with a player index
 * and view ID batches. Handlers share m_Packet, the packet in hand, and m_Stream, used both to
 * parse it and to build the reply, so reading must be finished before the stream is reset.
 * Disconnect is the common reset that construction, restarting and quitting go through.
 */
#include "Runtime/Network/NetworkManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "base/FormatString.h"
#include "base/Logging.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkScriptTypes.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Scripting/MovraScriptCache.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/GameObjectLookups.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

namespace
{
// Default ports fill the service addresses from construction on. The IPv4 part stays 0 meanwhile,
// and the connect paths for proxy and facilitator treat 0 as "no address set", so a port alone
// enables nothing.
const uint16_t kDefaultProxyPort = 10746;
const uint16_t kDefaultFacilitatorPort = 50005;
const uint16_t kDefaultConnectionTesterPort = 10737;
// The variables from here to the end of the namespace are shared by the whole process, not held
// per manager, so they survive Disconnect and the destruction of a manager.
NetworkManager::MessageObserver g_NetworkMessageObserver = nullptr;
// Written by SetStartupConnection and consumed by the next UpdateNetworking, which makes the
// connection.
std::string g_NetworkStartupHost;
uint16_t g_NetworkStartupPort = 0;
bool g_NetworkStartupPending = false;
bool g_NetworkPrintMessages = false;

void NetworkPrintMessage(const char* message, bool hasArgument, int argument)
{
    if (!g_NetworkPrintMessages)
        return;
    if (hasArgument)
        ConsolePrintf("net: %s %d\n", message, argument);
    else
        ConsolePrintf("net: %s\n", message);
}

// The caller keeps charge of va_start and va_end; args is used up by the formatting here and must
// not be read again afterwards. A null context is reported as instance ID 0.
void NetworkReport(const Object* context, int mode, const char* format, va_list args)
{
    std::string text = VFormatString(format, args);
    ReportLogMessage(text.c_str(), 0, __FILE__, __LINE__, mode, context ? context->GetInstanceID() : 0, 0);
}

void NetworkReportError(const char* text)
{
    ReportLogMessage(text, 0, __FILE__, __LINE__, kLogModeError, 0, 0);
}

void NetworkReportLog(const char* text)
{
    ReportLogMessage(text, 0, __FILE__, __LINE__, kLogModeLog, 0, 0);
}

// An IPv4 address on the wire of relay messages: its four bytes, every bit inverted.
void WriteInvertedAddress(netkit::BitStream& stream, const netkit::SystemAddress& address)
{
    // The bytes 7F 00 00 01 leave as 80 FF FF FE. The port is not inverted, and
    // ReadInvertedAddress must mirror this layout of four bytes followed by 16 bits.
    uint32_t inverted = ~address.binaryAddress;
    stream.WriteBytes(&inverted, 4);
    stream.WriteUInt16(address.port);
}

// The address is assigned after both reads have succeeded, so a message cut short returns false
// and leaves the caller's value untouched.
bool ReadInvertedAddress(netkit::BitStream& stream, netkit::SystemAddress& address)
{
    uint32_t inverted = 0;
    uint16_t port = 0;
    if (!stream.ReadBytes(&inverted, 4) || !stream.ReadUInt16(port))
        return false;
    address.binaryAddress = ~inverted;
    address.port = port;
    return true;
}

// Finds the identifier to dispatch on, looking behind a leading timestamp. An empty packet yields
// 0.
uint8_t PacketIdentifier(const netkit::Packet& packet)
{
    if (packet.data.empty())
        return 0;
    // A timestamped packet starts with one identifier byte and eight bytes of time, so the real
    // identifier is at index 9 and needs at least 10 bytes. A shorter one falls through and yields
    // ID_TIMESTAMP itself.
    if (packet.data[0] == netkit::ID_TIMESTAMP && packet.data.size() >= 10)
        return packet.data[9];
    return packet.data[0];
}

// Converts milliseconds to seconds, the unit the pong timeout is compared in.
double NatPongClockDefault()
{
    return static_cast<double>(netkit::GetTimeMS()) / 1000.0;
}

// Never null: SetClock puts the default back when handed null, so callers invoke it without a
// check.
NetworkManager::Clock g_NatPongClock = &NatPongClockDefault;
std::string g_DefaultProxyHost;

// The GUID a facilitator message names (after the identifier); unassigned when cut.
netkit::GUID ReadNatGUID(const netkit::Packet& packet)
{
    // A local stream is used, so m_Stream keeps whatever a handler has in it.
    netkit::BitStream in(packet.data.data(), packet.data.size());
    netkit::GUID guid;
    uint64_t value = 0;
    if (in.IgnoreBits(8) && in.ReadUInt64(value))
        guid.g = value;
    return guid;
}
}

// Replaces the clock of the wait for a NAT pong alone; the send rate in UpdateNetworking keeps
// reading the network library's own time. Null restores the default.
void NetworkManager::SetClock(Clock clock)
{
    g_NatPongClock = clock ? clock : &NatPongClockDefault;
}

NetworkManager::Clock NetworkManager::GetClock()
{
    return g_NatPongClock;
}

void NetworkManager::SetDefaultProxyHost(const std::string& host)
{
    g_DefaultProxyHost = host;
}

// Gives null when the table slot is empty or holds an object of another type, so callers have to
// test the result.
NetworkManager* GetNetworkManagerPtr()
{
    return dynamic_cast<NetworkManager*>(GetManagerFromTable(kNetworkManager));
}

void NetworkManager::SetMessageObserver(MessageObserver observer)
{
    g_NetworkMessageObserver = observer;
}

NetworkManager::MessageObserver NetworkManager::GetMessageObserver()
{
    return g_NetworkMessageObserver;
}

// Only notes the request; the connection is made by the next UpdateNetworking. An empty host or
// port 0 withdraws a pending request and also switches the console echo of messages off.
void NetworkManager::SetStartupConnection(const std::string& host, uint16_t port)
{
    g_NetworkStartupHost = host;
    g_NetworkStartupPort = port;
    g_NetworkStartupPending = !host.empty() && port != 0;
    g_NetworkPrintMessages = g_NetworkStartupPending;
}

// Builds an idle manager: the peer exists but is not started until InitializeServer or one of the
// connect calls.
NetworkManager::NetworkManager(MemoryLabel label, int mode) : GlobalGameManager(label, mode)
{
    m_Peer = new netkit::Peer();
    m_ProxyAddress.binaryAddress = 0;
    m_ProxyAddress.port = kDefaultProxyPort;
    m_FacilitatorAddress.binaryAddress = 0;
    m_FacilitatorAddress.port = kDefaultFacilitatorPort;
    m_ConnectionTesterAddress.binaryAddress = 0;
    m_ConnectionTesterAddress.port = kDefaultConnectionTesterPort;
    // These names are the wire contract: the remote side calls them by the same strings, as
    // RequestViewIDBatch and RPCRequestViewIDBatch do, so renaming one breaks peers that still use
    // the old name.
    RegisterRPC("__RPCNetworkInstantiate", &NetworkManager::RPCNetworkInstantiate);
    RegisterRPC("__RPCReceiveViewIDBatch", &NetworkManager::RPCReceiveViewIDBatch);
    RegisterRPC("__RPCRequestViewIDBatch", &NetworkManager::RPCRequestViewIDBatch);
    RegisterRPC("__RPCNetworkDestroy", &NetworkManager::RPCNetworkDestroy);
    // The names declared by scripts all share one handler, unlike the built-in calls above.
    for (const std::string& name : RegisteredScriptRPCNames())
        RegisterRPC(name, &NetworkManager::NetworkRPCHandler);
    m_Peer->SetOccasionalPing(true);
    // Uses the ordinary reset to give the session fields their idle values, such as player ID -1
    // and last send time -1, without waiting.
    Disconnect(0, true);
}

NetworkManager::~NetworkManager()
{
    // The ping thread captures this and writes m_PingRunning when it ends, so it must be joined
    // before any member goes away.
    StopPingThread();
    // Requests still queued never reached a thread, so the reference QueuePing took for each is
    // given back here.
    for (PingTime* request : m_PingQueue)
        request->Release();
    m_PingQueue.clear();
    // The slot is cleared only while it points to this object; a manager that has since taken the
    // slot must stay registered.
    if (GetManagerFromTable(kNetworkManager) == this)
        SetManagerInTable(kNetworkManager, nullptr);
    delete m_Peer;
}

// The debug level filters three grades: errors need 0 or more, NetworkLog needs 1 and
// NetworkLogFull needs 2, so -1 silences them all. NetworkReportError and NetworkReportLog do not
// pass through this filter.
void NetworkManager::NetworkError(const Object* context, const char* format, ...) const
{
    if (m_DebugLevel < 0)
        return;
    va_list args;
    va_start(args, format);
    NetworkReport(context, kLogModeError, format, args);
    va_end(args);
}

void NetworkManager::NetworkLog(const Object* context, const char* format, ...) const
{
    if (m_DebugLevel < 1)
        return;
    va_list args;
    va_start(args, format);
    NetworkReport(context, kLogModeLog, format, args);
    va_end(args);
}

void NetworkManager::NetworkLogFull(const Object* context, const char* format, ...) const
{
    if (m_DebugLevel < 2)
        return;
    va_list args;
    va_start(args, format);
    NetworkReport(context, kLogModeLog, format, args);
    va_end(args);
}

void NetworkManager::Broadcast(const MessageIdentifier& message)
{
    NetworkPrintMessage(message.messageName, false, 0);
    // The observer hears of the message before any game object does, so it still sees the state
    // from before the scripts react.
    if (g_NetworkMessageObserver)
        g_NetworkMessageObserver(message.messageName, false, 0);
    MessageData data = MessageData::None();
    SendMessageToAllActiveGameObjects(message, data);
}

// The meaning of the argument depends on the message: a player index for joins and leaves, a
// packet identifier for most failures and disconnects, or a negative code such as -5 when no NAT
// pong came.
void NetworkManager::Broadcast(const MessageIdentifier& message, int argument)
{
    NetworkPrintMessage(message.messageName, true, argument);
    if (g_NetworkMessageObserver)
        g_NetworkMessageObserver(message.messageName, true, argument);
    MessageData data = MessageData::Int(argument);
    SendMessageToAllActiveGameObjects(message, data);
}

// Starts listening and takes the server role, ending a running session first. It returns -1 when
// the transport cannot start and 0 otherwise; trouble with the facilitator or the proxy is logged
// but does not change the result.
int NetworkManager::InitializeServer(uint16_t port, unsigned connections, const std::string& password,
                                     const std::string& bindHost)
{
    if (m_Peer->IsActive())
        Disconnect(100, false);
    // The server's own slot is not one of the connections, nor are the facilitator and the proxy.
    const unsigned services = (m_UseNat ? 1u : 0u) + (m_UseProxy ? 1u : 0u);
    // For 32 connections with both NAT and proxy in use this asks for 32 + 1 + 2 = 35 slots.
    // Without the extra ones the service connections would take places meant for players.
    netkit::StartupResult started = m_Peer->Startup(connections + 1 + services, port, bindHost);
    if (started != netkit::STARTUP_OK)
    {
        NetworkError(nullptr, "Failed to initialize network interface. Is the listen port already in use?");
        return -1;
    }
    m_Peer->SetIncomingPassword(password);
    m_MaxConnections = static_cast<int>(connections);
    m_PeerType = kServer;
    // The server is player 0. HandleClientInit increments the last ID before using it, so the
    // first client becomes player 1.
    m_PlayerID = 0;
    m_LastPlayerID = 0;
    // One bit for each of 32 groups, all switched on; UpdateNetworking skips a view whose group
    // bit is clear.
    m_SendGroups = 0xFFFFFFFFu;
    // The last two arguments are the server's index and this peer's own index, which are both 0
    // here. A client passes two different values in HandleSetPlayerID.
    m_Allocator.Reset(m_Allocator.GetBatchSize(), m_MinimumAllocatableViewIDs, 0, 0);
    NetworkLog(nullptr, "Running as server. Player ID is 0.");
    // Sent before the proxy has been contacted. With a proxy in use, its answer later causes a
    // second kServerInitialized, carrying -2 when a relay port was granted and -1 when none was.
    Broadcast(kServerInitialized, m_PlayerID);
    if (m_UseNat)
        ServeThroughFacilitator();
    if (m_UseProxy)
    {
        // The address can still be unset after this call, which is why the condition below tests
        // it before trying to connect.
        ResolveDefaultHost(m_ProxyAddress, g_DefaultProxyHost, "",
                           "Cannot resolve proxy address, make sure you are connected to the internet before "
                           "connecting to a server.");
        // The answer 0x88 reports whether the proxy granted a relay port.
        if (!m_ProxyAddress.IsAssigned() || m_ProxyAddress.binaryAddress == 0 ||
            m_Peer->Connect(m_ProxyAddress.ToString(false), m_ProxyAddress.port, m_ProxyPassword, 12, 500) !=
                netkit::CONNECTION_ATTEMPT_STARTED)
            NetworkError(nullptr, "Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
    }
    return 0;
}

// Starts the transport and connects as a client. A result of 0 means only that the request is
// under way; the outcome arrives later as kConnectedToServer or kFailedToConnect. The codes are -1
// for the transport, -2 for the proxy and -3 for the request itself.
int NetworkManager::Connect(const std::string& host, uint16_t port, const std::string& password)
{
    if (m_Peer->IsActive())
        Disconnect(100, false);
    if (m_Peer->Startup(1, 0) != netkit::STARTUP_OK)
    {
        NetworkError(nullptr, "Failed to initialize network connection before connecting.");
        return -1;
    }
    return ConnectToHost(host, port, password);
}

// Connects to a server known by GUID rather than by address. It runs in stages over several
// updates: the facilitator accepts, ProcessPacket asks it to open the path to m_NatTarget, and
// HandleNatPacket connects to the address that was opened. It returns -4 without a facilitator
// address, -1 or -3 on a failed start, and 0 when the first stage is under way.
int NetworkManager::ConnectThroughFacilitator(const netkit::GUID& target, const std::string& password)
{
    // Tested before the Disconnect below, so a call without a facilitator address leaves a running
    // session as it is.
    if (m_FacilitatorAddress.binaryAddress == 0 || !m_FacilitatorAddress.IsAssigned())
    {
        NetworkError(nullptr, "No NAT facilitator address is set.");
        return -4;
    }
    if (m_Peer->IsActive())
        Disconnect(100, false);
    // Two connections are needed, one to the facilitator and one to the target server.
    if (m_Peer->Startup(2, 0) != netkit::STARTUP_OK)
    {
        NetworkError(nullptr, "Failed to initialize network connection before connecting.");
        return -1;
    }
    m_UseNat = true;
    // Attached before connecting, so the punch-through client is in place when the facilitator's
    // first packets arrive.
    m_NatPunchthrough.Attach(m_Peer);
    m_NatTarget = target;
    // Stored after the Disconnect above, which would clear it. HandleNatPacket presents it to the
    // target once the path is open.
    if (!password.empty())
        m_ConnectPassword = password;
    if (m_Peer->Connect(m_FacilitatorAddress.ToString(false), m_FacilitatorAddress.port, "", 12, 500) !=
        netkit::CONNECTION_ATTEMPT_STARTED)
    {
        NetworkError(nullptr, "Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
        DetachNat();
        return -3;
    }
    NetworkLog(nullptr, "Running as client. No player ID set yet.");
    return 0;
}

// Keeps a running server connected to the facilitator so that clients can be introduced to it. The
// peer must already be started, as it is when InitializeServer calls this.
int NetworkManager::ServeThroughFacilitator()
{
    if (m_FacilitatorAddress.binaryAddress == 0 || !m_FacilitatorAddress.IsAssigned())
    {
        NetworkError(nullptr, "No NAT facilitator address is set.");
        // InitializeServer comes here with m_UseNat already true; detaching turns it off again, so
        // the session goes on without NAT.
        DetachNat();
        return -4;
    }
    m_UseNat = true;
    m_NatPunchthrough.Attach(m_Peer);
    if (m_Peer->Connect(m_FacilitatorAddress.ToString(false), m_FacilitatorAddress.port, "", 12, 500) !=
        netkit::CONNECTION_ATTEMPT_STARTED)
    {
        NetworkError(nullptr, "Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
        DetachNat();
        return -3;
    }
    return 0;
}

// Begins a wait that ends in one of three ways: a pong makes ProcessPacket connect to its sender,
// UpdateNetworking reports -5 after the timeout, or Disconnect cancels it. An empty password
// leaves the stored one in place.
void NetworkManager::StartWaitingForNatPong(const std::string& password)
{
    m_WaitingForNatPong = true;
    m_NatPongStart = g_NatPongClock();
    if (!password.empty())
        m_ConnectPassword = password;
}

// Clears the flag and detaches the punch-through client together, and does nothing when NAT is not
// in use, so it may be called repeatedly.
void NetworkManager::DetachNat()
{
    if (m_UseNat)
    {
        m_UseNat = false;
        m_NatPunchthrough.Detach();
    }
}

// Sends the connect request on a peer that is already started, either straight to the host or to
// the proxy that will relay to it. Connect uses it, and so does the pong branch of ProcessPacket.
int NetworkManager::ConnectToHost(const std::string& host, uint16_t port, const std::string& password)
{
    // Any punch-through ends first, so m_UseNat is false when the acceptance is handled, and it is
    // also the value written into the proxy's init message.
    DetachNat();
    if (m_UseProxy)
    {
        ResolveDefaultHost(m_ProxyAddress, g_DefaultProxyHost, "",
                           "Cannot resolve proxy address, make sure you are connected to the internet before "
                           "connecting to a server.");
        if (!m_ProxyAddress.IsAssigned() || m_ProxyAddress.binaryAddress == 0 ||
            m_Peer->Connect(m_ProxyAddress.ToString(false), m_ProxyAddress.port, m_ProxyPassword, 12, 500) !=
                netkit::CONNECTION_ATTEMPT_STARTED)
        {
            NetworkError(nullptr, "Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
            return -2;
        }
        NetworkLog(nullptr, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        // The real server is only remembered here. ProcessPacket names it to the proxy once the
        // proxy accepts, and HandleSetPlayerID then replaces it with the proxy's own address.
        m_ServerAddress = netkit::SystemAddress::Make(host, port);
        if (!password.empty())
            m_ConnectPassword = password;
    }
    else if (m_Peer->Connect(host, port, password) != netkit::CONNECTION_ATTEMPT_STARTED)
    {
        NetworkError(nullptr, "Failed to connect. This is caused by an incorrect parameters, internal error or too "
                              "many existing connections.");
        return -3;
    }
    NetworkLog(nullptr, "Running as client. No player ID set yet.");
    return 0;
}

// Ends the session and returns the per-session fields to idle; calling it while idle is fine and
// broadcasts nothing. Settings such as m_UseProxy and the service addresses survive and are reset
// by QuitNetworking.
void NetworkManager::Disconnect(unsigned blockMilliseconds, bool resetParameters)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
    {
        master->UnregisterHost();
        master->CloseConnection();
    }
    m_Peer->Shutdown(blockMilliseconds);
    // The role is tested before it is reset, so only a real session is announced. Scripts that run
    // now still find the old player table and player ID, although the transport is already shut
    // down.
    if (m_PeerType == kServer || m_PeerType == kClient)
        Broadcast(kDisconnectedFromServer, netkit::ID_DISCONNECTION_NOTIFICATION);
    // A restart passes false and so keeps the incoming password; InitializeServer then sets its
    // own.
    if (resetParameters)
        m_Peer->SetIncomingPassword("");
    m_Players.clear();
    m_PeerType = kDisconnected;
    // A queue that scripts had stopped would otherwise keep the next session from receiving
    // anything.
    m_MessageQueueRunning = true;
    m_SendGroups = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = netkit::UNASSIGNED_SYSTEM_ADDRESS;
    m_ConnectPassword.clear();
    m_PlayerID = -1;
    m_LastPlayerID = 0;
    m_LastSendTime = -1.0;
    m_WaitingForNatPong = false;
    // The init indices start again from 0 after this, so the per-index records in the views are
    // cleared with them in the loop below. AllocateInitIndex relies on that, as it does not clear
    // the sent flag of a newly appended index.
    m_UsedInitIndices.clear();
    m_RPCBuffer.clear();
    for (NetworkView* view : m_RegisteredViews)
        view->ClearInitialState();
}

// Takes the manager down at the end of play. If the host provides a quit flag and it is not set,
// nothing happens; with no such hook the teardown goes ahead.
void NetworkManager::QuitNetworking()
{
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    if (hooks.inputGetQuitFlag && !hooks.inputGetQuitFlag())
        return;
    if (g_NetworkPrintMessages)
    {
        // Where the networked objects ended, for whoever watches the run.
        for (NetworkView* view : m_RegisteredViews)
            if (Transform* transform = view->GetViewID().IsUnassigned() ? nullptr
                                                                         : dynamic_cast<Transform*>(view->GetObserved()))
            {
                // Reached only for views that have an assigned ID and observe a Transform; the
                // others have no position to print.
                const Vector3f& p = transform->GetLocalPosition();
                ConsolePrintf("net: view %s at %.6f %.6f %.6f\n", view->GetViewID().ToString().c_str(), p.x, p.y, p.z);
            }
    }
    Disconnect(100, true);
    // From here on come the settings that Disconnect leaves alone, put back to their defaults so
    // that they do not leak into the next run.
    m_MinimumAllocatableViewIDs = 100;
    DetachNat();
    m_MaxConnections = 0;
    m_ProxyAddress.binaryAddress = 0;
    m_ProxyAddress.port = kDefaultProxyPort;
    m_UseProxy = false;
    m_ProxyPassword.clear();
    m_FacilitatorAddress.binaryAddress = 0;
    m_FacilitatorAddress.port = kDefaultFacilitatorPort;
    m_ConnectionTesterAddress.binaryAddress = 0;
    m_ConnectionTesterAddress.port = kDefaultConnectionTesterPort;
    m_ConnectionTest.reset();
    m_TesterStatus = -1;
    // This waits for a ping that is still in progress, so quitting can take as long as that ping
    // does.
    StopPingThread();
}

// Replaces any earlier test with a new one. Status -1 is the starting value before the test has
// reported anything; UpdateNetworking then refreshes it from the test, and ProcessPacket sets it
// to reachable when the tester connects back.
bool NetworkManager::StartConnectionTest(int kind)
{
    m_ConnectionTest.reset(new ConnectionTest(m_ConnectionTesterAddress, kind));
    m_TesterStatus = -1;
    if (m_ConnectionTest->Start())
        return true;
    NetworkError(nullptr, "Failed to connect to connection tester at %s", m_ConnectionTesterAddress.ToString().c_str());
    m_TesterStatus = ConnectionTest::kError;
    return false;
}

// Takes a reference so that the request outlives the caller's own. It is given up again through
// the ping thread or, for a request never started, in the destructor. Null is ignored.
void NetworkManager::QueuePing(PingTime* request)
{
    if (request == nullptr)
        return;
    request->Retain();
    m_PingQueue.push_back(request);
}

// Blocks until the current ping is done. Requests still in the queue are left there.
void NetworkManager::StopPingThread()
{
    if (m_PingThread.joinable())
        m_PingThread.join();
    m_PingRunning = false;
}

// One update runs in a fixed order: pending startup connection, NAT timeout, connection test, next
// ping, received packets, then outgoing view state. Received packets come before sending, so the
// state sent reflects what has just arrived.
void NetworkManager::UpdateNetworking()
{
    if (g_NetworkStartupPending)
    {
        // Cleared before connecting, so a failed attempt is not repeated on the next update.
        g_NetworkStartupPending = false;
        Connect(g_NetworkStartupHost, g_NetworkStartupPort, "");
    }
    // The elapsed time is cut to whole seconds before the comparison, so 5.9 seconds count as 5.
    if (m_WaitingForNatPong &&
        static_cast<long long>(g_NatPongClock() - m_NatPongStart) > kNatPongTimeoutSeconds)
    {
        // Cleared before the broadcast, so the failure is reported once and a script may start a
        // new wait from the message.
        m_WaitingForNatPong = false;
        NetworkError(nullptr, "Unable to connect internally to NAT target(s), no response.");
        Broadcast(kFailedToConnect, -5);
    }
    m_Packet = nullptr;
    std::unique_ptr<netkit::Packet> packet;
    // With the queue stopped nothing is taken from the peer, while the connection test, the pings
    // and the sending of state below still run.
    if (m_MessageQueueRunning)
        packet = m_Peer->Receive();
    if (m_ConnectionTest)
        m_TesterStatus = m_ConnectionTest->Update(*this);
    // At most one ping runs at a time; further requests wait for a later update.
    if (!m_PingQueue.empty() && !m_PingRunning.load())
    {
        // The previous thread has finished its work but is still joinable, and assigning over a
        // joinable std::thread would terminate the program.
        if (m_PingThread.joinable())
            m_PingThread.join();
        PingTime* request = m_PingQueue.front();
        m_PingQueue.pop_front();
        // Set before the thread starts. Set afterwards, it could overwrite the false written by a
        // ping that ends at once, and no later ping would ever begin.
        m_PingRunning = true;
        // The queue's reference passes to the thread.
        m_PingThread = std::thread([this, request] {
            PingRoutine(request);
            m_PingRunning = false;
        });
    }
    while (packet)
    {
        MasterServerInterface* master = GetMasterServerInterfacePtr();
        // The punch-through client sees each packet first, and false from OnReceive means it has
        // consumed it. What remains goes to the master server interface when it comes from that
        // address, and otherwise to the session.
        if (m_NatPunchthrough.IsAttached() && !m_NatPunchthrough.OnReceive(*packet))
            ; // the punch-through client's own message
        else if (master && packet->systemAddress == master->GetMasterServerAddress())
            master->ProcessPacket(*packet);
        else
            HandlePacket(*packet);
        // A handler can run a script that stops the queue. Testing before the next Receive leaves
        // the remaining packets in the peer for when it runs again.
        if (!m_MessageQueueRunning)
            break;
        packet = m_Peer->Receive();
    }
    m_Packet = nullptr;
    // The handlers above may have ended the session, in which case there is nobody to send to.
    if (!m_Peer->IsActive())
        return;
    double now = static_cast<double>(netkit::GetTimeUS()) / 1e6;
    // At a send rate of 15 the next send is due once more than 1/15 s, about 0.067 s, has passed.
    // A rate of 0 or less switches sending off and also keeps the division from being reached.
    if (m_Sendrate > 0 && now > m_LastSendTime + 1.0 / m_Sendrate && !m_Players.empty())
    {
        const netkit::SystemAddress own = GetOwnAddress();
        // Copied: a send can report through scripts that enable or disable views.
        const std::vector<NetworkView*> views = m_SynchronisedViews;
        for (NetworkView* view : views)
        {
            // Group numbers wrap at 32, so group 33 uses bit 1. The cast to unsigned keeps the
            // shift within 0 to 31 for a negative group too: -1 uses bit 31.
            if (!((m_SendGroups >> (static_cast<unsigned>(view->GetGroup()) % 32)) & 1u))
                continue;
            if (m_PeerType == kClient)
            {
                // A client sends just the views it owns, and to the server alone; the server
                // passes each view on to everybody except its owner.
                if (view->GetOwnerAddress() == own)
                    view->SendState(m_ServerAddress, false);
            }
            else if (m_PeerType == kServer)
                view->SendToAllButOwner();
        }
        // Taken from the current time rather than advanced by one interval, so a long stall is
        // followed by one send and not by a burst.
        m_LastSendTime = now;
    }
}

// m_Packet is borrowed for the length of this call and null outside it. Handlers depend on it for
// the sender, so they must not be called in any other way or keep the pointer.
void NetworkManager::HandlePacket(netkit::Packet& packet)
{
    m_Packet = &packet;
    ProcessPacket(PacketIdentifier(packet));
    m_Packet = nullptr;
}

// Loads the packet from its first byte, identifier included. The handler therefore either skips 8
// bits or reads the identifier itself.
void NetworkManager::CopyPacketToStream()
{
    m_Stream.SetData(m_Packet->data.data(), m_Packet->data.size());
}

// Sends whatever m_Stream holds, reliably and in order, so set-up messages cannot overtake each
// other. False means the message was not handed to the transport.
bool NetworkManager::SendStream(const netkit::SystemAddress& to)
{
    return m_Peer->Send(m_Stream, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, to, false);
}

// Dispatches on the identifier. A case that returns has dealt with the packet; one that breaks
// falls to the unhandled-message error at the end.
void NetworkManager::ProcessPacket(uint8_t id)
{
    const netkit::SystemAddress sender = m_Packet->systemAddress;
    const std::string senderText = sender.ToString();
    switch (id)
    {
    case 1:
        return;
    case netkit::ID_RPC:
    {
        // The result is a description of what went wrong and is empty on success.
        const std::string problem = m_RPC.Handle(m_Packet->data.data(), m_Packet->data.size(), sender);
        if (!problem.empty())
            NetworkError(nullptr, "%s", problem.c_str());
        return;
    }
    // What an acceptance means depends on who accepted, so the facilitator and the proxy are
    // tested first. Whatever passes those tests is the server, or a client's proxy, and gets an
    // init message.
    case netkit::ID_CONNECTION_REQUEST_ACCEPTED:
    {
        if (m_UseNat && sender == m_FacilitatorAddress && m_PeerType != kServer)
        {
            NetworkLog(nullptr, "Connected to facilitator at %s\n", senderText.c_str());
            NetworkLog(nullptr, "Doing NAT punch through to %s using %s\n", m_NatTarget.ToString().c_str(),
                       senderText.c_str());
            if (!m_NatPunchthrough.OpenNAT(m_NatTarget, m_FacilitatorAddress))
                NetworkReportError("Failed to send the NAT punch-through request to the facilitator.");
            return;
        }
        // The server has nothing to ask of the facilitator; staying connected is enough for
        // clients to be introduced.
        if (sender == m_FacilitatorAddress && m_PeerType == kServer)
        {
            NetworkLog(nullptr, "Connected to facilitator at %s\n", senderText.c_str());
            return;
        }
        if (m_PeerType == kServer && m_UseProxy && sender == m_ProxyAddress)
        {
            // Asks the proxy for a relay port. The answer comes back as kNetMsgProxyServerInit and
            // is handled further down.
            m_Stream.Reset();
            m_Stream.WriteUInt8(kNetMsgProxyServerInit);
            m_Stream.WriteInt32(1);
            if (SendStream(m_ProxyAddress))
                NetworkLog(nullptr, "Sending init req. to proxy server at %s", senderText.c_str());
            else
                NetworkReportError("Failed to send server init to proxy server.");
            return;
        }
        // Reached only with proxy use switched off, since the test above has taken the other case.
        if (m_PeerType == kServer && sender == m_ProxyAddress)
        {
            NetworkReportError("Connected to proxy server but proxy support not enabled.");
            return;
        }
        m_Stream.Reset();
        bool sent;
        if (!m_UseProxy)
        {
            m_Stream.WriteUInt8(kNetMsgClientInit);
            m_Stream.WriteInt32(1);
            // The address that really answered is kept; later state updates are sent to it and
            // accepted from it. The role is not client yet, that comes with the player init
            // message.
            m_ServerAddress = sender;
            sent = SendStream(sender);
        }
        else
        {
            m_Stream.WriteUInt8(kNetMsgProxyClientInit);
            // m_ServerAddress still holds the target noted by ConnectToHost, which tells the proxy
            // whom to relay to.
            WriteInvertedAddress(m_Stream, m_ServerAddress);
            // The proxy presents the connect password to the server for this client.
            m_Stream.WriteBit(!m_ConnectPassword.empty());
            if (!m_ConnectPassword.empty())
            {
                // The bit before says whether a password follows; if so, a 64-bit length precedes
                // its bytes.
                m_Stream.WriteUInt64(m_ConnectPassword.size());
                m_Stream.WriteBytes(m_ConnectPassword.data(), m_ConnectPassword.size());
            }
            m_Stream.WriteBit(m_UseNat);
            m_Stream.WriteInt32(1);
            NetworkLog(nullptr, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
            sent = SendStream(sender);
        }
        if (!sent)
            NetworkReportError("Failed to send client init to server.");
        NetworkLog(nullptr, "Connected to %s\n", senderText.c_str());
        return;
    }
    case netkit::ID_CONNECTION_ATTEMPT_FAILED:
        NetworkReportError(FormatString("The connection request to %s failed. Are you sure the server can be "
                                        "connected to?",
                                        senderText.c_str())
                               .c_str());
        Broadcast(kFailedToConnect, id);
        return;
    case netkit::ID_ALREADY_CONNECTED:
        NetworkError(nullptr,
                     "Failed to connect to %s because this system is already connected. This can occur when the "
                     "network connection is disconnected too quickly for the remote system to receive the disconnect "
                     "notification, for example when using Network.Disconnect(0).",
                     senderText.c_str());
        Broadcast(kFailedToConnect, id);
        return;
    case netkit::ID_NEW_INCOMING_CONNECTION:
        // The tester connecting back proves that this peer can be reached from outside. It has to
        // be tested first, because a peer that is not a server would close the connection below.
        if (sender == m_ConnectionTesterAddress)
        {
            if (m_ConnectionTest)
            {
                m_ConnectionTest->SetReachable();
                m_TesterStatus = ConnectionTest::kReachable;
            }
            return;
        }
        // A bare connection is not yet a player. The row in the table is made when the init
        // message arrives, in HandleClientInit.
        if (m_PeerType == kServer)
        {
            NetworkLog(nullptr, "New connection established (%s)", senderText.c_str());
        }
        else
        {
            m_Peer->CloseConnection(sender, true);
            NetworkError(nullptr, "New incoming connection but not a server.");
        }
        return;
    case netkit::ID_NO_FREE_INCOMING_CONNECTIONS:
        NetworkReportError("The system we attempted to connect to is not accepting new connections.");
        Broadcast(kFailedToConnect, id);
        return;
    case netkit::ID_DISCONNECTION_NOTIFICATION:
    case netkit::ID_CONNECTION_LOST:
        // Connections to a previous master server or facilitator were given up on purpose, and the
        // tester drops its own, so their ends are not session events.
        if ((m_PeerType == kServer &&
             (sender == m_PreviousMasterServerAddress || sender == m_PreviousFacilitatorAddress)) ||
            sender == m_ConnectionTesterAddress)
            return;
        // A server needs the facilitator for as long as it runs, so a lost connection to the
        // current one is opened again at once.
        if (m_PeerType == kServer && sender == m_FacilitatorAddress)
        {
            if (m_Peer->Connect(m_FacilitatorAddress.ToString(false), m_FacilitatorAddress.port, "", 12, 500) ==
                netkit::CONNECTION_ATTEMPT_STARTED)
                NetworkReportLog("Connection lost to NAT facilitator, reconnecting.\n");
            else
                NetworkError(nullptr, "Failed to reconnect to NAT facilitator at %s\n", senderText.c_str());
            return;
        }
        if (sender == m_ProxyAddress)
        {
            NetworkLog(nullptr, "Lost connection to proxy server at %s", senderText.c_str());
            if (m_PeerType == kClient)
                Broadcast(kDisconnectedFromServer, id);
            return;
        }
        if (m_PeerType == kClient)
        {
            NetworkReportLog("The server has disconnected from the client. Most likely the server has shut down.");
            Broadcast(kDisconnectedFromServer, id);
            // Changed after the broadcast, so scripts handling the message still see the client
            // role and the player table.
            m_PeerType = kDisconnected;
            m_Players.clear();
            return;
        }
        if (m_PeerType == kServer)
        {
            // The ID is looked up before HandlePlayerLeft removes the row. It prints as -1 for a
            // connection that never became a player.
            NetworkLog(nullptr, "A client has disconnected from this server. Player ID %d, IP %s",
                       GetPlayerIDForAddress(sender), senderText.c_str());
            HandlePlayerLeft(sender);
        }
        return;
    case netkit::ID_RSA_PUBLIC_KEY_MISMATCH:
        NetworkReportError("We preset an RSA public key which does not match what the system we connected to is using.");
        Broadcast(kFailedToConnect, id);
        return;
    case netkit::ID_CONNECTION_BANNED:
        NetworkReportError("We are banned from the system we attempted to connect to.");
        Broadcast(kFailedToConnect, id);
        return;
    case netkit::ID_INVALID_PASSWORD:
        if (sender == m_ProxyAddress)
            NetworkReportError("The proxy server is using a password and has refused our connection because we did "
                               "not set it correctly.");
        else
            NetworkReportError("The remote system is using a password and has refused our connection because we did "
                               "not set the correct password.");
        Broadcast(kFailedToConnect, id);
        return;
    case netkit::ID_MODIFIED_PACKET:
        NetworkReportError("A packet has been tampered with in transit.");
        return;
    case netkit::ID_PONG:
        NetworkReportLog(FormatString("Received pong from %s", senderText.c_str()).c_str());
        // A pong leads to a connection only during a wait begun by StartWaitingForNatPong.
        // Clearing the flag lets the first answer win and keeps later pongs from starting another
        // connection.
        if (m_WaitingForNatPong)
        {
            m_WaitingForNatPong = false;
            // ConnectToHost may assign to m_ConnectPassword, so it is given a copy and not a
            // reference to that very member.
            const std::string password = m_ConnectPassword;
            ConnectToHost(sender.ToString(false), sender.port, password);
        }
        return;
    case netkit::ID_NAT_TARGET_NOT_CONNECTED:
    case netkit::ID_NAT_CONNECTION_TO_TARGET_LOST:
    case netkit::ID_NAT_PUNCHTHROUGH_FAILED:
    case netkit::ID_NAT_PUNCHTHROUGH_SUCCEEDED:
        HandleNatPacket(id);
        return;
    case kNetMsgStateUpdate:
    case kNetMsgInitialState:
        // The identifier is not skipped here, unlike for the other messages, because
        // HandleStateUpdate reads it and any timestamp itself.
        CopyPacketToStream();
        HandleStateUpdate(sender);
        return;
    case kNetMsgPlayerInit:
        HandleSetPlayerID();
        return;
    case kNetMsgRemoveRPCs:
        HandleRemoveRPCs();
        return;
    case kNetMsgClientInit:
        CopyPacketToStream();
        m_Stream.IgnoreBits(8);
        // An unassigned address marks the client as directly connected; the relayed path passes
        // the client's own address instead.
        HandleClientInit(netkit::UNASSIGNED_SYSTEM_ADDRESS);
        return;
    case kNetMsgRelayedFromProxy:
        // Taking any sender as the proxy would let a peer redirect the server's traffic: only the
        // configured proxy relays, and only while proxy use is on.
        if (m_UseProxy && sender == m_ProxyAddress)
        {
            HandleRelayedFromProxy();
            return;
        }
        break;
    case kNetMsgProxyServerInit:
    {
        // Taking any sender as the proxy would let a peer redirect the server's traffic: only the
        // configured proxy grants a relay port, and only while proxy use is on.
        if (!(m_UseProxy && sender == m_ProxyAddress))
            break;
        CopyPacketToStream();
        m_Stream.IgnoreBits(8);
        uint32_t version = 0;
        // Starts at 0, which is also the value that means the proxy has no port to offer.
        uint16_t port = 0;
        m_Stream.ReadUInt32(version);
        m_Stream.ReadUInt16(port);
        NetworkLogFull(nullptr, "Proxy version %d", static_cast<int>(version));
        if (port == 0)
        {
            NetworkLogFull(nullptr,
                           "Failed to initialize relay service from proxy server. No available ports reported.");
            Broadcast(kServerInitialized, -1);
        }
        else
        {
            m_RelayPort = port;
            NetworkLogFull(nullptr, "Successfully initialized relay service from proxy server. Using port %u.",
                           static_cast<unsigned>(port));
            Broadcast(kServerInitialized, -2);
        }
        return;
    }
    default:
        break;
    }
    // This prints the first byte of the packet, so for a timestamped one it shows ID_TIMESTAMP and
    // not the identifier dispatched on.
    NetworkError(nullptr, "Unhandled message %d from %s", m_Packet->data.empty() ? 0 : m_Packet->data[0],
                 senderText.c_str());
}

// Switches to another facilitator and connects to it only if the old one was connected. The old
// address is kept, so that ProcessPacket on a server can ignore the late notice of its
// disconnection.
void NetworkManager::SetFacilitatorAddress(const netkit::SystemAddress& address)
{
    // Has to be asked before the connection is closed below, or the answer would no longer tell
    // whether to reconnect.
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorAddress);
    m_Peer->CloseConnection(m_FacilitatorAddress, true);
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (wasConnected &&
        m_Peer->Connect(address.ToString(false), address.port, "", 12, 500) != netkit::CONNECTION_ATTEMPT_STARTED)
        NetworkReportError("Internal problem connecting to new facilitator address");
}

// Handles the four results of a punch-through; the last two branches both mean success and differ
// in which side began it. Only the side that wanted the connection tells its scripts about a
// failure.
void NetworkManager::HandleNatPacket(uint8_t id)
{
    const netkit::SystemAddress sender = m_Packet->systemAddress;
    const std::string senderText = sender.ToString();
    if (id == netkit::ID_NAT_TARGET_NOT_CONNECTED)
    {
        NetworkReportError(FormatString("NAT target %s not connected to NAT facilitator %s\n",
                                        ReadNatGUID(*m_Packet).ToString().c_str(), senderText.c_str())
                               .c_str());
        Broadcast(kFailedToConnect, id);
    }
    else if (id == netkit::ID_NAT_CONNECTION_TO_TARGET_LOST)
    {
        NetworkReportError(
            FormatString("Connection to target %s lost\n", ReadNatGUID(*m_Packet).ToString().c_str()).c_str());
        Broadcast(kFailedToConnect, id);
    }
    else if (id == netkit::ID_NAT_PUNCHTHROUGH_FAILED)
    {
        netkit::BitStream in(m_Packet->data.data(), m_Packet->data.size());
        bool initiated = false;
        // The bit after the identifier tells whether this peer started the attempt. A missing bit
        // counts as not started, so scripts get no failure message for it.
        if (in.IgnoreBits(8) && in.ReadBit(initiated) && initiated)
        {
            NetworkReportError(FormatString("Initiating NAT punchthrough attempt to target %s failed\n",
                                            m_Packet->guid.ToString().c_str())
                                   .c_str());
            Broadcast(kFailedToConnect, id);
        }
        else
            NetworkReportError(FormatString("Receiving NAT punchthrough attempt from target %s failed\n",
                                            m_Packet->guid.ToString().c_str())
                                   .c_str());
    }
    else if (m_Packet->data.size() < 2 || m_Packet->data[1] == 0)
    {
        // The other side started the attempt and will connect to this one, so there is nothing to
        // do but wait for its request.
        NetworkLog(nullptr, "Successfully accepted NAT punchthrough connection from %s\n", senderText.c_str());
    }
    else
    {
        NetworkLog(nullptr, "Successfully performed NAT punchthrough to %s\n", senderText.c_str());
        // The opened address becomes the server. Its acceptance returns to ProcessPacket from a
        // sender other than the facilitator and so leads to the client init message.
        m_ServerAddress = sender;
        if (m_Peer->Connect(sender.ToString(false), sender.port, m_ConnectPassword, 12, 500) !=
            netkit::CONNECTION_ATTEMPT_STARTED)
            NetworkError(nullptr, "Failed to connect. This is caused by an incorrect parameters, internal error or "
                                  "too many existing connections.");
    }
}

// Unwraps a message that the proxy forwards for a client and treats it as if the client had sent
// it. From here on the client's address identifies the player, while m_Packet->systemAddress is
// still the proxy.
void NetworkManager::HandleRelayedFromProxy()
{
    CopyPacketToStream();
    m_Stream.IgnoreBits(8);
    netkit::SystemAddress client;
    if (!ReadInvertedAddress(m_Stream, client))
    {
        NetworkError(nullptr, "Unhandled relayed message %d from %s", -1, m_Packet->systemAddress.ToString().c_str());
        return;
    }
    // The wrapper is one identifier byte, four address bytes and two port bytes, so the inner
    // message starts at byte 7.
    const size_t inner = 7;
    int innerID = -1;
    if (m_Packet->data.size() > inner)
    {
        innerID = m_Packet->data[inner];
        // Behind an inner timestamp the identifier is nine bytes further on, at byte 16, so the
        // packet needs at least 17 bytes. A shorter one gives -1 and ends in the default case.
        if (innerID == netkit::ID_TIMESTAMP)
            innerID = m_Packet->data.size() > inner + 9 ? m_Packet->data[inner + 9] : -1;
    }
    switch (innerID)
    {
    case netkit::ID_RPC:
    {
        // The call is handed on without its wrapper and with the client's address as the sender,
        // so player lookups find the client's row and not the proxy.
        const std::string problem = m_RPC.Handle(m_Packet->data.data() + inner, m_Packet->data.size() - inner, client);
        if (!problem.empty())
            NetworkError(nullptr, "Error receiving proxy RPC: %s", problem.c_str());
        return;
    }
    case netkit::ID_DISCONNECTION_NOTIFICATION:
        NetworkLog(nullptr, "A proxied client has disconnected from this server. Player ID %d, IP %s",
                   GetPlayerIDForAddress(client), client.ToString().c_str());
        HandlePlayerLeft(client);
        return;
    case kNetMsgStateUpdate:
    case kNetMsgInitialState:
        NetworkLogFull(nullptr, "State update from client %s, through proxy", client.ToString().c_str());
        // The stream now stands right behind the wrapper, on the inner identifier, which is where
        // HandleStateUpdate starts reading.
        HandleStateUpdate(client);
        return;
    case kNetMsgClientInit:
    {
        // The proxy's version comes ahead of the client's own protocol version. It must be read
        // here, because HandleClientInit expects the stream to stand on the latter.
        m_Stream.IgnoreBits(8);
        uint32_t version = 0;
        m_Stream.ReadUInt32(version);
        NetworkLogFull(nullptr, "Proxy version %d", static_cast<int>(version));
        HandleClientInit(client);
        return;
    }
    default:
        NetworkError(nullptr, "Unhandled relayed message %d from %s", innerID,
                     m_Packet->systemAddress.ToString().c_str());
        return;
    }
}

// Admits a player: it adds the table row, sends the player its index and first view ID batches,
// replays the buffered calls and tells the scripts. The stream must stand on the protocol version,
// and relayedAddress is assigned only for clients behind the proxy.
void NetworkManager::HandleClientInit(const netkit::SystemAddress& relayedAddress)
{
    // Only a server admits players: a client or an idle peer would take any sender into its table.
    if (m_PeerType != kServer)
    {
        NetworkError(nullptr, "Unhandled message %d from %s", kNetMsgClientInit,
                     m_Packet->systemAddress.ToString().c_str());
        return;
    }
    int32_t version = 0;
    m_Stream.ReadInt32(version);
    NetworkLogFull(nullptr, "Network protocol version %d connected", static_cast<int>(version));
    // Player indices are not reused within a session, so a late message about someone who left
    // cannot hit a newcomer. The init index allocated below, in contrast, is recycled.
    int newIndex = ++m_LastPlayerID;
    // The last read is done; from here on the same stream carries the answer.
    m_Stream.Reset();
    PlayerEntry row;
    row.playerIndex = newIndex;
    row.initIndex = AllocateInitIndex();
    row.guid = m_Packet->guid.ToString();
    if (relayedAddress.IsAssigned())
    {
        row.address = relayedAddress;
        row.relayed = true;
        NetworkLog(nullptr, "Registering new proxied client %s", relayedAddress.ToString().c_str());
        // The wrapper goes first so the proxy can tell which client to forward to. What follows is
        // the same message a direct client receives.
        m_Stream.WriteUInt8(kNetMsgRelayToClient);
        WriteInvertedAddress(m_Stream, relayedAddress);
    }
    else
    {
        row.address = m_Packet->systemAddress;
    }
    m_Players.push_back(row);

    uint32_t batchSize = m_Allocator.GetBatchSize();
    // Rounds up to enough batches for the minimum: a minimum of 100 with batches of 50 gives 99 /
    // 50 + 1 = 2, and a minimum of 101 gives 3. A batch size of 0 is kept away from the division
    // and yields one batch.
    uint32_t count = batchSize == 0 ? 1 : (m_MinimumAllocatableViewIDs - 1) / batchSize + 1;
    // With a minimum of 0 the unsigned subtraction above wraps to 4294967295 and would yield a
    // huge count, so one batch is used.
    if (m_MinimumAllocatableViewIDs == 0 && batchSize != 0)
        count = 1;
    // HandleSetPlayerID reads these fields in exactly this order: a leading 1, the server's index,
    // the new index, the batch size, the count and then the batches. Both ends have to change
    // together.
    m_Stream.WriteUInt8(kNetMsgPlayerInit);
    m_Stream.WriteInt32(1);
    m_Stream.WriteInt32(m_PlayerID);
    m_Stream.WriteInt32(newIndex);
    m_Stream.WriteUInt32(batchSize);
    m_Stream.WriteUInt32(count);
    for (uint32_t i = 0; i < count; ++i)
        m_Stream.WriteUInt32(m_Allocator.AllocateBatch(newIndex));
    NetworkLogFull(nullptr, "Allocated %d batches of size %d for player %d", static_cast<int>(count),
                   static_cast<int>(batchSize), newIndex);
    // Goes to whoever delivered the request, which is the proxy for a relayed client; the wrapper
    // names the real receiver.
    if (SendStream(m_Packet->systemAddress))
        NetworkLog(nullptr, "Sent initalization to player %d", newIndex);
    else
        NetworkReportError("Failed to send initialization message to new client");
    // The buffered calls follow the initialization, so the client already has its index when they
    // arrive. Scripts are told last, when the player is in the table and can be addressed.
    SendBufferedRPCs(row);
    Broadcast(kPlayerConnected, newIndex);
}

// Server side of a client's request for more view IDs. It is called through the RPC table without
// an object, so the manager comes in through userData. Senders that are not in the player table
// get nothing.
void NetworkManager::RPCRequestViewIDBatch(netkit::RPCParameters* parameters)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(parameters->userData);
    // Only the server grants batches; a client's table holds its server, who may not ask it.
    const PlayerEntry* row = manager.IsServer() ? manager.FindPlayer(parameters->sender) : nullptr;
    if (row == nullptr)
    {
        manager.NetworkError(nullptr, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const int32_t player = row->playerIndex;
    const uint32_t batch = manager.m_Allocator.AllocateBatch(player);
    // A stream of its own keeps the answer apart from m_Stream.
    netkit::BitStream answer;
    answer.WriteUInt32(batch);
    // The row says whether the answer goes straight back or through the proxy.
    if (!manager.SendRPCToPlayer(*row, "__RPCReceiveViewIDBatch", answer.GetData(), answer.GetNumberOfBitsUsed(),
                                 netkit::HIGH_PRIORITY, nullptr))
    {
        manager.NetworkError(nullptr, "Failed to send RPC batch to client!");
        return;
    }
    manager.NetworkLogFull(nullptr, "Sent batch %d of size %d to %d\n", static_cast<int>(batch),
                           static_cast<int>(manager.m_Allocator.GetBatchSize()), player);
}

// Client side of the exchange: feeds the granted batch to the allocator and ends one pending
// request.
void NetworkManager::RPCReceiveViewIDBatch(netkit::RPCParameters* parameters)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(parameters->userData);
    // The size is rounded up to whole bytes and then cut back to the exact number of bits: 33 bits
    // occupy 5 bytes, and the 7 padding bits must not be readable as data.
    netkit::BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    stream.TruncateBits(parameters->numberOfBitsOfData);
    uint32_t batch = 0;
    // Only the server this client is connected to grants ids.
    if (!stream.ReadUInt32(batch) || !manager.IsClient() || parameters->sender != manager.GetServerAddress())
    {
        manager.NetworkError(nullptr, "Failed receiving RPC batch index");
        return;
    }
    // Feeding the batch and dropping the pending request belong together; a request left pending
    // would be counted as IDs still to come and hold back later requests.
    manager.m_Allocator.FeedBatch(batch);
    manager.m_Allocator.RemovePendingBatchRequest();
}

// Returns a free view ID, or an unassigned one when none is left, so callers must test the result.
// On a client, new batches arrive only with a later update.
NetworkViewID NetworkManager::AllocateViewID()
{
    // The server grants itself a batch when it has run out; a client asks its server for more
    // once fewer than the minimum are free, counting the batches already asked for.
    if (IsServer() && m_Allocator.GetAvailableCount() == 0)
        m_Allocator.FeedBatch(m_Allocator.AllocateBatch(m_PlayerID));
    const NetworkViewID id = m_Allocator.AllocateViewID();
    // Empty batches could never make up a shortage, so a batch size of 0 skips the loop. Otherwise
    // each request sent counts as pending and brings the shortage test closer to false, and a
    // request that cannot be sent ends the loop.
    if (IsClient() && m_Allocator.GetBatchSize() != 0)
        while (m_Allocator.ShouldRequestMoreBatches())
            if (!RequestViewIDBatch())
                break;
    if (id.IsUnassigned())
        NetworkError(nullptr, "No free view ID is left; more are on their way from the server");
    return id;
}

bool NetworkManager::RequestViewIDBatch()
{
    if (!IsClient())
        return false;
    // Counted before the call and taken back if sending fails, so the pending count matches the
    // requests that really went out.
    m_Allocator.AddPendingBatchRequest();
    if (netkit::RPCRegistry::Call(*m_Peer, "__RPCRequestViewIDBatch", nullptr, 0, netkit::HIGH_PRIORITY,
                                  netkit::RELIABLE_ORDERED, 0, GetServerAddress(), false, nullptr))
        return true;
    m_Allocator.RemovePendingBatchRequest();
    return false;
}

// Completes the connection on the client: the server's answer supplies the indices and view ID
// batches, and the peer takes on the client role here.
void NetworkManager::HandleSetPlayerID()
{
    CopyPacketToStream();
    m_Stream.IgnoreBits(8);
    int32_t ignored = 0, serverIndex = 0, ownIndex = 0;
    uint32_t batchSize = 0, count = 0;
    // The product is formed in 64 bits. In 32 bits a count of 134217728 times 32 would wrap to 0
    // and pass the test with no batches present.
    if (!m_Stream.ReadInt32(ignored) || !m_Stream.ReadInt32(serverIndex) || !m_Stream.ReadInt32(ownIndex) ||
        !m_Stream.ReadUInt32(batchSize) || !m_Stream.ReadUInt32(count) ||
        static_cast<uint64_t>(count) * 32 > m_Stream.GetNumberOfUnreadBits())
    {
        // Checked before anything is fed, so a damaged message changes nothing.
        NetworkError(nullptr, "Malformed player initialization from %s", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    // Has to come before the feeding loop, as it sets the allocator up for the server's batch size
    // and the two player indices.
    m_Allocator.Reset(batchSize, m_MinimumAllocatableViewIDs, serverIndex, ownIndex);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t batch = 0;
        m_Stream.ReadUInt32(batch);
        m_Allocator.FeedBatch(batch);
    }
    m_PlayerID = ownIndex;
    // A client's table holds its server, with the sender's address, which is the proxy for a
    // relayed session. IsReceivingEnabled and GetPlayerIDForAddress need this row to recognise
    // incoming state.
    PlayerEntry server;
    server.playerIndex = serverIndex;
    server.initIndex = 0;
    server.address = m_Packet->systemAddress;
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendGroups = 0xFFFFFFFFu;
    // Until now this was the real server's address, needed for the proxy's init message. From here
    // on state goes to the proxy, which does the relaying.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Sent once the role, the player ID and the server's row are in place, so scripts can use the
    // network from within the message.
    Broadcast(kConnectedToServer);
    NetworkLog(nullptr, "Set player ID to %d\n", static_cast<int>(ownIndex));
}

// Lets a client withdraw its own buffered calls on the server. A peer that is not a server checks
// the message's form and then ignores it.
void NetworkManager::HandleRemoveRPCs()
{
    CopyPacketToStream();
    m_Stream.IgnoreBits(8);
    int32_t player = 0;
    NetworkViewID viewID;
    uint32_t groups = 0;
    // A cut-short removal would read zeros and name player 0, the server: refuse it instead.
    if (!m_Stream.ReadInt32(player) || !viewID.Read(m_Stream) || !m_Stream.ReadUInt32(groups))
    {
        NetworkError(nullptr, "Malformed RPC removal from %s", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    if (!IsServer())
        return;
    // Unchecked, a client could remove another player's buffered calls: it may name only its own index
    // (the server itself removes any through RemoveRPCs).
    const int own = GetPlayerIDForAddress(m_Packet->systemAddress);
    // The test for -1 is needed by itself: a sender outside the table also looks up as -1, and a
    // message naming player -1 would otherwise match it.
    if (own == -1 || player != own)
    {
        NetworkError(nullptr, "Refused RPC removal for player %d from %s, which is player %d",
                     static_cast<int>(player), m_Packet->systemAddress.ToString().c_str(), own);
        return;
    }
    RemoveRPCs(player, viewID, groups);
}

// Applies one view's state from a direct or relayed packet. The stream must stand on the message
// identifier. The sender parameter is the player the state belongs to, while
// m_Packet->systemAddress is the peer that delivered it; the two differ for relayed clients.
void NetworkManager::HandleStateUpdate(const netkit::SystemAddress& sender)
{
    uint8_t id = 0;
    double timestamp = -1.0;
    if (!m_Stream.ReadUInt8(id))
        return;
    // The time comes in milliseconds and is passed on in seconds, so 1500 becomes 1.5. Without a
    // timestamp the value stays -1, and the identifier behind the time replaces the one read
    // first.
    if (id == netkit::ID_TIMESTAMP)
    {
        uint64_t ms = 0;
        if (!m_Stream.ReadUInt64(ms) || !m_Stream.ReadUInt8(id))
            return;
        timestamp = static_cast<double>(ms) / 1000.0;
    }
    NetworkViewID viewID;
    viewID.Read(m_Stream);
    // The lookup covers enabled views only, so state for a view that is registered but disabled
    // ends in the error below.
    NetworkView* view = FindNetworkView(viewID);
    if (!view)
    {
        NetworkError(nullptr, "Received state update for view id' %s' but the NetworkView doesn't exist",
                     viewID.ToString().c_str());
        return;
    }
    // Also false for a sender without a row in the player table, so state from strangers is
    // dropped here.
    if (!IsReceivingEnabled(sender, view->GetGroup()))
    {
        NetworkLog(view, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                   viewID.ToString().c_str(), view->GetGroup());
        return;
    }
    if (m_PeerType == kClient)
    {
        // The owner is the source of a view's state; applying a copy from the network would
        // overwrite newer local values with older ones.
        if (view->GetOwnerAddress() == GetOwnAddress())
        {
            NetworkError(view, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        const netkit::SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (m_Packet->systemAddress != expected)
        {
            NetworkError(view, "State update was received from someone else than the server. Packet was ignored. "
                               "Sender was %s",
                         m_Packet->systemAddress.ToString().c_str());
            return;
        }
    }
    else if (m_PeerType == kServer && GetViewIDOwner(viewID) != GetPlayerIDForAddress(sender))
    {
        // Only the view's owner may move it; anyone else could otherwise steer every object.
        NetworkError(view, "State update for view '%s' from %s, who does not own it. Packet was ignored.",
                     viewID.ToString().c_str(), sender.ToString().c_str());
        return;
    }
    // The identifier goes along because regular updates and initial state both arrive by this
    // path.
    view->UnpackState(m_Stream, timestamp, GetPlayerIDForAddress(sender), id);
}

// Searches the two lists of enabled views, synchronised ones first, and returns null with an error
// when neither has the ID.
NetworkView* NetworkManager::FindNetworkView(const NetworkViewID& id)
{
    for (NetworkView* view : m_SynchronisedViews)
        if (view->GetViewID() == id)
            return view;
    for (NetworkView* view : m_UnsynchronisedViews)
        if (view->GetViewID() == id)
            return view;
    NetworkError(nullptr, "View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str());
    return nullptr;
}

// Takes one more than the highest scene ID among the registered views, disabled ones included: 1,
// 2 and 7 give 8, and gaps are not filled. With no scene views the result is 1, so 0 is never
// handed out, in line with ValidateSceneViewID.
NetworkViewID NetworkManager::AllocateSceneViewID()
{
    uint32_t highest = 0;
    for (NetworkView* view : m_RegisteredViews)
        if (view->GetViewID().IsSceneID())
            highest = std::max(highest, view->GetViewID().m_ID);
    return NetworkViewID::MakeSceneID(highest + 1);
}

// Returns the given ID if it is a nonzero scene ID that no other enabled view uses, and a newly
// allocated one otherwise. Nothing is stored in the view, so the caller has to assign the result.
// A null view is accepted.
NetworkViewID NetworkManager::ValidateSceneViewID(NetworkView* view, const NetworkViewID& id)
{
    bool valid = id.IsSceneID() && id.m_ID != 0;
    for (const std::vector<NetworkView*>* list : {&m_SynchronisedViews, &m_UnsynchronisedViews})
        for (NetworkView* other : *list)
            if (valid && other != view && other->GetViewID() == id)
                valid = false;
    if (valid)
        return id;
    const std::string text = FormatString("Fixing invalid scene view ID %s", id.ToString().c_str());
    ReportLogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeLog, view ? view->GetInstanceID() : 0, 0);
    return AllocateSceneViewID();
}

namespace
{
// Removes every occurrence and keeps the order of the rest; a view that is not in the list changes
// nothing.
void EraseNetworkView(std::vector<NetworkView*>& list, NetworkView* view)
{
    list.erase(std::remove(list.begin(), list.end(), view), list.end());
}
}

// Taking the view out of both lists first keeps it in at most one of them and only once, so
// enabling it twice or switching its kind does not send it twice.
void NetworkManager::AddSynchronisedView(NetworkView* view)
{
    RemoveEnabledView(view);
    m_SynchronisedViews.push_back(view);
}

void NetworkManager::AddUnsynchronisedView(NetworkView* view)
{
    RemoveEnabledView(view);
    m_UnsynchronisedViews.push_back(view);
}

// The registered list is separate from the enabled ones: enabling and disabling do not touch it,
// and per-player flags are kept up to date for the views in it.
void NetworkManager::AddRegisteredView(NetworkView* view)
{
    EraseNetworkView(m_RegisteredViews, view);
    m_RegisteredViews.push_back(view);
}

void NetworkManager::RemoveEnabledView(NetworkView* view)
{
    EraseNetworkView(m_SynchronisedViews, view);
    EraseNetworkView(m_UnsynchronisedViews, view);
}

// The lists hold plain pointers, so a view has to be taken out of all three before it is
// destroyed.
void NetworkManager::UnregisterView(NetworkView* view)
{
    RemoveEnabledView(view);
    EraseNetworkView(m_RegisteredViews, view);
}

// Removes a player in two steps: scripts are told while the row still exists, so they can look the
// player up, and the row is erased afterwards.
void NetworkManager::HandlePlayerLeft(const netkit::SystemAddress& address)
{
    int index = GetPlayerIDForAddress(address);
    if (index == -1)
    {
        NetworkReportError("A client which was not in the connected player list disconnected. ???");
        return;
    }
    // Marked before the broadcast, so code running inside it can tell this row from those of
    // players who stay.
    if (PlayerEntry* row = FindPlayer(address))
        row->leaving = true;
    Broadcast(kPlayerDisconnected, index);
    // The row is searched for again because scripts may have changed the table during the
    // broadcast, which would leave an earlier pointer or iterator dangling. The break is needed
    // for the same reason, as erase invalidates the iterator.
    for (auto it = m_Players.begin(); it != m_Players.end(); ++it)
    {
        if (it->address != address)
            continue;
        // Frees the slot for AllocateInitIndex to hand to the next player. The range test keeps a
        // negative index or a list that has shrunk from being written to.
        if (it->initIndex >= 0 && static_cast<size_t>(it->initIndex) < m_UsedInitIndices.size())
            m_UsedInitIndices[static_cast<size_t>(it->initIndex)] = false;
        m_Players.erase(it);
        break;
    }
}

// Gives out the lowest free slot and appends one if there is none: with slots 0 and 2 in use the
// next player gets 1. The index selects a player's flags inside each view.
int NetworkManager::AllocateInitIndex()
{
    for (size_t i = 0; i < m_UsedInitIndices.size(); ++i)
    {
        if (!m_UsedInitIndices[i])
        {
            m_UsedInitIndices[i] = true;
            for (NetworkView* view : m_RegisteredViews)
            {
                // The slot's previous holder may have received the initial state already; without
                // this reset the views would count it as sent to the newcomer too.
                view->SetInitialStateSent(static_cast<int>(i), false);
                view->SetScope(static_cast<int>(i), true);
            }
            return static_cast<int>(i);
        }
    }
    m_UsedInitIndices.push_back(true);
    int index = static_cast<int>(m_UsedInitIndices.size() - 1);
    // An appended index had no holder in this session, so only the scope has to be set.
    for (NetworkView* view : m_RegisteredViews)
        view->SetScope(index, true);
    return index;
}

netkit::SystemAddress NetworkManager::GetPlayerAddress(int playerIndex) const
{
    for (const PlayerEntry& row : m_Players)
        if (row.playerIndex == playerIndex)
            return row.address;
    return netkit::UNASSIGNED_SYSTEM_ADDRESS;
}

// Returns -1 for an unknown address. Callers rely on that to recognise connections that are not
// players.
int NetworkManager::GetPlayerIDForAddress(const netkit::SystemAddress& address) const
{
    for (const PlayerEntry& row : m_Players)
        if (row.address == address)
            return row.playerIndex;
    return -1;
}

// The pointer leads into m_Players and is valid only until a row is added or removed.
PlayerEntry* NetworkManager::FindPlayer(const netkit::SystemAddress& address)
{
    for (PlayerEntry& row : m_Players)
        if (row.address == address)
            return &row;
    return nullptr;
}

// Tests the group's bit in the sender's row, with groups wrapping at 32 as in UpdateNetworking. An
// unknown address counts as disabled and is not logged here.
bool NetworkManager::IsReceivingEnabled(const netkit::SystemAddress& address, int group) const
{
    for (const PlayerEntry& row : m_Players)
        if (row.address == address)
            return (row.receiveGroups >> (static_cast<unsigned>(group) % 32)) & 1u;
    return false;
}

// The counterpart for sending; it differs in logging an address that has no row before it returns
// false.
bool NetworkManager::IsSendingEnabled(const netkit::SystemAddress& address, int group) const
{
    for (const PlayerEntry& row : m_Players)
        if (row.address == address)
            return (row.sendGroups >> (static_cast<unsigned>(group) % 32)) & 1u;
    NetworkLog(nullptr, "NetworkPlayer instance not found for address %s, probably not connected",
               address.ToString().c_str());
    return false;
}

namespace NetworkModule
{
namespace
{
void RegisterNetworkManagerClass()
{
    // The base class must have its record before a derived class names it as parent. The two
    // functions below follow the same pattern.
    if (FindClassRecord(GlobalGameManager::kClassId) == nullptr)
        EnsureClassRegistered(GlobalGameManager::kClassId);
    RegisterClass(NetworkManager::kClassId, GlobalGameManager::kClassId, NetworkManager::GetClassStringStatic(),
                  sizeof(NetworkManager), &ProduceObjectOf<NetworkManager>, false);
}

void RegisterMasterServerInterfaceClass()
{
    if (FindClassRecord(GlobalGameManager::kClassId) == nullptr)
        EnsureClassRegistered(GlobalGameManager::kClassId);
    RegisterClass(MasterServerInterface::kClassId, GlobalGameManager::kClassId,
                  MasterServerInterface::GetClassStringStatic(), sizeof(MasterServerInterface),
                  &ProduceObjectOf<MasterServerInterface>, false);
}

void RegisterNetworkViewClass()
{
    // The scripting layer reports its remote-call methods from now on.
    SetRPCNameHook(&RegisterScriptRPC);
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(NetworkView::kClassId, Behaviour::kClassId, NetworkView::GetClassStringStatic(),
                  sizeof(NetworkView), &ProduceObjectOf<NetworkView>, false);
}
}

// Hands over one registration function per class ID, after the script types have been registered.
void RegisterClasses()
{
    RegisterScriptTypes();
    AddClassRegistration(NetworkManager::kClassId, &RegisterNetworkManagerClass);
    AddClassRegistration(NetworkView::kClassId, &RegisterNetworkViewClass);
    AddClassRegistration(MasterServerInterface::kClassId, &RegisterMasterServerInterfaceClass);
}

// Entry point of the module: it only adds RegisterClasses to the native registrars, and the
// classes are registered when that function is called.
void Register()
{
    AddNativeClassRegistrar(&RegisterClasses);
}
}
