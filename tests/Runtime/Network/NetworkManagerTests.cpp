// The network manager on two in-process peers over 127.0.0.1: the engine's handshake, the
// packet dispatch, the script messages and the logs, and hand-made packets from a bare kit peer.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/Logging.h"
#include "Runtime/Network/NetworkManager.h"
#include "platform/netkit/NetKitRPC.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/SceneClasses.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace NetworkManagerTests
{
// Starts the class system once for the whole run, ahead of the first test, so that the fixture can
// produce managers by class id.
class NetworkEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            NetworkModule::RegisterClasses();
        });
    }
};
::testing::Environment* const g_NetworkEnvironment = ::testing::AddGlobalTestEnvironment(new NetworkEnvironment);

// One list for the whole process. It keeps growing until someone clears it, so a test that waits
// for the same message twice has to clear it in between.
std::vector<std::string>& Messages()
{
    static std::vector<std::string> messages;
    return messages;
}

// Joins name and argument with a space, so a player's arrival is compared as "OnPlayerConnected
// 1".
void RecordMessage(const char* message, bool hasArgument, int argument)
{
    Messages().push_back(hasArgument ? std::string(message) + " " + std::to_string(argument) : message);
}

// Tells whether the exact string was broadcast at least once since the last clear; repeats are not
// noticed.
bool Has(const std::string& message)
{
    for (const std::string& m : Messages())
        if (m == message)
            return true;
    return false;
}

// Fixture for managers talking over real loopback sockets. It owns every manager from Make, gives
// them frames through the pump helpers, and offers bare kit peers for sending bytes that a manager
// would not send itself.
class NetworkManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Messages().clear();
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        NetworkManager::SetMessageObserver(&RecordMessage);
    }
    void TearDown() override
    {
        // Runs after the test body has returned, so bare peers declared there are closed before
        // the managers are destroyed.
        for (NetworkManager* manager : m_Made)
            DestroyObjectNoChecks(manager);
        NetworkManager::SetMessageObserver(nullptr);
        SetConsoleOutputHook(nullptr);
    }
    // Leaves the debug level at its default; a test that looks for a more detailed log line raises
    // it itself.
    NetworkManager* Make()
    {
        NetworkManager* manager =
            dynamic_cast<NetworkManager*>(ProduceObject(NetworkManager::kClassId, 0, 40, kCreateObjectDefault));
        m_Made.push_back(manager);
        return manager;
    }
    // Frames of every manager until the condition holds (the kit's threads deliver meanwhile).
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline)
        {
            for (NetworkManager* manager : m_Made)
                manager->UpdateNetworking();
            // Checked after every manager has had its frame, so the condition sees the result of a
            // whole round. It is not tried again once the deadline has passed.
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Succeeds on text that is already in the buffer, so clear the console first when the same
    // text may have been logged earlier.
    bool PumpUntilText(const std::string& text)
    {
        return PumpUntil([&] { return TestConsoleText().find(text) != std::string::npos; });
    }
    // Port 0 lets the system choose a free port, which callers read back with GetPort. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value.
    NetworkManager* StartServer()
    {
        NetworkManager* server = Make();
        EXPECT_EQ(server->InitializeServer(0, 8, "", "127.0.0.1"), 0) << "cannot open a UDP port on 127.0.0.1";
        EXPECT_TRUE(server->IsServer());
        EXPECT_NE(server->GetPort(), 0);
        return server;
    }
    // A bare kit peer connected to the server, to send hand-made packets.
    void ConnectRaw(netkit::Peer& raw, NetworkManager* server)
    {
        ASSERT_EQ(raw.Startup(1, 0, "127.0.0.1"), netkit::STARTUP_OK);
        ASSERT_EQ(raw.Connect("127.0.0.1", server->GetPort(), ""), netkit::CONNECTION_ATTEMPT_STARTED);
        std::unique_ptr<netkit::Packet> packet;
        // The server needs frames while the bare peer waits for its answer, hence the pump. The
        // assignment inside the condition keeps the packet for the check below.
        ASSERT_TRUE(PumpUntil([&] { return (packet = raw.Receive()) != nullptr; }));
        // This is the kit's connection alone. The server does not count the peer as a player until
        // it sends its init request (0x83).
        ASSERT_EQ(packet->data[0], netkit::ID_CONNECTION_REQUEST_ACCEPTED);
    }
    void SendRaw(netkit::Peer& raw, uint16_t port, const std::vector<uint8_t>& bytes)
    {
        // Reliable and ordered on one channel, so packets are handled in the order they were sent.
        // DebugLevelSilencesNetworkErrorsOnly relies on this.
        ASSERT_TRUE(raw.Send(bytes.data(), bytes.size(), netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0,
                             netkit::SystemAddress::Make("127.0.0.1", port), false));
    }
    std::vector<NetworkManager*> m_Made;
};

