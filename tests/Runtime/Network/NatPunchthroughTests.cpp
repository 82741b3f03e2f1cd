// NAT punch-through and the proxy from the client's side: the kit's punch-through client, the
// network manager's handling of the facilitator's answers and the NAT pong wait, an in-process
// facilitator (a bare kit peer) introducing a client to a server, and the proxy address resolution.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/SceneClasses.h"
#include "base/Logging.h"
#include "platform/netkit/NetKitNatPunchthrough.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace NatPunchthroughTests
{
// googletest runs this set-up once, before the first test. Make depends on it: ProduceObject is
// asked for NetworkManager by class id, so the class has to be registered by then.
class NatEnvironment : public ::testing::Environment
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
::testing::Environment* const g_NatEnvironment = ::testing::AddGlobalTestEnvironment(new NatEnvironment);

// The list lives in a function-local static, so it is built on first use and outlives every test.
// RecordMessage appends to it, CountOf reads it, and NatTest::SetUp empties it.
std::vector<std::string>& Messages()
{
    static std::vector<std::string> messages;
    return messages;
}

// Flattens a broadcast into one comparable string: "OnFailedToConnect" with argument 69 becomes
// "OnFailedToConnect 69", and a message without an argument stays the bare name.
void RecordMessage(const char* message, bool hasArgument, int argument)
{
    Messages().push_back(hasArgument ? std::string(message) + " " + std::to_string(argument) : message);
}

// Counts whole-string matches, so a message broadcast twice gives 2. That is what lets a test
// prove that something happened exactly once.
int CountOf(const std::string& message)
{
    int count = 0;
    for (const std::string& m : Messages())
        count += m == message ? 1 : 0;
    return count;
}

// Seconds that FakeClock returns. The fixture does not reset the value, so a test that installs
// the clock must set it first.
double g_FakeSeconds = 0;
double FakeClock()
{
    return g_FakeSeconds;
}

// Copies the used bytes out of the stream. A trailing lone bit takes up a whole byte: a meeting is
// 1 + 8 + 4 + 2 bytes and one bit, so 16 bytes come out.
std::vector<uint8_t> Bytes(const netkit::BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// The facilitator's meeting message as the kit's punch-through client reads it.
std::vector<uint8_t> Meeting(uint64_t other, const netkit::SystemAddress& at, bool asker)
{
    netkit::BitStream out;
    out.WriteUInt8(netkit::ID_NAT_CONNECT_AT);
    out.WriteUInt64(other);
    out.WriteUInt32(at.binaryAddress);
    out.WriteUInt16(at.port);
    // The last bit tells the receiver whether it asked for the meeting. It ends up as the byte 1
    // or 0 in a success message and as the top bit (0x80 or 0x00) in a failure message.
    out.WriteBit(asker);
    return Bytes(out);
}

// [identifier][uint64 GUID], as the facilitator sends 0x45 and 0x47.
std::vector<uint8_t> GuidMessage(uint8_t id, uint64_t guid)
{
    netkit::BitStream out;
    out.WriteUInt8(id);
    out.WriteUInt64(guid);
    return Bytes(out);
}

// Fixture that owns the managers a test makes and puts back the process-wide state they share: the
// message observer, the clock, the default proxy host and the console hook.
class NatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Messages().clear();
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        // Installed before a test can make a manager, so that broadcasts from its very first call
        // are recorded.
        NetworkManager::SetMessageObserver(&RecordMessage);
    }
    void TearDown() override
    {
        // The managers go while the observer and the console hook are still in place. Anything
        // they report on the way out lands in buffers that the next SetUp clears. Kit peers local
        // to a test body are already gone by now.
        for (NetworkManager* manager : m_Made)
            DestroyObjectNoChecks(manager);
        NetworkManager::SetMessageObserver(nullptr);
        // The clock and the proxy host are static settings. Left alone, a fake clock standing
        // still would carry over into the next test.
        NetworkManager::SetClock(nullptr);
        NetworkManager::SetDefaultProxyHost("");
        SetConsoleOutputHook(nullptr);
    }
    NetworkManager* Make()
    {
        NetworkManager* manager =
            dynamic_cast<NetworkManager*>(ProduceObject(NetworkManager::kClassId, 0, 40, kCreateObjectDefault));
        // Informational lines need a level of at least 0 to be written (at -1 the accepted
        // punch-through is not logged), and many tests here look for such lines.
        manager->SetDebugLevel(1);
        // Being in this list is what gets a manager its frames from PumpUntil and its destruction
        // in TearDown.
        m_Made.push_back(manager);
        return manager;
    }
    // Runs rounds of one frame per manager, then the condition, then a short sleep. It returns
    // true as soon as the condition holds and false once the timeout has passed. The condition is
    // called once a round and may do work of its own, such as serving the facilitator.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000)
    {
        // Real time, independent of NetworkManager::SetClock, so the timeout still works when a
        // fake clock is installed.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline)
        {
            for (NetworkManager* manager : m_Made)
                manager->UpdateNetworking();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Searches everything captured since the last clear, and a part of a line is enough. A check
    // that some text is absent therefore means little unless the console was cleared beforehand.
    bool Logged(const std::string& text) const { return TestConsoleText().find(text) != std::string::npos; }
    // Hands the packet straight to HandlePacket with no socket in between. The sender's address
    // and GUID can thus be made up, and the effects can be checked as soon as the call returns.
    static void Deliver(NetworkManager& manager, const std::vector<uint8_t>& bytes, const netkit::SystemAddress& from,
                        uint64_t guid = 0)
    {
        netkit::Packet packet;
        packet.data = bytes;
        packet.systemAddress = from;
        packet.guid.g = guid;
        manager.HandlePacket(packet);
    }
    std::vector<NetworkManager*> m_Made;
};

// Feeds hand-made packets to the punch-through client, which rewrites them in place. A meeting
// becomes a success or failure message that appears to come from the met peer instead of the
// facilitator.
TEST_F(NatTest, PunchthroughClientTurnsMeetingsIntoResults)
{
    const netkit::SystemAddress facilitator = netkit::SystemAddress::Make("127.0.0.1", 50005);
    const netkit::SystemAddress target = netkit::SystemAddress::Make("127.0.0.2", 4000);
    netkit::SystemAddress nowhere = target;
    nowhere.port = 0;
    struct Row
    {
        std::vector<uint8_t> in;
        // What OnReceive returns: true when the packet is to be handled further, false when the
        // client has swallowed it.
        bool passed;
        std::vector<uint8_t> out; // the packet handed on (empty: as it came)
        netkit::SystemAddress from;
    };
    // Three bytes follow the identifier where the GUID alone needs eight, so the meeting cannot be
    // read and is swallowed.
    const std::vector<uint8_t> cut = {netkit::ID_NAT_CONNECT_AT, 1, 2, 3};
    // An answer that is not a meeting must come through with both its data and its sender
    // unchanged.
    const std::vector<uint8_t> other = GuidMessage(netkit::ID_NAT_TARGET_NOT_CONNECTED, 9);
    const Row rows[] = {
        {Meeting(77, target, true), true, {netkit::ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1}, target},
        {Meeting(77, target, false), true, {netkit::ID_NAT_PUNCHTHROUGH_SUCCEEDED, 0}, target},
        // No one is reached at port 0: the attempt failed, and the bit says who started it.
        {Meeting(77, nowhere, true), true, {netkit::ID_NAT_PUNCHTHROUGH_FAILED, 0x80}, nowhere},
        {Meeting(77, nowhere, false), true, {netkit::ID_NAT_PUNCHTHROUGH_FAILED, 0x00}, nowhere},
        {cut, false, {}, facilitator},
        {other, true, other, facilitator},
    };
    // The peer is attached but not started; turning a meeting into a result needs no open socket.
    netkit::Peer peer;
    netkit::NatPunchthroughClient client;
    client.Attach(&peer);
    for (const Row& row : rows)
    {
        netkit::Packet packet;
        packet.data = row.in;
        packet.systemAddress = facilitator;
        EXPECT_EQ(client.OnReceive(packet), row.passed);
        if (!row.passed)
            continue;
        EXPECT_EQ(packet.data, row.out);
        EXPECT_EQ(packet.systemAddress, row.from);
        // The GUID is taken from the meeting, where it is 77. The row that passes through
        // unchanged carries none in its packet to compare.
        if (row.in[0] == netkit::ID_NAT_CONNECT_AT)
        {
            EXPECT_EQ(packet.guid.g, 77u);
        }
    }
    // Detached, it leaves every packet alone; nor can it ask anything.
    client.Detach();
    netkit::Packet packet;
    packet.data = Meeting(77, target, true);
    EXPECT_TRUE(client.OnReceive(packet));
    EXPECT_EQ(packet.data, Meeting(77, target, true));
    netkit::GUID guid;
    guid.g = 77;
    EXPECT_FALSE(client.OpenNAT(guid, facilitator));
}

// Checks the log line and the broadcast for each facilitator answer at two debug levels. The
// broadcast argument is the message identifier in decimal: 0x45 gives 69, 0x47 gives 71 and 0x49
// gives 73.
TEST_F(NatTest, FacilitatorAnswersAreReportedAndFailuresBroadcast)
{
    NetworkManager* manager = Make();
    const netkit::SystemAddress facilitator = netkit::SystemAddress::Make("127.0.0.1", 50005);
    struct Row
    {
        std::vector<uint8_t> bytes;
        std::string text;
        const char* broadcast; // nullptr: none
        bool error = true;     // errors are reported whatever the debug level
    };
    // For 0x49 the top bit of the second byte marks an attempt this side started, and just that
    // case is broadcast. If the byte is absent, the message is treated like a cleared bit.
    const Row rows[] = {
        {GuidMessage(0x45, 77), "NAT target 77 not connected to NAT facilitator 127.0.0.1:50005",
         "OnFailedToConnect 69"},
        {GuidMessage(0x47, 77), "Connection to target 77 lost", "OnFailedToConnect 71"},
        // Cut: no GUID to name.
        {{0x45}, "NAT target " + netkit::UNASSIGNED_GUID.ToString() + " not connected", "OnFailedToConnect 69"},
        {{0x49, 0x80}, "Initiating NAT punchthrough attempt to target 88 failed", "OnFailedToConnect 73"},
        {{0x49, 0x00}, "Receiving NAT punchthrough attempt from target 88 failed", nullptr},
        {{0x49}, "Receiving NAT punchthrough attempt from target 88 failed", nullptr},
        {{0x4a, 0}, "Successfully accepted NAT punchthrough connection from 127.0.0.1:50005", nullptr, false},
    };
    // Level -1 hides the informational row but not the errors, and the broadcasts are the same at
    // both levels.
    for (const int level : {1, -1})
        for (const Row& row : rows)
        {
            manager->SetDebugLevel(level);
            Messages().clear();
            TestConsoleText().clear();
            // The sender's GUID is 88 while the GUID in the message body is 77. The expected texts
            // thus show which one is named: 0x45 and 0x47 use the body, 0x49 uses the sender.
            Deliver(*manager, row.bytes, facilitator, 88);
            EXPECT_EQ(Logged(row.text), level >= 0 || row.error)
                << row.text << " at debug level " << level << "\n" << TestConsoleText();
            EXPECT_FALSE(Logged("Unhandled message")) << TestConsoleText();
            if (row.broadcast)
                EXPECT_EQ(CountOf(row.broadcast), 1) << row.text;
            else
                EXPECT_TRUE(Messages().empty()) << row.text;
        }
    // The loop ends at level -1, where an unhandled message would not be logged and the checks
    // below would fail.
    manager->SetDebugLevel(1);
    // The facilitator's other answers and the client's own request are not for the manager.
    for (uint8_t id : {0x44, 0x46, 0x48})
    {
        // The identifier is logged in decimal, so 0x44 is looked for as "Unhandled message 68".
        TestConsoleText().clear();
        Deliver(*manager, {id}, facilitator);
        EXPECT_TRUE(Logged("Unhandled message " + std::to_string(id) + " from 127.0.0.1:50005")) << TestConsoleText();
    }
}

TEST_F(NatTest, NatPongWaitEndsAfterFiveWholeSecondsOnce)
{
    // Installed before the wait begins, so that its start is recorded as 100 on the fake clock.
    NetworkManager::SetClock(&FakeClock);
    g_FakeSeconds = 100;
    NetworkManager* manager = Make();
    manager->StartWaitingForNatPong("");
    // Elapsed seconds count whole: up to 5.999 is still 5.
    for (double elapsed : {5.0, 5.5, 5.999})
    {
        // At 105.999 the elapsed time is cut to 5, which is not yet past the limit; at 106 it is
        // 6, and the wait fails.
        g_FakeSeconds = 100 + elapsed;
        manager->UpdateNetworking();
        EXPECT_TRUE(manager->IsWaitingForNatPong()) << elapsed;
    }
    EXPECT_EQ(CountOf("OnFailedToConnect -5"), 0);
    g_FakeSeconds = 106;
    manager->UpdateNetworking();
    // The second frame shows that the finished wait is not reported again; the count below must
    // stay at 1.
    manager->UpdateNetworking();
    EXPECT_FALSE(manager->IsWaitingForNatPong());
    EXPECT_EQ(CountOf("OnFailedToConnect -5"), 1);
    EXPECT_TRUE(Logged("Unable to connect internally to NAT target(s), no response."));

    // A disconnect ends the wait too.
    manager->StartWaitingForNatPong("");
    manager->Disconnect(0, true);
    EXPECT_FALSE(manager->IsWaitingForNatPong());
}

// Delivers the same pong twice, first with no wait running and then during one. The second leads
// to a real connection to the pong's sender.
TEST_F(NatTest, PongDuringTheWaitConnectsToItsSender)
{
    NetworkManager* server = Make();
    ASSERT_EQ(server->InitializeServer(0, 8, "", "127.0.0.1"), 0) << "cannot open a UDP port on 127.0.0.1";
    NetworkManager* client = Make();
    // The client's peer is opened by hand because the test makes no connect call that could do it.
    // The connection is started by the pong handler.
    ASSERT_EQ(client->GetPeer().Startup(1, 0, "127.0.0.1"), netkit::STARTUP_OK);

    // A pong nobody waits for is only logged.
    const netkit::SystemAddress target = netkit::SystemAddress::Make("127.0.0.1", server->GetPort());
    Deliver(*client, {netkit::ID_PONG}, target);
    EXPECT_TRUE(Logged("Received pong from 127.0.0.1:"));
    EXPECT_EQ(client->GetPeer().NumberOfConnections(), 0u);

    client->StartWaitingForNatPong("");
    Deliver(*client, {netkit::ID_PONG}, target);
    EXPECT_FALSE(client->IsWaitingForNatPong());
    // The pong was injected, but the join that follows goes through real sockets, so both managers
    // need frames until each sees the other.
    ASSERT_TRUE(PumpUntil([&] { return client->IsClient() && server->GetPlayerCount() == 1; })) << TestConsoleText();
    EXPECT_EQ(client->GetServerAddress(), target);
}

TEST_F(NatTest, FacilitatorIntroducesTheClientToTheServer)
{
    netkit::Peer facilitator;
    ASSERT_EQ(facilitator.Startup(4, 0, "127.0.0.1"), netkit::STARTUP_OK) << "cannot open a UDP port on 127.0.0.1";
    const netkit::SystemAddress facilitatorAddress =
        netkit::SystemAddress::Make("127.0.0.1", facilitator.GetListenPort());
    // Address by GUID, filled as peers connect. A request names its target by GUID alone, so this
    // is where the facilitator finds the address to send to.
    std::map<uint64_t, netkit::SystemAddress> known;
    std::vector<uint64_t> requested;
    // The facilitator's side: note who connects, answer each request with a meeting of both.
    auto serveFacilitator = [&] {
        // Empties the queue on every call. It runs inside the PumpUntil conditions, because the
        // facilitator is a bare peer that no manager updates.
        while (std::unique_ptr<netkit::Packet> packet = facilitator.Receive())
        {
            if (packet->data[0] == netkit::ID_NEW_INCOMING_CONNECTION)
                known[packet->guid.g] = packet->systemAddress;
            if (packet->data[0] != netkit::ID_NAT_PUNCHTHROUGH_REQUEST)
                continue;
            netkit::BitStream in(packet->data.data(), packet->data.size());
            uint64_t target = 0;
            // Skips the identifier byte and reads the target's GUID. A failing ASSERT leaves just
            // this lambda, not the test.
            ASSERT_TRUE(in.IgnoreBits(8) && in.ReadUInt64(target));
            requested.push_back(target);
            // Both sides get a meeting that names the other one, and the asker bit is set in the
            // requester's copy alone. The target must already be in the map, which the test
            // ensures by waiting for the server before the client asks.
            const std::vector<uint8_t> toTarget = Meeting(packet->guid.g, packet->systemAddress, false);
            const std::vector<uint8_t> toAsker = Meeting(target, known[target], true);
            facilitator.Send(toTarget.data(), toTarget.size(), netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0,
                             known[target], false);
            facilitator.Send(toAsker.data(), toAsker.size(), netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0,
                             packet->systemAddress, false);
        }
    };

    NetworkManager* server = Make();
    // The facilitator's address and NAT use are set before the server starts, since its start is
    // what makes it connect to the facilitator.
    server->SetFacilitatorAddress(facilitatorAddress);
    server->SetUseNat(true);
    ASSERT_EQ(server->InitializeServer(0, 8, "", "127.0.0.1"), 0);
    ASSERT_TRUE(PumpUntil([&] {
        serveFacilitator();
        return known.size() == 1;
    })) << TestConsoleText();
    const netkit::GUID serverGuid = server->GetPeer().GetMyGUID();
    // No client exists yet, so the single entry in the map must be the server.
    ASSERT_EQ(known.begin()->first, serverGuid.g);

    NetworkManager* client = Make();
    client->SetFacilitatorAddress(facilitatorAddress);
    // A result of 0 means the attempt has begun. Reaching the facilitator, the meeting and the
    // join all happen in the pumped frames below.
    ASSERT_EQ(client->ConnectThroughFacilitator(serverGuid, ""), 0);
    EXPECT_TRUE(client->GetUseNat());
    EXPECT_TRUE(client->GetNatPunchthroughClient().IsAttached());
    ASSERT_TRUE(PumpUntil([&] {
        serveFacilitator();
        return client->IsClient() && server->GetPlayerCount() == 1;
    })) << TestConsoleText();
    EXPECT_EQ(requested, std::vector<uint64_t>({serverGuid.g}));
    EXPECT_TRUE(Logged("Connected to facilitator at 127.0.0.1:" + std::to_string(facilitator.GetListenPort())));
    EXPECT_TRUE(Logged("Doing NAT punch through to " + serverGuid.ToString() + " using 127.0.0.1:"));
    // This line is the asker's; the "accepted" line below comes from the side whose meeting had
    // the bit cleared.
    EXPECT_TRUE(Logged("Successfully performed NAT punchthrough to 127.0.0.1:" + std::to_string(server->GetPort())));
    EXPECT_TRUE(Logged("Successfully accepted NAT punchthrough connection from 127.0.0.1:"));
    EXPECT_EQ(client->GetServerAddress(), netkit::SystemAddress::Make("127.0.0.1", server->GetPort()));

    // Connecting anywhere else ends the punch-through use.
    client->ConnectToHost("127.0.0.1", server->GetPort(), "");
    EXPECT_FALSE(client->GetUseNat());
    EXPECT_FALSE(client->GetNatPunchthroughClient().IsAttached());
    facilitator.Shutdown(0);
}

// With no facilitator set, the call fails at once with -4 and leaves NAT use off, whereas a
// successful start turns it on.
TEST_F(NatTest, FacilitatorIsNeededForPunchthrough)
{
    NetworkManager* client = Make();
    EXPECT_EQ(client->ConnectThroughFacilitator(netkit::GUID(), ""), -4);
    EXPECT_TRUE(Logged("No NAT facilitator address is set."));
    EXPECT_FALSE(client->GetUseNat());
}

TEST_F(NatTest, ProxyAddressIsResolvedFromTheDefaultHost)
{
    NetworkManager* client = Make();
    ASSERT_EQ(client->GetPeer().Startup(1, 0, "127.0.0.1"), netkit::STARTUP_OK);
    client->SetUseProxy(true);
    // Unresolvable: the error names the cause, and no connection is tried.
    NetworkManager::SetDefaultProxyHost("");
    EXPECT_EQ(client->ConnectToHost("127.0.0.1", 4000, ""), -2);
    EXPECT_TRUE(Logged("Cannot resolve proxy address, make sure you are connected to the internet before connecting "
                       "to a server."));
    // The address stays unset after the failure, so the next connect resolves it again, this time
    // with the new host.
    EXPECT_EQ(client->GetProxyAddress().binaryAddress, 0u);

    NetworkManager::SetDefaultProxyHost("localhost");
    TestConsoleText().clear();
    EXPECT_EQ(client->ConnectToHost("127.0.0.1", 4000, ""), 0) << TestConsoleText();
    EXPECT_EQ(client->GetProxyAddress(), netkit::SystemAddress::Make("127.0.0.1", 10746));
    EXPECT_TRUE(Logged("Sent connect request to proxy at 127.0.0.1:10746"));
    // A set address is kept as it is.
    const netkit::SystemAddress own = netkit::SystemAddress::Make("127.0.0.1", 4100);
    client->SetProxyAddress(own);
    // Restarting the peer drops the attempt begun towards port 10746, so the last connect starts
    // afresh. The default host is still "localhost", yet the address set by hand wins.
    client->GetPeer().Shutdown(0);
    ASSERT_EQ(client->GetPeer().Startup(1, 0, "127.0.0.1"), netkit::STARTUP_OK);
    EXPECT_EQ(client->ConnectToHost("127.0.0.1", 4000, ""), 0);
    EXPECT_EQ(client->GetProxyAddress(), own);
}
}
