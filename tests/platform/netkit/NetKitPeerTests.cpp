/*
 * Runs real NetKit peers against each other over loopback UDP and checks the packets each one
 * hands out. Connect only starts an attempt; its outcome arrives later as a packet whose first
 * byte is an ID, so tests poll Receive until a deadline. Both sides queue their own notices, and a
 * test must take them in order before it looks for data. The ports are chosen by the system, which
 * lets the tests run without a fixed free port.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <enet/enet.h>

#include "platform/netkit/NetKitPeer.h"

using namespace netkit;

namespace
{
// Waits for the next packet (the peers run on their own threads).
std::unique_ptr<Packet> NextPacket(Peer& peer, int timeoutMs = 30000)
{
    // The steady clock keeps the deadline right if the system time is changed. A null result means
    // that the time ran out.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (auto packet = peer.Receive())
            return packet;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

// Gives 0 when no packet came or it was empty, so a comparison with the expected ID fails instead
// of reading through null. The packet is consumed; tests that need its address or guid call
// NextPacket.
uint8_t NextID(Peer& peer, int timeoutMs = 30000)
{
    auto packet = NextPacket(peer, timeoutMs);
    return packet && !packet->data.empty() ? packet->data[0] : 0;
}

// A server and a client on loopback. Port 0 lets the system pick a free one, which is why the
// server's port is read back after Startup and only then used to connect.
struct NetKitPair : ::testing::Test
{
    Peer server;
    Peer client;
    uint16_t port = 0;

    void StartServer(unsigned connections = 4, const std::string& password = "")
    {
        ASSERT_EQ(server.Startup(connections, 0, "127.0.0.1"), STARTUP_OK) << "cannot open a UDP port on 127.0.0.1";
        server.SetIncomingPassword(password);
        port = server.GetListenPort();
        ASSERT_NE(port, 0);
        ASSERT_EQ(client.Startup(1, 0, "127.0.0.1"), STARTUP_OK);
    }
    // Takes the connection notice from both queues, so the next packet a test receives belongs to
    // its own action. It also means that neither queue may hold an older packet when this is
    // called.
    void ConnectClient(const std::string& password = "")
    {
        ASSERT_EQ(client.Connect("127.0.0.1", port, password), CONNECTION_ATTEMPT_STARTED);
        ASSERT_EQ(NextID(client), ID_CONNECTION_REQUEST_ACCEPTED);
        ASSERT_EQ(NextID(server), ID_NEW_INCOMING_CONNECTION);
    }
};
}

TEST_F(NetKitPair, ConnectsAndCarriesPacketsBothWays)
{
    StartServer();
    // Connects by hand instead of through ConnectClient, because the addresses and guids in the
    // two notices are needed below.
    ASSERT_EQ(client.Connect("127.0.0.1", port, ""), CONNECTION_ATTEMPT_STARTED);
    auto accepted = NextPacket(client);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->data[0], ID_CONNECTION_REQUEST_ACCEPTED);
    EXPECT_EQ(accepted->systemAddress, SystemAddress::Make("127.0.0.1", port));
    EXPECT_EQ(accepted->guid, server.GetMyGUID());
    auto incoming = NextPacket(server);
    ASSERT_TRUE(incoming);
    EXPECT_EQ(incoming->data[0], ID_NEW_INCOMING_CONNECTION);
    EXPECT_EQ(incoming->guid, client.GetMyGUID());
    EXPECT_EQ(incoming->systemAddress.port, client.GetListenPort());
    EXPECT_EQ(server.NumberOfConnections(), 1u);
    EXPECT_TRUE(client.IsConnected(accepted->systemAddress));
    EXPECT_EQ(server.GetSystemAddressFromGuid(client.GetMyGUID()), incoming->systemAddress);
    EXPECT_EQ(client.GetGuidFromSystemAddress(accepted->systemAddress), server.GetMyGUID());

    BitStream message;
    message.WriteUInt8(0x83);
    message.WriteInt32(1);
    ASSERT_TRUE(client.Send(message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, accepted->systemAddress, false));
    auto got = NextPacket(server);
    ASSERT_TRUE(got);
    // The integer travels in network byte order after the ID byte: 5 bytes, or 40 bits.
    EXPECT_EQ(got->data, std::vector<uint8_t>({0x83, 0, 0, 0, 1}));
    EXPECT_EQ(got->bitSize, 40u);

    // A broadcast skips the named system; sequenced sends arrive too on loopback.
    const uint8_t reply[] = {0x7f, 1, 2};
    // With the broadcast flag set, the address names the system to leave out; the unassigned
    // address leaves out none.
    EXPECT_TRUE(server.Send(reply, 3, HIGH_PRIORITY, UNRELIABLE_SEQUENCED, 1, UNASSIGNED_SYSTEM_ADDRESS, true));
    got = NextPacket(client);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->data, std::vector<uint8_t>({0x7f, 1, 2}));
    // Broadcasting to all but the only client still returns true, although nobody receives it.
    EXPECT_TRUE(server.Send(reply, 3, HIGH_PRIORITY, RELIABLE, 2, incoming->systemAddress, true));
    // Absence can only be shown by waiting, so this uses a short limit instead of the default of
    // 30 seconds.
    EXPECT_FALSE(NextPacket(client, 100));
    EXPECT_FALSE(server.Send(reply, 3, HIGH_PRIORITY, RELIABLE, 2, SystemAddress::Make("127.0.0.1", 9), false));

    // A repeated connect is reported twice, in the return value and as a queued packet.
    EXPECT_EQ(client.Connect("127.0.0.1", port, ""), CONNECTION_ALREADY_CONNECTED);
    EXPECT_EQ(NextID(client), ID_ALREADY_CONNECTED);
}

TEST_F(NetKitPair, PasswordIsProvedByChallenge)
{
    StartServer(4, "secret");
    EXPECT_TRUE(server.HasIncomingPassword());
    ConnectClient("secret");
}

TEST_F(NetKitPair, WrongOrMissingPasswordIsRefused)
{
    StartServer(4, "secret");
    // "Secret" differs from the real password only in case. The same client tries both, so a
    // refusal must leave it able to connect again.
    for (const char* password : {"Secret", ""})
    {
        ASSERT_EQ(client.Connect("127.0.0.1", port, password), CONNECTION_ATTEMPT_STARTED);
        EXPECT_EQ(NextID(client), ID_INVALID_PASSWORD) << password;
        // A refused client is not announced to the server's user.
        EXPECT_FALSE(NextPacket(server, 50)) << password;
        EXPECT_EQ(server.NumberOfConnections(), 0u);
    }
}

// A refusal whose packet is lost with the disconnect that follows it (the transport drops
// what arrives in the same pass as a disconnect) is still told by its reason, not as a failed
// attempt: a bare transport host refuses with the disconnect alone.
TEST(NetKitPeer, ARefusalCarriedOnlyByTheDisconnectKeepsItsReason)
{
    ASSERT_EQ(enet_initialize(), 0);
    for (const uint8_t reason : {uint8_t(ID_INVALID_PASSWORD), uint8_t(ID_NO_FREE_INCOMING_CONNECTIONS)})
    {
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = 0;
        ENetHost* host = enet_host_create(&address, 4, 0, 0, 0);
        ASSERT_NE(host, nullptr) << "cannot open a UDP port on 127.0.0.1";
        std::atomic<bool> stop{false};
        // This thread alone services the host while the client runs. The 5 ms limit on each call
        // lets it notice stop soon.
        std::thread server([&] {
            while (!stop)
            {
                ENetEvent event;
                // The reason travels as the data value of the disconnect; no packet is sent before
                // it.
                if (enet_host_service(host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                    enet_peer_disconnect(event.peer, reason);
            }
        });
        Peer client;
        ASSERT_EQ(client.Startup(1, 0, "127.0.0.1"), STARTUP_OK);
        ASSERT_EQ(client.Connect("127.0.0.1", host->address.port, ""), CONNECTION_ATTEMPT_STARTED);
        EXPECT_EQ(NextID(client), reason);
        client.Shutdown(0);
        // The thread must be stopped and joined before the host it uses is destroyed.
        stop = true;
        server.join();
        enet_host_destroy(host);
    }
}

TEST_F(NetKitPair, FullServerRefusesTheNextClient)
{
    // One connection is allowed and the first client takes it, so the second is told the server is
    // full instead of timing out.
    StartServer(1);
    ConnectClient();
    Peer second;
    ASSERT_EQ(second.Startup(1, 0, "127.0.0.1"), STARTUP_OK);
    ASSERT_EQ(second.Connect("127.0.0.1", port, ""), CONNECTION_ATTEMPT_STARTED);
    EXPECT_EQ(NextID(second), ID_NO_FREE_INCOMING_CONNECTIONS);
    EXPECT_EQ(server.NumberOfConnections(), 1u);
}

TEST_F(NetKitPair, DisconnectionIsNotifiedOnCloseAndShutdown)
{
    StartServer();
    ConnectClient();
    client.CloseConnection(SystemAddress::Make("127.0.0.1", port), true);
    EXPECT_EQ(NextID(server), ID_DISCONNECTION_NOTIFICATION);
    EXPECT_EQ(server.NumberOfConnections(), 0u);

    // Connecting again works only because the client's own CloseConnection puts no notice in its
    // own queue; ConnectClient would otherwise read that instead of the acceptance.
    ConnectClient();
    server.Shutdown(500);
    EXPECT_FALSE(server.IsActive());
    EXPECT_EQ(NextID(client), ID_DISCONNECTION_NOTIFICATION);
    EXPECT_EQ(client.NumberOfConnections(), 0u);
}

TEST(NetKitPeer, UnansweredConnectionFailsAfterItsAttempts)
{
    // A bound socket that never answers stands for a host without a server.
    Peer silent;
    ASSERT_EQ(silent.Startup(1, 0, "127.0.0.1"), STARTUP_OK);
    // The port is remembered and its owner shut down, so no server is there when the client
    // connects.
    uint16_t port = silent.GetListenPort();
    silent.Shutdown(0);

    Peer client;
    ASSERT_EQ(client.Startup(1, 0, "127.0.0.1"), STARTUP_OK);
    auto start = std::chrono::steady_clock::now();
    // Three attempts 40 ms apart take about 120 ms before the failure is reported. The check at
    // the end asks for at least 110, which leaves 10 ms for timer rounding.
    ASSERT_EQ(client.Connect("127.0.0.1", port, "", 3, 40), CONNECTION_ATTEMPT_STARTED);
    // While the first attempt is pending, a second one to the same address is refused by return
    // value.
    EXPECT_EQ(client.Connect("127.0.0.1", port, "", 3, 40), CONNECTION_ALREADY_CONNECTING);
    auto failed = NextPacket(client);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->data[0], ID_CONNECTION_ATTEMPT_FAILED);
    EXPECT_EQ(failed->systemAddress, SystemAddress::Make("127.0.0.1", port));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(110));
}

TEST(NetKitPeer, BadArgumentsAreRefused)
{
    Peer peer;
    // Before Startup, both connecting and sending are refused.
    EXPECT_EQ(peer.Connect("127.0.0.1", 1234, ""), CONNECTION_NOT_STARTED);
    const uint8_t byte = 1;
    EXPECT_FALSE(peer.Send(&byte, 1, HIGH_PRIORITY, RELIABLE, 0, UNASSIGNED_SYSTEM_ADDRESS, true));
    EXPECT_EQ(peer.Startup(0, 0), STARTUP_INVALID_ARGUMENT);
    EXPECT_EQ(peer.Startup(1, 0, "not a host name."), STARTUP_INVALID_ARGUMENT);
    ASSERT_EQ(peer.Startup(1, 0, "127.0.0.1"), STARTUP_OK);
    EXPECT_EQ(peer.Startup(1, 0), STARTUP_ALREADY_STARTED);
    EXPECT_EQ(peer.Connect("", 1234, ""), CONNECTION_INVALID_PARAMETER);
    EXPECT_EQ(peer.Connect("127.0.0.1", 0, ""), CONNECTION_INVALID_PARAMETER);
    EXPECT_FALSE(peer.Send(nullptr, 0, HIGH_PRIORITY, RELIABLE, 0, UNASSIGNED_SYSTEM_ADDRESS, true));
    EXPECT_EQ(peer.Receive(), nullptr);
    EXPECT_FALSE(SystemAddress::Make("", 1).IsAssigned());
    EXPECT_EQ(SystemAddress::Make("127.0.0.1", 80).ToString(), "127.0.0.1:80");
    EXPECT_EQ(SystemAddress::Make("127.0.0.1", 80).ToString(false), "127.0.0.1");
}

TEST(NetKitPeer, ConnectionReachesAServerThatStartsLater)
{
    // Borrows a free port number and releases it, so the server can open on that port later.
    Peer probe;
    ASSERT_EQ(probe.Startup(1, 0, "127.0.0.1"), STARTUP_OK) << "cannot open a UDP port on 127.0.0.1";
    uint16_t port = probe.GetListenPort();
    probe.Shutdown(0);

    Peer client;
    ASSERT_EQ(client.Startup(1, 0, "127.0.0.1"), STARTUP_OK);
    // Twelve attempts 500 ms apart keep trying for about 6 s. The server appears after 1.2 s, so
    // the first attempts go unanswered and a later one must succeed.
    ASSERT_EQ(client.Connect("127.0.0.1", port, "", 12, 500), CONNECTION_ATTEMPT_STARTED);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    Peer server;
    ASSERT_EQ(server.Startup(2, port, "127.0.0.1"), STARTUP_OK);
    EXPECT_EQ(NextID(client, 6000), ID_CONNECTION_REQUEST_ACCEPTED);
    EXPECT_EQ(NextID(server), ID_NEW_INCOMING_CONNECTION);
}