// Follows the full join of two clients: the server assigns player indices and view ID batches, and
// both ends must agree on who owns which ids.
TEST_F(NetworkManagerTest, ClientJoinsWithPlayerIndexAndViewIDBatches)
{
    NetworkManager* server = StartServer();
    EXPECT_TRUE(Has("OnServerInitialized 0"));
    NetworkManager* client = Make();
    client->SetDebugLevel(2);
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetPort(), ""), 0);
    // The two ends finish the join in different frames, so both conditions are awaited before
    // either side is inspected.
    ASSERT_TRUE(PumpUntil([&] { return client->IsClient() && server->GetPlayerCount() == 1; }));
    EXPECT_TRUE(Has("OnConnectedToServer"));
    EXPECT_TRUE(Has("OnPlayerConnected 1"));
    EXPECT_EQ(client->GetOwnPlayerIndex(), 1);
    EXPECT_EQ(client->GetPlayerCount(), 1);
    // The client's player list holds the server, whose index is 0, and not the client itself.
    EXPECT_EQ(client->GetPlayers()[0].playerIndex, 0);
    EXPECT_EQ(client->GetServerAddress().port, server->GetPort());
    EXPECT_EQ(client->GetSendGroups(), 0xFFFFFFFFu);
    // With batch size 50 and a minimum of 100 free ids: batches 0 and 1.
    const NetworkViewIDAllocator& ids = client->GetViewIDAllocator();
    EXPECT_EQ(ids.GetReceivedBatches(), std::vector<int32_t>({0, 1}));
    EXPECT_EQ(ids.GetServerPlayer(), 0);
    EXPECT_EQ(ids.GetOwnPlayer(), 1);
    // The batch is the id divided by the batch size: 60 / 50 = 1, one of the two batches given to
    // player 1.
    EXPECT_TRUE(client->WasViewIDAllocatedByMe(NetworkViewID::MakeAllocatedID(60)));
    EXPECT_EQ(server->GetViewIDOwner(NetworkViewID::MakeAllocatedID(60)), 1);
    EXPECT_NE(TestConsoleText().find("Set player ID to 1"), std::string::npos);

    PlayerEntry row = server->GetPlayers()[0];
    EXPECT_EQ(row.playerIndex, 1);
    // The init index counts joined clients from 0, while player indices start at 1 because 0 is
    // the server's.
    EXPECT_EQ(row.initIndex, 0);
    EXPECT_FALSE(row.relayed);
    EXPECT_EQ(row.guid, client->GetPeer().GetMyGUID().ToString());
    EXPECT_TRUE(server->IsReceivingEnabled(row.address, 33));
    EXPECT_EQ(server->GetPlayerIDForAddress(row.address), 1);
    EXPECT_EQ(server->GetPlayerAddress(1), row.address);

    // A second client gets the next index and batches 2 and 3.
    NetworkManager* second = Make();
    ASSERT_EQ(second->Connect("127.0.0.1", server->GetPort(), ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return second->IsClient(); }));
    EXPECT_EQ(second->GetOwnPlayerIndex(), 2);
    EXPECT_EQ(second->GetViewIDAllocator().GetReceivedBatches(), std::vector<int32_t>({2, 3}));
    // 120 / 50 = 2 falls in the second client's batches. 200 / 50 = 4 was not granted to anyone,
    // so the owner is reported as -1.
    EXPECT_EQ(server->GetViewIDOwner(NetworkViewID::MakeAllocatedID(120)), 2);
    EXPECT_EQ(server->GetViewIDOwner(NetworkViewID::MakeAllocatedID(200)), -1);
    EXPECT_EQ(server->GetPlayers()[1].initIndex, 1);
}

// Covers the ways a batch moves after the join: an explicit request, a request made by running low
// on ids, and two calls that must leave the client's batches alone.
TEST_F(NetworkManagerTest, ViewIDBatchesAreGrantedOnRequestOnlyByTheServer)
{
    NetworkManager* server = StartServer();
    server->SetDebugLevel(2);
    NetworkManager* client = Make();
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetPort(), ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return client->IsClient() && server->GetPlayerCount() == 1; }));
    ASSERT_EQ(client->GetViewIDAllocator().GetReceivedBatches(), std::vector<int32_t>({0, 1}));

    // The server records the new batch as the client's and answers with its index.
    EXPECT_FALSE(server->RequestViewIDBatch());
    ASSERT_TRUE(client->RequestViewIDBatch());
    // The counter goes up when the request is sent and comes down when the batch arrives, so it
    // must be read before the next pump.
    EXPECT_EQ(client->GetViewIDAllocator().GetPendingBatchRequests(), 1);
    ASSERT_TRUE(PumpUntil([&] { return client->GetViewIDAllocator().GetReceivedBatches().size() == 3; }));
    EXPECT_EQ(client->GetViewIDAllocator().GetReceivedBatches()[2], 2);
    EXPECT_EQ(client->GetViewIDAllocator().GetPendingBatchRequests(), 0);
    // Id 107 lies in batch 2 (107 / 50 = 2), the one just granted, and both ends must name the
    // client as its owner.
    EXPECT_EQ(server->GetViewIDOwner(NetworkViewID::MakeAllocatedID(2 * 50 + 7)), 1);
    EXPECT_TRUE(client->WasViewIDAllocatedByMe(NetworkViewID::MakeAllocatedID(2 * 50 + 7)));
    EXPECT_NE(TestConsoleText().find("Sent batch 2 of size 50 to 1"), std::string::npos);

    // Handing out ids asks for one more batch once fewer than 100 are free (two batches of
    // 50 less id 0, then 49 of batch 2: 148 free).
    for (int n = 0; n < 49; ++n)
        ASSERT_FALSE(client->AllocateViewID().IsUnassigned());
    EXPECT_EQ(client->GetViewIDAllocator().GetPendingBatchRequests(), 0);
    // The first 49 allocations ask for nothing; this one brings the request. The id is handed out
    // at once, without waiting for the new batch.
    EXPECT_FALSE(client->AllocateViewID().IsUnassigned());
    EXPECT_EQ(client->GetViewIDAllocator().GetPendingBatchRequests(), 1);
    ASSERT_TRUE(PumpUntil([&] { return client->GetViewIDAllocator().GetReceivedBatches().size() == 4; }));

    // A client grants nothing, and a batch index cut short changes nothing.
    const netkit::SystemAddress clientAddress = server->GetPlayers()[0].address;
    // The request goes the wrong way round here, from server to client. The client has to refuse
    // it with a log line.
    ASSERT_TRUE(netkit::RPCRegistry::Call(server->GetPeer(), "__RPCRequestViewIDBatch", nullptr, 0,
                                          netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, clientAddress, false,
                                          nullptr));
    ASSERT_TRUE(PumpUntilText("Failed to send RPC batch to because he is not in the player list!"));
    const uint8_t shortIndex[2] = {0, 9};
    // The length is given in bits: 16 is the two bytes of shortIndex, half of a 32-bit batch
    // index.
    ASSERT_TRUE(netkit::RPCRegistry::Call(server->GetPeer(), "__RPCReceiveViewIDBatch", shortIndex, 16,
                                          netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, clientAddress, false,
                                          nullptr));
    ASSERT_TRUE(PumpUntilText("Failed receiving RPC batch index"));
    EXPECT_EQ(client->GetViewIDAllocator().GetReceivedBatches().size(), 4u);
}

TEST_F(NetworkManagerTest, BatchSizeZeroGrantsOneBatch)
{
    NetworkManager* server = StartServer();
    // Has to happen before the client connects, because the init message carries the server's
    // batch size. Batches of size 0 add no free ids, so granting until 100 are free would have no
    // end; one batch is sent instead.
    server->GetViewIDAllocator().Reset(0, 100, 0, 0);
    NetworkManager* client = Make();
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetPort(), ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return client->IsClient(); }));
    EXPECT_EQ(client->GetViewIDAllocator().GetReceivedBatches().size(), 1u);
    EXPECT_EQ(client->GetViewIDAllocator().GetBatchSize(), 0u);
}

// Checks both directions of leaving: a client that disconnects itself, then a server that goes
// away under a connected client.
TEST_F(NetworkManagerTest, DisconnectsAreReported)
{
    NetworkManager* server = StartServer();
    NetworkManager* client = Make();
    client->SetDebugLevel(1);
    server->SetDebugLevel(1);
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetPort(), ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return client->IsClient(); }));
    client->Disconnect(200, true);
    // The side that disconnects reports it within the call, so no pump is needed. The server
    // learns of it over the network and is awaited below.
    EXPECT_TRUE(Has("OnDisconnectedFromServer 19"));
    EXPECT_EQ(client->GetPeerType(), 0);
    EXPECT_EQ(client->GetOwnPlayerIndex(), -1);
    ASSERT_TRUE(PumpUntil([&] { return Has("OnPlayerDisconnected 1"); }));
    EXPECT_EQ(server->GetPlayerCount(), 0);
    EXPECT_NE(TestConsoleText().find("A client has disconnected from this server. Player ID 1"), std::string::npos);

    // The server going away reaches a connected client as 19.
    NetworkManager* other = Make();
    ASSERT_EQ(other->Connect("127.0.0.1", server->GetPort(), ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return other->IsClient(); }));
    // The first client's index 1 is not handed out again after it has left.
    EXPECT_EQ(other->GetOwnPlayerIndex(), 2);
    // The first client already broadcast "OnDisconnectedFromServer 19". Without the clear, the
    // check below would pass on that old entry.
    Messages().clear();
    server->Disconnect(300, true);
    ASSERT_TRUE(PumpUntil([&] { return other->GetPeerType() == 0; }));
    EXPECT_TRUE(Has("OnDisconnectedFromServer 19"));
    EXPECT_NE(TestConsoleText().find("The server has disconnected from the client."), std::string::npos);
}

TEST_F(NetworkManagerTest, FailedConnectionsBroadcastTheKitIdentifier)
{
    NetworkManager* server = Make();
    ASSERT_EQ(server->InitializeServer(0, 8, "pw", "127.0.0.1"), 0);
    EXPECT_TRUE(server->IsPasswordProtected());
    NetworkManager* client = Make();
    // Returns 0 although the password is wrong: the call merely starts the attempt, and the
    // refusal arrives later as a broadcast.
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetPort(), "wrong"), 0);
    ASSERT_TRUE(PumpUntil([&] { return Has("OnFailedToConnect 23"); }));
    EXPECT_NE(TestConsoleText().find("The remote system is using a password and has refused our connection"),
              std::string::npos);
    EXPECT_EQ(server->GetPlayerCount(), 0);
    // The same manager may try again right after a refusal, with no disconnect in between.
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetPort(), "pw"), 0);
    ASSERT_TRUE(PumpUntil([&] { return client->IsClient(); }));
}

// Sends odd packets from a connected peer that is not yet a player, and expects a log line for
// each. Then it completes a valid init by hand and compares the server's reply byte for byte.
TEST_F(NetworkManagerTest, UnhandledAndMalformedPacketsAreReported)
{
    NetworkManager* server = StartServer();
    netkit::Peer raw;
    ConnectRaw(raw, server);
    uint16_t port = server->GetPort();
    struct Row
    {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    // Identifiers are logged in decimal, so 0x84 is looked for as 132. A packet that starts with
    // 27 needs eight stamp bytes before its inner message; with four bytes after the 27 it is
    // reported as message 27 itself.
    const Row rows[] = {
        {{0x84, 0, 0}, "Unhandled message 132 from 127.0.0.1:"},
        {{0x85}, "Unhandled message 133 from"},
        {{0x86, 1}, "Unhandled message 134 from"},
        {{0x87, 0, 0, 0, 0, 0, 0, 0x7f}, "Unhandled message 135 from"},  // no proxy in use
        {{0x88, 0, 0, 0, 1, 0, 5}, "Unhandled message 136 from"},
        {{27, 1, 2, 3, 0x7f}, "Unhandled message 27 from"},               // time stamp too short
        {{0x7f, 0x00, 0x04}, "Received state update for view id' SceneID: 1 Level Prefix: 0' but the NetworkView "
                             "doesn't exist"},
        {{27, 0, 0, 0, 0, 0, 0, 0, 9, 0x80, 0x7A, 0x03},
         "Received state update for view id' AllocatedID: 1000' but the NetworkView doesn't exist"},
        {{0x99}, "Unhandled message 153 from"},
    };
    for (const Row& row : rows)
    {
        // Many of the expected texts begin alike, so each row starts with an empty console and has
        // to produce its own line.
        TestConsoleText().clear();
        SendRaw(raw, port, row.bytes);
        EXPECT_TRUE(PumpUntilText(row.text)) << row.text << "\n" << TestConsoleText();
    }
    // However many packets it has sent, the peer has not become a player, as none of them was an
    // init request.
    EXPECT_EQ(server->GetPlayerCount(), 0);

    // The client's protocol version is logged and compared with nothing.
    server->SetDebugLevel(2);
    TestConsoleText().clear();
    // Claims protocol version 2, whereas a client manager sends 1. The server must accept the peer
    // all the same.
    SendRaw(raw, port, {0x83, 0, 0, 0, 2});
    ASSERT_TRUE(PumpUntil([&] { return server->GetPlayerCount() == 1; }));
    EXPECT_NE(TestConsoleText().find("Network protocol version 2 connected"), std::string::npos) << TestConsoleText();
    std::unique_ptr<netkit::Packet> init;
    ASSERT_TRUE(PumpUntil([&] { return (init = raw.Receive()) != nullptr; }));
    // [0x81][1][server 0][client 1][batch size 50][count 2][0][1]
    EXPECT_EQ(init->data, std::vector<uint8_t>({0x81, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 2,
                                                0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(NetworkManagerTest, DebugLevelSilencesNetworkErrorsOnly)
{
    NetworkManager* server = StartServer();
    server->SetDebugLevel(-1);
    netkit::Peer raw;
    ConnectRaw(raw, server);
    // Sent before the 26 on purpose. As order is kept, seeing the line for 26 proves that 0x99 was
    // already handled, so the absence of "Unhandled message" is real silence and not a late
    // packet.
    SendRaw(raw, server->GetPort(), {0x99});
    SendRaw(raw, server->GetPort(), {26});
    ASSERT_TRUE(PumpUntilText("A packet has been tampered with in transit."));
    EXPECT_EQ(TestConsoleText().find("Unhandled message"), std::string::npos);
}

TEST_F(NetworkManagerTest, MalformedPlayerInitChangesNothing)
{
    // A bare kit server answers the client's init request with hand-made messages.
    netkit::Peer raw;
    ASSERT_EQ(raw.Startup(4, 0, "127.0.0.1"), netkit::STARTUP_OK);
    NetworkManager* client = Make();
    ASSERT_EQ(client->Connect("127.0.0.1", raw.GetListenPort(), ""), 0);
    std::unique_ptr<netkit::Packet> packet;
    // Other packets, such as the connection notice, reach the peer too, so the loop drops them
    // until the init request comes. Receive gives null when nothing is waiting, hence the test of
    // the pointer first.
    ASSERT_TRUE(PumpUntil([&] {
        packet = raw.Receive();
        return packet && packet->data[0] == 0x83;
    }));
    EXPECT_EQ(packet->data, std::vector<uint8_t>({0x83, 0, 0, 0, 1}));
    netkit::SystemAddress to = packet->systemAddress;
    // Count 1000 batches with two present.
    std::vector<uint8_t> bad = {0x81, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 50, 0, 0, 3, 0xE8,
                                0, 0, 0, 4, 0, 0, 0, 5};
    ASSERT_TRUE(raw.Send(bad.data(), bad.size(), netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, to, false));
    ASSERT_TRUE(PumpUntilText("Malformed player initialization"));
    // The player index and batch size in front of the false count were readable, but nothing of
    // the message may be applied.
    EXPECT_FALSE(client->IsClient());
    EXPECT_TRUE(client->GetViewIDAllocator().GetReceivedBatches().empty());
    EXPECT_FALSE(Has("OnConnectedToServer"));

    bad[22] = 0;
    bad[23] = 0;
    bad[24] = 2;
    std::vector<uint8_t> good = {0x81, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 50, 0, 0, 0, 2,
                                 0, 0, 0, 4, 0, 0, 0, 5};
    // Goes over the same connection: a rejected init does not end the join, and a correct one is
    // still accepted afterwards.
    ASSERT_TRUE(raw.Send(good.data(), good.size(), netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, to, false));
    ASSERT_TRUE(PumpUntil([&] { return client->IsClient(); }));
    EXPECT_EQ(client->GetOwnPlayerIndex(), 3);
    EXPECT_EQ(client->GetViewIDAllocator().GetReceivedBatches(), std::vector<int32_t>({4, 5}));
    EXPECT_TRUE(Has("OnConnectedToServer"));
}

// A send round needs at least one player and enough time since the last one. The last send time
// makes both visible from outside.
TEST_F(NetworkManagerTest, SendRoundsWaitForPlayersAndTheSendRate)
{
    NetworkManager* server = StartServer();
    server->UpdateNetworking();
    // With no players the frame does no send round, so the time keeps its starting value of -1.
    EXPECT_EQ(server->GetLastSendTime(), -1.0);
    NetworkManager* client = Make();
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetPort(), ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return client->IsClient(); }));
    ASSERT_TRUE(PumpUntil([&] { return server->GetLastSendTime() > 0; }));
    double first = server->GetLastSendTime();
    ASSERT_TRUE(PumpUntil([&] { return server->GetLastSendTime() != first; }));
    // At 15 rounds a second, two rounds in a row lie at least 1/15 s, about 0.067 s, apart.
    EXPECT_GE(server->GetLastSendTime() - first, 1.0 / 15.0);
}
}

namespace NetworkManagerTests
{
// A bare kit peer stands in for the proxy: the relayed client's init request carries the connect password.
TEST_F(NetworkManagerTest, RelayedClientInitCarriesTheConnectPassword)
{
    netkit::Peer proxy;
    ASSERT_EQ(proxy.Startup(4, 0, "127.0.0.1"), netkit::STARTUP_OK);
    // Nothing has to listen at this address. It is the target the client names to the proxy, and
    // the test checks just how it is packed.
    const netkit::SystemAddress server = netkit::SystemAddress::Make("127.0.0.1", 7001);
    for (const std::string password : {"", "secret"})
    {
        NetworkManager* client = Make();
        client->SetUseProxy(true);
        client->SetProxyAddress(netkit::SystemAddress::Make("127.0.0.1", proxy.GetListenPort()));
        ASSERT_EQ(client->Connect("127.0.0.1", server.port, password), 0);
        std::unique_ptr<netkit::Packet> packet;
        ASSERT_TRUE(PumpUntil([&] {
            // Packets that come before the init request are read and dropped here.
            packet = proxy.Receive();
            return packet && packet->data[0] == kNetMsgProxyClientInit;
        }));
        // Built with a BitStream and not as a byte list, because after the password bit the fields
        // no longer start on byte boundaries.
        netkit::BitStream expected;
        expected.WriteUInt8(kNetMsgProxyClientInit);
        // The address travels with its bits inverted: the bytes 127, 0, 0 and 1 become 128, 255,
        // 255 and 254.
        const uint32_t inverted = ~server.binaryAddress;
        expected.WriteBytes(&inverted, 4);
        expected.WriteUInt16(server.port);
        expected.WriteBit(!password.empty());
        if (!password.empty())
        {
            // A password is sent as a 64-bit length and then its characters, so "secret" gives 6
            // and six bytes. An empty one is the cleared bit alone, with no length after it.
            expected.WriteUInt64(password.size());
            expected.WriteBytes(password.data(), password.size());
        }
        expected.WriteBit(false); // no NAT
        expected.WriteInt32(1);
        EXPECT_EQ(packet->data, std::vector<uint8_t>(expected.GetData(), expected.GetData() + expected.GetNumberOfBytesUsed()))
            << "password '" << password << "'";
    }
}

// The proxy is known by its address, whether or not proxy use is on.
TEST_F(NetworkManagerTest, MessagesFromTheProxyAddressAreTheProxys)
{
    netkit::Peer proxy;
    ASSERT_EQ(proxy.Startup(4, 0, "127.0.0.1"), netkit::STARTUP_OK);
    proxy.SetIncomingPassword("right");
    NetworkManager* client = Make();
    client->SetDebugLevel(1);
    client->SetProxyAddress(netkit::SystemAddress::Make("127.0.0.1", proxy.GetListenPort()));
    // Proxy use must be off for this test to mean anything: the sender's address alone has to make
    // the messages the proxy's.
    ASSERT_FALSE(client->IsUsingProxy());
    ASSERT_EQ(client->Connect("127.0.0.1", proxy.GetListenPort(), "wrong"), 0);
    // The refusal is broadcast like a server's; the log text is what names the proxy.
    ASSERT_TRUE(PumpUntil([&] { return Has("OnFailedToConnect 23"); }));
    EXPECT_NE(TestConsoleText().find("The proxy server is using a password and has refused our connection"),
              std::string::npos)
        << TestConsoleText();

    // Joined as a client, the proxy going away is reported as the proxy's loss; the client stays one.
    Messages().clear();
    ASSERT_EQ(client->Connect("127.0.0.1", proxy.GetListenPort(), "right"), 0);
    std::unique_ptr<netkit::Packet> packet;
    ASSERT_TRUE(PumpUntil([&] {
        packet = proxy.Receive();
        return packet && packet->data[0] == kNetMsgClientInit;
    }));
    // A smallest valid init: own player index 1, batch size 50, and one batch with index 0.
    const std::vector<uint8_t> init = {0x81, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 0};
    ASSERT_TRUE(proxy.Send(init.data(), init.size(), netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0,
                           packet->systemAddress, false));
    ASSERT_TRUE(PumpUntil([&] { return client->IsClient(); }));
    proxy.CloseConnection(packet->systemAddress, true);
    ASSERT_TRUE(PumpUntil([&] { return Has("OnDisconnectedFromServer 19"); }));
    EXPECT_NE(TestConsoleText().find("Lost connection to proxy server at 127.0.0.1:"), std::string::npos)
        << TestConsoleText();
    // The wording used for a lost server must be absent, since the broadcast 19 is the same in
    // both cases and cannot tell them apart.
    EXPECT_EQ(TestConsoleText().find("The server has disconnected from the client."), std::string::npos);
    // Unlike the loss of a server, which sets the peer type back to 0, the loss of the proxy
    // leaves the role as it was.
    EXPECT_TRUE(client->IsClient());
}
}
